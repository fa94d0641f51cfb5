#!/usr/bin/env bash
# Writes every golden picture anew from what the code draws now: builds, then runs the tests
# with VORN_REBASE_GOLDEN=1, which makes each golden comparison write its picture instead.
# Look at the changed files under tests/data/golden/ before committing them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
"$root/scripts/build.sh" "$build"
VORN_REBASE_GOLDEN=1 ctest --test-dir "$build" -j "$(nproc)" >/dev/null || true
git -C "$root" status --short -- tests/data/golden
