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
