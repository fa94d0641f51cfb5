// DisplayBackend: what shows the display's windows, holds the pointer and gives copies of the
// screen. The headless backend composes a screen in memory; the X11 backend makes every window
// an X window and asks the X server for the rest.
//
// Any thread may call a backend, which keeps its own locks; callers may hold their own (a
// window's) while they call, so a backend never calls back into the kits while it holds a lock
// and never waits long: a call that needs an answer from elsewhere gives up after a bounded time.
#ifndef VORN_SERVER_DISPLAY_BACKEND_H
#define VORN_SERVER_DISPLAY_BACKEND_H

#include <functional>
#include <memory>
#include <string>

#include <GraphicsDefs.h>
#include <OS.h>

#include "render/IntRect.h"
#include "render/PixelBufferView.h"

namespace BPrivate {

// How a window wants to be shown, beyond its frame and pixels.
struct WindowStyle {
	// The title a window manager shows, UTF-8.
	std::string title;
	// A window with no border that never takes the focus (a help bubble, a menu): shown as it
	// is, above normal windows, and never managed.
	bool popup = false;
	// No border, but managed (it may take the focus).
	bool borderless = false;
	// The user may resize it (through a window manager).
	bool resizable = true;
	// Shown on every workspace (virtual desktop) of the user's, not only on the current one.
	bool allWorkspaces = false;
	// The callbacks are called on a thread of the backend with none of its locks held but the
	// one DeleteWindow takes to stop them, so they must not wait for anything that may be
	// deleting the window (its lock): posting it a message is what they are for. Either may be
	// empty.
	// The user asks the window to close (a window manager's close button).
	std::function<void()> closeRequested;
	// Someone else moved or resized the window (the user, through a window manager): the
	// backend has taken the new frame as the window's, and WindowFrame gives it.
	std::function<void()> frameChanged;
};

class DisplayBackend {
public:
	// A window as the backend keeps it; made by CreateWindow, freed by DeleteWindow.
	class Window {
	public:
		virtual ~Window();
	};

	virtual ~DisplayBackend();

	// A short name for messages ("headless", "x11").
	virtual const char* Name() const = 0;

	// The screen, (0, 0, width − 1, height − 1); fixed for the backend's life.
	virtual IntRect Frame() const = 0;
	virtual color_space ColorSpace() const = 0;

	virtual rgb_color DesktopColor() const = 0;
	// color is opaque (the display sets its alpha to 255).
	virtual void SetDesktopColor(rgb_color color) = 0;

	// The pointer, in screen pixels.
	virtual void GetPointer(int32* x, int32* y) = 0;
	// x and y lie inside the screen (the display clamps them).
	virtual void SetPointer(int32 x, int32 y) = 0;

	// A hidden window of frame (not empty), in front of the others, its picture filled with
	// background. Never null.
	virtual Window* CreateWindow(const IntRect& frame, rgb_color background,
		const WindowStyle& style)
		= 0;
	// Takes the window off the screen and frees it; after it returns, the window's callbacks
	// are not called any more.
	virtual void DeleteWindow(Window* window) = 0;

	// frame is not empty. The picture keeps the old pixels that still fit, from the top-left
	// corner; the rest takes the background.
	virtual void SetWindowFrame(Window* window, const IntRect& frame) = 0;
	// The frame last set, or last reported by frameChanged, whichever came later.
	virtual IntRect WindowFrame(const Window* window) const = 0;
	virtual void SetWindowTitle(Window* window, const char* title) = 0;
	// Whether the window is shown with the alpha of its pixels, which are then premultiplied
	// (each colour channel already multiplied by alpha / 255): a compositor blends them over
	// whatever lies behind, live. Fixed when the window is made; false unless the backend says.
	virtual bool PresentsAlpha(const Window* window) const;
	// Takes the pixels of area (window coordinates, possibly reaching past the window) from
	// picture, a drawing of the window at its current size. With show the window is shown
	// afterwards; without, it keeps its visibility.
	virtual void Commit(Window* window, const PixelBufferView& picture, const IntRect& area,
		bool show)
		= 0;
	virtual void BringToFront(Window* window) = 0;
	virtual void HideWindow(Window* window) = 0;

	// Copies the screen's pixels inside area (screen pixels, inside the screen, not empty) into
	// destination (B_RGB32 or B_RGBA32, area.Width() × area.Height(), its (0, 0) being the
	// area's top-left), alpha 255. B_OK, or an error with destination untouched; or
	// B_NOT_SUPPORTED when the server does not give its screen's pixels, with what the backend
	// knows of them in destination (its own windows over the desktop colour).
	virtual status_t ReadScreen(const IntRect& area, const PixelBufferView& destination) = 0;

	// Returns once everything asked before the call is on the screen: B_OK, or B_TIMED_OUT
	// once timeout microseconds passed.
	virtual status_t Sync(bigtime_t timeout) = 0;

	// Lets go of what the backend holds outside the process (its X connection, with every
	// window on it), at the end of the process; later calls change nothing outside.
	virtual void Close() = 0;
};

// The backend that shows nothing: a screen of width × height in memory (sides clamped to
// 1..8192). It cannot fail.
std::unique_ptr<DisplayBackend> make_headless_backend(int32 width, int32 height);

// The X11 backend on the X server that displayName names (null: $DISPLAY); null, with the
// reason in *error, when it cannot be had (no server, an unusable screen, built without X11).
// *refused (when not null) tells whether a server answered and its screen was what failed.
std::unique_ptr<DisplayBackend> make_x11_backend(const char* displayName, std::string* error,
	bool* refused = nullptr);

} // namespace BPrivate

#endif
