// Pixels of bitmaps and of the screen, for tests that check what was drawn: reading and setting a
// bitmap's pixels, masks of the pixels that differ from a background, copies of the screen, and
// colours compared and printed. A bitmap is used by one thread at a time; the screen may be read
// from any thread.
#ifndef VORN_TESTS_PIXELS_H
#define VORN_TESTS_PIXELS_H

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <Screen.h>

#include "interface/BitmapPrivate.h"
#include "platform/render/RenderTestSupport.h"
#include "render/Blend.h"
#include "render/PixelBufferView.h"
#include "support/Waiting.h"

// The bitmap's pixels as the pixel core sees them.
inline BPrivate::PixelBufferView
PixelsOf(const BBitmap* bitmap)
{
	return BPrivate::bitmap_pixels(bitmap);
}

// The pixel as stored (a B_RGB32 pixel's alpha byte included).
inline rgb_color
PixelAt(const BBitmap* bitmap, int32 x, int32 y)
{
	return BPrivate::read_pixel(PixelsOf(bitmap).PixelAt(x, y));
}

// Stores color as it is, its alpha byte included, whatever the colour space's use of it.
inline void
SetPixelAt(BBitmap* bitmap, int32 x, int32 y, rgb_color color)
{
	BPrivate::write_pixel(PixelsOf(bitmap).PixelAt(x, y), color);
}

inline void
FillBitmap(BBitmap* bitmap, rgb_color color)
{
	render_test::Fill(PixelsOf(bitmap), color);
}

// Leaves blocks of size bytes of the heap full of 0xA5, so that a bitmap of that size allocated
// next is likely to get memory that held other pixels.
inline void
DirtyTheHeap(size_t size)
{
	std::vector<void*> blocks;
	for (int i = 0; i < 8; i++) {
		void* block = std::malloc(size);
		ASSERT_NE(block, nullptr);
		std::memset(block, 0xA5, size);
		blocks.push_back(block);
	}
	for (void* block : blocks)
		std::free(block);
}

// '#' where the bitmap's pixel differs from background, '.' elsewhere, one string a row.
inline std::vector<std::string>
MaskOf(const BBitmap* bitmap, rgb_color background)
{
	return render_test::Mask(PixelsOf(bitmap), background);
}

// A copy of the screen's pixels in an area, taken at construction: once the screen shows what
// the windows have drawn so far (failing the test when that takes longer than kTimeout), or,
// without waitForWindows, as the screen is at once.
class ScreenPixels {
public:
	explicit ScreenPixels(BRect area, bool waitForWindows = true) :
		fArea(area),
		fBitmap(area.OffsetToCopy(0, 0), B_RGB32)
	{
		BScreen screen;
		if (waitForWindows) {
			EXPECT_EQ(screen.WaitForRetrace(kTimeout), B_OK);
		}
		EXPECT_EQ(screen.ReadBitmap(&fBitmap, false, &fArea), B_OK);
	}

	// The pixel at a screen position inside the area, alpha set to 255: the screen's alpha byte
	// carries nothing.
	rgb_color At(int32 x, int32 y) const
	{
		rgb_color color = PixelAt(&fBitmap, x - int32(fArea.left), y - int32(fArea.top));
		color.alpha = 255;
		return color;
	}

	const BBitmap& Bitmap() const { return fBitmap; }

private:
	BRect fArea;
	BBitmap fBitmap;
};

// The screen's pixel at (x, y) as the screen is now, alpha set to 255.
inline rgb_color
ScreenAt(int32 x, int32 y)
{
	return ScreenPixels(BRect(x, y, x, y), false).At(x, y);
}

inline std::ostream&
operator<<(std::ostream& stream, const rgb_color& color)
{
	return stream << render_test::ColorString(color);
}

// Colours compared by red, green and blue: the screen's alpha byte carries nothing.
inline bool
SameRGB(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

#define EXPECT_RGB(actual, expected) EXPECT_PRED2(SameRGB, actual, expected)

#endif
