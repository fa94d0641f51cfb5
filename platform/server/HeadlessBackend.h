// HeadlessBackend: the display in memory. It keeps the screen's pixels, the desktop colour, the
// pointer, and the windows in front-to-back order, each with the picture it last handed in,
// and composes the screen from them wherever something changed.
//
// Every call takes the backend's own lock and calls nothing outside it, so any thread may call
// with its own locks held.
//
// A window's picture lives here, apart from the one its thread draws into: a window hands in
// the changed part of its drawing with Commit, and composition reads only the pictures kept
// here. So composing never waits for, nor races with, a window that is drawing.
#ifndef VORN_SERVER_HEADLESS_BACKEND_H
#define VORN_SERVER_HEADLESS_BACKEND_H

#include <mutex>
#include <vector>

#include "render/PixelBuffer.h"
#include "server/DisplayBackend.h"

namespace BPrivate {

class HeadlessBackend : public DisplayBackend {
public:
	static constexpr int32 kMaxSide = 8192;
	static constexpr rgb_color kDefaultDesktopColor = {51, 102, 152, 255};

	// A screen of width × height (clamped to 1..kMaxSide; the default size of 1024 × 768 when
	// there is no memory for it), desktop coloured, the pointer in the middle.
	HeadlessBackend(int32 width, int32 height);
	~HeadlessBackend() override;

	const char* Name() const override;
	IntRect Frame() const override;
	color_space ColorSpace() const override { return B_RGB32; }
	rgb_color DesktopColor() const override;
	void SetDesktopColor(rgb_color color) override;
	void GetPointer(int32* x, int32* y) override;
	void SetPointer(int32 x, int32 y) override;

	// A frame too large for a picture gives a window without one, which is never composed.
	Window* CreateWindow(const IntRect& frame, rgb_color background,
		const WindowStyle& style) override;
	void DeleteWindow(Window* window) override;
	void SetWindowFrame(Window* window, const IntRect& frame) override;
	// Only its callers move a window here.
	IntRect WindowFrame(const Window* window) const override;
	void SetWindowTitle(Window* window, const char* title) override;
	void Commit(Window* window, const PixelBufferView& picture, const IntRect& area,
		bool show) override;
	void BringToFront(Window* window) override;
	void HideWindow(Window* window) override;
	status_t ReadScreen(const IntRect& area, const PixelBufferView& destination) override;
	// Composition is done by the time a call returns: nothing to wait for.
	status_t Sync(bigtime_t timeout) override;
	void Close() override {}

	// For tests: what the screen shows and holds.
	bool IsWindowShown(const Window* window) const;
	// The shown windows' frames, front first.
	std::vector<IntRect> ShownWindowFrames() const;
	// The screen pixel at (x, y) with alpha 255; opaque black off the screen.
	rgb_color PixelAt(int32 x, int32 y) const;
	// How many areas were composed, and the last of them.
	uint64 PresentCount() const;
	IntRect LastArea() const;

private:
	struct HeadlessWindow;

	void _Compose(const IntRect& area);
	std::vector<HeadlessWindow*>::iterator _Find(const Window* window);

	mutable std::mutex fLock;
	PixelBuffer fScreen;
	rgb_color fDesktopColor;
	int32 fPointerX;
	int32 fPointerY;
	// Front first.
	std::vector<HeadlessWindow*> fWindows;
	uint64 fPresentCount;
	IntRect fLastArea;
};

} // namespace BPrivate

#endif
