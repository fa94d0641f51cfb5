// Helpers for the pixel core's tests: buffers filled with a colour, pixel access, masks of the
// pixels a drawing changed, and golden image comparison.
#ifndef VORN_TESTS_RENDER_TEST_SUPPORT_H
#define VORN_TESTS_RENDER_TEST_SUPPORT_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <GraphicsDefs.h>

#include "render/Blend.h"
#include "render/FontFace.h"
#include "render/PixelBuffer.h"
#include "render/PngCodec.h"
#include "support/TempDirectory.h"


namespace render_test {

using BPrivate::PixelBuffer;
using BPrivate::PixelBufferView;

inline rgb_color
GetPixel(const PixelBufferView& view, int32 x, int32 y)
{
	return BPrivate::read_pixel(view.PixelAt(x, y));
}

inline void
SetPixel(const PixelBufferView& view, int32 x, int32 y, rgb_color color)
{
	BPrivate::write_pixel(view.PixelAt(x, y), color);
}

inline void
Fill(const PixelBufferView& view, rgb_color color)
{
	for (int32 y = 0; y < view.height; y++) {
		for (int32 x = 0; x < view.width; x++)
			SetPixel(view, x, y, color);
	}
}

inline PixelBuffer
MakeBuffer(int32 width, int32 height, color_space space, rgb_color fill)
{
	PixelBuffer buffer;
	EXPECT_EQ(buffer.SetTo(width, height, space), B_OK);
	Fill(buffer.View(), fill);
	return buffer;
}

// DejaVu Sans, the font every test of text draws with; null (with a failure) when missing.
inline std::shared_ptr<BPrivate::FontFace>
TestFace()
{
	static std::shared_ptr<BPrivate::FontFace> sFace;
	if (sFace == nullptr) {
		EXPECT_EQ(BPrivate::FontFace::Find("DejaVu Sans", nullptr, &sFace), B_OK);
	}
	return sFace;
}

// One string a row: '#' where the pixel differs from background, '.' where it does not.
inline std::vector<std::string>
Mask(const PixelBufferView& view, rgb_color background)
{
	std::vector<std::string> rows;
	for (int32 y = 0; y < view.height; y++) {
		std::string row;
		for (int32 x = 0; x < view.width; x++)
			row += GetPixel(view, x, y) == background ? '.' : '#';
		rows.push_back(row);
	}
	return rows;
}

inline std::string
ColorString(rgb_color color)
{
	return "(" + std::to_string(color.red) + ", " + std::to_string(color.green) + ", "
		+ std::to_string(color.blue) + ", " + std::to_string(color.alpha) + ")";
}

// Compares actual with the golden image name (under tests/data/golden/), allowing tolerance per
// channel. With VORN_REBASE_GOLDEN=1 in the environment it writes actual as the new golden
// instead. On a mismatch it writes name.actual.png and name.diff.png (red where pixels differ,
// brighter for larger differences, the golden dimmed elsewhere) in the working directory.
inline void
ExpectMatchesGolden(const PixelBufferView& actual, const std::string& name, int tolerance)
{
	std::string goldenPath = TestDataPath("golden/" + name + ".png");
	const char* rebase = std::getenv("VORN_REBASE_GOLDEN");
	if (rebase != nullptr && std::string(rebase) == "1") {
		ASSERT_EQ(BPrivate::write_png(actual, goldenPath.c_str()), B_OK) << goldenPath;
		std::printf("rebased %s\n", goldenPath.c_str());
		return;
	}

	PixelBuffer golden;
	ASSERT_EQ(BPrivate::read_png(goldenPath.c_str(), &golden), B_OK)
		<< "cannot read " << goldenPath << " (VORN_REBASE_GOLDEN=1 writes it)";
	ASSERT_EQ(golden.Width(), actual.width);
	ASSERT_EQ(golden.Height(), actual.height);

	PixelBuffer diff;
	ASSERT_EQ(diff.SetTo(actual.width, actual.height, B_RGB32), B_OK);
	int32 wrong = 0;
	int worst = 0;
	for (int32 y = 0; y < actual.height; y++) {
		for (int32 x = 0; x < actual.width; x++) {
			rgb_color want = GetPixel(golden.View(), x, y);
			rgb_color got = GetPixel(actual, x, y);
			if (actual.colorSpace != B_RGBA32)
				got.alpha = want.alpha = 255;
			int difference = std::max({std::abs(want.red - got.red),
				std::abs(want.green - got.green), std::abs(want.blue - got.blue),
				std::abs(want.alpha - got.alpha)});
			worst = std::max(worst, difference);
			if (difference > tolerance) {
				wrong++;
				SetPixel(diff.View(), x, y, make_color(uint8(std::min(255, 128 + difference)),
					0, 0));
			} else {
				SetPixel(diff.View(), x, y, make_color(want.red / 4, want.green / 4,
					want.blue / 4));
			}
		}
	}
	if (wrong > 0) {
		std::string actualPath = name + ".actual.png";
		std::string diffPath = name + ".diff.png";
		BPrivate::write_png(actual, actualPath.c_str());
		BPrivate::write_png(diff.View(), diffPath.c_str());
		ADD_FAILURE() << wrong << " pixels differ from " << goldenPath << " by more than "
			<< tolerance << " (worst " << worst << "); wrote " << actualPath << " and "
			<< diffPath << " in the working directory";
	}
}

} // namespace render_test

#endif
