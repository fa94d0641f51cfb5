// The window's state, which the window's files share: the window as the host of its views, its
// frame and look, its picture and what is to be repainted and shown. Belongs to whoever holds the
// window's lock.
#ifndef VORN_INTERFACE_WINDOW_STATE_H
#define VORN_INTERFACE_WINDOW_STATE_H

#include <memory>
#include <string>

#include <GraphicsDefs.h>
#include <Point.h>
#include <Window.h>

#include "render/IntRect.h"
#include "render/PixelBuffer.h"
#include "server/Display.h"
#include "UpdateRegion.h"
#include "ViewHost.h"

namespace BPrivate {

struct WindowSync;

// What a window shows where none of its views lies.
inline constexpr rgb_color kWindowBackground = {216, 216, 216, 255};

// The window's message that has it take the frame the user gave it on the screen.
inline constexpr uint32 kFrameChangedMessage = B_FOUR_CHAR_CODE("_FRC");

} // namespace BPrivate

// The window as the host of its views: they draw into its picture, which its thread repaints
// and passes on to the display.
class B_HIDDEN BWindow::State final : public BPrivate::ViewHost {
public:
	BWindow* window = nullptr;
	std::string title;
	window_look look = B_TITLED_WINDOW_LOOK;
	window_feel feel = B_NORMAL_WINDOW_FEEL;
	uint32 flags = 0;
	uint32 workspaces = 0;

	// In screen pixels.
	BPrivate::IntRect frame;
	// Hidden while above 0.
	int32 hideCount = 1;
	bool quitting = false;
	bool deleting = false;

	// What the views draw into, the window's size; the display keeps its own copy of what was
	// committed.
	BPrivate::PixelBuffer picture;
	BPrivate::Display::Window* serverWindow = nullptr;
	bool serverShown = false;
	// The display shows the window with the alpha of its pixels (premultiplied): the picture is
	// B_RGBA32, and a view bitmap's pixels are copied into it, alpha and all. Fixed at creation.
	bool presentsAlpha = false;

	// To repaint, and an update message is on its way for it.
	BPrivate::UpdateRegion invalid;
	bool updatePosted = false;
	// Drawn but not yet committed, and a flush message is on its way for it.
	BPrivate::UpdateRegion drawn;
	bool flushPosted = false;
	// Messages for the window's thread that wait until another thread holding the lock lets go
	// of it: posted at once, they would only wake the thread to wait for the lock.
	bool updateDeferred = false;
	bool flushDeferred = false;

	std::shared_ptr<BPrivate::WindowSync> sync;

	void Init(BWindow* newWindow, BRect frame, const char* title, window_look look,
		window_feel feel, uint32 flags, uint32 workspaces);
	// Takes newFrame (screen pixels, not empty) as the window's, on the display too. A new size
	// gives a new picture that keeps the pixels that still fit; the parts newly exposed are
	// repainted, and the top views follow their resizing modes. Called with the window locked.
	void SetFrame(const BPrivate::IntRect& newFrame);
	// Posts what to the window's thread now, or, when another thread holds the lock, as that
	// thread lets go of it (*deferred is set meanwhile).
	void PostToThread(uint32 what, bool* deferred);
	void PostDeferred();
	// Queues a message of the window's own, without a copy.
	void Post(uint32 what);
	BPrivate::IntRect Bounds() const
	{
		return BPrivate::IntRect(0, 0, frame.right - frame.left, frame.bottom - frame.top);
	}

	BPrivate::PixelBufferView Picture() const override;
	void Invalidate(const BPrivate::IntRect& area) override;
	void Drawn(const BPrivate::IntRect& area) override;
	BWindow* Window() const override { return window; }
	void Flush() override { window->Flush(); }
	void Sync() override { window->Sync(); }
	BPoint ScreenOrigin() const override { return BPoint(frame.left, frame.top); }
	bool KeepsAlpha() const override { return presentsAlpha; }
};

#endif
