// What the pixel core knows of each colour space: its pixel size, row padding, and whether it can
// draw into it.
//
// Pure functions: any thread may call them.
#ifndef VORN_RENDER_COLOR_SPACE_H
#define VORN_RENDER_COLOR_SPACE_H

#include <GraphicsDefs.h>

namespace BPrivate {

// Bytes of one pixel: 1 for B_GRAY8 and B_CMAP8, 2 for B_RGB15 and B_RGB16, 4 for the 32-bit
// spaces; 0 for B_NO_COLOR_SPACE and for values outside the enum. Inline: every pixel address
// is worked out with it.
constexpr int32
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

// Bytes of one row of width pixels, padded to a multiple of 4; 0 when the space is unknown, width
// is negative or the result would not fit in int32.
int32 bytes_per_row(color_space space, int32 width);

// True for the spaces the painter draws into and draws from: B_RGB32 and B_RGBA32.
constexpr bool
is_drawable(color_space space)
{
	return space == B_RGB32 || space == B_RGBA32;
}

} // namespace BPrivate

#endif
