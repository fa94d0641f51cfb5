// What the interface kit needs of a bitmap beyond BBitmap's public face: its pixels as the pixel
// core sees them.
//
// The caller keeps to the bitmap's locking for the pixels it reads or writes through the view.
#ifndef VORN_INTERFACE_BITMAP_PRIVATE_H
#define VORN_INTERFACE_BITMAP_PRIVATE_H

#include <Bitmap.h>

#include "render/PixelBufferView.h"

namespace BPrivate {

// The bitmap's pixels; an invalid view for a null or failed bitmap.
PixelBufferView bitmap_pixels(const BBitmap* bitmap);
class BitmapAccess {
public:
	// The bitmap's pixels as bitmap_pixels gives them, for a caller that writes every pixel
	// before anything reads them: a new bitmap's pixels are then not cleared first.
	static PixelBufferView PixelsToOverwrite(BBitmap* bitmap);
};

} // namespace BPrivate

#endif
