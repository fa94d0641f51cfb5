/*
 * Checks how one source colour combines with one destination pixel in each drawing mode. A
 * Compositor is built from the mode, the high and low colours and whether the destination has
 * alpha, and then changes pixels in place. Its four entry points are covered in turn: Shape for a
 * pattern bit, ShapeRun for a row of them, Source for a bitmap pixel and Coverage for an
 * antialiased one. Expected values come from tables worked out by hand, or from comparing one
 * entry point with another.
 */
#include "render/Compositor.h"

#include <cstring>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"

namespace {

using namespace BPrivate;
using render_test::ColorString;

// The three colours have different, partial alphas, so a result that takes its alpha from the
// wrong colour shows up.
const rgb_color kHigh = {200, 100, 50, 128};
const rgb_color kLow = {10, 20, 30, 40};
const rgb_color kOld = {100, 150, 200, 60};

rgb_color
DrawShapePixel(drawing_mode mode, bool highBit, bool destinationHasAlpha, rgb_color old = kOld)
{
	uint8 pixel[4];
	write_pixel(pixel, old);
	Compositor(mode, kHigh, kLow, destinationHasAlpha).Shape(pixel, highBit);
	return read_pixel(pixel);
}

struct ShapeCase {
	drawing_mode mode;
	// The pattern's bit at this pixel: set draws with the high colour, clear with the low one.
	// Several modes leave the pixel alone when it is clear.
	bool highBit;
	// In a B_RGBA32 destination; in B_RGB32 the same with alpha 255.
	rgb_color expected;
};

// Worked out by hand from the rules in Compositor.h for kHigh, kLow over kOld.
const ShapeCase kShapeCases[] = {
	{B_OP_COPY, true, {200, 100, 50, 128}},
	{B_OP_COPY, false, {10, 20, 30, 40}},
	{B_OP_OVER, true, {200, 100, 50, 128}},
	{B_OP_OVER, false, {100, 150, 200, 60}},
	{B_OP_ERASE, true, {10, 20, 30, 40}},
	{B_OP_ERASE, false, {100, 150, 200, 60}},
	{B_OP_INVERT, true, {155, 105, 55, 60}},
	{B_OP_INVERT, false, {100, 150, 200, 60}},
	{B_OP_SELECT, true, {100, 150, 200, 60}},
	{B_OP_ADD, true, {255, 250, 250, 60}},
	{B_OP_ADD, false, {110, 170, 230, 60}},
	{B_OP_SUBTRACT, true, {0, 50, 150, 60}},
	{B_OP_SUBTRACT, false, {90, 130, 170, 60}},
	{B_OP_BLEND, true, {150, 125, 125, 60}},
	{B_OP_BLEND, false, {55, 85, 115, 60}},
	// Luma: high 31850, low 4640, old 36000.
	{B_OP_MIN, true, {200, 100, 50, 128}},
	{B_OP_MIN, false, {10, 20, 30, 40}},
	{B_OP_MAX, true, {100, 150, 200, 60}},
	{B_OP_MAX, false, {100, 150, 200, 60}},
	// round((200·128 + 100·127) / 255) = round(150.2), ...; alpha round(128 + 60·127/255).
	{B_OP_ALPHA, true, {150, 125, 125, 158}},
	// The low colour with its own alpha 40.
	{B_OP_ALPHA, false, {86, 130, 173, 91}},
};

TEST(CompositorTest, ShapePixelsFollowEachModesRule)
{
	// Worked through for B_OP_ALPHA with a clear bit: red is (10 · 40 + 100 · 215) / 255 = 85.9,
	// so 86, and alpha is 40 + 60 · 215 / 255 = 90.6, so 91.
	for (const ShapeCase& test : kShapeCases) {
		rgb_color withAlpha = DrawShapePixel(test.mode, test.highBit, true);
		EXPECT_EQ(withAlpha, test.expected)
			<< "mode " << test.mode << " bit " << test.highBit << ": " << ColorString(withAlpha);
		rgb_color opaque = test.expected;
		opaque.alpha = 255;
		// The start pixel has alpha 60 here too, so an alpha of 255 afterwards shows that the
		// pixel was really written.
		rgb_color withoutAlpha = DrawShapePixel(test.mode, test.highBit, false);
		// Untouched pixels keep their alpha byte; written ones get 255.
		if (withoutAlpha == kOld)
			withoutAlpha.alpha = 255;
		EXPECT_EQ(withoutAlpha, opaque) << "B_RGB32, mode " << test.mode << " bit " << test.highBit
										<< ": " << ColorString(withoutAlpha);
	}
}

TEST(CompositorTest, SelectSwapsTheHighAndLowColours)
{
	rgb_color onHigh = kHigh;
	// Another alpha than kHigh's: the pixel still counts as the high colour, so the match looks at
	// red, green and blue alone.
	onHigh.alpha = 7;
	EXPECT_EQ(DrawShapePixel(B_OP_SELECT, true, true, onHigh), kLow);
	EXPECT_EQ(DrawShapePixel(B_OP_SELECT, true, true, kLow), kHigh);
	// With a clear bit nothing is swapped, even on a pixel that holds the low colour.
	EXPECT_EQ(DrawShapePixel(B_OP_SELECT, false, true, kLow), kLow);
}

TEST(CompositorTest, ShapeRunsMatchSinglePixelsInEveryMode)
{
	for (uint32 mode = B_OP_COPY; mode <= B_OP_ALPHA; mode++) {
		for (bool hasAlpha : {false, true}) {
			for (bool highBit : {false, true}) {
				Compositor compositor(drawing_mode(mode), kHigh, kLow, hasAlpha);
				uint8 run[5 * 4];
				uint8 single[5 * 4];
				for (int i = 0; i < 5; i++) {
					// Five different pixels, so a run that works out one result and repeats it
					// fails in the modes that depend on the destination.
					write_pixel(run + i * 4, make_color(uint8(i * 50), 7, uint8(255 - i), 9));
					std::memcpy(single + i * 4, run + i * 4, 4);
				}
				compositor.ShapeRun(run, 5, highBit);
				for (int i = 0; i < 5; i++)
					compositor.Shape(single + i * 4, highBit);
				EXPECT_EQ(std::memcmp(run, single, sizeof(run)), 0)
					<< "mode " << mode << " alpha " << hasAlpha << " bit " << highBit;
			}
		}
	}
}

TEST(CompositorTest, TransparentSourcesAreSkippedExceptInCopy)
{
	// Not black, so a mode that draws it despite the flag changes the pixel visibly.
	const rgb_color source = {1, 2, 3, 0};
	for (uint32 mode = B_OP_COPY; mode <= B_OP_ALPHA; mode++) {
		uint8 pixel[4];
		write_pixel(pixel, kOld);
		Compositor(drawing_mode(mode), kHigh, kLow, true).Source(pixel, source, true);
		rgb_color expected = mode == B_OP_COPY ? source : kOld;
		EXPECT_EQ(read_pixel(pixel), expected) << "mode " << mode;
	}
}

TEST(CompositorTest, AlphaSourcesBlendByTheirOwnAlpha)
{
	uint8 pixel[4];
	write_pixel(pixel, kOld);
	// The high colour is opaque black and kHigh comes in as the source. The expected value equals
	// the B_OP_ALPHA table entry for kHigh, so black and its alpha must have no influence.
	Compositor(B_OP_ALPHA, make_color(0, 0, 0, 255), kLow, true).Source(pixel, kHigh, false);
	EXPECT_EQ(read_pixel(pixel), make_color(150, 125, 125, 158));
}

struct CoverageCase {
	drawing_mode mode;
	uint8 coverage;
	rgb_color expected;
};

// Modes that can blend scale by coverage: in B_OP_COPY at 100, red is (200 · 100 + 100 · 155) /
// 255 = 139.2, so 139. Inverting has no partial form, so it switches between 127, which leaves the
// pixel, and 128, which inverts it fully.
const CoverageCase kCoverageCases[] = {
	{B_OP_ALPHA, 0, {100, 150, 200, 60}},
	{B_OP_ALPHA, 255, {150, 125, 125, 158}},
	// Alpha round(128 · 100 / 255) = 50: round((200·50 + 100·205) / 255) = round(119.6).
	{B_OP_ALPHA, 100, {120, 140, 171, 98}},
	{B_OP_COPY, 255, {200, 100, 50, 128}},
	// Every channel, alpha too, 100/255 of the way to the high colour.
	{B_OP_COPY, 100, {139, 130, 141, 87}},
	{B_OP_OVER, 100, {139, 130, 141, 87}},
	{B_OP_INVERT, 127, {100, 150, 200, 60}},
	{B_OP_INVERT, 128, {155, 105, 55, 60}},
};

TEST(CompositorTest, CoverageScalesTheDrawing)
{
	for (const CoverageCase& test : kCoverageCases) {
		uint8 pixel[4];
		write_pixel(pixel, kOld);
		Compositor(test.mode, kHigh, kLow, true).Coverage(pixel, test.coverage);
		EXPECT_EQ(read_pixel(pixel), test.expected)
			<< "mode " << test.mode << " coverage " << int(test.coverage) << ": "
			<< ColorString(read_pixel(pixel));
	}
}

} // namespace
