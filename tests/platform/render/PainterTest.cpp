/*
 * Tests the Painter by drawing into small pixel buffers and reading the pixels back. Three groups
 * follow one another: shapes with clipping, origin and patterns; bitmaps with clipping, scaling
 * and transparency; and text through a font face and a glyph cache. Small pictures are compared as
 * rows of characters, larger ones pixel by pixel with a simple model built from RoundRectShape,
 * Compositor or the blend functions. Those helpers have to be right for the expectations here to
 * mean anything.
 */
#include "render/Painter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "render/Blend.h"
#include "render/Compositor.h"
#include "render/RoundRect.h"
#include "render/Text.h"
#include "support/TestSeeds.h"
#include "support/Waiting.h"

namespace {

using namespace BPrivate;
using render_test::ColorString;
using render_test::Fill;
using render_test::GetPixel;
using render_test::MakeBuffer;
using render_test::Mask;
using render_test::SetPixel;

typedef std::vector<std::string> Rows;

const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};

std::string
Show(const Rows& rows)
{
	// The leading line break puts the picture on lines of its own in a failure message, so its
	// columns line up.
	std::string text = "\n";
	for (const std::string& row : rows)
		text += row + "\n";
	return text;
}

// A painter in black over a white canvas.
struct Canvas {
	// The painter keeps its default mode, which is B_OP_COPY. The background is remembered because
	// Drawn() marks the pixels that differ from it.
	Canvas(int32 width, int32 height, color_space space = B_RGB32, rgb_color background = kWhite) :
		buffer(MakeBuffer(width, height, space, background)),
		painter(buffer.View()),
		background(background)
	{
		painter.SetHighColor(kBlack);
	}

	Rows Drawn() const { return Mask(buffer.View(), background); }
	rgb_color At(int32 x, int32 y) const { return GetPixel(buffer.View(), x, y); }

	// Must be declared before painter: members are initialized in this order, and the painter is
	// made from this buffer's view.
	PixelBuffer buffer;
	Painter painter;
	rgb_color background;
};

// Source pixels that differ everywhere: (x · 40 + 1, y · 40 + 2, 77, 255).
PixelBuffer
Numbered(int32 width, int32 height, color_space space = B_RGBA32)
{
	PixelBuffer buffer;
	EXPECT_EQ(buffer.SetTo(width, height, space), B_OK);
	for (int32 y = 0; y < height; y++) {
		// The colours tell the columns and rows apart as long as the products fit a byte. That
		// holds up to index 6 (6 · 40 + 1 = 241); the widest buffer made here has 5 columns.
		for (int32 x = 0; x < width; x++)
			SetPixel(buffer.View(), x, y, make_color(uint8(x * 40 + 1), uint8(y * 40 + 2), 77));
	}
	return buffer;
}

// Shapes.

TEST(PainterTest, FillRectCoversBothEdges)
{
	Canvas canvas(6, 5);
	// Right and bottom are the last pixels covered, not one past them: 1 to 3 is three columns and
	// 1 to 2 is two rows.
	canvas.painter.FillRect(BRect(1, 1, 3, 2));
	EXPECT_EQ(canvas.Drawn(), (Rows{"......", ".###..", ".###..", "......", "......"}));
	EXPECT_EQ(canvas.At(3, 2), kBlack);
}

struct RoundingCase {
	BRect rect;
	Rows expected;
};

// Each edge becomes floor(value + 0.5) by itself: 0.5 to 2.5 gives columns 1 to 3, and -0.5 gives
// 0. A rectangle of no size at 1.5, 2.5 still covers the one pixel 2, 3. Edges in the wrong order,
// or one that is not a number, draw nothing.
const RoundingCase kRoundingCases[] = {
	{BRect(0.5f, 0.5f, 2.5f, 1.5f), {"....", ".###", ".###", "...."}},
	{BRect(0.4f, 0.4f, 0.4f, 0.4f), {"#...", "....", "....", "...."}},
	{BRect(1.5f, 2.5f, 1.5f, 2.5f), {"....", "....", "....", "..#."}},
	{BRect(-0.5f, -0.5f, 0.49f, 0.49f), {"#...", "....", "....", "...."}},
	{BRect(2, 2, 1, 3), {"....", "....", "....", "...."}},
	{BRect(0, 0, std::nanf(""), 3), {"....", "....", "....", "...."}},
};

TEST(PainterTest, FloatCoordinatesRoundHalfUpAndKeepHalfOffsetShapesVisible)
{
	for (const RoundingCase& test : kRoundingCases) {
		Canvas canvas(4, 4);
		canvas.painter.FillRect(test.rect);
		EXPECT_EQ(canvas.Drawn(), test.expected)
			<< test.rect.left << ", " << test.rect.top << Show(canvas.Drawn());
	}
}

TEST(PainterTest, StrokeRectDrawsEachBorderPixelOnce)
{
	Canvas canvas(6, 5);
	canvas.painter.SetDrawingMode(B_OP_ALPHA);
	canvas.painter.SetHighColor(make_color(0, 0, 0, 100));
	canvas.painter.StrokeRect(BRect(0, 0, 4, 3));
	EXPECT_EQ(canvas.Drawn(), (Rows{"#####.", "#...#.", "#...#.", "#####.", "......"}));
	// One pass at alpha 100 turns 255 into 155. A corner drawn by both a horizontal and a vertical
	// side would be blended again, down to 94.
	uint8 once = blend_channel(0, 255, 100);
	for (int32 y = 0; y <= 3; y++) {
		for (int32 x = 0; x <= 4; x++) {
			if (x == 0 || x == 4 || y == 0 || y == 3) {
				EXPECT_EQ(canvas.At(x, y), make_color(once, once, once)) << x << ", " << y;
			}
		}
	}
}

