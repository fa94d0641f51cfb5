// The X11 backend's pixel conversions: the backend's pictures are 4-byte pixels, blue first, as
// the X server's 24-bit true colour is (and its 32-bit visual, premultiplied, with alpha in the
// fourth byte); what the server gives back carries no alpha, so copies of the screen are made
// opaque on the way in.
#ifndef VORN_SERVER_X11_PIXELS_H
#define VORN_SERVER_X11_PIXELS_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include "render/IntRect.h"
#include "render/PixelBufferView.h"

namespace BPrivate {

// The server's pixel of an opaque colour.
uint32 x11_pixel_value(rgb_color color);

// Copies area (inside both) of source to the same place in destination, or to destination's
// (0, 0) with toOrigin; both are 4-byte pixels.
void x11_copy_rows(const PixelBufferView& source, const PixelBufferView& destination,
	const IntRect& area, bool toOrigin);

// Copies width pixels of 4 bytes, blue first, from source to row, opaque; gives the colour bits
// of all of them or'ed together (0 for a black row).
uint32 x11_opaque_row(uint32* row, const uint8* source, int32 width);

// Blends width premultiplied pixels of 4 bytes, blue first, from source over the opaque ones of
// row, as a compositor blends a window of the 32-bit visual: each colour channel becomes
// source + round(row · (255 − source alpha) / 255), at most 255; alpha 255.
void x11_premultiplied_over_row(uint8* row, const uint8* source, int32 width);

} // namespace BPrivate

#endif
