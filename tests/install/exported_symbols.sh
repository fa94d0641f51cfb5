#!/usr/bin/env bash
# libvorn.so exports exactly the declared interface: the operations of MSave and MBubble (its
# export list), BitmapView's, and the three classes' virtual tables and type information.
# Private helpers are not in the symbol table.
set -euo pipefail
library=$1

expected=$(sort <<'LIST'
BitmapView::AttachedToWindow()
BitmapView::Bitmap() const
BitmapView::BitmapView(BBitmap*, BRect, char const*, unsigned int, unsigned int)
BitmapView::Draw(BRect)
BitmapView::GetPreferredSize(float*, float*)
BitmapView::ResizeToPreferred()
BitmapView::SetBitmap(BBitmap*)
BitmapView::~BitmapView()
MBubble::Hide()
MBubble::MBubble(char const*, char const*)
MBubble::SetText(char const*)
MBubble::Show()
MBubble::Text()
MBubble::~MBubble()
MSave::AddBool(BPath, char const*, char const*, bool, bool)
MSave::AddFloat(BPath, char const*, char const*, float, bool)
MSave::AddString(BPath, char const*, char const*, char const*, bool)
MSave::FindBool(BPath, char const*, char const*, bool*, bool)
MSave::FindFloat(BPath, char const*, char const*, float*, float)
MSave::FindString(BPath, char const*, char const*, BString*, char const*)
MSave::MSave(char const*)
MSave::~MSave()
typeinfo for BitmapView
typeinfo for MBubble
typeinfo for MSave
typeinfo name for BitmapView
typeinfo name for MBubble
typeinfo name for MSave
vtable for BitmapView
vtable for MBubble
vtable for MSave
LIST
)

# Constructors and destructors come in several variants that demangle alike: one line each.
# _init, _fini and the linker's section marks (exported once a library linked in, Xlib's, names
# them) are no part of the interface.
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | c++filt \
	| grep -vxE '_init|_fini|_edata|_end|__bss_start' | sort -u)
if [ "$actual" != "$expected" ]; then
	echo "libvorn.so's exported symbols differ from the declared interface" \
		"(< expected, > exported):"
	diff <(echo "$expected") <(echo "$actual") || true
	exit 1
fi
echo "exported symbols: $(wc -l <<<"$actual"), exactly the declared interface"