TEST(PainterTest, RoundRectsCoverTheShapesPixelsAndStrokesBlendOnce)
{
	for (bool stroke : {false, true}) {
		// The vertical radius is once below and once above the horizontal one of 4, so swapped
		// radii would show.
		for (float radius : {3.0f, 5.0f}) {
			Canvas canvas(24, 20);
			canvas.painter.SetDrawingMode(B_OP_ALPHA);
			canvas.painter.SetHighColor(make_color(0, 0, 0, 150));
			BRect rect(2, 1, 21, 17);
			if (stroke)
				canvas.painter.StrokeRoundRect(rect, 4, radius);
			else
				canvas.painter.FillRoundRect(rect, 4, radius);

			RoundRectShape shape(IntRect(2, 1, 21, 17), 4, radius);
			RoundRectShape inner = shape.Inner();
			// 105 after one pass; a pixel stroked twice would end at 43.
			uint8 once = blend_channel(0, 255, 150);
			for (int32 y = 0; y < 20; y++) {
				for (int32 x = 0; x < 24; x++) {
					// A stroke is the shape without its inner shape, so the model needs no line
					// drawing of its own.
					bool covered = shape.Contains(x, y) && !(stroke && inner.Contains(x, y));
					rgb_color expected = covered ? make_color(once, once, once) : kWhite;
					ASSERT_EQ(canvas.At(x, y), expected)
						<< (stroke ? "stroke " : "fill ") << radius << " at " << x << ", " << y;
				}
			}
		}
	}
}

TEST(PainterTest, HalfPixelRoundRectsMatchTheWholePixelOnes)
{
	Canvas half(24, 20);
	// Rounds to the same edges as below: 0.5 becomes 1, 19.5 becomes 20 and 16.5 becomes 17.
	half.painter.FillRoundRect(BRect(0.5f, 0.5f, 19.5f, 16.5f), 4, 3);
	half.painter.StrokeRoundRect(BRect(2.5f, 1.5f, 21.5f, 18.5f), 5, 5);
	Canvas whole(24, 20);
	whole.painter.FillRoundRect(BRect(1, 1, 20, 17), 4, 3);
	whole.painter.StrokeRoundRect(BRect(3, 2, 22, 19), 5, 5);
	EXPECT_EQ(half.Drawn(), whole.Drawn()) << Show(half.Drawn());
	// Two empty canvases would match as well, so this makes sure something was drawn.
	EXPECT_NE(half.Drawn(), Canvas(24, 20).Drawn());
}

TEST(PainterTest, TheClipAndTheBufferBoundDrawing)
{
	Canvas canvas(8, 6);
	canvas.painter.SetClipRect(IntRect(2, 1, 5, 3));
	canvas.painter.FillRect(BRect(-100, -100, 100, 100));
	EXPECT_EQ(canvas.Drawn(),
		(Rows{"........", "..####..", "..####..", "..####..", "........", "........"}));

	// A clip larger than the 8 × 6 buffer is cut down to it. Drawing relies on this to stay inside
	// the pixels.
	canvas.painter.SetClipRect(IntRect(-50, -50, 50, 50));
	EXPECT_EQ(canvas.painter.ClipRect(), IntRect(0, 0, 7, 5));
	canvas.painter.ResetClip();
	EXPECT_EQ(canvas.painter.ClipRect(), IntRect(0, 0, 7, 5));

	// Shapes reaching past every side draw their visible part only.
	Canvas corner(8, 6);
	corner.painter.FillRoundRect(BRect(-12, -12, 3, 2), 5, 5);
	// The model has the full shape, including the part off the canvas. A painter that cut the
	// rectangle first and rounded the corners afterwards would differ from it.
	RoundRectShape shape(IntRect(-12, -12, 3, 2), 5, 5);
	for (int32 y = 0; y < 6; y++) {
		for (int32 x = 0; x < 8; x++)
			EXPECT_EQ(corner.At(x, y) == kBlack, shape.Contains(x, y)) << x << ", " << y;
	}
	Canvas beyond(8, 6);
	// The border and the corners lie far outside and the canvas is wholly in the hollow middle, so
	// nothing may appear.
	beyond.painter.StrokeRoundRect(BRect(-1e9f, -1e9f, 1e9f, 1e9f), 1e8f, 1e8f);
	beyond.painter.StrokeRect(BRect(20, 20, 30, 30));
	EXPECT_EQ(beyond.Drawn(), Canvas(8, 6).Drawn());
}

TEST(PainterTest, TheOriginMovesDrawingAndAnchorsThePattern)
{
	Canvas canvas(6, 6);
	canvas.painter.SetOrigin(BPoint(2, 3));
	canvas.painter.FillRect(BRect(0, 0, 1, 1));
	EXPECT_EQ(canvas.Drawn(), (Rows{"......", "......", "......", "..##..", "..##..", "......"}));

	Canvas patterned(6, 3);
	patterned.painter.SetLowColor(make_color(255, 0, 0));
	patterned.painter.SetPattern(B_MIXED_COLORS);
	patterned.painter.SetOrigin(BPoint(1, 0));
	// The origin moves the rectangle one column to the right, so it covers columns 0 to 5.
	patterned.painter.FillRect(BRect(-1, 0, 4, 2));
	// Row 0 of the pattern is 0xAA: set bits at even distances from the origin's column 1.
	EXPECT_EQ(patterned.At(1, 0), kBlack);
	EXPECT_EQ(patterned.At(2, 0), make_color(255, 0, 0));
	// One column left of the origin. The pattern repeats to the left too, so this is its last
	// column, a clear bit in 0xAA.
	EXPECT_EQ(patterned.At(0, 0), make_color(255, 0, 0));
	EXPECT_EQ(patterned.At(1, 1), make_color(255, 0, 0));
	EXPECT_EQ(patterned.At(2, 1), kBlack);
}

