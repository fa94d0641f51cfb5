#!/usr/bin/env bash
# Counts the instructions of one bubble label painted by vorn and by pixman, with callgrind:
#   bash bench/label-instructions.sh [BUILD_DIR] [COUNT]
# BUILD_DIR holds a build with the benchmarks (a Release build gives the figures worth
# comparing; default build-release); COUNT labels are painted after a first one that fills the
# caches, and only the loop around them is counted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
count=${2:-200}
program=$build/bench/vorn-bench-label
if [ ! -x "$program" ]; then
	echo "no $program: build with -DVORN_BUILD_BENCHMARKS=ON first" >&2
	exit 1
fi
command -v valgrind >/dev/null || { echo "valgrind is missing: install valgrind" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions per label inside the function named $2 when painting with $1.
per_label() {
	local out=$work/$1.callgrind
	valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
		--toggle-collect="*$2*" "$program" --paint="$1" --count="$count" >/dev/null 2>"$work/$1.log" \
		|| { cat "$work/$1.log" >&2; exit 1; }
	local total
	total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out")
	echo $((total / count))
}

vorn=$(per_label vorn CountedVornLabels)
if ! "$program" --paint=pixman --count=1 >/dev/null 2>"$work/probe.log"; then
	cat "$work/probe.log" >&2
	echo "label: vorn $vorn instructions"
	exit 1
fi
# pixman: crisp shapes as boxes; pixman-aa: antialiased trapezoids (LabelBench.cpp).
for peer in pixman pixman-aa; do
	other=$(per_label "$peer" CountedPixmanLabels)
	awk -v vorn="$vorn" -v other="$other" -v peer="$peer" 'BEGIN {
		printf "label: vorn %d instructions, %s %d; vorn / %s = %.2f\n", vorn, peer, other,
			peer, vorn / other
	}'
done
