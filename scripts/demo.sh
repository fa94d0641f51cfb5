#!/usr/bin/env bash
# Installs what is missing, builds the demo and vorn-settings (and the libraries they need,
# nothing more) and runs the demo with the arguments given: scripts/demo.sh [DEMO ARGUMENTS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --demo
# A build folder that scripts/test.sh made keeps its tests; a new one is made without them,
# which need packages the demo does not.
options=()
[ -f "$root/build/CMakeCache.txt" ] || options=(-DVORN_BUILD_TESTS=OFF)
cmake -S "$root" -B "$root/build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$root/build" --target vorn-demo vorn-settings
"$root/build/examples/vorn-demo" "$@"
