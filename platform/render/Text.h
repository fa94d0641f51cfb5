// Laying out a line of text: its glyphs from the glyph cache and where the pen puts each, and
// the width of the line.
//
// Any thread may call these; they share the glyph cache and the shaped text cache under their
// locks.
//
// The line is shaped as shape_line says (Shaping.h): fallback fonts for the characters the face
// lacks, visual order for right-to-left text, joining, ligatures, marks and kerning as the fonts
// ask. Characters below U+0020 (tab, newline and the other controls) have no glyph and no
// advance. A line's width is the sum of its shaped advances; measuring and drawing use the same
// shaped line, so they agree. A line of more than 16 KiB is shaped in pieces of about that
// length, ending after a space where one is near, each piece on its own (so no kerning, joining
// or reordering crosses from one to the next): measuring it then takes memory for one piece.
#ifndef VORN_RENDER_TEXT_H
#define VORN_RENDER_TEXT_H

#include <cstddef>
#include <memory>
#include <vector>

#include "FontFace.h"
#include "GlyphCache.h"

namespace BPrivate {

struct PlacedGlyph {
	std::shared_ptr<const Glyph> glyph;
	// The pen's distance from the start of the line when this glyph is drawn, and how far the
	// glyph is raised above the baseline (a mark the font moves up, say).
	float penX;
	float penY;
};

// Lays out length bytes of text in face at size, through cache (GlyphCache::Default() when
// null). Returns B_OK with *glyphs (when not null) holding the glyphs left to right and *width
// (when not null) the line's width; B_BAD_VALUE for a null text with a length or an invalid
// size; B_NO_MEMORY. On failure the out-values are untouched. Measuring alone (glyphs null)
// rasterises nothing.
status_t layout_text(const FontFace& face, float size, const char* text, size_t length,
	GlyphCache* cache, std::vector<PlacedGlyph>* glyphs, float* width);

// The width of the line; 0 when it cannot be laid out.
float string_width(const FontFace& face, float size, const char* text, size_t length,
	GlyphCache* cache = nullptr);

} // namespace BPrivate

#endif
