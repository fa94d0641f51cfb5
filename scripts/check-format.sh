#!/usr/bin/env bash
# Checks that every C++ file git tracks is formatted as .clang-format says, as CI does first:
#   scripts/check-format.sh          check; print the files that differ and fail
#   scripts/check-format.sh --fix    format them in place
# The tree was formatted whole once, so formatting a file one touches changes only one's own lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
	echo "check-format: clang-format not found; install the Debian package clang-format" >&2
	exit 1
fi

files=()
while IFS= read -r file; do
	files+=("$file")
done < <(git ls-files -- '*.cpp' '*.h' ':!tests/data')

case "${1:-}" in
--fix)
	"$format" -i "${files[@]}"
	exit 0
	;;
"") ;;
*)
	echo "usage: scripts/check-format.sh [--fix]" >&2
	exit 2
	;;
esac

if "$format" --dry-run --Werror "${files[@]}" >/dev/null 2>&1; then
	echo "check-format: all ${#files[@]} C++ files are formatted"
	exit 0
fi
differ=()
for file in "${files[@]}"; do
	"$format" --dry-run --Werror "$file" >/dev/null 2>&1 || differ+=("$file")
done
if [ ${#differ[@]} -gt 0 ]; then
	for file in "${differ[@]}"; do
		diff -u "$file" <("$format" "$file") --label "$file" --label "$file (formatted)" || true
	done
	echo "check-format: ${#differ[@]} files are not formatted as .clang-format says" \
		"(scripts/check-format.sh --fix formats them)" >&2
fi
exit 1
