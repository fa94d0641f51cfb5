// Compositor: how one drawn pixel changes the pixel under it, for each drawing mode, given the
// high and low colours and the destination's colour space.
//
// A compositor is a value made for one drawing call; any thread may use its own.
//
// Every drawn pixel has a source colour and may be transparent. For shapes the source is the
// high colour where the pattern bit is set and the low colour where it is clear; for bitmaps it is
// the bitmap's pixel (alpha 255 for a B_RGB32 bitmap). The modes:
//   B_OP_COPY      writes the source, transparent or not (shapes: high or low by the pattern).
//   B_OP_OVER      writes the source unless it is transparent (shapes: where the bit is set).
//   B_OP_ERASE     writes the low colour unless the source is transparent (shapes: bit set).
//   B_OP_INVERT    inverts red, green and blue unless the source is transparent (shapes: bit
//                  set); alpha stays.
//   B_OP_SELECT    where the source is not transparent (shapes: bit set), a destination equal to
//                  the high colour (red, green, blue) becomes the low colour and one equal to the
//                  low colour the high; others stay.
//   B_OP_ADD       per channel min(255, old + source); alpha stays.
//   B_OP_SUBTRACT  per channel max(0, old − source); alpha stays.
//   B_OP_BLEND     per channel (old + source + 1) / 2, the mean rounded up; alpha stays.
//   B_OP_MIN       writes the source when it is darker than the destination, by the luma
//                  77·red + 150·green + 29·blue; B_OP_MAX when it is lighter. Ties keep old.
//   B_OP_ALPHA     blends the source by its alpha a: each of red, green, blue becomes
//                  round((source·a + old·(255 − a)) / 255) (see Blend.h); alpha becomes
//                  round(a + old_alpha·(255 − a) / 255), source-over.
// The arithmetic modes and B_OP_ALPHA skip transparent bitmap pixels too. In a B_RGB32
// destination the alpha byte is set to 255 by every write.
//
// Antialiased coverage (text) of c in 0..255:
//   B_OP_ALPHA     the high colour blended with alpha round(high.alpha · c / 255).
//   B_OP_COPY and B_OP_OVER
//                  every channel, alpha included, moves from old toward the high colour by c:
//                  round((high·c + old·(255 − c)) / 255); full coverage writes the high colour.
//   other modes    pixels with c >= 128 are drawn as a shape pixel with the pattern bit set.
//
// A colour glyph's pixel (an emoji's) of colour s and alpha α, whatever the high colour:
//   B_OP_ALPHA     s blended as B_OP_ALPHA blends, with alpha round(high.alpha · α / 255).
//   B_OP_COPY and B_OP_OVER
//                  s blended as B_OP_ALPHA blends, with alpha α.
//   other modes    pixels with α >= 128 are drawn as an opaque bitmap pixel of colour s.
#ifndef VORN_RENDER_COMPOSITOR_H
#define VORN_RENDER_COMPOSITOR_H

#include <GraphicsDefs.h>

#include "Blend.h"
#include "SpanBlend.h"

namespace BPrivate {

class Compositor {
public:
	Compositor(drawing_mode mode, rgb_color high, rgb_color low, bool destinationHasAlpha);

	drawing_mode Mode() const { return fMode; }

	// One shape pixel; highBit is the pattern bit at the pixel.
	void Shape(uint8* pixel, bool highBit) const;
	// count shape pixels in a row, all with the same pattern bit.
	void ShapeRun(uint8* pixels, int32 count, bool highBit) const;
	// One bitmap pixel of colour source, transparent or not.
	void Source(uint8* pixel, rgb_color source, bool transparent) const;
	// One pixel of antialiased coverage.
	void Coverage(uint8* pixel, uint8 coverage) const;
	// count pixels of antialiased coverage in a row.
	void CoverageRun(uint8* pixels, const uint8* coverage, int32 count) const;
	// count pixels of a colour glyph in a row; colors as Glyph holds them (blue, green, red,
	// alpha; not premultiplied).
	void ColorRun(uint8* pixels, const uint8* colors, int32 count) const;

	rgb_color HighColor() const { return fHigh; }
	rgb_color LowColor() const { return fLow; }
	bool DestinationHasAlpha() const { return fDestinationHasAlpha; }

private:
	void _Write(uint8* pixel, rgb_color color) const;
	void _Apply(uint8* pixel, rgb_color source) const;

	drawing_mode fMode;
	rgb_color fHigh;
	rgb_color fLow;
	bool fDestinationHasAlpha;
};

// How a compositor draws runs of shape pixels of one pattern bit, decided once for a whole
// shape: a fill of one value (B_OP_COPY; B_OP_OVER with the bit set), a blend of one colour at
// one alpha (B_OP_ALPHA), nothing (B_OP_OVER and the other modes that draw only set bits, with
// the bit clear), or the compositor's pixel by pixel for the other modes. The same pixels as
// Compositor::Shape on each pixel. Keeps a reference to the compositor.
class ShapeRunBlend {
public:
	enum Kind : uint8 { kFill, kAlpha, kNothing, kEach };

	ShapeRunBlend(const Compositor& compositor, bool highBit);

	void Draw(uint8* pixels, int32 count) const;

	// For callers that pick the blend once for many runs: the kind, the value a kFill writes
	// and the span a kAlpha blends.
	Kind RunKind() const { return fKind; }
	uint32 FillValue() const { return fValue; }
	const AlphaSpan& Alpha() const { return fAlpha; }

private:
	const Compositor& fCompositor;
	Kind fKind;
	bool fHighBit;
	uint32 fValue;
	AlphaSpan fAlpha;
};

// How a compositor draws rows of antialiased coverage, decided once for a glyph or a whole
// text: the coverage blend of SpanBlend.h for B_OP_ALPHA, B_OP_COPY and B_OP_OVER, the
// compositor's pixel by pixel for the other modes. The same pixels as Compositor::Coverage on
// each pixel. Keeps a reference to the compositor.
class CoverageRunBlend {
public:
	explicit CoverageRunBlend(const Compositor& compositor);

	void Draw(uint8* pixels, const uint8* coverage, int32 count) const;
	// height rows of width pixels, bytesPerRow apart, from coverage rows coverageStride apart.
	void DrawRect(uint8* pixels, int32 bytesPerRow, const uint8* coverage, int32 coverageStride,
		int32 width, int32 height) const;

	// The compositor the blend was made from.
	const Compositor& Base() const { return fCompositor; }

private:
	const Compositor& fCompositor;
	bool fEach;
	CoverageSpan fSpan;
};

// The luma by which B_OP_MIN and B_OP_MAX compare colours.
constexpr uint32
color_luma(rgb_color color)
{
	return 77u * color.red + 150u * color.green + 29u * color.blue;
}

} // namespace BPrivate

#endif
