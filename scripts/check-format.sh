#!/usr/bin/env bash
# Checks that the lines a change touches are formatted as .clang-format says; nothing else is
# looked at, so the tree is never reformatted wholesale.
#   scripts/check-format.sh          the last commit and what is not yet committed
#   scripts/check-format.sh BASE     everything since BASE (a commit, a branch)
# Prints the fix as a diff and fails when any touched line differs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
base=${1:-HEAD~1}

format_diff=$(command -v clang-format-diff-14 || command -v clang-format-diff || true)
if [ -z "$format_diff" ]; then
	echo "check-format: clang-format-diff not found; install the Debian package clang-format" >&2
	exit 1
fi

fixes=$(git diff -U0 --no-color "$base" -- '*.cpp' '*.h' ':!tests/data' \
	| "$format_diff" -p1 -binary "$(command -v clang-format-14 || command -v clang-format)")
if [ -n "$fixes" ]; then
	echo "$fixes"
	echo "check-format: the lines above are not formatted as .clang-format says" >&2
	exit 1
fi
echo "check-format: the touched lines are formatted"