TEST(PainterTest, PatternsInOverLeaveTheLowBitsAlone)
{
	// The canvas stays white where bits are clear although the low colour is red; a red pixel
	// would count as drawn.
	Canvas canvas(4, 2);
	canvas.painter.SetDrawingMode(B_OP_OVER);
	canvas.painter.SetLowColor(make_color(255, 0, 0));
	canvas.painter.SetPattern(B_MIXED_COLORS);
	canvas.painter.FillRect(BRect(0, 0, 3, 1));
	EXPECT_EQ(canvas.Drawn(), (Rows{"#.#.", ".#.#"}));

	// In the default copy mode clear bits do draw, so an all-clear pattern fills with the low
	// colour.
	Canvas low(4, 2);
	low.painter.SetLowColor(make_color(255, 0, 0));
	low.painter.SetPattern(B_SOLID_LOW);
	low.painter.FillRect(BRect(0, 0, 3, 1));
	EXPECT_EQ(low.At(3, 1), make_color(255, 0, 0));
}

TEST(PainterTest, AlphaFillsBlendByTheHighColoursAlpha)
{
	const rgb_color old = {10, 200, 90, 40};
	const rgb_color high = {250, 100, 0, 77};
	for (color_space space : {B_RGB32, B_RGBA32}) {
		Canvas canvas(3, 3, space, old);
		canvas.painter.SetDrawingMode(B_OP_ALPHA);
		canvas.painter.SetHighColor(high);
		canvas.painter.FillRect(BRect(1, 1, 1, 1));
		// In B_RGBA32 the alpha channel accumulates, here 77 + 40 · 178 / 255 = 104.9, so 105.
		// B_RGB32 has no alpha to keep, and a written pixel gets 255.
		rgb_color expected = {blend_channel(250, 10, 77), blend_channel(100, 200, 77),
			blend_channel(0, 90, 77), space == B_RGBA32 ? blend_alpha(77, 40) : uint8(255)};
		EXPECT_EQ(canvas.At(1, 1), expected) << ColorString(canvas.At(1, 1));
		// The pixel outside the rectangle keeps even its alpha byte of 40, in B_RGB32 as well.
		EXPECT_EQ(canvas.At(0, 0), old);
	}
}

TEST(PainterTest, CopyWritesTheColourAndOpaqueAlphaInRgb32)
{
	const rgb_color high = {1, 2, 3, 4};
	Canvas rgba(2, 1, B_RGBA32);
	rgba.painter.SetHighColor(high);
	rgba.painter.FillRect(BRect(0, 0, 0, 0));
	EXPECT_EQ(rgba.At(0, 0), high);
	Canvas rgb(2, 1, B_RGB32);
	rgb.painter.SetHighColor(high);
	rgb.painter.FillRect(BRect(0, 0, 0, 0));
	EXPECT_EQ(rgb.At(0, 0), make_color(1, 2, 3, 255));
}

TEST(PainterTest, ModesOutsideTheEnumAreRefused)
{
	Canvas canvas(1, 1);
	EXPECT_EQ(canvas.painter.SetDrawingMode(B_OP_ALPHA), B_OK);
	EXPECT_EQ(canvas.painter.SetDrawingMode(drawing_mode(11)), B_BAD_VALUE);
	EXPECT_EQ(canvas.painter.SetDrawingMode(drawing_mode(15)), B_BAD_VALUE);
	// A refused mode leaves the one set before in force.
	EXPECT_EQ(canvas.painter.DrawingMode(), B_OP_ALPHA);
}

TEST(PainterTest, TargetsItCannotDrawIntoAreRefusedAndLeftAlone)
{
	PixelBuffer gray;
	ASSERT_EQ(gray.SetTo(4, 4, B_GRAY8), B_OK);
	Painter painter(gray.View());
	EXPECT_EQ(painter.InitCheck(), B_NOT_SUPPORTED);
	// The fill methods are called without a status to check, so the bytes themselves have to show
	// that nothing was drawn.
	painter.FillRect(BRect(0, 0, 3, 3));
	painter.FillRoundRect(BRect(0, 0, 3, 3), 1, 1);
	PixelBuffer source = Numbered(2, 2);
	EXPECT_EQ(painter.DrawBitmap(source.View(), BRect(0, 0, 1, 1), BRect(0, 0, 1, 1)),
		B_NOT_SUPPORTED);
	// Nothing here fills the buffer, so the test also relies on SetTo handing out zeroed bytes.
	for (size_t i = 0; i < gray.BitsLength(); i++)
		EXPECT_EQ(gray.Bits()[i], 0);

	// Size, row length and colour space are all valid. The missing pixels alone make it a bad
	// value, and the fill below must not touch them.
	PixelBufferView broken = {nullptr, 4, 4, 16, B_RGB32};
	EXPECT_EQ(Painter(broken).InitCheck(), B_BAD_VALUE);
	Painter(broken).FillRect(BRect(0, 0, 3, 3));
}

// Bitmaps.

// What drawing source's sourceRect at destination (same size) into a canvas of background
// with clip must give at (x, y): a plain model of the clipping rules.
rgb_color
ExpectedCopy(const PixelBuffer& source, IntRect sourceRect, IntRect destination, IntRect clip,
	rgb_color background, int32 x, int32 y)
{
	if (!destination.Contains(x, y) || !clip.Contains(x, y))
		return background;
	// Undoes the placement. In the case "past the left" the destination starts at -2, so canvas
	// column 0 shows source column 2.
	int32 sourceX = x - destination.left + sourceRect.left;
	int32 sourceY = y - destination.top + sourceRect.top;
	// The source rectangle may reach past the bitmap. Such pixels draw nothing, and the rest is
	// neither moved nor stretched to fill the gap.
	if (!source.View().Bounds().Contains(sourceX, sourceY))
		return background;
	return GetPixel(source.View(), sourceX, sourceY);
}

struct ClipCase {
	const char* name;
	IntRect sourceRect;
	IntRect destination;
	// In canvas pixels, with both edges included: (0, 0, 5, 4) is the whole 6 × 5 canvas.
	IntRect clip;
};

