// Display: the one in-process display: the screen's pixels, the desktop colour, the pointer, and
// the windows on it in front-to-back order, each with the picture it last handed in.
//
// Every call takes the display's own lock, so any thread may call; the screen changes only
// under it. The display calls nothing outside itself but its backend, so callers may hold their
// own locks (a window's) when they call it: the lock order is a window's lock, then the
// display's.
//
// A window's picture lives here, apart from the one its thread draws into: a window hands in
// the changed part of its drawing with Commit, and composition reads only the pictures kept
// here. So composing never waits for, nor races with, a window that is drawing.
#ifndef VORN_SERVER_DISPLAY_H
#define VORN_SERVER_DISPLAY_H

#include <memory>
#include <mutex>
#include <vector>

#include <GraphicsDefs.h>

#include "render/IntRect.h"
#include "render/PixelBuffer.h"
#include "render/PixelBufferView.h"
#include "server/ScreenBackend.h"

namespace BPrivate {

class Display {
public:
	static constexpr int32 kDefaultWidth = 1024;
	static constexpr int32 kDefaultHeight = 768;
	// The largest side VORN_SCREEN may give: a screen of 8192 × 8192 fills PixelBuffer's
	// limit exactly.
	static constexpr int32 kMaxSide = 8192;
	static constexpr rgb_color kDefaultDesktopColor = {51, 102, 152, 255};

	// A window on the display; the display owns it, callers hold it between CreateWindow and
	// DeleteWindow.
	struct Window;

	// The process's display, made on first use: VORN_SCREEN=WIDTHxHEIGHT gives its size (a bad
	// value is reported on stderr and the default size used), the headless backend shows it.
	// It lives until the process ends.
	static Display& Default();

	// Reads "WIDTHxHEIGHT" (decimal, sides 1..kMaxSide, nothing else around them); false,
	// leaving the out-values alone, for anything else.
	static bool ParseScreenSize(const char* text, int32* width, int32* height);

	// A display of width × height (clamped to 1..kMaxSide), desktop coloured, pointer in the
	// middle. A null backend is replaced by the headless one.
	Display(int32 width, int32 height, std::unique_ptr<ScreenBackend> backend);
	~Display();
	Display(const Display&) = delete;
	Display& operator=(const Display&) = delete;

	// (0, 0, width − 1, height − 1).
	IntRect Frame() const;
	color_space ColorSpace() const { return B_RGB32; }
	ScreenBackend& Backend() const { return *fBackend; }

	rgb_color DesktopColor() const;
	// The alpha given is ignored: the desktop is opaque. Recomposes the screen.
	void SetDesktopColor(rgb_color color);

	// The pointer, in screen pixels, always inside the screen.
	void GetPointer(int32* x, int32* y) const;
	void SetPointer(int32 x, int32 y);

	// A hidden window of frame (screen pixels; an empty frame counts as one pixel at its
	// left-top), in front of the others, its picture filled with background. A frame too
	// large for a picture gives a window without one, which is never composed. Never null.
	Window* CreateWindow(const IntRect& frame, rgb_color background);
	// Takes the window off the screen and frees it; null is ignored.
	void DeleteWindow(Window* window);

	IntRect WindowFrame(const Window* window) const;
	// Moves and resizes the window. Its picture keeps the pixels of the old one that still fit,
	// measured from the top-left corner; the rest takes the background. When it is shown, the
	// old and new areas are recomposed.
	void SetWindowFrame(Window* window, const IntRect& frame);

	// Takes the pixels of area (window coordinates) from picture, a drawing of the window at
	// its current size, into the window's picture. With show the window is shown afterwards.
	// The screen is recomposed where it changed. Without show a hidden window stays hidden and
	// a shown one stays shown.
	void Commit(Window* window, const PixelBufferView& picture, const IntRect& area, bool show);
	// Puts the window in front of all others, recomposing it when it is shown.
	void BringToFront(Window* window);
	// Takes the window off the screen, recomposing the area it covered.
	void HideWindow(Window* window);
	bool IsWindowShown(const Window* window) const;
	// The shown windows' frames, front first.
	std::vector<IntRect> ShownWindowFrames() const;

	// Copies the screen's pixels in area (screen pixels) into destination, the area's top-left
	// at destination's (0, 0), as far as both reach, with alpha 255. Where the area lies off the
	// screen the pixels become opaque black (0, 0, 0, 255). B_OK; B_BAD_VALUE for an empty area
	// or a destination that is invalid or neither B_RGB32 nor B_RGBA32.
	status_t ReadScreen(const IntRect& area, const PixelBufferView& destination) const;
	// A copy of the whole screen: B_OK, or B_NO_MEMORY with *copy untouched.
	status_t CopyScreen(PixelBuffer* copy) const;
	// The screen pixel at (x, y) with alpha 255; opaque black off the screen.
	rgb_color PixelAt(int32 x, int32 y) const;

private:
	void _Compose(const IntRect& area);
	std::vector<Window*>::iterator _Find(const Window* window);

	mutable std::mutex fLock;
	std::unique_ptr<ScreenBackend> fBackend;
	PixelBuffer fScreen;
	rgb_color fDesktopColor;
	int32 fPointerX;
	int32 fPointerY;
	// Front first.
	std::vector<Window*> fWindows;
};

} // namespace BPrivate

#endif
