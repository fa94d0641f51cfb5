#!/usr/bin/env bash
# Runs the tests as a new user meets them, on a desktop that is not the bare build machine: a
# clone of this tree's last commit in a folder only its owner may enter (as a checkout under
# /root is), Noto fonts installed beside DejaVu, an X server (with a window manager, when one is
# installed) named by DISPLAY, umask 077 and a HOME that does not exist. Then runs the README's
# test command there, unchanged.
#   scripts/test-elsewhere.sh [scripts/test.sh options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# With the fonts of many desktops, and of users who read more than Latin.
"$root/scripts/install-deps.sh" fonts-noto-core fonts-noto-cjk

place=$(mktemp -d)
chmod 0700 "$place"
server=""
manager=""
cleanup() {
	[ -z "$manager" ] || kill "$manager" 2>/dev/null || true
	[ -z "$server" ] || kill "$server" 2>/dev/null || true
	rm -rf "$place"
}
trap cleanup EXIT

git clone -q "$root" "$place/vorn"

# A desktop session: an X server of its own, on a display number it chooses.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
server=$!
read -r -t 30 -u "$displayfd" number
exec {displayfd}>&-
export DISPLAY=":$number"
if command -v openbox >/dev/null; then
	openbox >/dev/null 2>&1 &
	manager=$!
fi

echo "test-elsewhere: $place/vorn (mode 0700), DISPLAY=$DISPLAY, umask 077, no HOME"
cd "$place/vorn"
umask 077
HOME="$place/nobody-home" bash scripts/test.sh "$@"
