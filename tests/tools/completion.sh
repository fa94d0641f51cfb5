#!/usr/bin/env bash
# The bash completion of vorn-settings, run as bash runs it: each line typed so far, and what
# completes it.
#   completion.sh COMPLETION_FILE PROGRAM
set -euo pipefail
completion=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A file with a name of two words, beside another file.
"$program" set "$work/app.settings" "last text" --string hello >/dev/null
"$program" set "$work/app.settings" launches --float 2 >/dev/null
touch "$work/other.txt"

source "$completion"
failed=0
# Completes the words (the last one being typed) and compares the offers, one a line, sorted.
expect() {
	local expected=$1
	shift
	COMP_WORDS=("$program" "$@")
	COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
	_vorn_settings || true
	local actual
	actual=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort)
	if [ "$actual" != "$expected" ]; then
		printf 'completion of "%s": expected\n%s\ngot\n%s\n' "$*" "$expected" "$actual"
		failed=1
	fi
}

expect $'set\nshow' s
expect $'--help\n--version' --
expect $'--json' show --j
expect $'--types' list --t
expect "$work/app.settings" show "$work/app"
expect $'last\\ text\nlaunches' get "$work/app.settings" ""
expect 'launches' set "$work/app.settings" lau
expect 'last\ text' remove "$work/app.settings" last
# A field's value, and what follows a complete line, are the user's to type.
expect '' set "$work/app.settings" launches --float ""
expect '' get "$work/app.settings" launches ""
expect '' get "$work/missing.settings" ""
# set's options come from its help: every type, and where the value goes.
offers=$(COMP_WORDS=("$program" set "$work/app.settings" launches --); COMP_CWORD=4;
	_vorn_settings || true; printf '%s\n' "${COMPREPLY[@]}")
for option in --append --index --bool --int8 --uint64 --float --double --point --rect --colour \
	--string; do
	grep -qx -- "$option" <<<"$offers" || { echo "set offers no $option"; failed=1; }
done

[ "$failed" -eq 0 ] && echo "completion: every line completes as expected"
exit "$failed"
