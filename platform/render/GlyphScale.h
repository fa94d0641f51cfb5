// Scaling a colour glyph's bitmap from the size of the strike it was drawn at to the size asked
// for, as bitmap colour fonts (an emoji font, say) hold their glyphs at a few sizes only.
//
// Pure functions: any thread may call them.
//
// The bitmap is filtered on premultiplied pixels: a shrink averages each target pixel's area of
// the source (a box filter), a growth interpolates between source pixel centres (bilinear).
// The outside of the source counts as transparent, so the glyph's edges keep their softness.
#ifndef VORN_RENDER_GLYPH_SCALE_H
#define VORN_RENDER_GLYPH_SCALE_H

#include <SupportDefs.h>

namespace BPrivate {

struct Glyph;

// A colour bitmap as FreeType gives it: width × height pixels of blue, green, red and alpha,
// premultiplied, pitch bytes from one row to the next (negative when stored bottom up); its
// first column left pixels right of the pen and its first row top pixels above the baseline.
struct ColorBitmap {
	const uint8* pixels;
	int32 width;
	int32 height;
	int32 pitch;
	int32 left;
	int32 top;
};

// Fills glyph's place (left, top, width, height) and colours from source scaled by scale
// (> 0), the pen and the baseline staying where they are; the colours come out as Glyph
// holds them, not premultiplied. Throws std::bad_alloc.
void scale_color_bitmap(const ColorBitmap& source, double scale, Glyph* glyph);

} // namespace BPrivate

#endif
