#!/usr/bin/env bash
# Every header has the include guard its place gives it, so that no two can clash:
#   platform/headers/TextView.h        _TEXT_VIEW_H, as on the platform
#   platform/render/PixelBuffer.h      VORN_RENDER_PIXEL_BUFFER_H, the kit's folder first
#   src/Save.h                         VORN_SAVE_H, as installed: <vorn/Save.h>
#   tools/vorn-settings/Values.h       VORN_SETTINGS_VALUES_H
#   tests/..., bench/..., examples/demo/...   VORN_TESTS_..., VORN_BENCH_..., VORN_DEMO_...
#
# include_guards.sh SOURCE_DIR [BUILD_DIR]: the headers git tracks; in a tree without git (a
# source package), every header but those of the build folder and the test data.
set -euo pipefail
cd "$1"
build=$(realpath -m "${2:-build}")

headers() {
	if git ls-files --error-unmatch . >/dev/null 2>&1; then
		git ls-files -- '*.h' ':!tests/data'
	else
		find . -name '*.h' -not -path "$(realpath --relative-to=. "$build" | sed 's|^|./|')/*" \
			-not -path './.git/*' -not -path './tests/data/*' | sed 's|^\./||'
	fi
}

words() {
	sed -E 's/([a-z0-9])([A-Z])/\1_\2/g' <<<"$1" | tr '[:lower:]' '[:upper:]'
}

failed=0
while read -r header; do
	name=$(words "$(basename "$header" .h)")
	case $header in
	# glibc's <string.h> takes _STRING_H.
	platform/headers/String.h) expected=_B_STRING_H ;;
	platform/headers/*) expected=_${name}_H ;;
	platform/*) expected=VORN_$(words "$(basename "$(dirname "$header")")")_${name}_H ;;
	src/*) expected=VORN_${name}_H ;;
	tools/vorn-settings/*) expected=VORN_SETTINGS_${name}_H ;;
	examples/demo/*) expected=VORN_DEMO_${name}_H ;;
	tests/*) expected=VORN_TESTS_${name}_H ;;
	bench/*) expected=VORN_BENCH_${name}_H ;;
	*) expected=VORN_${name}_H ;;
	esac
	guard=$(grep -m 1 -oP '^#ifndef \K\S+' "$header" || true)
	defined=$(grep -m 1 -oP '^#define \K\S+' "$header" || true)
	if [ "$guard" != "$expected" ] || [ "$defined" != "$expected" ]; then
		echo "include guards: $header: guard ${guard:-(none)}, expected $expected" >&2
		failed=1
	fi
done < <(headers | sort)
[ "$failed" -eq 0 ] && echo "include guards: every header guarded as its place says"
exit "$failed"
