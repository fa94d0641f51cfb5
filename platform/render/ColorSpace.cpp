#include "ColorSpace.h"

namespace BPrivate {

int32
bytes_per_pixel(color_space space)
{
	switch (space) {
		case B_GRAY8:
		case B_CMAP8:
			return 1;
		case B_RGB15:
		case B_RGB16:
			return 2;
		case B_RGB32:
		case B_RGBA32:
		case B_RGB32_BIG:
		case B_RGBA32_BIG:
			return 4;
		case B_NO_COLOR_SPACE:
			break;
	}
	return 0;
}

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

bool
is_drawable(color_space space)
{
	return space == B_RGB32 || space == B_RGBA32;
}

} // namespace BPrivate
