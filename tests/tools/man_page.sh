#!/usr/bin/env bash
# vorn-settings.1 is well-formed roff, carries the tool's version, and documents every command
# and every option that the tool's own help lists.
set -euo pipefail
tool=$1
page=$2

command -v groff >/dev/null || { echo "groff is missing: install the Debian package groff-base"; exit 1; }

status=0
warnings=$(groff -man -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
	echo "groff warns about $page:"
	echo "$warnings"
	status=1
fi

version=$("$tool" --version | cut -d' ' -f2)
if ! grep -q "^\.TH VORN-SETTINGS 1 .* \"vorn $version\"" "$page"; then
	echo "the page's .TH line does not name vorn $version"
	status=1
fi

# The page as text with roff's escaped dashes plain, to look for names in.
text=$(sed 's/\\-/-/g' "$page")
commands=$("$tool" --help | sed -n '/^Commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p')
[ -n "$commands" ] || { echo "no commands in the tool's help"; exit 1; }
entries=$(sed -n '/^\.SH COMMANDS/,/^\.SH [^C]/p' <<<"$text")
for command in $commands; do
	if ! grep -qE "^\.B[IR]? $command( |$)" <<<"$entries"; then
		echo "the page has no entry for the command $command"
		status=1
	fi
	for option in $("$tool" "$command" --help | grep -oE -- '--[a-z0-9][a-z0-9-]*' | sort -u); do
		if ! grep -qF -- "$option" <<<"$text"; then
			echo "the page does not mention $command's option $option"
			status=1
		fi
	done
done
[ $status -eq 0 ] && echo "man page: well-formed, vorn $version, every command and option"
exit $status
