// What the interface kit needs of a bitmap beyond BBitmap's public face: its pixels as the pixel
// core sees them.
//
// The caller keeps to the bitmap's locking for the pixels it reads or writes through the view.
#ifndef VORN_INTERFACE_BITMAP_PRIVATE_H
#define VORN_INTERFACE_BITMAP_PRIVATE_H

#include <Bitmap.h>

#include "render/PixelBufferView.h"

namespace BPrivate {

// The bitmap's pixels; an invalid view for a null or failed bitmap. Made from the public calls
// alone, so that whoever reads a bitmap needs nothing of the bitmap's own code.
inline PixelBufferView
bitmap_pixels(const BBitmap* bitmap)
{
	PixelBufferView pixels;
	if (bitmap == nullptr || bitmap->InitCheck() != B_OK)
		return pixels;
	pixels.bits = static_cast<uint8*>(bitmap->Bits());
	pixels.width = bitmap->Bounds().IntegerWidth() + 1;
	pixels.height = bitmap->Bounds().IntegerHeight() + 1;
	pixels.bytesPerRow = bitmap->BytesPerRow();
	pixels.colorSpace = bitmap->ColorSpace();
	return pixels;
}

// What only the bitmap's own code can give.
class BitmapAccess {
public:
	// The bitmap's pixels as bitmap_pixels gives them, for a caller that writes every pixel
	// before anything reads them: a new bitmap's pixels are then not cleared first.
	static PixelBufferView PixelsToOverwrite(BBitmap* bitmap);
};

} // namespace BPrivate

#endif