const ClipCase kClipCases[] = {
	{"inside", IntRect(0, 0, 3, 2), IntRect(1, 1, 4, 3), IntRect(0, 0, 5, 4)},
	{"past the left", IntRect(0, 0, 3, 2), IntRect(-2, 1, 1, 3), IntRect(0, 0, 5, 4)},
	{"past the right", IntRect(0, 0, 3, 2), IntRect(4, 1, 7, 3), IntRect(0, 0, 5, 4)},
	{"past the top", IntRect(0, 0, 3, 2), IntRect(1, -2, 4, 0), IntRect(0, 0, 5, 4)},
	{"past the bottom", IntRect(0, 0, 3, 2), IntRect(1, 3, 4, 5), IntRect(0, 0, 5, 4)},
	{"past every side", IntRect(0, 0, 3, 2), IntRect(-1, -1, 2, 1), IntRect(0, 0, 1, 0)},
	{"cut by the clip", IntRect(0, 0, 3, 2), IntRect(0, 0, 3, 2), IntRect(1, 1, 2, 4)},
	{"a source part", IntRect(1, 1, 2, 2), IntRect(3, 0, 4, 1), IntRect(0, 0, 5, 4)},
	// The update rectangle of a view larger than its bitmap: only the bitmap's part is drawn.
	{"a source larger than the bitmap", IntRect(0, 0, 5, 4), IntRect(0, 0, 5, 4),
		IntRect(0, 0, 5, 4)},
	{"a source starting before the bitmap", IntRect(-2, -1, 1, 1), IntRect(0, 0, 3, 2),
		IntRect(0, 0, 5, 4)},
	{"nowhere near", IntRect(0, 0, 3, 2), IntRect(40, 40, 43, 42), IntRect(0, 0, 5, 4)},
};

TEST(PainterTest, DrawBitmapIsClippedAtEverySide)
{
	// Exactly the size of the source rectangle most cases use, and with different colours
	// throughout, so a copy shifted by one pixel is noticed.
	PixelBuffer source = Numbered(4, 3);
	for (const ClipCase& test : kClipCases) {
		Canvas canvas(6, 5, B_RGBA32);
		canvas.painter.SetClipRect(test.clip);
		BRect from(test.sourceRect.left, test.sourceRect.top, test.sourceRect.right,
			test.sourceRect.bottom);
		BRect to(test.destination.left, test.destination.top, test.destination.right,
			test.destination.bottom);
		ASSERT_EQ(canvas.painter.DrawBitmap(source.View(), from, to), B_OK) << test.name;
		for (int32 y = 0; y < 5; y++) {
			for (int32 x = 0; x < 6; x++) {
				rgb_color expected = ExpectedCopy(source, test.sourceRect, test.destination,
					test.clip, kWhite, x, y);
				ASSERT_EQ(canvas.At(x, y), expected) << test.name << " at " << x << ", " << y
													 << ": " << ColorString(canvas.At(x, y));
			}
		}
	}
}

TEST(PainterTest, OverSkipsTransparentPixelsOfBothColourSpaces)
{
	PixelBuffer rgb = Numbered(3, 1, B_RGB32);
	// The transparent colour with a stray alpha byte: still transparent.
	SetPixel(rgb.View(), 1, 0, make_color(0x77, 0x74, 0x77, 0x12));
	PixelBuffer rgba = Numbered(3, 1, B_RGBA32);
	SetPixel(rgba.View(), 0, 0, make_color(9, 9, 9, 0));
	// With B_RGBA32 the alpha byte alone decides. Pixel 0 is transparent whatever its colour, and
	// this one is drawn although it has the transparent colour of B_RGB32.
	SetPixel(rgba.View(), 1, 0, make_color(0x77, 0x74, 0x77, 1));

	Canvas fromRgb(3, 1, B_RGBA32);
	fromRgb.painter.SetDrawingMode(B_OP_OVER);
	ASSERT_EQ(fromRgb.painter.DrawBitmap(rgb.View(), BRect(0, 0, 2, 0), BRect(0, 0, 2, 0)), B_OK);
	EXPECT_EQ(fromRgb.At(0, 0), make_color(1, 2, 77, 255));
	EXPECT_EQ(fromRgb.At(1, 0), kWhite);
	EXPECT_EQ(fromRgb.At(2, 0), make_color(81, 2, 77, 255));

	Canvas fromRgba(3, 1, B_RGB32);
	fromRgba.painter.SetDrawingMode(B_OP_OVER);
	ASSERT_EQ(fromRgba.painter.DrawBitmap(rgba.View(), BRect(0, 0, 2, 0), BRect(0, 0, 2, 0)), B_OK);
	EXPECT_EQ(fromRgba.At(0, 0), kWhite);
	// Alpha 1 is not transparent; B_OP_OVER draws it as it is.
	EXPECT_EQ(fromRgba.At(1, 0), make_color(0x77, 0x74, 0x77, 255));
	EXPECT_EQ(fromRgba.At(2, 0), make_color(81, 2, 77, 255));

	// B_OP_COPY draws the transparent pixels too.
	Canvas copied(3, 1, B_RGB32);
	ASSERT_EQ(copied.painter.DrawBitmap(rgb.View(), BRect(0, 0, 2, 0), BRect(0, 0, 2, 0)), B_OK);
	EXPECT_EQ(copied.At(1, 0), make_color(0x77, 0x74, 0x77, 255));
}

