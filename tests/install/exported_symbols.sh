#!/usr/bin/env bash
# libvorn.so exports MSave and MBubble (its declared list) and BitmapView, and nothing else:
# every defined dynamic symbol must belong to one of the three classes.
set -euo pipefail
library=$1

symbols=$(nm -D --defined-only "$library" | awk '{print $3}' | c++filt)
[ -n "$symbols" ] || { echo "no symbols exported by $library"; exit 1; }

status=0
while IFS= read -r symbol; do
	case "$symbol" in
	MSave::* | MBubble::* | BitmapView::*) ;;
	"vtable for MSave" | "vtable for MBubble" | "vtable for BitmapView") ;;
	"typeinfo for MSave" | "typeinfo for MBubble" | "typeinfo for BitmapView") ;;
	"typeinfo name for MSave" | "typeinfo name for MBubble" | "typeinfo name for BitmapView") ;;
	_init | _fini) ;;
	*)
		echo "unexpected exported symbol: $symbol"
		status=1
		;;
	esac
done <<<"$symbols"

for required in "MSave::MSave(char const*)" "MSave::~MSave()" "vtable for MSave" \
	"MSave::FindBool(BPath, char const*, char const*, bool*, bool)" \
	"MSave::FindFloat(BPath, char const*, char const*, float*, float)" \
	"MSave::FindString(BPath, char const*, char const*, BString*, char const*)" \
	"MSave::AddBool(BPath, char const*, char const*, bool, bool)" \
	"MSave::AddFloat(BPath, char const*, char const*, float, bool)" \
	"MSave::AddString(BPath, char const*, char const*, char const*, bool)"; do
	if ! grep -qxF "$required" <<<"$symbols"; then
		echo "missing exported symbol: $required"
		status=1
	fi
done
[ $status -eq 0 ] && echo "exported symbols: $(wc -l <<<"$symbols"), all of MSave, MBubble, BitmapView"
exit $status
