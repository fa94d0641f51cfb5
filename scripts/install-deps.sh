#!/usr/bin/env bash
# Installs the Debian packages that building and testing vorn need, when any is missing:
#   scripts/install-deps.sh          everything: the libraries, the tool, the examples, the tests,
#                                    the benchmarks and the fuzz targets
#   scripts/install-deps.sh --demo   only what the libraries, the tool and the demo need
#   scripts/install-deps.sh [--demo] PACKAGE...   those and the packages named
# Another apt at work (an unattended upgrade) is waited for, not failed on.
set -euo pipefail

# The libraries, vorn-settings and the examples.
packages=(
	cmake ninja-build g++ pkg-config
	libfreetype-dev libfontconfig-dev fontconfig libharfbuzz-dev libfribidi-dev libpng-dev
	# Grapheme clusters and emoji properties.
	libicu-dev
	# Text in every script: DejaVu Sans covers Latin, Greek, Cyrillic, Arabic and Hebrew; the
	# Droid fallback font covers Chinese, Japanese and Korean; Noto the Indic scripts, Thai and
	# the others DejaVu lacks, and colour emoji.
	fonts-dejavu-core fonts-droid-fallback fonts-noto-core fonts-noto-color-emoji
	# The X11 display.
	libx11-dev libxext-dev libxrandr-dev
)
demo=false
if [ "${1:-}" = --demo ]; then
	demo=true
	shift
fi
for package in "$@"; do
	case $package in
	-*)
		echo "usage: scripts/install-deps.sh [--demo] [PACKAGE...]" >&2
		exit 2
		;;
	esac
done
packages+=("$@")
if ! $demo; then
	packages+=(
		# The tests, and the X server of the X11 tests with a window manager, a compositor,
		# and Xwayland under weston.
		libgtest-dev libgmock-dev binutils strace valgrind groff-base xvfb clang-format
		openbox xcompmgr weston xwayland
		# The benchmarks, with pixman painting beside vorn.
		libbenchmark-dev libpixman-1-dev
		# The fuzz targets and the clang build: clang with its libFuzzer runtime.
		clang libclang-rt-14-dev
		# The Debian packages: Debian's build flags and dpkg-shlibdeps, and their check.
		dpkg-dev file lintian
		# The API reference.
		doxygen
	)
fi

missing=()
for package in "${packages[@]}"; do
	dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
		|| missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
	echo "installing: ${missing[*]}"
	sudo=""
	[ "$(id -u)" -eq 0 ] || sudo=sudo
	wait_for_apt=(-o DPkg::Lock::Timeout=600)
	$sudo apt-get "${wait_for_apt[@]}" update -q
	DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_for_apt[@]}" install -y -q \
		--no-install-recommends "${missing[@]}"
fi
