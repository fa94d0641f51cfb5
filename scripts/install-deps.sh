#!/usr/bin/env bash
# Installs the Debian packages that building and testing vorn need, when any is missing.
set -euo pipefail

packages=(
	cmake ninja-build g++ pkg-config binutils strace valgrind clang-format
	libgtest-dev libgmock-dev libbenchmark-dev
	libfreetype-dev libfontconfig-dev fontconfig fonts-dejavu-core libpng-dev
	groff-base libpixman-1-dev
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
