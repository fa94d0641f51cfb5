#!/usr/bin/env bash
# A file system that keeps no locks (every flock of the file fails with ENOLCK, injected): the
# call goes on unlocked, as a plain read and write of the file, and succeeds.
set -euo pipefail
program=$1
directory=$(mktemp -d "${TMPDIR:-/tmp}/vorn-fault-XXXXXX")
trap 'rm -rf "$directory"' EXIT
file=$directory/test.settings

[ "$("$program" seed "$directory")" = 0 ]

# LeakSanitizer cannot run under ptrace; the leak checks run in the other tests.
trace=$directory/trace
result=$(ASAN_OPTIONS=detect_leaks=0 strace -qq -o "$trace" -e trace=flock \
	-e inject=flock:error=ENOLCK "$program" add "$directory")

grep -q 'flock(.*ENOLCK' "$trace" || { echo "no lock was tried"; exit 1; }
[ "$result" = 0 ] || { echo "result $result, not B_OK"; exit 1; }
[ "$("$program" has "$directory")" = "kept new" ] || { echo "the file lost a field"; exit 1; }
echo "no locks on the file system: the call went on unlocked and wrote both fields"
