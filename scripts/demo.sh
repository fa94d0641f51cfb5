#!/usr/bin/env bash
# Installs what is missing, builds the demo (and the libraries it needs, nothing more) and runs
# it with the arguments given: scripts/demo.sh [DEMO ARGUMENTS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target vorn-demo
"$root/build/examples/vorn-demo" "$@"
