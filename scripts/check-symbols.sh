#!/usr/bin/env bash
# Builds the two libraries with clang, in build-clang/, and checks that they export what the g++
# build does, as tests/install/*.symbols lists it: a symbols file of a package must not break
# when the compiler changes. (The test suite checks the g++ build.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-clang
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVORN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vorn vorn-platform
bash "$root/tests/install/exported_symbols.sh" "$build/src/libvorn.so" \
	"$root/tests/install/vorn.symbols"
bash "$root/tests/install/exported_symbols.sh" "$build/platform/libvorn-platform.so" \
	"$root/tests/install/vorn-platform.symbols"
