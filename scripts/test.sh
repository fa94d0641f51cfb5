#!/usr/bin/env bash
# Installs what is missing, builds vorn and runs every test.
#   scripts/test.sh            the plain build, in build/
#   scripts/test.sh --asan     AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
#   scripts/test.sh --tsan     ThreadSanitizer, in build-tsan/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build=$root/build
# The plain build compiles the benchmarks too, so that they keep building; run them from
# build/bench/ (a Release build gives the numbers worth comparing).
options=(-DVORN_BUILD_TESTS=ON -DVORN_BUILD_BENCHMARKS=ON -DVORN_X11=ON)
case "${1:-}" in
--asan)
	build=$root/build-asan
	options=(-DVORN_BUILD_TESTS=ON -DASAN=ON -DUBSAN=ON -DCMAKE_BUILD_TYPE=Debug -DVORN_X11=ON)
	;;
--tsan)
	build=$root/build-tsan
	options=(-DVORN_BUILD_TESTS=ON -DTSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_X11=ON)
	;;
"") ;;
*)
	echo "usage: scripts/test.sh [--asan | --tsan]" >&2
	exit 2
	;;
esac

"$root/scripts/build.sh" "$build" "${options[@]}"
# Programs the tests start run under the same sanitizers; fontconfig's one-off loss is known.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
