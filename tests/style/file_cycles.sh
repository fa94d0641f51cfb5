#!/usr/bin/env bash
# Fails when files of one layer call each other in a circle: a.cpp calls what b.cpp defines, and
# b.cpp, itself or through others, calls what a.cpp defines. Files in a circle can be neither
# read nor changed one at a time; inside a layer calls run one way, as its layers do. Reads the
# symbols of the layer's objects (nm) and orders the files by their calls (tsort), which names
# the files of any circle.
#   file_cycles.sh LAYER OBJECT...    (objects may also come as one list separated by ';')
set -euo pipefail
export LC_ALL=C
layer=$1
shift
objects=()
for argument in "$@"; do
	IFS=';' read -ra parts <<<"$argument"
	objects+=("${parts[@]}")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for object in "${objects[@]}"; do
	file=$(basename "$object" .o)
	# What the file defines strongly; inline functions and templates (weak) belong to headers.
	nm --defined-only "$object" | awk -v file="$file" '$2 ~ /^[TDBR]$/ { print $3, file }' \
		>>"$work/defined"
	nm --undefined-only "$object" | awk -v file="$file" '{ print $NF, file }' >>"$work/used"
	# Every file stands in the order, even one that calls nothing of the others.
	echo "$file $file" >>"$work/calls"
done
sort -k1,1 "$work/defined" >"$work/defined.sorted"
sort -k1,1 "$work/used" >"$work/used.sorted"
# Caller and callee, for each symbol one file uses and another defines.
join "$work/used.sorted" "$work/defined.sorted" | awk '$2 != $3 { print $2, $3 }' \
	| sort -u >>"$work/calls"

if ! tsort "$work/calls" >/dev/null 2>"$work/circles"; then
	echo "$layer: files that call each other in a circle:" >&2
	grep -v "input contains a loop" "$work/circles" | sed 's/^tsort: /  /' >&2
	grep -v "input contains a loop" "$work/circles" | sed 's/^tsort: //' >"$work/in-circles"
	echo "$layer: what each of them calls of the others:" >&2
	join "$work/used.sorted" "$work/defined.sorted" \
		| awk 'NR == FNR { circle[$1] = 1; next }
			$2 != $3 && ($2 in circle) && ($3 in circle) { print "  " $2 " -> " $3 ": " $1 }' \
			"$work/in-circles" - \
		| c++filt >&2
	exit 1
fi
echo "$layer: the calls between its files run one way (${#objects[@]} files)"
