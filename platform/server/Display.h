// Display: the process's one display, in front of the backend that shows it: the headless one,
// a screen in memory, or the X11 one, where every window is an X window on the user's screen.
// The display checks and clamps what callers give and hands the rest to the backend.
//
// Any thread may call; the backend keeps its own locks and never calls back, so callers may
// hold their own locks (a window's) when they call: the lock order is a window's lock, then the
// backend's.
#ifndef VORN_SERVER_DISPLAY_H
#define VORN_SERVER_DISPLAY_H

#include <memory>

#include <GraphicsDefs.h>

#include "render/IntRect.h"
#include "render/PixelBuffer.h"
#include "render/PixelBufferView.h"
#include "server/DisplayBackend.h"

namespace BPrivate {

class Display {
public:
	static constexpr int32 kDefaultWidth = 1024;
	static constexpr int32 kDefaultHeight = 768;
	// The largest side VORN_SCREEN may give: a screen of 8192 × 8192 fills PixelBuffer's
	// limit exactly.
	static constexpr int32 kMaxSide = 8192;
	static constexpr rgb_color kDefaultDesktopColor = {51, 102, 152, 255};

	// A window on the display; callers hold it between CreateWindow and DeleteWindow.
	using Window = DisplayBackend::Window;

	// The process's display, made on first use. VORN_DISPLAY chooses the backend: "headless",
	// or "x11" for the X server $DISPLAY names; unset, X11 when $DISPLAY is set and its server
	// answers, headless otherwise. A requested X11 display that cannot be had is reported once
	// on stderr, with the reason, and the headless one used. VORN_SCREEN=WIDTHxHEIGHT gives the
	// headless screen's size (a bad value is reported on stderr and the default size used).
	// It lives until the process ends; at exit the X11 backend closes its connection.
	static Display& Default();

	// Reads "WIDTHxHEIGHT" (decimal, sides 1..kMaxSide, nothing else around them); false,
	// leaving the out-values alone, for anything else.
	static bool ParseScreenSize(const char* text, int32* width, int32* height);

	// A display shown by backend; null gives a headless one of the default size.
	explicit Display(std::unique_ptr<DisplayBackend> backend);
	Display(const Display&) = delete;
	Display& operator=(const Display&) = delete;

	// (0, 0, width − 1, height − 1).
	IntRect Frame() const { return fFrame; }
	color_space ColorSpace() const { return fBackend->ColorSpace(); }
	DisplayBackend& Backend() const { return *fBackend; }

	rgb_color DesktopColor() const;
	// The alpha given is ignored: the desktop is opaque.
	void SetDesktopColor(rgb_color color);

	// The pointer, in screen pixels; it is kept inside the screen.
	void GetPointer(int32* x, int32* y) const;
	void SetPointer(int32 x, int32 y);

	// A hidden window of frame (screen pixels; an empty frame counts as one pixel at its
	// left-top), in front of the others, its picture filled with background. Never null.
	Window* CreateWindow(const IntRect& frame, rgb_color background,
		const WindowStyle& style = WindowStyle());
	// Takes the window off the screen and frees it; null is ignored.
	void DeleteWindow(Window* window);

	// Moves and resizes the window (an empty frame counts as one pixel). Its picture keeps the
	// pixels of the old one that still fit, measured from the top-left corner; the rest takes
	// the background.
	void SetWindowFrame(Window* window, const IntRect& frame);
	// The window's frame: as last set, or as the user last moved or resized it (the window's
	// frameChanged tells when).
	IntRect WindowFrame(const Window* window) const;
	void SetWindowTitle(Window* window, const char* title);
	// Whether the window is shown with the alpha of its pixels, premultiplied, for a compositor
	// to blend over what lies behind it (see DisplayBackend::PresentsAlpha); fixed for its life.
	bool PresentsAlpha(const Window* window) const;

	// Takes the pixels of area (window coordinates) from picture, a drawing of the window at
	// its current size, into the window's picture. With show the window is shown afterwards.
	// Without show a hidden window stays hidden and a shown one stays shown.
	void Commit(Window* window, const PixelBufferView& picture, const IntRect& area, bool show);
	// Puts the window in front of all others.
	void BringToFront(Window* window);
	// Takes the window off the screen.
	void HideWindow(Window* window);

	// Copies the screen's pixels in area (screen pixels) into destination, the area's top-left
	// at destination's (0, 0), as far as both reach, with alpha 255. Where the area lies off the
	// screen the pixels become opaque black (0, 0, 0, 255). B_OK; B_BAD_VALUE for an empty area
	// or a destination that is invalid or neither B_RGB32 nor B_RGBA32; the backend's error
	// (the on-screen part then black too) when it could not read the screen, but for
	// B_NOT_SUPPORTED, a server that does not give its pixels, which leaves there what the
	// backend knows of them.
	status_t ReadScreen(const IntRect& area, const PixelBufferView& destination) const;
	// A copy of the whole screen: B_OK, or an error with *copy untouched.
	status_t CopyScreen(PixelBuffer* copy) const;
	// The screen pixel at (x, y) with alpha 255; opaque black off the screen.
	rgb_color PixelAt(int32 x, int32 y) const;

	// Returns once everything asked of the display before the call is on the screen: B_OK, or
	// B_TIMED_OUT after timeout microseconds.
	status_t Sync(bigtime_t timeout) const;

private:
	std::unique_ptr<DisplayBackend> fBackend;
	IntRect fFrame;
};

} // namespace BPrivate

#endif
