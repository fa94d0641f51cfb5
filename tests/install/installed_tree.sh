#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, then builds and runs an application against it,
# once with pkg-config and once with the CMake package.
set -euo pipefail
build=$1
source_dir=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >"$work/install.log"

export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name vorn.pc)")
libdir=$(pkg-config --variable=libdir vorn)

# With pkg-config, as the README shows.
c++ -std=c++20 -Wall -Wextra -Werror -o "$work/app" "$source_dir/app/SettingsApp.cpp" \
	$(pkg-config --cflags --libs vorn)
LD_LIBRARY_PATH=$libdir "$work/app" "$work/settings-pc"

# With the CMake package.
cmake -S "$source_dir/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
	-DAPP_SOURCE="$source_dir/app/SettingsApp.cpp" >"$work/consumer.log"
cmake --build "$work/consumer" >>"$work/consumer.log"
LD_LIBRARY_PATH=$libdir "$work/consumer/app" "$work/settings-cmake"

# Both wrote the same settings.
cmp "$work/settings-pc/app.settings" "$work/settings-cmake/app.settings"
echo "installed tree: pkg-config and CMake builds ran"
