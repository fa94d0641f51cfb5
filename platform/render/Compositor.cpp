/*
 * Turns a drawing mode and two colours into changes to 32-bit pixels, one at a time or a row at a
 * time. Shape and Source decide whether a pixel is drawn and hand it to _Apply, which works out
 * the mode's result and stores it through _Write; Coverage and ColorRun blend some modes
 * themselves. Rows of shapes and coverage go through ShapeRunBlend and CoverageRunBlend, which
 * settle the mode once in their constructors, then call a span routine or fall back to the
 * single-pixel methods. Both routes must give the same pixels, so a changed rule has to be changed
 * in both.
 */
#include "Compositor.h"

#include <algorithm>

namespace BPrivate {

namespace {

bool
SameRgb(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

} // namespace

Compositor::Compositor(drawing_mode mode, rgb_color high, rgb_color low, bool destinationHasAlpha) :
	fMode(mode),
	fHigh(high),
	fLow(low),
	fDestinationHasAlpha(destinationHasAlpha)
{
}

void
Compositor::Shape(uint8* pixel, bool highBit) const
{
	// _Apply knows nothing of pattern bits, so clear bits must be stopped here for the modes that
	// draw only set ones; otherwise B_OP_ERASE, for one, would paint the low colour into the
	// pattern's gaps.
	switch (fMode) {
		case B_OP_OVER:
		case B_OP_ERASE:
		case B_OP_INVERT:
		case B_OP_SELECT:
			if (highBit)
				_Apply(pixel, fHigh);
			break;
		default:
			_Apply(pixel, highBit ? fHigh : fLow);
			break;
	}
}

void
Compositor::ShapeRun(uint8* pixels, int32 count, bool highBit) const
{
	ShapeRunBlend(*this, highBit).Draw(pixels, count);
}

void
Compositor::Source(uint8* pixel, rgb_color source, bool transparent) const
{
	// Tested before transparency, because in this mode a transparent pixel replaces the old one
	// too.
	if (fMode == B_OP_COPY) {
		_Write(pixel, source);
		return;
	}
	if (transparent)
		return;
	_Apply(pixel, source);
}

void
Compositor::Coverage(uint8* pixel, uint8 coverage) const
{
	// Zero coverage must return early: even a blend by 0 would set the alpha byte to 255 in a
	// destination without alpha.
	if (coverage == 0)
		return;
	switch (fMode) {
		case B_OP_ALPHA: {
			rgb_color source = fHigh;
			// Coverage thins the colour's own alpha: high alpha 128 at coverage 128 gives
			// round(16384 / 255) = 64.
			source.alpha = multiply_alpha(fHigh.alpha, coverage);
			_Apply(pixel, source);
			break;
		}
		case B_OP_COPY:
		case B_OP_OVER:
			pixel[kBlueByte] = blend_channel(fHigh.blue, pixel[kBlueByte], coverage);
			pixel[kGreenByte] = blend_channel(fHigh.green, pixel[kGreenByte], coverage);
			pixel[kRedByte] = blend_channel(fHigh.red, pixel[kRedByte], coverage);
			// Alpha moves toward the high colour's alpha like any other channel, not by
			// blend_alpha, so coverage 255 stores exactly fHigh.
			pixel[kAlphaByte] = fDestinationHasAlpha
				? blend_channel(fHigh.alpha, pixel[kAlphaByte], coverage)
				: uint8(255);
			break;
		default:
			if (coverage >= 128)
				Shape(pixel, true);
			break;
	}
}

void
Compositor::CoverageRun(uint8* pixels, const uint8* coverage, int32 count) const
{
	CoverageRunBlend(*this).Draw(pixels, coverage, count);
}

void
Compositor::ColorRun(uint8* pixels, const uint8* colors, int32 count) const
{
	bool blends = fMode == B_OP_ALPHA || fMode == B_OP_COPY || fMode == B_OP_OVER;
	// Outside B_OP_ALPHA the factor is 255, which multiply_alpha passes through unchanged, so one
	// formula serves all three blending modes.
	uint8 modeAlpha = fMode == B_OP_ALPHA ? fHigh.alpha : 255;
	for (int32 i = 0; i < count; i++, pixels += 4, colors += 4) {
		uint8 alpha = colors[kAlphaByte];
		if (!blends) {
			if (alpha >= 128) {
				rgb_color source = read_pixel(colors);
				// The threshold has already settled whether to draw. B_OP_MIN and B_OP_MAX store
				// the source's alpha, so a soft edge pixel has to be made opaque first.
				source.alpha = 255;
				_Apply(pixels, source);
			}
			continue;
		}
		// With a high alpha of 128, a glyph pixel of alpha 200 is blended at round(25600 / 255) =
		// 100.
		alpha = multiply_alpha(alpha, modeAlpha);
		if (alpha == 0)
			continue;
		for (int32 channel : {kBlueByte, kGreenByte, kRedByte})
			pixels[channel] = blend_channel(colors[channel], pixels[channel], alpha);
		pixels[kAlphaByte]
			= fDestinationHasAlpha ? blend_alpha(alpha, pixels[kAlphaByte]) : uint8(255);
	}
}

void
Compositor::_Write(uint8* pixel, rgb_color color) const
{
	if (!fDestinationHasAlpha)
		color.alpha = 255;
	write_pixel(pixel, color);
}

void
Compositor::_Apply(uint8* pixel, rgb_color source) const
{
	// Read with its alpha, so that the modes which change only red, green and blue write the old
	// alpha back.
	rgb_color old = read_pixel(pixel);
	switch (fMode) {
		case B_OP_COPY:
		case B_OP_OVER:
			_Write(pixel, source);
			break;
		case B_OP_ERASE:
			_Write(pixel, fLow);
			break;
		case B_OP_INVERT:
			old.red = 255 - old.red;
			old.green = 255 - old.green;
			old.blue = 255 - old.blue;
			_Write(pixel, old);
			break;
		case B_OP_SELECT:
			// Alpha takes no part in the comparison, but the replacement brings its own. If both
			// colours share red, green and blue, this first branch wins.
			if (SameRgb(old, fHigh))
				_Write(pixel, fLow);
			else if (SameRgb(old, fLow))
				_Write(pixel, fHigh);
			break;
		case B_OP_ADD:
			// The sum is computed as int, so 200 + 100 reaches std::min as 300 and is stored as
			// 255 rather than wrapping to 44.
			old.red = uint8(std::min(255, old.red + source.red));
			old.green = uint8(std::min(255, old.green + source.green));
			old.blue = uint8(std::min(255, old.blue + source.blue));
			_Write(pixel, old);
			break;
		case B_OP_SUBTRACT:
			old.red = uint8(std::max(0, old.red - source.red));
			old.green = uint8(std::max(0, old.green - source.green));
			old.blue = uint8(std::max(0, old.blue - source.blue));
			_Write(pixel, old);
			break;
		case B_OP_BLEND:
			// Adding 1 before halving rounds up: old 10 and source 13 give 24 / 2 = 12.
			old.red = uint8((old.red + source.red + 1) / 2);
			old.green = uint8((old.green + source.green + 1) / 2);
			old.blue = uint8((old.blue + source.blue + 1) / 2);
			_Write(pixel, old);
			break;
		case B_OP_MIN:
			if (color_luma(source) < color_luma(old))
				_Write(pixel, source);
			break;
		case B_OP_MAX:
			if (color_luma(source) > color_luma(old))
				_Write(pixel, source);
			break;
		case B_OP_ALPHA:
			old.red = blend_channel(source.red, old.red, source.alpha);
			old.green = blend_channel(source.green, old.green, source.alpha);
			old.blue = blend_channel(source.blue, old.blue, source.alpha);
			old.alpha = blend_alpha(source.alpha, old.alpha);
			_Write(pixel, old);
			break;
	}
}

// fKind starts as kEach, so a mode the switch does not settle is drawn pixel by pixel through
// Shape.
ShapeRunBlend::ShapeRunBlend(const Compositor& compositor, bool highBit) :
	fCompositor(compositor),
	fKind(kEach),
	fHighBit(highBit),
	fValue(0),
	fAlpha{}
{
	rgb_color source = highBit ? compositor.HighColor() : compositor.LowColor();
	bool hasAlpha = compositor.DestinationHasAlpha();
	switch (compositor.Mode()) {
		case B_OP_COPY:
			fKind = kFill;
			break;
		case B_OP_OVER:
		case B_OP_ERASE:
		case B_OP_INVERT:
		case B_OP_SELECT:
			if (!highBit)
				fKind = kNothing;
			else if (compositor.Mode() == B_OP_OVER)
				fKind = kFill;
			break;
		case B_OP_ALPHA:
			// A fully opaque colour needs no arithmetic.
			if (source.alpha == 255)
				fKind = kFill;
			else {
				fKind = kAlpha;
				fAlpha = make_alpha_span(source, hasAlpha);
			}
			break;
		default:
			break;
	}
	// Draw stores fValue directly, bypassing _Write, so the rule that a destination without alpha
	// holds 255 has to be applied here.
	if (fKind == kFill) {
		if (!hasAlpha)
			source.alpha = 255;
		fValue = pixel_value(source);
	}
}

void
ShapeRunBlend::Draw(uint8* pixels, int32 count) const
{
	switch (fKind) {
		case kFill:
			fill_span(pixels, count, fValue);
			break;
		case kAlpha:
			blend_alpha_span(pixels, count, fAlpha);
			break;
		case kNothing:
			break;
		case kEach:
			for (int32 i = 0; i < count; i++)
				fCompositor.Shape(pixels + i * 4, fHighBit);
			break;
	}
}

CoverageRunBlend::CoverageRunBlend(const Compositor& compositor) :
	fCompositor(compositor),
	fEach(true),
	fSpan{}
{
	rgb_color high = compositor.HighColor();
	bool hasAlpha = compositor.DestinationHasAlpha();
	switch (compositor.Mode()) {
		case B_OP_ALPHA: {
			rgb_color color = high;
			// The high alpha is passed separately as a scale for the coverage. The colour's own
			// alpha is 255 because source-over moves the destination's alpha toward 255, as
			// blend_alpha does.
			color.alpha = 255;
			fSpan = make_coverage_span(color, high.alpha, hasAlpha);
			fEach = false;
			break;
		}
		case B_OP_COPY:
		case B_OP_OVER:
			fSpan = make_coverage_span(high, 255, hasAlpha);
			fEach = false;
			break;
		default:
			break;
	}
}

void
CoverageRunBlend::Draw(uint8* pixels, const uint8* coverage, int32 count) const
{
	if (!fEach) {
		blend_coverage_span(pixels, coverage, count, fSpan);
		return;
	}
	for (int32 i = 0; i < count; i++)
		fCompositor.Coverage(pixels + i * 4, coverage[i]);
}

void
CoverageRunBlend::DrawRect(uint8* pixels, int32 bytesPerRow, const uint8* coverage,
	int32 coverageStride, int32 width, int32 height) const
{
	if (!fEach) {
		blend_coverage_rect(pixels, bytesPerRow, coverage, coverageStride, width, height, fSpan);
		return;
	}
	// Offsets are computed as ptrdiff_t, so row times stride cannot overflow int32 in a large
	// bitmap.
	for (int32 y = 0; y < height; y++) {
		Draw(pixels + ptrdiff_t(y) * bytesPerRow, coverage + ptrdiff_t(y) * coverageStride, width);
	}
}

} // namespace BPrivate
