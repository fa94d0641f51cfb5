#!/usr/bin/env bash
# A message longer than a page goes to a new file that has no name until it is whole. Where the
# file system cannot make such a file (O_TMPFILE refused, injected) or it cannot be given a
# name (linkat refused, as without /proc), the new file is named from the start: the call
# still succeeds, replaces the file whole and leaves nothing else in the directory.
set -euo pipefail
program=$1
directory=$(mktemp -d "${TMPDIR:-/tmp}/vorn-fault-XXXXXX")
trap 'rm -rf "$directory"' EXIT

# LeakSanitizer cannot run under ptrace; the leak checks run in the other tests.
for fault in "openat:error=EOPNOTSUPP" "linkat:error=ENOENT"; do
	rm -f "$directory"/test.settings
	[ "$("$program" seed "$directory")" = 0 ]
	syscall=${fault%%:*}
	trace=$directory/../$(basename "$directory").trace
	# Of the opens, only that of the unnamed file names the directory itself.
	only=()
	[ "$syscall" = openat ] && only=(-P "$directory")
	result=$(ASAN_OPTIONS=detect_leaks=0 strace -qq -o "$trace" -e trace="$syscall" \
		-e inject="$fault" "${only[@]}" "$program" long "$directory")
	injected=$(grep -c "${fault#*=}" "$trace" || true)
	rm -f "$trace"
	[ "$injected" -ge 1 ] || { echo "$fault: the fault was never injected"; exit 1; }
	[ "$result" = 0 ] || { echo "$fault: result $result, not B_OK"; exit 1; }
	[ "$("$program" has "$directory")" = "kept new" ] || { echo "$fault: a field is lost"; exit 1; }
	left=$(ls -A "$directory")
	[ "$left" = test.settings ] || { echo "$fault: left beside the file: $left"; exit 1; }
done
echo "unnamed new file refused or left nameless: a named one took its place"