TEST(PainterTest, AlphaDrawsRgbaPixelsByTheirOwnAlphaAndRgbAsOpaque)
{
	const rgb_color old = {20, 40, 60, 80};
	PixelBuffer rgba;
	ASSERT_EQ(rgba.SetTo(3, 1, B_RGBA32), B_OK);
	SetPixel(rgba.View(), 0, 0, make_color(200, 100, 0, 0));
	SetPixel(rgba.View(), 1, 0, make_color(200, 100, 0, 64));
	SetPixel(rgba.View(), 2, 0, make_color(200, 100, 0, 255));
	Canvas canvas(3, 1, B_RGBA32, old);
	canvas.painter.SetDrawingMode(B_OP_ALPHA);
	// The high colour's alpha plays no part in drawing a bitmap.
	canvas.painter.SetHighColor(make_color(0, 0, 0, 10));
	ASSERT_EQ(canvas.painter.DrawBitmap(rgba.View(), BRect(0, 0, 2, 0), BRect(0, 0, 2, 0)), B_OK);
	EXPECT_EQ(canvas.At(0, 0), old);
	// Worked through for red: (200 · 64 + 20 · 191) / 255 = 65.2, so 65. Alpha is 64 + 80 · 191 /
	// 255 = 123.9, so 124.
	EXPECT_EQ(canvas.At(1, 0),
		make_color(blend_channel(200, 20, 64), blend_channel(100, 40, 64), blend_channel(0, 60, 64),
			blend_alpha(64, 80)));
	EXPECT_EQ(canvas.At(2, 0), make_color(200, 100, 0, 255));

	PixelBuffer rgb = Numbered(1, 1, B_RGB32);
	// In a B_RGB32 source the fourth byte carries no meaning, so this 0 must not make the pixel
	// transparent.
	SetPixel(rgb.View(), 0, 0, make_color(5, 6, 7, 0));
	Canvas opaque(1, 1, B_RGBA32, old);
	opaque.painter.SetDrawingMode(B_OP_ALPHA);
	ASSERT_EQ(opaque.painter.DrawBitmap(rgb.View(), BRect(0, 0, 0, 0), BRect(0, 0, 0, 0)), B_OK);
	EXPECT_EQ(opaque.At(0, 0), make_color(5, 6, 7, 255));
}

// Random pixels, a quarter of them transparent, drawn at 1:1 and at 2:1 in every mode from and
// to both colour spaces: each pixel must be what the compositor's rule makes of it.
void
ExpectDrawBitmapToFollowTheCompositor(uint32 seed)
{
	// The seed fixes the whole sequence of pixels, so a failing run can be repeated.
	std::mt19937 random(seed);
	std::uniform_int_distribution<int> byte(0, 255);
	auto randomColor = [&]() {
		return make_color(uint8(byte(random)), uint8(byte(random)), uint8(byte(random)),
			uint8(byte(random)));
	};
	const rgb_color high = {200, 10, 30, 90};
	const rgb_color low = {5, 250, 130, 60};

	for (color_space sourceSpace : {B_RGB32, B_RGBA32}) {
		PixelBuffer source;
		ASSERT_EQ(source.SetTo(8, 3, sourceSpace), B_OK);
		for (int32 y = 0; y < 3; y++) {
			for (int32 x = 0; x < 8; x++) {
				rgb_color color = randomColor();
				// 64 of 256 byte values give the quarter. Transparency is made in the form each
				// space uses: alpha 0 with some colour, or the transparent colour with a random
				// alpha byte. Some of the other pixels become fully opaque.
				if (byte(random) < 64) {
					color = sourceSpace == B_RGBA32 ? make_color(color.red, 1, 2, 0)
													: make_color(0x77, 0x74, 0x77, color.alpha);
				} else if (byte(random) < 32)
					color.alpha = 255;
				SetPixel(source.View(), x, y, color);
			}
		}
		for (color_space targetSpace : {B_RGB32, B_RGBA32}) {
			for (uint32 mode = B_OP_COPY; mode <= B_OP_ALPHA; mode++) {
				for (int32 scale : {1, 2}) {
					// Large enough for the doubled bitmap. At 1:1 just the top left 8 × 3 pixels
					// are drawn, and the rest must stay as they were.
					PixelBuffer target;
					ASSERT_EQ(target.SetTo(16, 6, targetSpace), B_OK);
					for (int32 y = 0; y < 6; y++) {
						for (int32 x = 0; x < 16; x++)
							SetPixel(target.View(), x, y, randomColor());
					}
					// Taken before drawing, since the model needs the old pixels and the painter
					// overwrites them.
					PixelBuffer before;
					ASSERT_EQ(target.Copy(&before), B_OK);

					Painter painter(target.View());
					painter.SetDrawingMode(drawing_mode(mode));
					painter.SetHighColor(high);
					painter.SetLowColor(low);
					ASSERT_EQ(painter.DrawBitmap(source.View(), BRect(0, 0, 7, 2),
								  BRect(0, 0, 8 * scale - 1, 3 * scale - 1)),
						B_OK);

					Compositor compositor(drawing_mode(mode), high, low, targetSpace == B_RGBA32);
					for (int32 y = 0; y < 6; y++) {
						for (int32 x = 0; x < 16; x++) {
							uint8 expected[4];
							write_pixel(expected, GetPixel(before.View(), x, y));
							if (x < 8 * scale && y < 3 * scale) {
								// Whole-number division is the nearest pixel at these scales: at
								// 2:1, target column 3 has its middle at 3.5 / 2 = 1.75 and takes
								// source column 1.
								const uint8* pixel = source.View().PixelAt(x / scale, y / scale);
								rgb_color color = read_pixel(pixel);
								bool transparent;
								if (sourceSpace == B_RGBA32)
									transparent = color.alpha == 0;
								else {
									transparent = color.red == 0x77 && color.green == 0x74
										&& color.blue == 0x77;
									// The random fourth byte is dropped, so the compositor gets
									// the colour as opaque.
									color.alpha = 255;
								}
								compositor.Source(expected, color, transparent);
							}
							ASSERT_EQ(GetPixel(target.View(), x, y), read_pixel(expected))
								<< "from " << std::hex << sourceSpace << " to " << targetSpace
								<< std::dec << " mode " << mode << " scale " << scale << " at " << x
								<< ", " << y;
						}
					}
				}
			}
		}
	}
}

TEST(PainterTest, DrawBitmapFollowsTheCompositorInEveryMode)
{
	for (uint32 seed : TestSeeds()) {
		SeedTrace trace(seed);
		ExpectDrawBitmapToFollowTheCompositor(seed);
		// An ASSERT in the helper leaves just the helper. Without this check the loop would go on
		// with the next seed after a failure.
		if (HasFatalFailure())
			return;
	}
}

