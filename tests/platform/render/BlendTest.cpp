/*
 * Checks the 8-bit blending arithmetic against floating-point formulas, over the full input range
 * where that is feasible, and the byte order of a pixel in memory. The integer helpers must round
 * to the nearest value, so the loops compare either with lround or with an error bound of 0.5. The
 * painter and compositor tests use the same helpers to work out their expected colours, so their
 * results rest on the ones here.
 */
#include "render/Blend.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace BPrivate;

// The real-valued blend the rounding is measured against.
double
ReferenceBlend(int source, int destination, int alpha)
{
	return source * alpha / 255.0 + destination * (1.0 - alpha / 255.0);
}

TEST(BlendTest, DivideBy255RoundsToNearestOverItsWholeRange)
{
	// 255 · 255 = 65025 is the largest product of two channel values. The rounding turns between
	// 127, which is 0.498 and gives 0, and 128, which is 0.502 and gives 1.
	for (uint32 value = 0; value <= 255u * 255u; value++) {
		uint32 expected = uint32(std::lround(value / 255.0));
		ASSERT_EQ(divide_by_255(value), expected) << "value " << value;
	}
}

// Every (source, destination, alpha) triple, against the double-precision formula: exactly
// rounded means within 0.5, and since 255 is odd never exactly 0.5 away.
TEST(BlendTest, BlendChannelIsExactlyRoundedForEveryInput)
{
	double worst = 0;
	for (int alpha = 0; alpha <= 255; alpha++) {
		for (int source = 0; source <= 255; source++) {
			for (int destination = 0; destination <= 255; destination++) {
				double reference = ReferenceBlend(source, destination, alpha);
				int result = blend_channel(uint8(source), uint8(destination), uint8(alpha));
				double error = std::fabs(result - reference);
				// An explicit test keeps the 256³ passes cheap; the message is built just for the
				// first failure.
				if (error >= 0.5) {
					FAIL() << "blend_channel(" << source << ", " << destination << ", " << alpha
						   << ") = " << result << ", reference " << reference;
				}
				worst = std::max(worst, error);
			}
		}
	}
	EXPECT_LT(worst, 0.5);
}

TEST(BlendTest, BlendChannelKeepsTheEndsExact)
{
	for (int value = 0; value <= 255; value++) {
		EXPECT_EQ(blend_channel(uint8(value), 17, 255), value);
		EXPECT_EQ(blend_channel(17, uint8(value), 0), value);
		// Equal colours must survive a partial alpha, otherwise repeated blending would make a
		// flat area drift.
		EXPECT_EQ(blend_channel(uint8(value), uint8(value), 99), value);
	}
}

TEST(BlendTest, BlendAlphaIsSourceOver)
{
	for (int alpha = 0; alpha <= 255; alpha++) {
		for (int old = 0; old <= 255; old++) {
			// The alpha byte counts as a source of full strength: 128 over 60 is 128 + 60 · 127 /
			// 255 = 157.9, so 158.
			double reference = alpha + old * (1.0 - alpha / 255.0);
			int result = blend_alpha(uint8(alpha), uint8(old));
			ASSERT_LT(std::fabs(result - reference), 0.5) << alpha << " over " << old;
		}
	}
	EXPECT_EQ(blend_alpha(0, 0), 0);
	EXPECT_EQ(blend_alpha(255, 0), 255);
	EXPECT_EQ(blend_alpha(0, 255), 255);
}

TEST(BlendTest, MultiplyAlphaIsRoundedProduct)
{
	for (int a = 0; a <= 255; a++) {
		for (int b = 0; b <= 255; b++) {
			ASSERT_EQ(multiply_alpha(uint8(a), uint8(b)), std::lround(a * b / 255.0))
				<< a << " × " << b;
		}
	}
}

TEST(BlendTest, PixelsAreBlueGreenRedAlphaInMemory)
{
	uint8 bytes[4];
	write_pixel(bytes, make_color(1, 2, 3, 4));
	EXPECT_EQ(bytes[0], 3);
	EXPECT_EQ(bytes[1], 2);
	EXPECT_EQ(bytes[2], 1);
	EXPECT_EQ(bytes[3], 4);
	EXPECT_EQ(read_pixel(bytes), make_color(1, 2, 3, 4));
	// As one number alpha is the highest byte and blue the lowest, which stored little-endian
	// gives the blue, green, red, alpha order above.
	EXPECT_EQ(pixel_value(make_color(0x11, 0x22, 0x33, 0x44)), 0x44112233u);
	EXPECT_EQ(pixel_value(B_TRANSPARENT_32_BIT), B_TRANSPARENT_MAGIC_RGBA32);
}

} // namespace
