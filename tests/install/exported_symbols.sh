#!/usr/bin/env bash
# A shared library exports exactly its declared interface, every symbol under the version node
# VORN_0.1, and nothing else: no private helper, no class's private state, nothing the compiler
# instantiated of the standard library (which differs from one compiler to the next).
#   exported_symbols.sh LIBRARY LIST
# LIST holds the exports, demangled, one a line, sorted: vorn.symbols for libvorn.so (MSave's and
# MBubble's operations, BitmapView's, the three classes' virtual tables and type information),
# vorn-platform.symbols for libvorn-platform.so. A change of the interface changes the list, in
# the same commit: that is the place to see what an application may come to depend on.
set -euo pipefail
library=$1
expected=$(LC_ALL=C sort -u "$2")

# The version node's own symbol (type A) is no export. A class's inline constant would be one
# (type u) where a build takes its address, and not in an optimised build: the version scripts keep
# them local, so that the list is the same for every build type.
symbols=$(nm -D --defined-only "$library" | awk '$2 != "A" {print $3}')
unversioned=$(grep -v '@@VORN_0\.1$' <<<"$symbols" || true)
if [ -n "$unversioned" ]; then
	echo "$(basename "$library") exports symbols outside the version node VORN_0.1:"
	c++filt <<<"$unversioned"
	exit 1
fi

# Constructors and destructors come in several variants that demangle alike: one line each.
actual=$(sed 's/@@VORN_0\.1$//' <<<"$symbols" | c++filt | LC_ALL=C sort -u)
if [ "$actual" != "$expected" ]; then
	echo "$(basename "$library")'s exported symbols differ from $2 (< listed, > exported):"
	diff <(echo "$expected") <(echo "$actual") || true
	exit 1
fi
echo "exported symbols of $(basename "$library"): $(wc -l <<<"$actual"), all of VORN_0.1, as listed"