TEST(PainterTest, DifferentSizesScaleToTheNearestPixel)
{
	PixelBuffer small = Numbered(2, 2);
	Canvas up(4, 4, B_RGBA32);
	ASSERT_EQ(up.painter.DrawBitmap(small.View(), BRect(0, 0, 1, 1), BRect(0, 0, 3, 3)), B_OK);
	for (int32 y = 0; y < 4; y++) {
		// Each source pixel becomes a 2 × 2 block.
		for (int32 x = 0; x < 4; x++)
			EXPECT_EQ(up.At(x, y), GetPixel(small.View(), x / 2, y / 2)) << x << ", " << y;
	}

	PixelBuffer large = Numbered(4, 4);
	Canvas down(2, 2, B_RGBA32);
	ASSERT_EQ(down.painter.DrawBitmap(large.View(), BRect(0, 0, 3, 3), BRect(0, 0, 1, 1)), B_OK);
	// Destination pixel k of 2 takes source pixel floor((k + 0.5) · 4 / 2): 1 and 3.
	EXPECT_EQ(down.At(0, 0), GetPixel(large.View(), 1, 1));
	EXPECT_EQ(down.At(1, 0), GetPixel(large.View(), 3, 1));
	EXPECT_EQ(down.At(1, 1), GetPixel(large.View(), 3, 3));

	// Scaled beyond the source's bounds: the missing source pixels draw nothing.
	Canvas partial(4, 1, B_RGBA32);
	// The source rectangle names columns 1 and 2, but the bitmap ends at column 1. Four target
	// pixels over two columns give 1, 1, 2, 2, so the right half stays white.
	ASSERT_EQ(partial.painter.DrawBitmap(small.View(), BRect(1, 0, 2, 0), BRect(0, 0, 3, 0)), B_OK);
	EXPECT_EQ(partial.At(0, 0), GetPixel(small.View(), 1, 0));
	EXPECT_EQ(partial.At(1, 0), GetPixel(small.View(), 1, 0));
	EXPECT_EQ(partial.At(2, 0), kWhite);
	EXPECT_EQ(partial.At(3, 0), kWhite);
}

TEST(PainterTest, DrawingABufferIntoItselfReadsTheOldPixels)
{
	for (drawing_mode mode : {B_OP_COPY, B_OP_OVER}) {
		PixelBuffer buffer = Numbered(5, 4);
		PixelBuffer expected = Numbered(5, 4);
		PixelBuffer original = Numbered(5, 4);
		// Draws from a separate copy with the same pixels, which shows what the overlapping
		// drawing has to look like.
		Painter reference(expected.View());
		reference.SetDrawingMode(mode);
		ASSERT_EQ(reference.DrawBitmap(original.View(), BRect(0, 0, 3, 2), BRect(1, 1, 4, 3)),
			B_OK);

		Painter painter(buffer.View());
		painter.SetDrawingMode(mode);
		// The target is the source moved by one pixel each way. A plain copy from the top would
		// overwrite row 1 before reading it as the source of row 2.
		ASSERT_EQ(painter.DrawBitmap(buffer.View(), BRect(0, 0, 3, 2), BRect(1, 1, 4, 3)), B_OK);
		EXPECT_EQ(std::memcmp(buffer.Bits(), expected.Bits(), buffer.BitsLength()), 0)
			<< "mode " << mode;
	}
}

TEST(PainterTest, DrawBitmapRefusesBadArgumentsAndDrawsNothing)
{
	PixelBuffer source = Numbered(2, 2);
	PixelBuffer gray;
	ASSERT_EQ(gray.SetTo(2, 2, B_GRAY8), B_OK);
	Canvas canvas(4, 4);
	EXPECT_EQ(canvas.painter.DrawBitmap(gray.View(), BRect(0, 0, 1, 1), BRect(0, 0, 1, 1)),
		B_NOT_SUPPORTED);
	// A default BRect has its right and bottom edges before its left and top ones, so it holds no
	// pixels.
	EXPECT_EQ(canvas.painter.DrawBitmap(source.View(), BRect(), BRect(0, 0, 1, 1)), B_BAD_VALUE);
	EXPECT_EQ(canvas.painter.DrawBitmap(source.View(), BRect(0, 0, 1, 1),
				  BRect(0, 0, std::nanf(""), 1)),
		B_BAD_VALUE);
	PixelBufferView broken = {nullptr, 2, 2, 8, B_RGB32};
	EXPECT_EQ(canvas.painter.DrawBitmap(broken, BRect(0, 0, 1, 1), BRect(0, 0, 1, 1)), B_BAD_VALUE);
	// One canvas serves all the refused calls, so a stray pixel from one of them is caught here.
	EXPECT_EQ(canvas.Drawn(), Canvas(4, 4).Drawn());
}

// Text.

class PainterTextTest : public testing::Test {
protected:
	void SetUp() override
	{
		fFace = render_test::TestFace();
		// A fatal failure in SetUp keeps the test body from running, so the tests can use fFace
		// without checking it.
		ASSERT_NE(fFace, nullptr);
	}

	std::shared_ptr<const Glyph> GlyphOf(char character, float size = 12)
	{
		std::shared_ptr<const Glyph> glyph;
		// The cast keeps a character above 127 from turning negative where char is signed. The
		// lookup uses the cache that Draw passes on, and so counts among its rasterizations.
		EXPECT_EQ(fCache.Lookup(*fFace, size, fFace->GlyphIndex(uint8(character)), &glyph), B_OK);
		return glyph;
	}

	status_t Draw(Canvas& canvas, const std::string& text, BPoint baseline, float size = 12)
	{
		return canvas.painter.DrawString(*fFace, size, text.data(), text.size(), baseline, &fCache);
	}

	std::shared_ptr<FontFace> fFace;
	// Made anew with the fixture for each test, so rasterization counts start without glyphs from
	// other tests.
	GlyphCache fCache;
};

