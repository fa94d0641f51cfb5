#!/usr/bin/env bash
# Counts with callgrind the instructions that MBubble::Show runs on the calling thread, for the
# first Show of a bubble and for each repeated one (the difference between 1 and 201 rounds of
# vorn-bench-show, over 200):
#   bash bench/show-instructions.sh [BUILD_DIR [TEXT]]
# BUILD_DIR holds a build with the benchmarks (default build-release); TEXT is the bubble's text
# ("Save settings" by default). The window's thread, which repaints and composes, is not counted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
text=${2:-Save settings}
command -v valgrind >/dev/null || { echo "valgrind is missing: install valgrind" >&2; exit 1; }
program=$build/bench/vorn-bench-show
[ -x "$program" ] || { echo "no $program: build with -DVORN_BUILD_BENCHMARKS=ON first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions inside Show over rounds rounds.
shows() {
	local out=$work/$1.callgrind
	valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
		--toggle-collect='MBubble::Show()' "$program" "$1" "$text" >/dev/null 2>"$work/$1.log" \
		|| { cat "$work/$1.log" >&2; return 1; }
	sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out"
}

first=$(shows 1)
all=$(shows 201)
echo "\"$text\": first Show $first instructions, each repeated Show $(((all - first) / 200))"
