#!/usr/bin/env bash
# Counts with callgrind the instructions of each painting that vorn's peer benchmarks pair with
# pixman's, and prints the ratios:
#   bash bench/instructions.sh [BUILD_DIR]
# BUILD_DIR holds a build with the benchmarks (default build-release; a Release build gives the
# figures worth comparing). Each program lists its pairs (--pairs) with how many paintings to
# count; each painting is done once first, to fill the caches, and only the loop around the
# counted ones is measured (CountedPaints).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
command -v valgrind >/dev/null || { echo "valgrind is missing: install valgrind" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions per painting: program, painting, count.
per_painting() {
	local out=$work/$2.callgrind
	valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
		--toggle-collect='*CountedPaints*' "$1" --paint="$2" --count="$3" >/dev/null \
		2>"$work/$2.log" || { cat "$work/$2.log" >&2; return 1; }
	local total
	total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out")
	echo $((total / $3))
}

for name in vorn-bench-label vorn-bench-screen; do
	program=$build/bench/$name
	if [ ! -x "$program" ]; then
		echo "no $program: build with -DVORN_BUILD_BENCHMARKS=ON first" \
			"(vorn-bench-screen needs pixman: libpixman-1-dev)" >&2
		exit 1
	fi
	pairs=$("$program" --pairs)
	while read -r mine theirs count; do
		ours=$(per_painting "$program" "$mine" "$count")
		if ! other=$(per_painting "$program" "$theirs" "$count"); then
			echo "$name: $mine $ours instructions; $theirs could not paint"
			continue
		fi
		awk -v name="$name" -v mine="$mine" -v ours="$ours" -v theirs="$theirs" \
			-v other="$other" 'BEGIN {
			printf "%s: %s %d instructions, %s %d; ratio %.2f\n", name, mine, ours, theirs,
				other, ours / other
		}'
	done <<<"$pairs"
done
