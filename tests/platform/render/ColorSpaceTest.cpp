/*
 * Checks pixel sizes, row sizes and which colour spaces can be drawn into, with 0 as the answer
 * for whatever has no valid size.
 */
#include "render/ColorSpace.h"

#include <gtest/gtest.h>

namespace {

using namespace BPrivate;

struct SpaceCase {
	color_space space;
	int32 pixelBytes;
	bool drawable;
};

// Only the two 32-bit spaces without the _BIG suffix are drawable; the others have a pixel size at
// most.
const SpaceCase kSpaces[] = {
	{B_NO_COLOR_SPACE, 0, false},
	{B_GRAY8, 1, false},
	{B_CMAP8, 1, false},
	{B_RGB15, 2, false},
	{B_RGB16, 2, false},
	{B_RGB32, 4, true},
	{B_RGBA32, 4, true},
	{B_RGB32_BIG, 4, false},
	{B_RGBA32_BIG, 4, false},
	// A value the enum can hold that names no colour space.
	{color_space(0x3333), 0, false},
};

TEST(ColorSpaceTest, PixelSizesAndDrawabilityFollowTheTable)
{
	for (const SpaceCase& test : kSpaces) {
		EXPECT_EQ(bytes_per_pixel(test.space), test.pixelBytes) << std::hex << test.space;
		EXPECT_EQ(is_drawable(test.space), test.drawable) << std::hex << test.space;
	}
}

TEST(ColorSpaceTest, RowsArePaddedToFourBytes)
{
	EXPECT_EQ(bytes_per_row(B_CMAP8, 1), 4);
	EXPECT_EQ(bytes_per_row(B_CMAP8, 4), 4);
	// Five one-byte pixels round up to 8, and below three two-byte pixels make 6 bytes, also
	// padded to 8.
	EXPECT_EQ(bytes_per_row(B_CMAP8, 5), 8);
	EXPECT_EQ(bytes_per_row(B_RGB16, 3), 8);
	EXPECT_EQ(bytes_per_row(B_RGB32, 3), 12);
	EXPECT_EQ(bytes_per_row(B_RGB32, 0), 0);
}

TEST(ColorSpaceTest, RowSizeRefusesWhatCannotBeRepresented)
{
	EXPECT_EQ(bytes_per_row(B_NO_COLOR_SPACE, 10), 0);
	EXPECT_EQ(bytes_per_row(B_RGB32, -1), 0);
	// Four times INT32_MAX does not fit in an int32, so the answer is 0 and not a wrapped number.
	EXPECT_EQ(bytes_per_row(B_RGB32, INT32_MAX), 0);
}

} // namespace
