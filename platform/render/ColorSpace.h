// What the pixel core knows of each colour space: its pixel size, row padding, and whether it can
// draw into it.
//
// Pure functions: any thread may call them.
#ifndef VORN_RENDER_COLOR_SPACE_H
#define VORN_RENDER_COLOR_SPACE_H

#include <GraphicsDefs.h>

namespace BPrivate {

// Bytes of one pixel: 1 for B_GRAY8 and B_CMAP8, 2 for B_RGB15 and B_RGB16, 4 for the 32-bit
// spaces; 0 for B_NO_COLOR_SPACE and for values outside the enum.
int32 bytes_per_pixel(color_space space);

// Bytes of one row of width pixels, padded to a multiple of 4; 0 when the space is unknown, width
// is negative or the result would not fit in int32.
int32 bytes_per_row(color_space space, int32 width);

// True for the spaces the painter draws into and draws from: B_RGB32 and B_RGBA32.
bool is_drawable(color_space space);

} // namespace BPrivate

#endif
