// FontFallback: which installed font draws a character that a font lacks, as fontconfig
// prefers them for that font's family and style.
//
// Any thread may call it; the choices and the fallback faces are shared under one lock. Each
// fallback face is opened once and kept for the whole process, so the pointers handed out stay
// valid; each character's choice is remembered per font.
#ifndef VORN_RENDER_FONT_FALLBACK_H
#define VORN_RENDER_FONT_FALLBACK_H

#include <SupportDefs.h>

#include "FontFace.h"

namespace BPrivate {

// The face to draw codePoint with in text set in primary: primary itself when it has the
// character; else the first font in fontconfig's order of preference for primary's family and
// style that has it (a scalable one: an OpenType, TrueType or Type 1 font, not a bitmap font);
// else primary, whose missing glyph then shows.
const FontFace& fallback_face(const FontFace& primary, uint32 codePoint);

// The colour font that fontconfig prefers for emoji (its generic family "emoji", colour fonts
// first) that has codePoint; null when no colour font has it.
const FontFace* emoji_face(uint32 codePoint);

// The face to draw a grapheme cluster of count characters with, so that its characters stay
// together in one font: for a cluster that shows as an emoji, the emoji face when it has them
// all; else the face of its first character when that has them all, or primary, or the face of
// another of its characters, whichever first has them all; else the first character's.
// Joiners, variation selectors and tags need no glyph of their own.
const FontFace& cluster_face(const FontFace& primary, const uint32* characters, size_t count);

} // namespace BPrivate

#endif
