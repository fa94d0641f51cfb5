// The X11 backend's pixel conversions and its reads of the screen: from shared memory when the
// area is large, else through the socket, made opaque on the way in.
#include "X11Pixels.h"

#include <cstring>

#include "render/PixelBuffer.h"

// After every header of ours: Xlib's macros (None, Bool, Status, True) would clash with them.
#include "server/X11Connection.h"

namespace BPrivate {

uint32
x11_pixel_value(rgb_color color)
{
	return 0xff000000u | uint32(color.red) << 16 | uint32(color.green) << 8 | color.blue;
}

void
x11_copy_rows(const PixelBufferView& source, const PixelBufferView& destination,
	const IntRect& area, bool toOrigin)
{
	size_t bytes = size_t(area.Width()) * 4;
	for (int32 y = area.top; y <= area.bottom; y++) {
		uint8* to = toOrigin ? destination.RowAt(y - area.top) : destination.PixelAt(area.left, y);
		std::memcpy(to, source.PixelAt(area.left, y), bytes);
	}
}

uint32
x11_opaque_row(uint32* row, const uint8* source, int32 width)
{
	uint32 any = 0;
	for (int32 x = 0; x < width; x++) {
		uint32 value;
		std::memcpy(&value, source + size_t(x) * 4, 4);
		value &= 0xffffff;
		any |= value;
		row[x] = 0xff000000u | value;
	}
	return any;
}

// On the backend's thread: the root window's pixels inside area, into the answer.
void
X11Backend::_ReadRoot(const IntRect& area, Answer* answer)
{
	Connection& c = *fConnection;
	// Every pixel is written below.
	PixelBuffer pixels;
	if (pixels.SetToUncleared(area.Width(), area.Height(), B_RGB32) != B_OK) {
		answer->Give(B_NO_MEMORY);
		return;
	}
	// From shared memory, rows packed, blue first; else as the server sends them.
	const uint8* bits = c.shared.Pixels(area.Width(), area.Height());
	size_t bytesPerRow = size_t(area.Width()) * 4;
	if (bits != nullptr
		&& !c.shared.Get(c.root, area.left, area.top, area.Width(), area.Height())) {
		bits = nullptr;
	}
	XImage* image = nullptr;
	if (bits == nullptr) {
		fRoundTrips++;
		image = XGetImage(c.display, c.root, area.left, area.top, unsigned(area.Width()),
			unsigned(area.Height()), AllPlanes, ZPixmap);
		if (image == nullptr) {
			answer->Give(B_ERROR);
			return;
		}
		if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
			bits = reinterpret_cast<const uint8*>(image->data);
			bytesPerRow = size_t(image->bytes_per_line);
		}
	}
	uint32 any = 0;
	for (int32 y = 0; y < area.Height(); y++) {
		uint32* row = reinterpret_cast<uint32*>(pixels.View().RowAt(y));
		if (bits != nullptr) {
			any |= x11_opaque_row(row, bits + size_t(y) * bytesPerRow, area.Width());
			continue;
		}
		for (int32 x = 0; x < area.Width(); x++) {
			uint32 value = uint32(XGetPixel(image, x, y)) & 0xffffff;
			any |= value;
			row[x] = 0xff000000u | value;
		}
	}
	if (image != nullptr)
		XDestroyImage(image);
	if (any == 0 && c.xwayland && !c.warnedBlack) {
		c.warnedBlack = true;
		std::fprintf(stderr,
			"vorn: the X server runs under Wayland (Xwayland), which "
			"shows black where vorn reads the screen; bubbles are drawn over black\n");
	}
	{
		std::lock_guard<std::mutex> locker(answer->lock);
		answer->pixels = std::move(pixels);
	}
	answer->Give(B_OK);
}

} // namespace BPrivate
