#!/usr/bin/env bash
# Installs the Debian packages that building and testing vorn need, when any is missing.
set -euo pipefail

packages=(
	cmake ninja-build g++ pkg-config binutils strace valgrind clang-format
	libgtest-dev libgmock-dev libbenchmark-dev
	libfreetype-dev libfontconfig-dev fontconfig libharfbuzz-dev libfribidi-dev libpng-dev
	groff-base libpixman-1-dev
	# The fuzz targets and the clang build: clang with its libFuzzer runtime.
	clang libclang-rt-14-dev
	# Text in every script: DejaVu Sans covers Latin, Greek, Cyrillic, Arabic and Hebrew; the
	# Droid fallback font covers Chinese, Japanese and Korean.
	fonts-dejavu-core fonts-droid-fallback
	# The X11 display, and the X server of its tests; the window manager and compositor they
	# also run under.
	libx11-dev libxext-dev libxrandr-dev xvfb openbox xcompmgr
)

missing=()
for package in "${packages[@]}"; do
	dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
		|| missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
	echo "installing: ${missing[*]}"
	sudo=""
	[ "$(id -u)" -eq 0 ] || sudo=sudo
	$sudo apt-get update -q
	DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends \
		"${missing[@]}"
fi
