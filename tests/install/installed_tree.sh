#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, then builds and runs an application against it,
# once with pkg-config and once with the CMake package.
set -euo pipefail
build=$1
source_dir=$2
# A sanitizer build's libraries need the application built with the same sanitizers.
sanitize=${3//;/ }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >"$work/install.log"

export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name vorn.pc)")
libdir=$(pkg-config --variable=libdir vorn)

# With pkg-config, as the README shows.
c++ -std=c++20 -Wall -Wextra -Werror $sanitize -o "$work/app" "$source_dir/app/SettingsApp.cpp" \
	$(pkg-config --cflags --libs vorn)
LD_LIBRARY_PATH=$libdir "$work/app" "$work/settings-pc"

# With the CMake package.
cmake -S "$source_dir/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
	-DAPP_SOURCE="$source_dir/app/SettingsApp.cpp" -DCMAKE_CXX_FLAGS="$sanitize" \
	>"$work/consumer.log"
cmake --build "$work/consumer" >>"$work/consumer.log"
LD_LIBRARY_PATH=$libdir "$work/consumer/app" "$work/settings-cmake"

# Both wrote the same settings, and the installed tool reads them.
cmp "$work/settings-pc/app.settings" "$work/settings-cmake/app.settings"
[ "$("$prefix/bin/vorn-settings" get "$work/settings-pc/app.settings" name)" = vorn ]
echo "installed tree: pkg-config and CMake builds ran, vorn-settings reads their file"
