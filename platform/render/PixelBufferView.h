// PixelBufferView: a window onto pixels that someone else owns (a bitmap, the screen, a
// PixelBuffer): where they start, their size, the bytes from one row to the next and their
// colour space.
//
// The view copies freely and never frees its pixels; the owner keeps them alive and unmoved while
// a view of them is in use. Reading and writing through views follows the owner's locking.
#ifndef VORN_RENDER_PIXEL_BUFFER_VIEW_H
#define VORN_RENDER_PIXEL_BUFFER_VIEW_H

#include <cstddef>

#include <GraphicsDefs.h>

#include "ColorSpace.h"
#include "IntRect.h"

namespace BPrivate {

struct PixelBufferView {
	uint8* bits = nullptr;
	int32 width = 0;
	int32 height = 0;
	int32 bytesPerRow = 0;
	color_space colorSpace = B_NO_COLOR_SPACE;

	// Sizes not negative, a known colour space, rows long enough for their pixels, and pixels
	// present unless the view is empty.
	bool IsValid() const;
	bool IsEmpty() const { return width <= 0 || height <= 0; }
	// (0, 0, width - 1, height - 1).
	IntRect Bounds() const { return IntRect(0, 0, width - 1, height - 1); }

	// The first byte of pixel (x, y), which must lie inside the bounds.
	uint8* PixelAt(int32 x, int32 y) const
	{
		return bits + ptrdiff_t(y) * bytesPerRow + ptrdiff_t(x) * bytes_per_pixel(colorSpace);
	}
	uint8* RowAt(int32 y) const { return bits + ptrdiff_t(y) * bytesPerRow; }
};

} // namespace BPrivate

#endif