TEST_F(PainterTextTest, GlyphsLandOnTheBaselineInsideTheirBoxes)
{
	Canvas canvas(60, 20);
	const std::string text = "Help";
	ASSERT_EQ(Draw(canvas, text, BPoint(5, 13)), B_OK);

	std::vector<PlacedGlyph> glyphs;
	ASSERT_EQ(layout_text(*fFace, 12, text.data(), text.size(), &fCache, &glyphs, nullptr), B_OK);
	std::vector<IntRect> boxes;
	for (const PlacedGlyph& placed : glyphs) {
		// Rounds the pen to a whole pixel, half upwards. The baseline lies at y = 13 and a glyph's
		// top counts upwards from it, so a top of 9 would start at row 4.
		int32 pen = int32(std::floor(5 + placed.penX + 0.5));
		const Glyph& glyph = *placed.glyph;
		boxes.push_back(IntRect(pen + glyph.left, 13 - glyph.top,
			pen + glyph.left + glyph.width - 1, 13 - glyph.top + glyph.height - 1));
	}
	int32 inked = 0;
	int32 lowestCapitalRow = -1;
	for (int32 y = 0; y < 20; y++) {
		for (int32 x = 0; x < 60; x++) {
			if (canvas.At(x, y) == kWhite)
				continue;
			inked++;
			bool inside = false;
			for (const IntRect& box : boxes)
				inside = inside || box.Contains(x, y);
			EXPECT_TRUE(inside) << "ink outside the glyphs at " << x << ", " << y;
			// Box 0 belongs to the "H", whose feet mark the baseline.
			if (boxes[0].Contains(x, y))
				lowestCapitalRow = std::max(lowestCapitalRow, y);
		}
	}
	EXPECT_GT(inked, 30);
	// "H" stands on the baseline, the top edge of row 13.
	EXPECT_EQ(lowestCapitalRow, 12);
	// "p" reaches below it.
	EXPECT_GT(boxes[3].bottom, 13);
}

TEST_F(PainterTextTest, ASecondDrawingOfTheSameTextRasterizesNothing)
{
	Canvas canvas(60, 20);
	ASSERT_EQ(Draw(canvas, "Help", BPoint(5, 13)), B_OK);
	uint64 count = fCache.RasterizationCount();
	// One for each of the four different letters.
	EXPECT_EQ(count, 4u);
	Canvas again(60, 20);
	ASSERT_EQ(Draw(again, "Help", BPoint(5, 13)), B_OK);
	// The same letters in another order are measured from the cached glyphs; the count checked
	// next must not rise.
	EXPECT_EQ(string_width(*fFace, 12, "pleH", 4, &fCache),
		string_width(*fFace, 12, "Help", 4, &fCache));
	EXPECT_EQ(fCache.RasterizationCount(), count);
	EXPECT_EQ(canvas.Drawn(), again.Drawn());
}

TEST_F(PainterTextTest, AlphaModeScalesTheHighAlphaByCoverage)
{
	std::shared_ptr<const Glyph> glyph = GlyphOf('H');
	const rgb_color old = {250, 240, 230, 255};
	Canvas canvas(20, 20, B_RGB32, old);
	canvas.painter.SetDrawingMode(B_OP_ALPHA);
	canvas.painter.SetHighColor(make_color(0, 100, 200, 128));
	ASSERT_EQ(Draw(canvas, "H", BPoint(3, 15)), B_OK);
	int32 partial = 0;
	for (int32 row = 0; row < glyph->height; row++) {
		for (int32 column = 0; column < glyph->width; column++) {
			uint8 coverage = glyph->coverage[size_t(row) * glyph->width + column];
			// The coverage scales the colour's alpha before the blend: 128 at coverage 100 becomes
			// 50. At coverage 0 the old pixel stays.
			uint8 alpha = multiply_alpha(128, coverage);
			rgb_color expected = {blend_channel(0, 250, alpha), blend_channel(100, 240, alpha),
				blend_channel(200, 230, alpha), 255};
			int32 x = 3 + glyph->left + column;
			int32 y = 15 - glyph->top + row;
			ASSERT_EQ(canvas.At(x, y), expected)
				<< "coverage " << int(coverage) << " at " << x << ", " << y << ": "
				<< ColorString(canvas.At(x, y));
			// Without pixels of partial coverage the loop would prove no more than full and empty
			// ones do.
			if (coverage > 0 && coverage < 255)
				partial++;
		}
	}
	EXPECT_GT(partial, 0) << "the glyph should be antialiased";
}

TEST_F(PainterTextTest, CopyModeBlendsTheHighColourByCoverage)
{
	std::shared_ptr<const Glyph> glyph = GlyphOf('o');
	const rgb_color old = {10, 20, 30, 40};
	Canvas canvas(20, 20, B_RGBA32, old);
	canvas.painter.SetHighColor(make_color(200, 150, 100, 250));
	ASSERT_EQ(Draw(canvas, "o", BPoint(2, 14)), B_OK);
	for (int32 row = 0; row < glyph->height; row++) {
		for (int32 column = 0; column < glyph->width; column++) {
			uint8 coverage = glyph->coverage[size_t(row) * glyph->width + column];
			// Unlike in B_OP_ALPHA, the high colour's alpha is not a weight here. It is a fourth
			// channel, moved from 40 towards 250 by the coverage like the others.
			rgb_color expected
				= {blend_channel(200, 10, coverage), blend_channel(150, 20, coverage),
					blend_channel(100, 30, coverage), blend_channel(250, 40, coverage)};
			ASSERT_EQ(canvas.At(2 + glyph->left + column, 14 - glyph->top + row), expected)
				<< "coverage " << int(coverage);
		}
	}
}

TEST_F(PainterTextTest, ControlCharactersDrawNothing)
{
	Canvas withTab(60, 20);
	ASSERT_EQ(Draw(withTab, "a\tb\n", BPoint(2, 14)), B_OK);
	Canvas without(60, 20);
	ASSERT_EQ(Draw(without, "ab", BPoint(2, 14)), B_OK);
	// Equal pictures also mean that the tab does not move the "b" along.
	EXPECT_EQ(withTab.Drawn(), without.Drawn());
}

