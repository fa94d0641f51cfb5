#!/usr/bin/env bash
# Builds the two libraries with clang, in build-clang/, and checks that they export what the g++
# build does, as tests/install/*.symbols lists it: a symbols file of a package must not break
# when the compiler changes. (The test suite checks the g++ build.)
#   scripts/check-symbols.sh [PACKAGES]
# PACKAGES, a folder that holds the libvorn0 package scripts/package-deb.sh made (build-deb),
# has its Debian symbols file checked too: dpkg-gensymbols must find exactly its symbols, no
# more and no fewer, in the clang build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-clang
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVORN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vorn vorn-platform
bash "$root/tests/install/exported_symbols.sh" "$build/src/libvorn.so" \
	"$root/tests/install/vorn.symbols"
bash "$root/tests/install/exported_symbols.sh" "$build/platform/libvorn-platform.so" \
	"$root/tests/install/vorn-platform.symbols"

if [ $# -gt 0 ]; then
	packages=$(cd "$1" && pwd)
	package=$(ls "$packages"/libvorn0_*.deb)
	control=$(mktemp -d)
	trap 'rm -rf "$control"' EXIT
	dpkg-deb -e "$package" "$control"
	version=$(dpkg-deb -f "$package" Version)
	# dpkg-gensymbols reads the libraries as a package holds them, by their sonames.
	mkdir -p "$control/tree/usr/lib"
	cp -P "$build"/src/libvorn.so.* "$build"/platform/libvorn-platform.so.* "$control/tree/usr/lib/"
	# A version above the package's: dpkg-gensymbols lets a symbol of the version being made
	# disappear, as one that no release had.
	(cd "$control" && dpkg-gensymbols -plibvorn0 -v"$version+check" -P"$control/tree" \
		-I"$control/symbols" -O"$control/clang.symbols" -c4 -q)
	echo "the symbols file of $(basename "$package") holds for the clang build"
fi
