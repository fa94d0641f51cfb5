#!/usr/bin/env bash
# Builds the Debian packages libvorn0, libvorn-dev and vorn-settings in build-deb/, with Debian's
# build flags and the prefix /usr, and checks them with lintian when it is installed:
#   scripts/package-deb.sh [cmake options...]     e.g. -DVORN_MAINTAINER="Name <address>"
# Then: sudo apt install ./build-deb/*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-deb
# Debian's hardening and optimisation flags, as dpkg-buildpackage would give them.
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
export CFLAGS="$CFLAGS $CPPFLAGS"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
	-DVORN_BUILD_TESTS=OFF -DVORN_DEB_PACKAGES=ON "$@" >/dev/null
cmake --build "$build"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
if command -v lintian >/dev/null; then
	lintian --fail-on error,warning "$build"/*.deb
fi
# A program linked with the libraries takes its dependency from libvorn0's symbols file.
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
dpkg-deb -R "$build"/libvorn0_*.deb "$check/libvorn0"
rm "$check/libvorn0/DEBIAN/shlibs"
mkdir "$check/debian"
printf 'Source: vorn-check\n\nPackage: vorn-check\nArchitecture: any\n' >"$check/debian/control"
(cd "$check" && dpkg-shlibdeps -O -v -S"$check/libvorn0" \
	-l"$(dirname "$(find "$check/libvorn0" -name 'libvorn.so.0')")" \
	"$build/examples/vorn-demo" >"$check/log" 2>&1)
for library in libvorn.so.0 libvorn-platform.so.0; do
	grep -q "Using symbols file $check/libvorn0/DEBIAN/symbols for $library$" "$check/log"
done
grep -q "^shlibs:Depends=.*libvorn0 (>= 0\.1\.0)" "$check/log"
echo "a program linked with vorn depends on libvorn0 (>= 0.1.0) by its symbols file"
