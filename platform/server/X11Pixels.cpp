// The X11 backend's pixel conversions and its reads of the screen: from shared memory when the
// area is large, else through the socket, made opaque on the way in, the backend's own windows
// laid over them where a compositor's root window lags behind.
#include "X11Pixels.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "render/Blend.h"
#include "render/PixelBuffer.h"

// After every header of ours: Xlib's macros (None, Bool, Status, True) would clash with them.
#include "server/X11Connection.h"

#include <X11/Xproto.h>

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

void
x11_premultiplied_over_row(uint8* row, const uint8* source, int32 width)
{
	for (int32 x = 0; x < width; x++, row += 4, source += 4) {
		uint8 keep = uint8(255 - source[kAlphaByte]);
		for (int32 channel : {kBlueByte, kGreenByte, kRedByte}) {
			uint32 value = source[channel] + multiply_alpha(row[channel], keep);
			row[channel] = uint8(std::min(value, 255u));
		}
		row[kAlphaByte] = 255;
	}
}

namespace {

// Set on the backend's thread while it reads the screen: the server refusing the read (Xwayland
// does) is an answer, not a fault.
thread_local bool tReading = false;
thread_local bool tReadRefused = false;

} // namespace

bool
x11_read_refused(const XErrorEvent* event)
{
	if (!tReading || (event->request_code != X_GetImage && !X11SharedMemory::IsRead(event)))
		return false;
	tReadRefused = true;
	return true;
}

// On the backend's thread: the root window's pixels inside area, into the answer. A server that
// does not give them (Xwayland's root window reads black or not at all) fails the read with
// B_NOT_SUPPORTED, said once on standard error.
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
	tReading = true;
	tReadRefused = false;
	// From shared memory, rows packed, blue first; else as the server sends them.
	const uint8* bits = c.shared.Pixels(area.Width(), area.Height());
	size_t bytesPerRow = size_t(area.Width()) * 4;
	if (bits != nullptr
		&& !c.shared.Get(c.root, area.left, area.top, area.Width(), area.Height())) {
		bits = nullptr;
	}
	XImage* image = nullptr;
	if (bits == nullptr && !tReadRefused) {
		fRoundTrips++;
		image = XGetImage(c.display, c.root, area.left, area.top, unsigned(area.Width()),
			unsigned(area.Height()), AllPlanes, ZPixmap);
		if (image != nullptr && image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
			bits = reinterpret_cast<const uint8*>(image->data);
			bytesPerRow = size_t(image->bytes_per_line);
		}
	}
	tReading = false;
	if (bits == nullptr && image == nullptr) {
		if (tReadRefused)
			_Unreadable(area, &pixels, answer);
		else
			answer->Give(B_ERROR);
		return;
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
	// Under Wayland the root window is black where the user sees windows and wallpaper.
	if (any == 0 && c.xwayland) {
		_Unreadable(area, &pixels, answer);
		return;
	}
	if (_Composited())
		_PaintOwnWindows(area, pixels.View());
	{
		std::lock_guard<std::mutex> locker(answer->lock);
		answer->pixels = std::move(pixels);
	}
	answer->Give(B_OK);
}

bool
X11Backend::_Composited()
{
	Connection& c = *fConnection;
	auto now = std::chrono::steady_clock::now();
	if (now - c.compositedAsked >= std::chrono::seconds(1)) {
		fRoundTrips++;
		c.composited = XGetSelectionOwner(c.display, c.cmSelection) != 0;
		c.compositedAsked = now;
		fComposited = c.composited;
	}
	return c.composited;
}

// Over a compositor's screen, the backend's own windows are taken from their pictures, in their
// order, where the server has mapped them: what the compositor is about to show, not what it
// showed last. A window of the 32-bit visual is blended over what lies below it as the
// compositor blends it (premultiplied source-over), the others cover it. Another application's
// window above one of them is covered by it here. A window the window manager framed is asked
// whether it is in sight: the manager hides the frames of windows on other workspaces, and
// of iconified ones, without a word to the window.
void
X11Backend::_PaintOwnWindows(const IntRect& area, const PixelBufferView& pixels)
{
	Connection& c = *fConnection;
	std::lock_guard<std::mutex> locker(fLock);
	for (X11Window* window : c.stack) {
		if (!window->mapped || window->mapPending || window->picture.InitCheck() != B_OK)
			continue;
		if (window->parent != c.root) {
			XWindowAttributes attributes;
			fRoundTrips++;
			if (!XGetWindowAttributes(c.display, window->id, &attributes)
				|| attributes.map_state != IsViewable) {
				continue;
			}
		}
		const IntRect& frame = window->xFrame;
		IntRect shown
			= frame & area & window->picture.View().Bounds().OffsetByCopy(frame.left, frame.top);
		if (!shown.IsValid())
			continue;
		for (int32 y = shown.top; y <= shown.bottom; y++) {
			uint8* row = pixels.PixelAt(shown.left - area.left, y - area.top);
			const uint8* picture
				= window->picture.View().PixelAt(shown.left - frame.left, y - frame.top);
			if (window->alpha)
				x11_premultiplied_over_row(row, picture, shown.Width());
			else
				x11_opaque_row(reinterpret_cast<uint32*>(row), picture, shown.Width());
		}
	}
}

// A screen the server does not give: said once, and the copy fails with B_NOT_SUPPORTED; what
// the backend knows of the area (its own windows, over the desktop's colour) goes with it, so
// that a bubble over vorn's own window still shows that window through it.
void
X11Backend::_Unreadable(const IntRect& area, PixelBuffer* pixels, Answer* answer)
{
	Connection& c = *fConnection;
	if (!c.warnedUnreadable) {
		c.warnedUnreadable = true;
		std::fprintf(stderr,
			"vorn: %s, which does not give the pixels of the screen: copies of "
			"the screen fail, and hold only vorn's own windows over the desktop colour\n",
			c.xwayland ? "the X server runs under Wayland (Xwayland)" : "the X server");
	}
	rgb_color desktop;
	{
		std::lock_guard<std::mutex> locker(fLock);
		desktop = fDesktopColor;
	}
	uint32 value = x11_pixel_value(desktop);
	for (int32 y = 0; y < area.Height(); y++) {
		uint32* row = reinterpret_cast<uint32*>(pixels->View().RowAt(y));
		std::fill(row, row + area.Width(), value);
	}
	_PaintOwnWindows(area, pixels->View());
	{
		std::lock_guard<std::mutex> locker(answer->lock);
		answer->pixels = std::move(*pixels);
	}
	answer->Give(B_NOT_SUPPORTED);
}

} // namespace BPrivate
