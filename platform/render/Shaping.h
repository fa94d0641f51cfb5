// Shaping a line of text: which font draws each character, the order the characters show in,
// and the glyphs HarfBuzz makes of them with their positions.
//
// Any thread may call it.
//
// The text is UTF-8; damaged bytes become U+FFFD. Characters below U+0020 (tab, newline and the
// other controls) are left out, so they have no glyph and no width. Each grapheme cluster (a
// letter and its marks, an emoji sequence) is drawn in one font: the font's own when it has the
// cluster's characters, else the one fontconfig prefers for them (cluster_face), and for a
// cluster that shows as an emoji the colour emoji font; a space takes the font of the text
// around it. The line is laid out in visual
// order: its paragraph direction is that of its first strong character (left to right when it
// has none), its right-to-left runs are reversed by the bidirectional algorithm, and each run
// of one font, script and direction is shaped as a whole, so that letters join, the font's
// ligatures form, marks sit where the font puts them and pairs are kerned.
#ifndef VORN_RENDER_SHAPING_H
#define VORN_RENDER_SHAPING_H

#include <cstddef>
#include <vector>

#include "FontFace.h"

namespace BPrivate {

// Positions are in ems, so that one shaped line serves every size: multiply by the size in
// pixels.
struct ShapedGlyph {
	// The face the glyph belongs to; null for the primary face the line was shaped in. Any
	// other face is a fallback face, which lives as long as the process.
	const FontFace* face;
	uint32 index;
	// The pen's distance from the start of the line plus the glyph's own offset, and how far
	// the glyph is raised above the baseline.
	float x;
	float y;
};

struct ShapedLine {
	// Left to right as they show.
	std::vector<ShapedGlyph> glyphs;
	// The whole line's advance.
	float advance = 0;
};

// Shapes length bytes of text set in primary into *line. Returns B_OK; B_BAD_VALUE for a null
// text with a length or a null line; B_NO_MEMORY. On failure *line is untouched.
status_t shape_line(const FontFace& primary, const char* text, size_t length, ShapedLine* line);

} // namespace BPrivate

#endif