TEST_F(PainterTextTest, TextIsClippedAndBadSizesDrawNothing)
{
	Canvas canvas(10, 10);
	canvas.painter.SetClipRect(IntRect(0, 0, 4, 9));
	// The text starts left of the canvas, has its baseline below the last row and runs past the
	// clip on the right, so it is cut on three sides at once.
	ASSERT_EQ(Draw(canvas, "WWWW", BPoint(-3, 12)), B_OK);
	ASSERT_EQ(Draw(canvas, "WWWW", BPoint(1e9f, -1e9f)), B_OK);
	Rows drawn = canvas.Drawn();
	for (const std::string& row : drawn)
		EXPECT_EQ(row.substr(5), ".....") << Show(drawn);
	// Something must be visible inside the clip, otherwise the check of columns 5 to 9 would pass
	// on an empty canvas.
	EXPECT_NE(drawn, Canvas(10, 10).Drawn());

	Canvas untouched(10, 10);
	EXPECT_EQ(Draw(untouched, "W", BPoint(2, 8), 0), B_BAD_VALUE);
	EXPECT_EQ(Draw(untouched, "W", BPoint(2, 8), std::nanf("")), B_BAD_VALUE);
	EXPECT_EQ(untouched.Drawn(), Canvas(10, 10).Drawn());
}

TEST_F(PainterTextTest, ThreadsDrawingTheSameTextGetTheSamePixels)
{
	const std::string text = "Threads share glyphs";
	Canvas reference(160, 20);
	ASSERT_EQ(Draw(reference, text, BPoint(2, 14)), B_OK);
	// Empties the cache so that the threads meet missing glyphs at the same time. The count at the
	// end has to start from here as well.
	fCache.Clear();

	const int kThreads = 6;
	std::vector<std::unique_ptr<Canvas>> canvases;
	std::vector<std::future<status_t>> results;
	std::vector<std::thread> threads;
	for (int i = 0; i < kThreads; i++) {
		// Held by pointer, so a canvas stays at its address while the vector grows and earlier
		// threads are drawing into theirs.
		canvases.push_back(std::make_unique<Canvas>(160, 20));
		Canvas* canvas = canvases.back().get();
		// The task refers to the fixture, its canvas and the text. All of them must live until the
		// threads are joined.
		std::packaged_task<status_t()> task([this, canvas, &text]() {
			status_t status = B_OK;
			for (int round = 0; round < 10 && status == B_OK; round++)
				status = Draw(*canvas, text, BPoint(2, 14));
			return status;
		});
		results.push_back(task.get_future());
		threads.emplace_back(std::move(task));
	}
	for (std::future<status_t>& result : results) {
		// A stuck thread cannot be left behind: it works on what the test deletes.
		if (!IsReady(result, 60 * 1000000))
			ExitForStuckThread("a thread did not finish within 60 s");
		EXPECT_EQ(result.get(), B_OK);
	}
	for (std::thread& thread : threads)
		thread.join();

	// Drawing the same text ten times in B_OP_COPY over white gives the same picture as once:
	// every glyph pixel converges on black by the same steps in each canvas.
	for (const std::unique_ptr<Canvas>& canvas : canvases) {
		EXPECT_EQ(std::memcmp(canvas->buffer.Bits(), canvases[0]->buffer.Bits(),
					  canvas->buffer.BitsLength()),
			0);
	}
	// Compares which pixels are inked, not their colours. Partly covered pixels darken with each
	// round: at coverage 128, 255 becomes 127 and then 63.
	EXPECT_EQ(canvases[0]->Drawn(), reference.Drawn());
	std::string distinct;
	for (char character : text) {
		// The space counts as a character too; it has a glyph of its own to look up.
		if (distinct.find(character) == std::string::npos)
			distinct += character;
	}
	// One rasterization for each different character, over all threads and rounds. Two threads
	// that miss the same glyph together must not both make it.
	EXPECT_EQ(fCache.RasterizationCount(), distinct.size());
}

// A whole scene: the help bubble's label over a patterned background, drawn as the bubble does.
TEST_F(PainterTextTest, TheBubbleLabelMatchesItsGolden)
{
	const std::string text = "Help";
	float width = string_width(*fFace, 12, text.data(), text.size(), &fCache);
	// Room for the label plus 10 pixels, 5 of them to the left of the text. The value is the last
	// column, hence the + 1 in SetTo.
	int32 right = int32(width) + 10;
	int32 bottom = 16;
	PixelBuffer buffer;
	ASSERT_EQ(buffer.SetTo(right + 1, bottom + 1, B_RGB32), B_OK);
	for (int32 y = 0; y <= bottom; y++) {
		for (int32 x = 0; x <= right; x++) {
			// Squares of 4 × 4 pixels in two strong colours let the golden picture show how much
			// background comes through each layer.
			SetPixel(buffer.View(), x, y,
				((x / 4 + y / 4) % 2) == 0 ? make_color(40, 90, 160) : make_color(230, 180, 60));
		}
	}

	Painter painter(buffer.View());
	painter.SetDrawingMode(B_OP_ALPHA);
	float w = float(right);
	float h = float(bottom);
	painter.SetHighColor(make_color(0, 0, 0, 20));
	// The shadow comes first, one pixel further right and down than the body. Each later layer
	// blends with what is already there, so changing the order of these calls changes the picture.
	painter.FillRoundRect(BRect(1, 1, w - 1, h - 1), 5, 5);
	painter.SetHighColor(make_color(255, 255, 255, 180));
	painter.FillRoundRect(BRect(0, 0, w - 2, h - 2), 4, 3);
	painter.SetHighColor(make_color(255, 255, 255, 220));
	// A light line one pixel inside the body's left and top edges. It shares the right and bottom
	// edges with the dark border, which is drawn over it.
	painter.StrokeRoundRect(BRect(1, 1, w - 2, h - 2), 4, 3);
	painter.SetHighColor(make_color(0, 0, 0, 150));
	painter.StrokeRoundRect(BRect(0, 0, w - 2, h - 2), 4, 3);
	painter.SetHighColor(make_color(0, 0, 0, 255));
	FontMetrics metrics = fFace->Metrics(12);
	ASSERT_EQ(painter.DrawString(*fFace, 12, text.data(), text.size(),
				  BPoint(5, metrics.ascent + 2), &fCache),
		B_OK);

	render_test::ExpectMatchesGolden(buffer.View(), "BubbleLabel", 1);
}

} // namespace
