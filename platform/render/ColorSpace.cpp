/*
 * Works out padded row sizes in 64-bit arithmetic: 5 pixels of 2 bytes take 12 bytes.
 */
#include "ColorSpace.h"

namespace BPrivate {

int32
bytes_per_row(color_space space, int32 width)
{
	int64 pixelBytes = bytes_per_pixel(space);
	if (pixelBytes == 0 || width < 0)
		return 0;
	int64 rowBytes = (int64(width) * pixelBytes + 3) / 4 * 4;
	if (rowBytes > INT32_MAX)
		return 0;
	return int32(rowBytes);
}

} // namespace BPrivate
