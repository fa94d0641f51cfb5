// Painter: draws into a B_RGB32 or B_RGBA32 pixel buffer: rectangles, rounded rectangles,
// bitmaps and text, crisp (text antialiased), inside a clip rectangle, in a drawing mode.
//
// A painter is used by one thread at a time, and its target must stay valid while it draws; it
// neither owns nor locks the target's pixels.
//
// Coordinates are the platform's inclusive ones, moved by the origin (SetOrigin) and rounded to
// whole pixels by round_coordinate (IntRect.h): rect (l, t, r, b) covers the pixels l..r × t..b.
// Rounded rectangles cover the pixels RoundRect.h defines; strokes are one pixel wide. How each
// mode changes a pixel is written in Compositor.h. The pattern is anchored at the origin: pixel
// (x, y) takes bit 7 − (x − ox) % 8 of row (y − oy) % 8 of the pattern.
//
// Text: the baseline point is a pixel corner, the baseline runs along the top edge of pixel row
// round(y), so a glyph's ink above the baseline lies in the rows above it; each glyph's pen is
// rounded to a whole column and advances by the glyph's unrounded advance.
#ifndef VORN_RENDER_PAINTER_H
#define VORN_RENDER_PAINTER_H

#include <cstddef>

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>

#include "FontFace.h"
#include "GlyphCache.h"
#include "IntRect.h"
#include "PixelBuffer.h"
#include "PixelBufferView.h"

namespace BPrivate {

class Compositor;
class CoverageRunBlend;
class RoundRectShape;
class ShapeRunBlend;

class Painter {
public:
	// Starts with the whole target as the clip, origin (0, 0), high colour black, low colour
	// white, B_OP_COPY and B_SOLID_HIGH.
	explicit Painter(const PixelBufferView& target);

	// B_OK; B_BAD_VALUE for an inconsistent view; B_NOT_SUPPORTED for a colour space other than
	// B_RGB32 and B_RGBA32. A painter that failed draws nothing.
	status_t InitCheck() const { return fStatus; }
	const PixelBufferView& Target() const { return fTarget; }

	// The clip in the target's pixels, cut to the target's bounds.
	void SetClipRect(const IntRect& clip);
	void ResetClip();
	const IntRect& ClipRect() const { return fClip; }

	void SetOrigin(BPoint origin) { fOrigin = origin; }
	BPoint Origin() const { return fOrigin; }

	void SetHighColor(rgb_color color) { fHigh = color; }
	rgb_color HighColor() const { return fHigh; }
	void SetLowColor(rgb_color color) { fLow = color; }
	rgb_color LowColor() const { return fLow; }
	// B_OK, or B_BAD_VALUE for a value outside drawing_mode, leaving the mode as it was.
	status_t SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const { return fMode; }
	void SetPattern(const pattern& fill) { fPattern = fill; }
	const pattern& Pattern() const { return fPattern; }

	// Shapes with an edge of NaN, or empty after rounding, draw nothing.
	void FillRect(BRect rect);
	void StrokeRect(BRect rect);
	void FillRoundRect(BRect rect, float xRadius, float yRadius);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius);

	// Draws the pixels of source inside sourceRect (source pixels) into destinationRect (this
	// painter's coordinates): at 1:1 when the two have the same pixel size, else scaled to
	// nearest neighbour (destination pixel k of n takes source pixel floor((k + 0.5) · m / n)
	// of m). Only the part inside the source's bounds, the clip and the target is drawn; the
	// rest of destinationRect stays as it was. With a B_RGBA32 source in B_OP_ALPHA each pixel
	// blends by its own alpha; a B_RGB32 source counts as opaque. Source and target may share
	// pixels. Returns B_OK (also when nothing lies inside the clip); B_BAD_VALUE for an invalid
	// view or a rectangle with NaN or empty; B_NOT_SUPPORTED for a source not in B_RGB32 or
	// B_RGBA32; B_NO_MEMORY when overlapping pixels could not be copied first; InitCheck()'s
	// error. Nothing is drawn on failure.
	status_t DrawBitmap(const PixelBufferView& source, BRect sourceRect, BRect destinationRect);

	// Draws length bytes of UTF-8 text in face at size with its baseline starting at baseline,
	// in the high colour, through cache (the default when null). *width (when not null) gets
	// the line's width. Returns B_OK, or an error of layout_text or InitCheck() with nothing
	// drawn.
	status_t DrawString(const FontFace& face, float size, const char* text, size_t length,
		BPoint baseline, GlyphCache* cache = nullptr, float* width = nullptr);

private:
	bool _Frame(BRect rect, IntRect* frame) const;
	// Pixel (x, y) of the target, whose pixels are 4 bytes in every space a painter draws.
	uint8* _PixelAt(int32 x, int32 y) const
	{
		return fTarget.bits + ptrdiff_t(y) * fTarget.bytesPerRow + ptrdiff_t(x) * 4;
	}
	void _FillShape(const RoundRectShape& shape, bool stroke);
	void _Run(int32 y, int32 left, int32 right, int32 patternX, int32 patternY,
		const ShapeRunBlend& high, const ShapeRunBlend& low, const Compositor& compositor);
	void _DrawGlyph(const Glyph& glyph, int32 x, int32 y, const CoverageRunBlend& blend);

	PixelBufferView fTarget;
	status_t fStatus;
	IntRect fClip;
	BPoint fOrigin;
	rgb_color fHigh;
	rgb_color fLow;
	drawing_mode fMode;
	pattern fPattern;
};

// A picture of width × height in space (B_RGB32 or B_RGBA32) filled with color; a failed buffer
// (InitCheck() not B_OK) when it is too large.
PixelBuffer make_picture(int32 width, int32 height, rgb_color color, color_space space = B_RGB32);

} // namespace BPrivate

#endif
