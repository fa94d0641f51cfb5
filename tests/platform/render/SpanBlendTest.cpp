#include "render/SpanBlend.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "render/Compositor.h"
#include "support/TestSeeds.h"

namespace {

using namespace BPrivate;

// Pixel i of a reference row: every channel runs through all 256 values, each in its own order.
void
FillRow(uint8* row, int32 count, int32 shift)
{
	for (int32 i = 0; i < count; i++) {
		uint8* pixel = row + i * 4;
		int32 value = (i + shift) & 255;
		pixel[kBlueByte] = uint8(value);
		pixel[kGreenByte] = uint8(255 - value);
		pixel[kRedByte] = uint8(value * 7);
		pixel[kAlphaByte] = uint8(value * 13 + 5);
	}
}

// A colour whose channels take value in different orders.
rgb_color
ColorFor(int32 value, uint8 alpha)
{
	return make_color(uint8(value ^ 0x5A), uint8(255 - value), uint8(value), alpha);
}

// Runs of every colour at every alpha over every old value, in both colour spaces: the plain
// and the SSE2 form write the bytes Compositor::Shape writes pixel by pixel. 2 × 16.7 M pixels.
TEST(SpanBlendTest, AlphaSpansAreTheCompositorsPixelsForEveryInput)
{
	constexpr int32 kCount = 256;
	std::vector<uint8> original(kCount * 4);
	FillRow(original.data(), kCount, 0);
	std::vector<uint8> plain(kCount * 4);
	std::vector<uint8> vector(kCount * 4);
	std::vector<uint8> reference(kCount * 4);
	for (bool hasAlpha : {false, true}) {
		for (int32 alpha = 0; alpha <= 255; alpha++) {
			for (int32 value = 0; value <= 255; value++) {
				rgb_color color = ColorFor(value, uint8(alpha));
				AlphaSpan span = make_alpha_span(color, hasAlpha);
				plain = original;
				vector = original;
				reference = original;
				blend_alpha_span_plain(plain.data(), kCount, span);
				blend_alpha_span_vector(vector.data(), kCount, span);
				Compositor compositor(B_OP_ALPHA, color, color, hasAlpha);
				for (int32 i = 0; i < kCount; i++)
					compositor.Shape(reference.data() + i * 4, true);
				ASSERT_EQ(plain, reference) << "alpha " << alpha << " colour " << value
											<< " destination alpha " << hasAlpha;
				ASSERT_EQ(vector, plain) << "alpha " << alpha << " colour " << value
										 << " destination alpha " << hasAlpha;
			}
		}
	}
}

// Every length and byte offset around the SSE2 form's blocks of 8, 4, 2 and 1: the run's pixels
// blended, the bytes around it untouched.
TEST(SpanBlendTest, SpansOfEveryLengthTouchOnlyTheirPixels)
{
	constexpr int32 kGuard = 8;
	const AlphaSpan span = make_alpha_span(make_color(200, 100, 50, 77), true);
	for (int32 offset = 0; offset < 4; offset++) {
		for (int32 count = 0; count <= 41; count++) {
			std::vector<uint8> original(size_t(count + 2 * kGuard) * 4 + offset);
			for (size_t i = 0; i < original.size(); i++)
				original[i] = uint8(i * 31 + 7);
			for (int32 form = 0; form < 4; form++) {
				std::vector<uint8> expected = original;
				std::vector<uint8> actual = original;
				uint8* expectedRun = expected.data() + offset + kGuard * 4;
				uint8* actualRun = actual.data() + offset + kGuard * 4;
				if (form < 2) {
					Compositor compositor(B_OP_ALPHA, make_color(200, 100, 50, 77), {}, true);
					for (int32 i = 0; i < count; i++)
						compositor.Shape(expectedRun + i * 4, true);
					if (form == 0)
						blend_alpha_span_plain(actualRun, count, span);
					else
						blend_alpha_span_vector(actualRun, count, span);
				} else {
					for (int32 i = 0; i < count; i++)
						write_pixel(expectedRun + i * 4, make_color(1, 2, 3, 4));
					if (form == 2)
						fill_span_plain(actualRun, count, 0x04010203);
					else
						fill_span_vector(actualRun, count, 0x04010203);
				}
				ASSERT_EQ(actual, expected)
					<< "form " << form << " offset " << offset << " count " << count;
			}
		}
	}
}

// The coverage blend against Compositor::Coverage pixel by pixel, for coverage mixed within
// each block of four (zeros and full coverage among it).
void
ExpectCoverageLikeCompositor(drawing_mode mode, rgb_color high, bool hasAlpha,
	const std::vector<uint8>& coverage, const std::vector<uint8>& original)
{
	int32 count = int32(coverage.size());
	Compositor compositor(mode, high, make_color(1, 2, 3, 4), hasAlpha);
	std::vector<uint8> reference = original;
	for (int32 i = 0; i < count; i++)
		compositor.Coverage(reference.data() + i * 4, coverage[i]);
	uint8 alphaScale = mode == B_OP_ALPHA ? high.alpha : 255;
	rgb_color color = high;
	if (mode == B_OP_ALPHA)
		color.alpha = 255;
	CoverageSpan span = make_coverage_span(color, alphaScale, hasAlpha);
	std::vector<uint8> plain = original;
	std::vector<uint8> vector = original;
	blend_coverage_span_plain(plain.data(), coverage.data(), count, span);
	blend_coverage_span_vector(vector.data(), coverage.data(), count, span);
	ASSERT_EQ(plain, reference) << "mode " << mode << " high " << int(high.red) << "/"
								<< int(high.green) << "/" << int(high.blue) << "/"
								<< int(high.alpha) << " destination alpha " << hasAlpha;
	ASSERT_EQ(vector, plain) << "mode " << mode << " high " << int(high.red) << "/"
							 << int(high.green) << "/" << int(high.blue) << "/" << int(high.alpha)
							 << " destination alpha " << hasAlpha;
}

// Every coverage over every old value for every high alpha in B_OP_ALPHA (16.7 M pixels a
// colour space), and every coverage, old value and colour in B_OP_COPY (16.7 M more).
TEST(SpanBlendTest, CoverageSpansAreTheCompositorsPixelsForEveryInput)
{
	constexpr int32 kCount = 256;
	std::vector<uint8> original(kCount * 4);
	FillRow(original.data(), kCount, 0);
	std::vector<uint8> coverage(kCount);
	for (int32 shift = 0; shift <= 255; shift++) {
		// Pixel i meets coverage (shift + 37 i) mod 256: over all shifts, every pair.
		for (int32 i = 0; i < kCount; i++)
			coverage[i] = uint8(shift + 37 * i);
		for (int32 alpha = 0; alpha <= 255; alpha++) {
			for (bool hasAlpha : {false, true}) {
				ExpectCoverageLikeCompositor(B_OP_ALPHA, ColorFor(alpha * 3 + shift, uint8(alpha)),
					hasAlpha, coverage, original);
				if (HasFatalFailure())
					return;
			}
		}
		for (int32 value = 0; value <= 255; value++) {
			ExpectCoverageLikeCompositor(B_OP_COPY, ColorFor(value, uint8(value * 5 + shift)),
				(value & 1) != 0, coverage, original);
			if (HasFatalFailure())
				return;
		}
	}
}

// Glyph rows of every length, at every byte offset, with random coverage: OVER like COPY, and
// the bytes around the row untouched.
TEST(SpanBlendTest, CoverageSpansOfEveryLengthTouchOnlyTheirPixels)
{
	for (uint32 seed : TestSeeds()) {
		SeedTrace trace(seed);
		std::mt19937 random(seed);
		constexpr int32 kGuard = 4;
		for (int32 offset = 0; offset < 4; offset++) {
			for (int32 count = 0; count <= 41; count++) {
				std::vector<uint8> coverage(count);
				for (uint8& value : coverage) {
					uint32 pick = random() % 4;
					value = pick == 0 ? 0 : pick == 1 ? 255 : uint8(random());
				}
				std::vector<uint8> padded(size_t(count + 2 * kGuard) * 4 + offset);
				for (uint8& byte : padded)
					byte = uint8(random());
				for (drawing_mode mode : {B_OP_OVER, B_OP_ALPHA}) {
					rgb_color high = make_color(uint8(random()), uint8(random()), uint8(random()),
						uint8(random()));
					Compositor compositor(mode, high, {}, offset % 2 == 0);
					std::vector<uint8> expected = padded;
					std::vector<uint8> actual = padded;
					uint8* expectedRow = expected.data() + offset + kGuard * 4;
					uint8* actualRow = actual.data() + offset + kGuard * 4;
					for (int32 i = 0; i < count; i++)
						compositor.Coverage(expectedRow + i * 4, coverage[i]);
					compositor.CoverageRun(actualRow, coverage.data(), count);
					ASSERT_EQ(actual, expected)
						<< "mode " << mode << " offset " << offset << " count " << count;
				}
			}
		}
	}
}

// A glyph's box in a wider picture: the rows blended alike by both forms and by the
// compositor, the pixels between the rows untouched.
TEST(SpanBlendTest, CoverageRectsBlendEachRowOfTheBox)
{
	for (uint32 seed : TestSeeds()) {
		SeedTrace trace(seed);
		std::mt19937 random(seed);
		constexpr int32 kPictureWidth = 16;
		constexpr int32 kStride = kPictureWidth * 4;
		for (int32 width = 0; width <= 13; width++) {
			for (int32 height = 0; height <= 5; height++) {
				std::vector<uint8> coverage(size_t(width + 3) * size_t(height));
				for (uint8& value : coverage)
					value = random() % 3 == 0 ? 0 : uint8(random());
				std::vector<uint8> picture(size_t(kStride) * size_t(height + 1));
				for (uint8& byte : picture)
					byte = uint8(random());
				rgb_color high = make_color(uint8(random()), 0, uint8(random()), uint8(random()));
				Compositor compositor(B_OP_ALPHA, high, {}, false);
				rgb_color color = high;
				color.alpha = 255;
				CoverageSpan span = make_coverage_span(color, high.alpha, false);
				std::vector<uint8> expected = picture;
				std::vector<uint8> plain = picture;
				std::vector<uint8> vector = picture;
				for (int32 y = 0; y < height; y++) {
					for (int32 x = 0; x < width; x++) {
						compositor.Coverage(expected.data() + 4 + y * kStride + x * 4,
							coverage[size_t(y) * size_t(width + 3) + size_t(x)]);
					}
				}
				blend_coverage_rect_plain(plain.data() + 4, kStride, coverage.data(), width + 3,
					width, height, span);
				blend_coverage_rect_vector(vector.data() + 4, kStride, coverage.data(), width + 3,
					width, height, span);
				ASSERT_EQ(plain, expected) << width << " × " << height;
				ASSERT_EQ(vector, expected) << width << " × " << height;
			}
		}
	}
}

// A B_RGBA32 bitmap row of every colour at every alpha over every old value, in both target
// spaces: both forms write what Compositor::Source writes pixel by pixel. 2 × 16.7 M pixels.
TEST(SpanBlendTest, BitmapSpansAreTheCompositorsPixelsForEveryInput)
{
	constexpr int32 kCount = 256;
	std::vector<uint8> original(kCount * 4);
	FillRow(original.data(), kCount, 0);
	std::vector<uint8> source(kCount * 4);
	for (bool hasAlpha : {false, true}) {
		Compositor compositor(B_OP_ALPHA, make_color(0, 0, 0), make_color(0, 0, 0), hasAlpha);
		for (int32 alpha = 0; alpha <= 255; alpha++) {
			for (int32 value = 0; value <= 255; value++) {
				rgb_color color = ColorFor(value, uint8(alpha));
				for (int32 i = 0; i < kCount; i++)
					write_pixel(source.data() + i * 4, color);
				std::vector<uint8> reference = original;
				for (int32 i = 0; i < kCount; i++)
					compositor.Source(reference.data() + i * 4, color, alpha == 0);
				std::vector<uint8> plain = original;
				std::vector<uint8> vector = original;
				blend_bitmap_span_plain(plain.data(), source.data(), kCount, hasAlpha);
				blend_bitmap_span_vector(vector.data(), source.data(), kCount, hasAlpha);
				ASSERT_EQ(plain, reference)
					<< "alpha " << alpha << " colour " << value << " target alpha " << hasAlpha;
				ASSERT_EQ(vector, plain)
					<< "alpha " << alpha << " colour " << value << " target alpha " << hasAlpha;
			}
		}
	}
}

// Bitmap rows of every length with transparent, opaque and translucent pixels mixed within the
// blocks of four, blended and copied opaque: the bytes around the row untouched.
TEST(SpanBlendTest, BitmapSpansOfEveryLengthTouchOnlyTheirPixels)
{
	for (uint32 seed : TestSeeds()) {
		SeedTrace trace(seed);
		std::mt19937 random(seed);
		constexpr int32 kGuard = 4;
		for (int32 count = 0; count <= 41; count++) {
			for (int32 trial = 0; trial < 8; trial++) {
				std::vector<uint8> source(size_t(count) * 4);
				for (int32 i = 0; i < count; i++) {
					uint32 pick = random() % 3;
					rgb_color color = make_color(uint8(random()), uint8(random()), uint8(random()),
						pick == 0       ? 0
							: pick == 1 ? 255
										: uint8(random()));
					// Whole blocks of one kind too, for the SSE2 form's shortcuts.
					if (trial >= 6)
						color.alpha = trial == 6 ? 0 : 255;
					write_pixel(source.data() + i * 4, color);
				}
				std::vector<uint8> padded(size_t(count + 2 * kGuard) * 4);
				for (uint8& byte : padded)
					byte = uint8(random());
				bool hasAlpha = trial % 2 == 0;
				Compositor compositor(B_OP_ALPHA, {}, {}, hasAlpha);
				std::vector<uint8> expected = padded;
				uint8* expectedRow = expected.data() + kGuard * 4;
				for (int32 i = 0; i < count; i++) {
					rgb_color color = read_pixel(source.data() + i * 4);
					compositor.Source(expectedRow + i * 4, color, color.alpha == 0);
				}
				std::vector<uint8> plain = padded;
				std::vector<uint8> vector = padded;
				blend_bitmap_span_plain(plain.data() + kGuard * 4, source.data(), count, hasAlpha);
				blend_bitmap_span_vector(vector.data() + kGuard * 4, source.data(), count,
					hasAlpha);
				ASSERT_EQ(plain, expected) << "count " << count << " trial " << trial;
				ASSERT_EQ(vector, expected) << "count " << count << " trial " << trial;

				expected = padded;
				for (int32 i = 0; i < count; i++) {
					std::memcpy(expectedRow + i * 4, source.data() + i * 4, 4);
					expectedRow[i * 4 + kAlphaByte] = 255;
				}
				plain = padded;
				vector = padded;
				copy_opaque_span_plain(plain.data() + kGuard * 4, source.data(), count);
				copy_opaque_span_vector(vector.data() + kGuard * 4, source.data(), count);
				ASSERT_EQ(plain, expected) << "copy, count " << count;
				ASSERT_EQ(vector, expected) << "copy, count " << count;
			}
		}
	}
}

// B_OP_OVER rows of every length from both source spaces into both target spaces, transparent
// pixels mixed in and whole blocks of them: both forms write what Compositor::Source writes.
TEST(SpanBlendTest, OverSpansCopyAllButTheTransparentPixels)
{
	for (uint32 seed : TestSeeds()) {
		SeedTrace trace(seed);
		std::mt19937 random(seed);
		constexpr int32 kGuard = 4;
		for (int32 count = 0; count <= 41; count++) {
			for (int32 trial = 0; trial < 16; trial++) {
				bool sourceHasAlpha = trial % 2 == 0;
				bool targetHasAlpha = trial % 4 < 2;
				std::vector<uint8> source(size_t(count) * 4);
				for (int32 i = 0; i < count; i++) {
					rgb_color color = make_color(uint8(random()), uint8(random()), uint8(random()),
						uint8(random()));
					// Transparent, by alpha or by the magic colour (with any alpha byte), often;
					// for whole rows in some trials.
					bool clear = trial >= 12 ? trial < 14 : random() % 3 == 0;
					if (clear) {
						if (sourceHasAlpha)
							color.alpha = 0;
						else {
							color = B_TRANSPARENT_32_BIT;
							color.alpha = uint8(random());
						}
					}
					write_pixel(source.data() + i * 4, color);
				}
				std::vector<uint8> padded(size_t(count + 2 * kGuard) * 4);
				for (uint8& byte : padded)
					byte = uint8(random());
				Compositor compositor(B_OP_OVER, {}, {}, targetHasAlpha);
				std::vector<uint8> expected = padded;
				for (int32 i = 0; i < count; i++) {
					rgb_color color = read_pixel(source.data() + i * 4);
					bool transparent = sourceHasAlpha ? color.alpha == 0
													  : color.red == B_TRANSPARENT_32_BIT.red
							&& color.green == B_TRANSPARENT_32_BIT.green
							&& color.blue == B_TRANSPARENT_32_BIT.blue;
					if (!sourceHasAlpha)
						color.alpha = 255;
					compositor.Source(expected.data() + (kGuard + i) * 4, color, transparent);
				}
				std::vector<uint8> plain = padded;
				std::vector<uint8> vector = padded;
				over_span_plain(plain.data() + kGuard * 4, source.data(), count, sourceHasAlpha,
					targetHasAlpha);
				over_span_vector(vector.data() + kGuard * 4, source.data(), count, sourceHasAlpha,
					targetHasAlpha);
				ASSERT_EQ(plain, expected) << "count " << count << " trial " << trial;
				ASSERT_EQ(vector, expected) << "count " << count << " trial " << trial;
			}
		}
	}
}

} // namespace
