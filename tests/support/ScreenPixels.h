// Pixels read back from the screen, for tests that check what windows show.
#ifndef VORN_TESTS_SCREEN_PIXELS_H
#define VORN_TESTS_SCREEN_PIXELS_H

#include <cstdint>
#include <ostream>

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <Screen.h>

// A copy of the screen's pixels in an area, taken at construction.
class ScreenPixels {
public:
	explicit ScreenPixels(BRect area)
		:
		fArea(area),
		fBitmap(area.OffsetToCopy(0, 0), B_RGB32)
	{
		BScreen screen;
		screen.WaitForRetrace();
		screen.ReadBitmap(&fBitmap, false, &fArea);
	}

	// The pixel at a screen position inside the area, alpha set to 255.
	rgb_color At(int32 x, int32 y) const
	{
		const uint8_t* pixel = static_cast<const uint8_t*>(fBitmap.Bits())
			+ (y - int32(fArea.top)) * fBitmap.BytesPerRow() + (x - int32(fArea.left)) * 4;
		return rgb_color{pixel[2], pixel[1], pixel[0], 255};
	}

	const BBitmap& Bitmap() const { return fBitmap; }

private:
	BRect fArea;
	BBitmap fBitmap;
};

inline std::ostream&
operator<<(std::ostream& stream, const rgb_color& color)
{
	return stream << "(" << int(color.red) << ", " << int(color.green) << ", " << int(color.blue)
				  << ", " << int(color.alpha) << ")";
}

// Colours compared by red, green and blue: the screen's alpha byte carries nothing.
inline bool
SameRGB(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

#define EXPECT_RGB(actual, expected) EXPECT_PRED2(SameRGB, actual, expected)

#endif
