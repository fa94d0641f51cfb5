#!/usr/bin/env bash
# Installs the build tree into fresh prefixes and uses it as a user would: builds applications
# against it with pkg-config and with the CMake package, builds the examples on their own, and
# runs them all from a fresh shell with no library path set. Checks that the two install
# components split the tree between them, that each installed header compiles alone without a
# warning, and that uninstall removes every file.
set -euo pipefail
build=$1
source_dir=$2
# A sanitizer build's libraries need the application built with the same sanitizers.
sanitize=${3//;/ }
examples_dir=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
	echo "installed tree: $*" >&2
	exit 1
}

# Runs a program as a new login would: a bare environment, no LD_LIBRARY_PATH, no profile.
fresh() {
	env -i PATH=/usr/bin:/bin HOME="$work/home" ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} \
		${VORN_DISPLAY:+VORN_DISPLAY="$VORN_DISPLAY"} \
		bash --noprofile --norc -c '"$@"' fresh "$@"
}

files_of() {
	(cd "$1" && find . \( -type f -o -type l \) | sort)
}

# The components, each alone; together they are the whole tree, and nothing is left out of
# both (a file of no component would be missing from a packager's split).
cmake --install "$build" --prefix "$work/runtime" --component Runtime >"$work/install.log"
cmake --install "$build" --prefix "$work/development" --component Development >>"$work/install.log"
cmake --install "$build" --prefix "$work/tool" --component Tool >>"$work/install.log"
cmake --install "$build" --prefix "$prefix" >>"$work/install.log"
libdir=$(dirname "$(find "$prefix" -name libvorn.so)")
[ -n "$libdir" ] || fail "no libvorn.so installed"
diff <(files_of "$prefix") <(cat <(files_of "$work/runtime") <(files_of "$work/development") \
	<(files_of "$work/tool") | sort) \
	|| fail "the Runtime, Development and Tool components do not make up the whole install"
! files_of "$work/runtime" | grep -E '\.h$|\.pc$|\.cmake$|/libvorn(-platform)?\.so$|/bin/' \
	|| fail "the Runtime component holds development files or the tool"
# The API reference, when it was built, goes with the development files.
! files_of "$work/development" | grep -vE '^\./share/doc/vorn/html/' \
	| grep -E '\.so\.|/bin/|/share/' || fail "the Development component holds runtime files"
for file in share/doc/vorn/README.md share/doc/vorn/LICENSE share/doc/vorn/CHANGELOG.md \
	share/doc/vorn/message-format.md; do
	[ -f "$work/runtime/$file" ] || fail "the Runtime component lacks $file"
done
[ "$(files_of "$work/tool")" = "$(printf '%s\n' ./bin/vorn-settings \
	./share/bash-completion/completions/vorn-settings ./share/man/man1/vorn-settings.1)" ] \
	|| fail "the Tool component holds: $(files_of "$work/tool")"

readelf -d "$libdir/libvorn.so" | grep -qF 'Library runpath: [$ORIGIN]' \
	|| fail "libvorn.so does not look for the platform library beside itself"

mkdir -p "$work/home"
export PKG_CONFIG_PATH=$libdir/pkgconfig

# Each header as the only include of a file, with the warnings an application may turn on: one
# that needs another included first, or that warns (-Wshadow too), fails.
include=$(pkg-config --variable=includedir vorn)
for header in "$include"/vorn/*.h "$include"/vorn/platform/*.h; do
	case $header in
	*/vorn/platform/*) name=$(basename "$header") ;;
	*) name=vorn/$(basename "$header") ;;
	esac
	printf '#include <%s>\n' "$name" >"$work/header.cpp"
	c++ -std=c++20 -Wall -Wextra -Wshadow -Werror -fsyntax-only $(pkg-config --cflags vorn) \
		"$work/header.cpp" || fail "<$name> does not compile alone without warnings"
done

# With pkg-config, as the README shows.
c++ -std=c++20 -Wall -Wextra -Werror $sanitize -o "$work/app" "$source_dir/app/SettingsApp.cpp" \
	$(pkg-config --cflags --libs vorn) -Wl,-rpath,"$(pkg-config --variable=libdir vorn)"
fresh "$work/app" "$work/settings-pc"

# With the CMake package, by a project whose own standard is older than the headers need: the
# package's target asks for theirs.
cmake -S "$source_dir/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
	-DAPP_SOURCE="$source_dir/app/SettingsApp.cpp" -DCMAKE_CXX_FLAGS="$sanitize" \
	-DCMAKE_CXX_STANDARD=11 \
	>"$work/consumer.log"
cmake --build "$work/consumer" >>"$work/consumer.log"
fresh "$work/consumer/app" "$work/settings-cmake"

# Both wrote the same settings, and the installed tool reads them.
cmp "$work/settings-pc/app.settings" "$work/settings-cmake/app.settings"
[ "$(fresh "$prefix/bin/vorn-settings" get "$work/settings-pc/app.settings" name)" = vorn ]

# The examples, built on their own against the installed package.
cmake -S "$examples_dir" -B "$work/examples" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
	-DCMAKE_CXX_FLAGS="$sanitize" >"$work/examples.log"
cmake --build "$work/examples" >>"$work/examples.log"
version=$(fresh "$work/examples/vorn-demo" --version)
[ "$version" = "vorn-demo $(fresh "$prefix/bin/vorn-settings" --version | cut -d' ' -f2)" ] \
	|| fail "the demo's version is \"$version\""
demo=$(fresh "$work/examples/vorn-demo" --settings "$work/demo" --output "$work/demo.png" Installed)
grep -qx 'launch 1; last text "", now "Installed"' <<<"$demo" || fail "the demo ran so: $demo"
[ -s "$work/demo.png" ] || fail "the demo wrote no screen"
fresh "$work/examples/vorn-example-settings" "$work/example" dark >/dev/null
fresh "$work/examples/vorn-example-pointer" >/dev/null

# uninstall removes every file of every install, whole or by component.
cmake -P "$build/Uninstall.cmake" >"$work/uninstall.log"
for tree in "$prefix" "$work/runtime" "$work/development" "$work/tool"; do
	left=$(files_of "$tree")
	[ -z "$left" ] || fail "uninstall left: $left"
done

echo "installed tree: components split it, pkg-config, CMake and example builds ran from a" \
	"fresh shell, uninstall removed it"
