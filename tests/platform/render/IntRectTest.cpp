/*
 * Pins down how float coordinates become inclusive integer pixels: halves round up, huge values
 * clamp, and NaN or empty input returns false with the output untouched. Sizes and intersections
 * then follow from both edges belonging to the rectangle.
 */
#include "render/IntRect.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using namespace BPrivate;

struct RoundCase {
	float value;
	int32 pixel;
};

// 0.49999997f is the trap: adding 0.5f in float precision gives exactly 1, which would round it up
// wrongly. Halves go towards positive infinity, so -0.5 gives 0 and -1.5 gives -1.
const RoundCase kRoundCases[] = {
	{0, 0},
	{0.4f, 0},
	{0.49999997f, 0},
	{0.5f, 1},
	{0.6f, 1},
	{-0.4f, 0},
	{-0.5f, 0},
	{-0.6f, -1},
	{-1.5f, -1},
	{9.5f, 10},
	{1e30f, kMaxCoordinate},
	{-1e30f, -kMaxCoordinate},
	{std::numeric_limits<float>::infinity(), kMaxCoordinate},
};

TEST(IntRectTest, RoundCoordinateRoundsHalvesUpAndClamps)
{
	for (const RoundCase& test : kRoundCases) {
		// A start value that no case expects shows whether the function wrote its result.
		int32 pixel = 12345;
		EXPECT_TRUE(round_coordinate(test.value, &pixel)) << test.value;
		EXPECT_EQ(pixel, test.pixel) << test.value;
	}
	int32 pixel = 12345;
	EXPECT_FALSE(round_coordinate(std::nanf(""), &pixel));
	EXPECT_EQ(pixel, 12345);
}

TEST(IntRectTest, RoundRectKeepsTheSizeOfHalfPixelOffsets)
{
	IntRect pixels;
	// The edges move together, so 0.5 to 9.5 becomes 1 to 10 and stays ten pixels wide.
	ASSERT_TRUE(round_rect(BRect(0.5f, 0.5f, 9.5f, 9.5f), &pixels));
	EXPECT_EQ(pixels, IntRect(1, 1, 10, 10));
	EXPECT_EQ(pixels.Width(), 10);
	// A rectangle of zero width is one pixel wide, at any offset.
	ASSERT_TRUE(round_rect(BRect(2.5f, 3.5f, 2.5f, 3.5f), &pixels));
	EXPECT_EQ(pixels, IntRect(3, 4, 3, 4));
}

TEST(IntRectTest, RoundRectRefusesEmptyAndNaNRectangles)
{
	IntRect pixels(1, 2, 3, 4);
	EXPECT_FALSE(round_rect(BRect(), &pixels));
	EXPECT_FALSE(round_rect(BRect(5, 0, 4, 0), &pixels));
	EXPECT_FALSE(round_rect(BRect(0, 0, std::nanf(""), 3), &pixels));
	EXPECT_EQ(pixels, IntRect(1, 2, 3, 4));
}

TEST(IntRectTest, SizesIntersectionAndContainmentAreInclusive)
{
	// Columns 2 to 4 are three pixels, 4 - 2 + 1, and row 3 alone is one.
	IntRect rect(2, 3, 4, 3);
	EXPECT_EQ(rect.Width(), 3);
	EXPECT_EQ(rect.Height(), 1);
	EXPECT_TRUE(rect.Contains(4, 3));
	EXPECT_FALSE(rect.Contains(5, 3));
	EXPECT_EQ(IntRect().Width(), 0);
	EXPECT_EQ(rect & IntRect(4, 0, 9, 9), IntRect(4, 3, 4, 3));
	EXPECT_FALSE((rect & IntRect(5, 0, 9, 9)).IsValid());
}

} // namespace
