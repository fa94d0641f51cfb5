#!/usr/bin/env bash
# The first open of a settings operation fails and the second succeeds (a fault injected into
# the first openat of the file): the file keeps every byte, and the failure is reported.
set -euo pipefail
program=$1
directory=$(mktemp -d "${TMPDIR:-/tmp}/vorn-fault-XXXXXX")
trap 'rm -rf "$directory"' EXIT
file=$directory/test.settings

[ "$("$program" seed "$directory")" = 0 ]
cp "$file" "$directory/before"

# LeakSanitizer cannot run under ptrace; the leak checks run in the other tests.
result=$(ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -P "$file" -e trace=openat \
	-e inject=openat:error=EACCES:when=1 "$program" add "$directory")

cmp "$file" "$directory/before" || { echo "the file was overwritten"; exit 1; }
permission_denied=$((-2147483648 + 2))
[ "$result" = "$permission_denied" ] || { echo "result $result, not B_PERMISSION_DENIED"; exit 1; }
echo "first open failed, second succeeded: nothing written, B_PERMISSION_DENIED reported"
