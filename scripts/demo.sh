#!/usr/bin/env bash
# Installs what is missing, builds vorn and runs its example application.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
"$root/build/examples/vorn-demo" "$@"
