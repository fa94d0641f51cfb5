/*
 * Checks that a view's fields agree, taking the row length in 64 bits so it cannot overflow.
 */
#include "PixelBufferView.h"

namespace BPrivate {

bool
PixelBufferView::IsValid() const
{
	int32 pixelBytes = bytes_per_pixel(colorSpace);
	if (pixelBytes == 0 || width < 0 || height < 0 || bytesPerRow < 0)
		return false;
	if (IsEmpty())
		return true;
	return bits != nullptr && int64(bytesPerRow) >= int64(width) * pixelBytes;
}

} // namespace BPrivate
