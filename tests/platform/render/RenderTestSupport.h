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
#include "support/Golden.h"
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

using ::ExpectMatchesGolden;

} // namespace render_test

#endif
