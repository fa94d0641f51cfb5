/*
 * Checks which pixels a rounded rectangle covers, filled or stroked, by comparing the production
 * spans with answers reached another way. Small shapes are turned into text masks and held against
 * hand-drawn ones; random shapes are tested pixel by pixel against a direct geometric formula.
 * Once the shape's own row answers are pinned down like this, they serve as the standard for
 * RoundRectRows, which is asked for rows from top to bottom. Frames name their last pixel
 * inclusively throughout, so a width is right - left + 1.
 */
#include "render/RoundRect.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSeeds.h"

namespace {

using namespace BPrivate;

typedef std::vector<std::string> Mask;

// The shape's pixels inside (0, 0) .. (width − 1, height − 1), '#' for covered.
Mask
ShapeMask(const RoundRectShape& shape, int32 width, int32 height, bool stroke)
{
	// The window starts at (0, 0) whatever the frame is, so a case shows empty margins by placing
	// its frame away from the window's edges.
	Mask rows(height, std::string(width, '.'));
	for (int32 y = 0; y < height; y++) {
		// A stroke row through the hollow middle needs two spans, one for each side. A fill row
		// has one at most, so RowSpan's bool is turned into a count of 1 or 0 and both kinds share
		// the loop below.
		PixelSpan spans[2];
		int32 count = stroke ? shape.StrokeSpans(y, spans) : (shape.RowSpan(y, spans) ? 1 : 0);
		for (int32 i = 0; i < count; i++) {
			for (int32 x = std::max(0, spans[i].left); x <= std::min(width - 1, spans[i].right);
				 x++) {
				// Writing '#' twice would leave the same mask, so an overlap has to be caught
				// here. It matters for strokes one or two pixels wide, where the left and right
				// sides meet.
				EXPECT_EQ(rows[y][x], '.') << "pixel (" << x << ", " << y << ") covered twice";
				rows[y][x] = '#';
			}
		}
	}
	return rows;
}

// The leading newline puts the first row below the case's name, so that the columns line up in a
// failure message.
std::string
Show(const Mask& mask)
{
	std::string text = "\n";
	for (const std::string& row : mask)
		text += row + "\n";
	return text;
}

// The expected mask also sets the size of the window drawn, so it needs at least one row, and its
// rows must be equally long.
struct MaskCase {
	const char* name;
	// Both corners are inclusive: (1, 1, 3, 2) is 3 pixels wide and 2 high.
	IntRect frame;
	float xRadius;
	float yRadius;
	bool stroke;
	Mask expected;
};

// Worked out by hand from the definition in RoundRect.h. The 20 × 17 ones are the bubble's
// label: the body and its outline with radii (4, 3), the shadow with (5, 5).
const MaskCase kMaskCases[] = {
	{"square corners fill the frame", IntRect(1, 1, 3, 2), 0, 0, false,
		{".....", ".###.", ".###.", "....."}},
	{"a plain stroke is the border", IntRect(0, 0, 4, 3), 0, 0, true,
		{"#####", "#...#", "#...#", "#####"}},
	{"one pixel", IntRect(2, 1, 2, 1), 3, 3, false, {".....", "..#..", "....."}},
	{"a one pixel stroke", IntRect(2, 1, 2, 1), 0, 0, true, {".....", "..#..", "....."}},
	{"a stroke two wide has no inside", IntRect(0, 0, 1, 2), 0, 0, true, {"##.", "##.", "##."}},
	{"radius 2 on 4 × 4", IntRect(0, 0, 3, 3), 2, 2, false, {".##.", "####", "####", ".##."}},
	{"radii clamp to half the size", IntRect(0, 0, 3, 3), 100, 100, false,
		{".##.", "####", "####", ".##."}},
	{"radius 2 stroke on 4 × 4", IntRect(0, 0, 3, 3), 2, 2, true, {".##.", "#..#", "#..#", ".##."}},
	{"a zero radius squares both", IntRect(0, 0, 3, 2), 0, 5, false, {"####", "####", "####"}},
	{"bubble body (4, 3)", IntRect(0, 0, 19, 16), 4, 3, false,
		{
			"..################..",
			".##################.",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			".##################.",
			"..################..",
		}},
	{"bubble outline (4, 3)", IntRect(0, 0, 19, 16), 4, 3, true,
		{
			"..################..",
			".#................#.",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			".#................#.",
			"..################..",
		}},
	{"bubble shadow (5, 5)", IntRect(0, 0, 19, 16), 5, 5, false,
		{
			"...##############...",
			".##################.",
			".##################.",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			"####################",
			".##################.",
			".##################.",
			"...##############...",
		}},
	{"stroke (5, 5)", IntRect(0, 0, 19, 16), 5, 5, true,
		{
			"...##############...",
			".##..............##.",
			".#................#.",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			"#..................#",
			".#................#.",
			".##..............##.",
			"...##############...",
		}},
};

TEST(RoundRectShapeTest, CoversExactlyTheHandWorkedPixels)
{
	for (const MaskCase& test : kMaskCases) {
		// The width is taken from the first row alone. The square corners case gives 5 × 4, which
		// leaves a margin of one pixel around its 3 × 2 frame.
		int32 width = int32(test.expected[0].size());
		int32 height = int32(test.expected.size());
		RoundRectShape shape(test.frame, test.xRadius, test.yRadius);
		Mask mask = ShapeMask(shape, width, height, test.stroke);
		EXPECT_EQ(mask, test.expected) << test.name << Show(mask);
	}
}

TEST(RoundRectShapeTest, ContainsAgreesWithTheRowSpans)
{
	RoundRectShape shape(IntRect(0, 0, 19, 16), 5, 5);
	// The window reaches two columns and one row past the 20 × 17 frame, so Contains must also
	// refuse pixels to the right and below.
	Mask mask = ShapeMask(shape, 22, 18, false);
	for (int32 y = 0; y < 18; y++) {
		for (int32 x = 0; x < 22; x++)
			EXPECT_EQ(shape.Contains(x, y), mask[y][x] == '#') << x << ", " << y;
	}
}

TEST(RoundRectShapeTest, RadiiAreClampedAndNaNCountsAsZero)
{
	// The frame is 10 × 4 pixels, so radii of 20 come down to half of each side, 5 and 2.
	RoundRectShape clamped(IntRect(0, 0, 9, 3), 20, 20);
	EXPECT_FLOAT_EQ(clamped.XRadius(), 5);
	EXPECT_FLOAT_EQ(clamped.YRadius(), 2);
	// One unusable radius squares the corners, so the valid y radius of 2 must read as zero too. A
	// NaN that got through would fail these checks, as it equals nothing.
	RoundRectShape broken(IntRect(0, 0, 9, 3), std::nanf(""), 2);
	EXPECT_EQ(broken.XRadius(), 0);
	EXPECT_EQ(broken.YRadius(), 0);
	RoundRectShape negative(IntRect(0, 0, 9, 3), -3, 2);
	EXPECT_EQ(negative.XRadius(), 0);
}

TEST(RoundRectShapeTest, AnInvalidFrameCoversNothing)
{
	// Right is one less than left, so the frame has no columns. Rows 5 to 9 are the telling ones:
	// they lie within its vertical range and must still give nothing.
	RoundRectShape shape(IntRect(5, 5, 4, 9), 2, 2);
	PixelSpan spans[2];
	for (int32 y = 0; y < 12; y++) {
		EXPECT_FALSE(shape.RowSpan(y, spans));
		EXPECT_EQ(shape.StrokeSpans(y, spans), 0);
	}
}

// The definition written out directly, without folding or row spans: the region [l, r + 1] ×
// [t, b + 1] with elliptical corners, tested at the pixel's centre.
bool
ReferenceCovers(const IntRect& frame, double rx, double ry, int32 x, int32 y)
{
	if (!frame.Contains(x, y))
		return false;
	// The far edge lies one past the last pixel, so 0 .. 19 measures 20, not 19.
	double width = frame.right + 1 - frame.left;
	double height = frame.bottom + 1 - frame.top;
	rx = std::min(std::max(rx, 0.0), width / 2);
	ry = std::min(std::max(ry, 0.0), height / 2);
	if (rx == 0 || ry == 0)
		return true;
	// Pixel x spans x to x + 1, so its centre is half a pixel in.
	double px = x + 0.5;
	double py = y + 0.5;
	double cx;
	// Only pixels inside a corner's box go on to the ellipse test, with (cx, cy) the centre of
	// that corner's ellipse. A pixel between the corners on either axis is covered at once.
	if (px < frame.left + rx)
		cx = frame.left + rx;
	else if (px > frame.right + 1 - rx)
		cx = frame.right + 1 - rx;
	else
		return true;
	double cy;
	if (py < frame.top + ry)
		cy = frame.top + ry;
	else if (py > frame.bottom + 1 - ry)
		cy = frame.bottom + 1 - ry;
	else
		return true;
	// The ellipse equation multiplied through by both squared radii, with the boundary counted as
	// covered. With radii (4, 3) at the origin, pixel (2, 0) has offsets 1.5 and 2.5: 20.25 + 100
	// is within 144, so it is covered. Pixel (1, 0) gives 56.25 + 100 and is not, hence the two
	// dots that open the bubble body's mask.
	return (px - cx) * (px - cx) * ry * ry + (py - cy) * (py - cy) * rx * rx <= rx * rx * ry * ry;
}

TEST(RoundRectShapeTest, RandomShapesMatchTheDefinition)
{
	for (uint32 seed : TestSeeds()) {
		SeedTrace trace(seed);
		std::mt19937 random(seed);
		std::uniform_int_distribution<int32> position(-5, 5);
		std::uniform_int_distribution<int32> size(1, 30);
		// Divided by 4 this gives radii from 0 to 15, half the largest size, so smaller frames
		// exercise the clamp. Quarters are exact in float, so the shape and the double-precision
		// reference work from the same numbers.
		std::uniform_int_distribution<int32> quarter(0, 60);

		for (int round = 0; round < 400; round++) {
			int32 left = position(random);
			int32 top = position(random);
			IntRect frame(left, top, left + size(random) - 1, top + size(random) - 1);
			float rx = quarter(random) / 4.0f;
			float ry = quarter(random) / 4.0f;
			RoundRectShape shape(frame, rx, ry);
			RoundRectShape inner = shape.Inner();
			// One extra row and column on each side checks that nothing spills out of the frame.
			for (int32 y = frame.top - 1; y <= frame.bottom + 1; y++) {
				PixelSpan spans[2];
				int32 count = shape.StrokeSpans(y, spans);
				for (int32 x = frame.left - 1; x <= frame.right + 1; x++) {
					bool filled = ReferenceCovers(frame, rx, ry, x, y);
					// The hole in a stroke is the frame shrunk by one pixel on each side, with the
					// clamped radii reduced by one but not below zero. Radius 2 on 4 × 4 leaves a
					// 2 × 2 hole of radius 1, which covers all four middle pixels. A frame one or
					// two pixels wide leaves no hole, so its stroke equals its fill.
					bool innerCovers = ReferenceCovers(frame.InsetByCopy(1, 1),
						std::max(0.0f, shape.XRadius() - 1), std::max(0.0f, shape.YRadius() - 1), x,
						y);
					bool stroked = false;
					for (int32 i = 0; i < count; i++)
						stroked = stroked || (x >= spans[i].left && x <= spans[i].right);
					ASSERT_EQ(shape.Contains(x, y), filled)
						<< "fill, frame (" << frame.left << ", " << frame.top << ", " << frame.right
						<< ", " << frame.bottom << ") radii " << rx << ", " << ry << " pixel " << x
						<< ", " << y;
					ASSERT_EQ(stroked, filled && !innerCovers)
						<< "stroke, frame (" << frame.left << ", " << frame.top << ", "
						<< frame.right << ", " << frame.bottom << ") radii " << rx << ", " << ry
						<< " pixel " << x << ", " << y;
					ASSERT_EQ(inner.Contains(x, y), innerCovers);
				}
			}
		}
	}
}

TEST(RoundRectShapeTest, HugeShapesComputeOnlyTheRowsAsked)
{
	// Only two rows are asked for, since visiting each row of a shape this size would be far too
	// slow.
	RoundRectShape shape(IntRect(-kMaxCoordinate, -kMaxCoordinate, kMaxCoordinate, kMaxCoordinate),
		1e7f, 1e7f);
	PixelSpan span;
	ASSERT_TRUE(shape.RowSpan(0, &span));
	EXPECT_EQ(span.left, -kMaxCoordinate);
	EXPECT_EQ(span.right, kMaxCoordinate);
	ASSERT_TRUE(shape.RowSpan(-kMaxCoordinate, &span));
	EXPECT_GT(span.left, -kMaxCoordinate);
	// The frame is centred on x = 0, so a row cut equally at both ends has ends that cancel out.
	EXPECT_EQ(span.left + span.right, 0);
}

// RoundRectRows against RowSpan and StrokeSpans, which work each row out on its own from the
// ellipse: every row (and the rows just outside) of every frame up to 24 × 24 at every radius
// pair in half pixels up to past the clamp, with some odd fractions; and larger shapes whose
// corners hold more rows than the walk keeps inline.
void
ExpectRowsLikeTheShape(const IntRect& frame, float xRadius, float yRadius)
{
	RoundRectShape shape(frame, xRadius, yRadius);
	for (bool stroke : {false, true}) {
		// One object serves all rows of the frame in order, so anything it carries from row to row
		// is tested along with the spans.
		RoundRectRows rows(shape, stroke);
		for (int32 y = frame.top - 1; y <= frame.bottom + 1; y++) {
			// Rows said to be like this one must give its spans too.
			int32 like = rows.LastRowLike(y);
			// A row is at least like itself, so y is the smallest valid answer.
			ASSERT_GE(like, y);
			if (like > y) {
				PixelSpan here[2];
				PixelSpan there[2];
				int32 hereCount = shape.StrokeSpans(y, here);
				// For a fill, this overwrites the stroke's first span and its count; the count
				// then keeps a leftover second span from being read.
				if (!stroke)
					hereCount = shape.RowSpan(y, here) ? 1 : 0;
				for (int32 other = y + 1; other <= like; other++) {
					int32 thereCount = stroke ? shape.StrokeSpans(other, there)
											  : (shape.RowSpan(other, there) ? 1 : 0);
					ASSERT_EQ(thereCount, hereCount) << "row " << other << " like " << y;
					for (int32 i = 0; i < hereCount; i++) {
						ASSERT_TRUE(
							here[i].left == there[i].left && here[i].right == there[i].right)
							<< "row " << other << " like " << y;
					}
				}
			}
			PixelSpan expected[2];
			int32 expectedCount
				= stroke ? shape.StrokeSpans(y, expected) : (shape.RowSpan(y, expected) ? 1 : 0);
			PixelSpan actual[2];
			int32 actualCount = rows.Spans(y, actual);
			// The counts must agree before the spans are compared, because entries past a count
			// hold no result.
			ASSERT_EQ(actualCount, expectedCount)
				<< "frame " << frame.Width() << " × " << frame.Height() << ", radii " << xRadius
				<< ", " << yRadius << ", stroke " << stroke << ", row " << y;
			for (int32 i = 0; i < actualCount; i++) {
				ASSERT_TRUE(
					actual[i].left == expected[i].left && actual[i].right == expected[i].right)
					<< "frame " << frame.Width() << " × " << frame.Height() << ", radii " << xRadius
					<< ", " << yRadius << ", stroke " << stroke << ", row " << y << ", span " << i
					<< ": " << actual[i].left << ".." << actual[i].right << " instead of "
					<< expected[i].left << ".." << expected[i].right;
			}
		}
	}
}

TEST(RoundRectRowsTest, GiveTheSpansOfTheShapeForEverySmallShape)
{
	std::vector<float> radii;
	// Half steps from 0 to 13, one past the 12 at which a side of 24 clamps.
	for (int32 half = 0; half <= 26; half++)
		radii.push_back(half / 2.0f);
	// The negative radius must act as zero. With these there are 33 radii, so 1089 pairs for each
	// of 576 frames.
	for (float odd : {-1.0f, 0.3f, 1.7f, 2.2f, 3.9f, 4.75f})
		radii.push_back(odd);
	for (int32 width = 1; width <= 24; width++) {
		for (int32 height = 1; height <= 24; height++) {
			// An origin away from zero, with negative rows, shows up any arithmetic that takes the
			// frame to start at (0, 0).
			IntRect frame(3, -2, 3 + width - 1, -2 + height - 1);
			for (float xRadius : radii) {
				for (float yRadius : radii) {
					ExpectRowsLikeTheShape(frame, xRadius, yRadius);
					// A failed ASSERT returns only from the helper, so without this check the
					// loops would carry on through the remaining shapes.
					if (HasFatalFailure())
						return;
				}
			}
		}
	}
}

TEST(RoundRectRowsTest, GiveTheSpansOfTheShapeForLargeRadii)
{
	for (uint32 seed : TestSeeds()) {
		SeedTrace trace(seed);
		std::mt19937 random(seed);
		for (int32 i = 0; i < 40; i++) {
			int32 width = 1 + int32(random() % 400);
			int32 height = 1 + int32(random() % 400);
			// Quarter steps up to 249.75, beyond the 200 at which a side of 400 clamps.
			float xRadius = float(random() % 1000) / 4;
			float yRadius = float(random() % 1000) / 4;
			ExpectRowsLikeTheShape(IntRect(-7, 11, -7 + width - 1, 11 + height - 1), xRadius,
				yRadius);
			if (HasFatalFailure())
				return;
		}
	}
	// Both radii are exactly half the 1024 × 768 frame, so the corners meet and each holds 384
	// rows, more than the 200 a random shape can reach.
	ExpectRowsLikeTheShape(IntRect(0, 0, 1023, 767), 512, 384);
}

} // namespace
