/*
 * Draws shapes, bitmaps and text into a 32-bit pixel target. Shapes, bitmap destinations and
 * glyphs are moved by the origin, rounded to whole pixels and cut to fClip; what remains goes,
 * mostly in horizontal runs, to a blend built for that call from the current mode and colours.
 * fClip is kept inside the target's bounds, and the pixel addressing relies on that instead of
 * checking again. A painter whose constructor set an error has an empty clip and draws nothing.
 */
#include "Painter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Blend.h"
#include "ColorSpace.h"
#include "Compositor.h"
#include "DrawingModes.h"
#include "PixelBuffer.h"
#include "RoundRect.h"
#include "Text.h"

namespace BPrivate {

namespace {

bool
IsTransparent(const uint8* pixel, color_space space)
{
	// With an alpha channel, transparent means alpha 0. Without one, it means the colour equals
	// B_TRANSPARENT_32_BIT; the fourth byte is not looked at.
	if (space == B_RGBA32)
		return pixel[kAlphaByte] == 0;
	return pixel[kRedByte] == B_TRANSPARENT_32_BIT.red
		&& pixel[kGreenByte] == B_TRANSPARENT_32_BIT.green
		&& pixel[kBlueByte] == B_TRANSPARENT_32_BIT.blue;
}

rgb_color
SourceColor(const uint8* pixel, color_space space)
{
	rgb_color color = read_pixel(pixel);
	// The fourth byte of a B_RGB32 pixel holds no alpha, so whatever was read there is replaced by
	// opaque.
	if (space != B_RGBA32)
		color.alpha = 255;
	return color;
}

bool
Overlaps(const PixelBufferView& a, const PixelBufferView& b)
{
	if (a.IsEmpty() || b.IsEmpty())
		return false;
	// Compares whole byte ranges, row padding included, so two views side by side in one bitmap
	// count as overlapping even when they share no pixel. The ends are exclusive: a buffer that
	// starts where the other stops does not overlap it.
	const uint8* aEnd = a.bits + size_t(a.bytesPerRow) * size_t(a.height);
	const uint8* bEnd = b.bits + size_t(b.bytesPerRow) * size_t(b.height);
	return a.bits < bEnd && b.bits < aEnd;
}

// Source pixel for destination pixel k of count, when count destination pixels show
// sourceCount source pixels starting at sourceStart.
int32
ScaledIndex(int32 sourceStart, int32 sourceCount, int32 k, int32 count)
{
	// The centre of destination pixel k, (k + 0.5) · sourceCount / count, with both sides doubled
	// to stay in integers. Showing 2 source pixels on 4, k = 0..3 gives 2/8, 6/8, 10/8 and 14/8,
	// so pixels 0, 0, 1, 1.
	return sourceStart + int32((int64(2 * k + 1) * sourceCount) / (int64(2) * count));
}

// count pixels of a row of source drawn at 1:1 onto target, by the rules of Compositor.h,
// with the common cases written out.
void
DrawRow(uint8* target, const uint8* source, int32 count, color_space sourceSpace,
	bool targetHasAlpha, const Compositor& compositor)
{
	const bool sourceHasAlpha = sourceSpace == B_RGBA32;
	switch (compositor.Mode()) {
		case B_OP_COPY:
			// Bytes can be copied as they are only when both sides have alpha. memcpy also needs
			// separate memory, which DrawBitmap ensures by copying an overlapping source first.
			if (sourceHasAlpha && targetHasAlpha) {
				std::memcpy(target, source, size_t(count) * 4);
				return;
			}
			copy_opaque_span(target, source, count);
			return;

		case B_OP_OVER:
			over_span(target, source, count, sourceHasAlpha, targetHasAlpha);
			return;

		case B_OP_ALPHA:
			// A source without alpha leaves the switch for the pixel loop below, where SourceColor
			// makes each pixel opaque.
			if (!sourceHasAlpha)
				break;
			blend_bitmap_span(target, source, count, targetHasAlpha);
			return;

		default:
			break;
	}
	for (int32 i = 0; i < count; i++) {
		const uint8* pixel = source + i * 4;
		compositor.Source(target + i * 4, SourceColor(pixel, sourceSpace),
			IsTransparent(pixel, sourceSpace));
	}
}

} // namespace

Painter::Painter(const PixelBufferView& target) :
	fTarget(target),
	fStatus(B_OK),
	fClip(target.Bounds()),
	fOrigin(0, 0),
	fHigh(make_color(0, 0, 0)),
	fLow(make_color(255, 255, 255)),
	fMode(B_OP_COPY),
	fPattern(B_SOLID_HIGH)
{
	if (!target.IsValid())
		fStatus = B_BAD_VALUE;
	else if (!is_drawable(target.colorSpace))
		fStatus = B_NOT_SUPPORTED;
	if (fStatus != B_OK)
		fClip = IntRect();
}

void
Painter::SetClipRect(const IntRect& clip)
{
	// Cutting to the bounds here is what lets the drawing methods address pixels without their own
	// bounds test.
	fClip = fStatus == B_OK ? clip & fTarget.Bounds() : IntRect();
}

void
Painter::ResetClip()
{
	fClip = fStatus == B_OK ? fTarget.Bounds() : IntRect();
}

status_t
Painter::SetDrawingMode(drawing_mode mode)
{
	if (!is_drawing_mode(mode))
		return B_BAD_VALUE;
	fMode = mode;
	return B_OK;
}

bool
Painter::_Frame(BRect rect, IntRect* frame) const
{
	if (fStatus != B_OK)
		return false;
	// The origin is added before rounding, so fractions combine: an origin of 0.5 and an edge at
	// 1.5 meet exactly at pixel 2.
	return round_rect(rect.OffsetByCopy(fOrigin.x, fOrigin.y), frame);
}

void
Painter::FillRect(BRect rect)
{
	IntRect frame;
	if (_Frame(rect, &frame))
		_FillShape(RoundRectShape(frame, 0, 0), false);
}

void
Painter::StrokeRect(BRect rect)
{
	IntRect frame;
	if (_Frame(rect, &frame))
		_FillShape(RoundRectShape(frame, 0, 0), true);
}

void
Painter::FillRoundRect(BRect rect, float xRadius, float yRadius)
{
	IntRect frame;
	if (_Frame(rect, &frame))
		_FillShape(RoundRectShape(frame, xRadius, yRadius), false);
}

void
Painter::StrokeRoundRect(BRect rect, float xRadius, float yRadius)
{
	IntRect frame;
	if (_Frame(rect, &frame))
		_FillShape(RoundRectShape(frame, xRadius, yRadius), true);
}

namespace {

// Calls draw(pixels, count) on each run of rows' pixels inside visible. The rows between the
// corners share their spans, which are clipped once for all of them.
template<typename Draw>
void
ForEachRun(const RoundRectRows& rows, const IntRect& visible, uint8* bits, int32 bytesPerRow,
	Draw draw)
{
	// The inner loop advances y, one band of rows with equal spans at a time; this relies on
	// LastRowLike(y) being at least y.
	for (int32 y = visible.top; y <= visible.bottom;) {
		PixelSpan spans[2];
		int32 count = rows.Spans(y, spans);
		int32 runs = 0;
		// Clipped spans are packed to the front of the same array. runs never passes i, so no span
		// is overwritten before it is read.
		for (int32 i = 0; i < count; i++) {
			int32 left = std::max(spans[i].left, visible.left);
			int32 right = std::min(spans[i].right, visible.right);
			if (left <= right)
				spans[runs++] = PixelSpan{left, right};
		}
		int32 last = std::min(rows.LastRowLike(y), visible.bottom);
		uint8* row = bits + ptrdiff_t(y) * bytesPerRow;
		for (; y <= last; y++, row += bytesPerRow) {
			for (int32 i = 0; i < runs; i++)
				draw(row + ptrdiff_t(spans[i].left) * 4, spans[i].right - spans[i].left + 1);
		}
	}
}

bool
IsUniform(const pattern& fill, uint8 bits)
{
	for (uint8 row : fill.data) {
		if (row != bits)
			return false;
	}
	return true;
}

} // namespace

void
Painter::_FillShape(const RoundRectShape& shape, bool stroke)
{
	IntRect visible = shape.Frame() & fClip;
	if (!visible.IsValid())
		return;
	RoundRectRows rows(shape, stroke);
	Compositor compositor(fMode, fHigh, fLow, fTarget.colorSpace == B_RGBA32);

	// A pattern of one bit everywhere draws every run alike: the blend is picked once.
	bool uniformHigh = IsUniform(fPattern, 0xFF);
	// With all bits equal the pattern's anchor makes no difference, so the origin is not needed on
	// this path and whole bands of rows can be drawn by ForEachRun.
	if (uniformHigh || IsUniform(fPattern, 0x00)) {
		ShapeRunBlend blend(compositor, uniformHigh);
		switch (blend.RunKind()) {
			case ShapeRunBlend::kFill: {
				uint32 value = blend.FillValue();
				ForEachRun(rows, visible, fTarget.bits, fTarget.bytesPerRow,
					[value](uint8* pixels, int32 count) { fill_span(pixels, count, value); });
				break;
			}
			case ShapeRunBlend::kAlpha: {
				const AlphaSpanRuns runs(blend.Alpha());
				ForEachRun(rows, visible, fTarget.bits, fTarget.bytesPerRow,
					[&runs](uint8* pixels, int32 count) { runs.Draw(pixels, count); });
				break;
			}
			case ShapeRunBlend::kNothing:
				break;
			case ShapeRunBlend::kEach:
				ForEachRun(rows, visible, fTarget.bits, fTarget.bytesPerRow,
					[&blend](uint8* pixels, int32 count) { blend.Draw(pixels, count); });
				break;
		}
		return;
	}

	ShapeRunBlend high(compositor, true);
	ShapeRunBlend low(compositor, false);
	// The anchor depends on the origin alone, not on the shape, so shapes drawn next to each other
	// continue one pattern.
	int32 patternX = 0;
	int32 patternY = 0;
	round_coordinate(fOrigin.x, &patternX);
	round_coordinate(fOrigin.y, &patternY);
	// Goes row by row rather than through ForEachRun, because neighbouring rows with the same
	// spans may still take different pattern bytes.
	for (int32 y = visible.top; y <= visible.bottom; y++) {
		PixelSpan spans[2];
		int32 count = rows.Spans(y, spans);
		for (int32 i = 0; i < count; i++) {
			int32 left = std::max(spans[i].left, visible.left);
			int32 right = std::min(spans[i].right, visible.right);
			if (left <= right)
				_Run(y, left, right, patternX, patternY, high, low, compositor);
		}
	}
}

// Draws the shape pixels left..right of row y, already clipped.
void
Painter::_Run(int32 y, int32 left, int32 right, int32 patternX, int32 patternY,
	const ShapeRunBlend& high, const ShapeRunBlend& low, const Compositor& compositor)
{
	// The mask also wraps rows above the anchor: a difference of -1 gives 7, where % would give -1
	// and index outside the pattern.
	uint8 bits = fPattern.data[(y - patternY) & 7];
	uint8* pixels = _PixelAt(left, y);
	if (bits == 0xFF) {
		high.Draw(pixels, right - left + 1);
		return;
	}
	if (bits == 0x00) {
		low.Draw(pixels, right - left + 1);
		return;
	}
	// The leftmost pixel is the highest bit. Ten columns right of the anchor, 10 & 7 = 2 and the
	// bit tested is 0x80 >> 2 = 0x20.
	for (int32 x = left; x <= right; x++, pixels += 4)
		compositor.Shape(pixels, (bits & (0x80 >> ((x - patternX) & 7))) != 0);
}

status_t
Painter::DrawBitmap(const PixelBufferView& source, BRect sourceRect, BRect destinationRect)
{
	if (fStatus != B_OK)
		return fStatus;
	if (!source.IsValid())
		return B_BAD_VALUE;
	if (!is_drawable(source.colorSpace))
		return B_NOT_SUPPORTED;
	IntRect from;
	IntRect to;
	// fStatus was checked above, so a false from _Frame can only mean a bad rectangle here.
	if (!round_rect(sourceRect, &from) || !_Frame(destinationRect, &to))
		return B_BAD_VALUE;

	int32 fromWidth = from.Width();
	int32 fromHeight = from.Height();
	int32 toWidth = to.Width();
	int32 toHeight = to.Height();
	bool oneToOne = fromWidth == toWidth && fromHeight == toHeight;

	IntRect visible = to & fClip;
	// Source columns -2..5 drawn to 20..27 from a bitmap 10 wide: columns 0..5 exist, and moved by
	// 22 they leave 22..27 to draw.
	if (oneToOne) {
		// Only the destination pixels whose source pixel exists.
		IntRect available
			= (from & source.Bounds()).OffsetByCopy(to.left - from.left, to.top - from.top);
		visible = visible & available;
	}
	if (!visible.IsValid())
		return B_OK;

	PixelBufferView input = source;
	PixelBuffer copy;
	// Drawing in place could overwrite source pixels before they are read, so the source is copied
	// first. This happens before any drawing, so running out of memory leaves the target
	// unchanged.
	if (Overlaps(source, fTarget)) {
		// Every row is copied whole: drawable pixels are 4 bytes, so rows have no padding.
		status_t status = copy.SetToUncleared(source.width, source.height, source.colorSpace);
		if (status != B_OK)
			return status;
		for (int32 y = 0; y < source.height; y++)
			std::memcpy(copy.View().RowAt(y), source.RowAt(y), size_t(source.width) * 4);
		input = copy.View();
	}

	Compositor compositor(fMode, fHigh, fLow, fTarget.colorSpace == B_RGBA32);
	color_space space = input.colorSpace;
	IntRect inputBounds = input.Bounds();
	bool targetHasAlpha = fTarget.colorSpace == B_RGBA32;

	for (int32 y = visible.top; y <= visible.bottom; y++) {
		int32 sourceY = oneToOne ? y - to.top + from.top
								 : ScaledIndex(from.top, fromHeight, y - to.top, toHeight);
		// When scaling, visible was not cut to the source's bounds, so a row or column picked
		// outside them is skipped here and its target pixels stay as they were.
		if (sourceY < 0 || sourceY > inputBounds.bottom)
			continue;
		uint8* target = fTarget.PixelAt(visible.left, y);
		if (oneToOne) {
			DrawRow(target, input.PixelAt(visible.left - to.left + from.left, sourceY),
				visible.Width(), space, targetHasAlpha, compositor);
			continue;
		}
		for (int32 x = visible.left; x <= visible.right; x++, target += 4) {
			int32 sourceX = oneToOne ? x - to.left + from.left
									 : ScaledIndex(from.left, fromWidth, x - to.left, toWidth);
			if (sourceX < 0 || sourceX > inputBounds.right)
				continue;
			const uint8* pixel = input.PixelAt(sourceX, sourceY);
			compositor.Source(target, SourceColor(pixel, space), IsTransparent(pixel, space));
		}
	}
	return B_OK;
}

status_t
Painter::DrawString(const FontFace& face, float size, const char* text, size_t length,
	BPoint baseline, GlyphCache* cache, float* width)
{
	if (fStatus != B_OK)
		return fStatus;
	std::vector<PlacedGlyph> glyphs;
	float lineWidth = 0;
	// The whole line is laid out before the first pixel is drawn, so a layout error leaves the
	// target unchanged.
	status_t status = layout_text(face, size, text, length, cache, &glyphs, &lineWidth);
	if (status != B_OK)
		return status;

	// Kept unrounded, so that rounding errors do not add up along the line: pens at 0, 6.4 and
	// 12.8 land on columns 0, 6 and 13, not 12.
	float startX = baseline.x + fOrigin.x;
	int32 row;
	// When the baseline cannot be rounded no glyph is drawn, but the width is still reported and
	// the result is B_OK. A single glyph that cannot be placed is likewise skipped.
	if (round_coordinate(baseline.y + fOrigin.y, &row)) {
		Compositor compositor(fMode, fHigh, fLow, fTarget.colorSpace == B_RGBA32);
		CoverageRunBlend blend(compositor);
		for (const PlacedGlyph& placed : glyphs) {
			int32 column;
			// A raised glyph (a mark) moves by whole rows, so that it keeps its distance
			// from the baseline's row wherever the line lies.
			int32 rise;
			if (round_coordinate(startX + placed.penX, &column)
				&& round_coordinate(placed.penY, &rise)) {
				_DrawGlyph(*placed.glyph, column, row - rise, blend);
			}
		}
	}
	if (width != nullptr)
		*width = lineWidth;
	return B_OK;
}

// Draws glyph with its pen at the top-left corner of pixel (x, baseline).
void
Painter::_DrawGlyph(const Glyph& glyph, int32 x, int32 baseline, const CoverageRunBlend& blend)
{
	if (glyph.width == 0 || glyph.height == 0)
		return;
	// The box is inclusive, and glyph.top counts rows upward from the baseline. With baseline 20,
	// top 9 and height 12 it spans rows 11..22.
	IntRect box(x + glyph.left, baseline - glyph.top, x + glyph.left + glyph.width - 1,
		baseline - glyph.top + glyph.height - 1);
	IntRect visible = box & fClip;
	if (!visible.IsValid())
		return;
	// Index of the first visible pixel in the glyph's own bitmap, whose rows are glyph.width long.
	// Cutting 2 rows and 3 columns from a glyph 10 wide gives 23. Colours take 4 bytes per pixel,
	// so the index is multiplied there; coverage takes one.
	size_t offset = size_t(visible.top - box.top) * glyph.width + (visible.left - box.left);
	if (glyph.IsColor()) {
		const Compositor& compositor = blend.Base();
		for (int32 y = visible.top; y <= visible.bottom; y++) {
			compositor.ColorRun(_PixelAt(visible.left, y),
				glyph.colors.data() + (offset + size_t(y - visible.top) * glyph.width) * 4,
				visible.Width());
		}
		return;
	}
	const uint8* coverage = glyph.coverage.data() + offset;
	blend.DrawRect(_PixelAt(visible.left, visible.top), fTarget.bytesPerRow, coverage, glyph.width,
		visible.Width(), visible.Height());
}

PixelBuffer
make_picture(int32 width, int32 height, rgb_color color, color_space space)
{
	PixelBuffer picture;
	// The fill writes every pixel.
	if (picture.SetToUncleared(width, height, space) == B_OK) {
		// A new painter has a zero origin, the whole target as its clip, copy mode and a solid
		// pattern, so one rectangle over the bounds is enough.
		Painter painter(picture.View());
		painter.SetHighColor(color);
		painter.FillRect(to_rect(picture.View().Bounds()));
	}
	return picture;
}

} // namespace BPrivate
