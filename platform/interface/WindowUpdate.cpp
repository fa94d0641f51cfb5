// The window's update cycle: what its views ask of it as their host, repainting what is
// invalid, taking a new frame, putting what was drawn on the screen, and waiting until the
// screen shows it.
#include <Window.h>

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <Message.h>
#include <View.h>

#include "app/ApplicationPrivate.h"
#include "app/LooperPrivate.h"
#include "kernel/Timeout.h"
#include "render/Painter.h"
#include "server/Display.h"
#include "ViewPrivate.h"
#include "WindowPrivate.h"
#include "WindowState.h"
#include "WindowSync.h"

using BPrivate::Display;
using BPrivate::IntRect;
using BPrivate::PixelBuffer;
using BPrivate::to_rect;

namespace {

// The window's own messages: repaint what is invalid; pass drawing on to the screen.
const uint32 kUpdateMessage = B_FOUR_CHAR_CODE("_UPD");
const uint32 kFlushMessage = B_FOUR_CHAR_CODE("_FLS");

// Puts what was drawn (and the window itself, when it is to be shown) on the screen. Called
// with the window locked.
void
Commit(BWindow::State& state)
{
	bool show = state.hideCount <= 0 && !state.quitting;
	bool showNow = show && !state.serverShown;
	if (state.drawn.IsEmpty() && !showNow)
		return;
	IntRect area = state.drawn.Bounds();
	state.drawn.MakeEmpty();
	Display::Default().Commit(state.serverWindow, state.picture.View(), area, show);
	state.serverShown = state.serverShown || show;
}

// Repaints area of the window's picture: the window's background, then every view.
void
Paint(BWindow::State& state, const IntRect& area)
{
	if (state.picture.InitCheck() != B_OK)
		return;
	const BPrivate::PixelBufferView& target = state.picture.View();
	const std::vector<BView*>& views = state.Children();
	// The background only shows where the first view painted does not fill its colour.
	if (views.empty() || !BPrivate::view_paint_hides(views.front(), area)) {
		BPrivate::Painter painter(target);
		painter.SetClipRect(area);
		painter.SetHighColor(BPrivate::kWindowBackground);
		painter.FillRect(to_rect(area));
	}
	// A Draw may remove (or delete) a view meanwhile.
	BPrivate::for_each_remaining(views,
		[&](BView* view) { BPrivate::view_paint(view, target, area, 0, 0, target.Bounds()); });
	state.drawn.Include(area & target.Bounds());
}

// Repaints what is invalid and commits everything drawn. Called with the window locked.
void
Update(BWindow::State& state)
{
	// Drawing may invalidate again; that waits for the next update.
	BPrivate::UpdateRegion invalid = std::move(state.invalid);
	state.invalid.MakeEmpty();
	for (const IntRect& rect : invalid.Rects())
		Paint(state, rect);
	Commit(state);
}

} // namespace

void
BWindow::Flush()
{
	if (!Lock())
		return;
	Commit(*fWindowState);
	Unlock();
}

void
BWindow::Sync()
{
	if (IsLocked()) {
		// The window's thread would wait for this lock: do its work here.
		Update(*fWindowState);
	} else if (Thread() < 0 || !IsRunning()) {
		if (Lock()) {
			Update(*fWindowState);
			Unlock();
		}
	} else {
		std::shared_ptr<BPrivate::WindowSync> sync = fWindowState->sync;
		uint64 ticket = BPrivate::post_sync_marker(this, *sync);
		if (ticket != 0)
			BPrivate::wait_for_sync_ticket(*sync, ticket, BPrivate::Deadline(B_INFINITE_TIMEOUT));
	}
	// What the window committed may still be on its way to an X server.
	Display::Default().Sync(BPrivate::kDisplaySyncTimeout);
}

void
BWindow::UpdateIfNeeded()
{
	Update(*fWindowState);
}

void
BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	State& state = *fWindowState;
	switch (message->what) {
		case kUpdateMessage:
			state.updatePosted = false;
			Update(state);
			break;
		case BPrivate::kSyncMessage: {
			uint64 ticket = 0;
			message->FindUInt64(BPrivate::kSyncTicketField, &ticket);
			Update(state);
			BPrivate::mark_sync_ticket_done(*state.sync, ticket);
			break;
		}
		case kFlushMessage:
			state.flushPosted = false;
			Commit(state);
			break;
		case BPrivate::kFrameChangedMessage: {
			// The display holds the latest frame; the messages of the frames before it find
			// nothing left to do.
			IntRect frame = Display::Default().WindowFrame(state.serverWindow);
			if (frame.IsValid() && frame != state.frame)
				state.SetFrame(frame);
			break;
		}
		default:
			BLooper::DispatchMessage(message, handler);
			// Whatever the message had drawn goes on the screen now.
			if (!state.deleting)
				Commit(state);
			break;
	}
}

void
BWindow::LoopEnded()
{
	BPrivate::mark_sync_ended(*fWindowState->sync);
}

BPrivate::PixelBufferView
BWindow::State::Picture() const
{
	return picture.InitCheck() == B_OK ? picture.View() : BPrivate::PixelBufferView();
}

void
BWindow::State::Invalidate(const IntRect& area)
{
	if (deleting)
		return;
	invalid.Include(area & Bounds());
	if (!updatePosted && !invalid.IsEmpty()) {
		updatePosted = true;
		PostToThread(kUpdateMessage, &updateDeferred);
	}
}

void
BWindow::State::Drawn(const IntRect& area)
{
	drawn.Include(area);
	thread_id thread = window->Thread();
	if (!flushPosted && thread >= 0 && thread != find_thread(nullptr)) {
		flushPosted = true;
		PostToThread(kFlushMessage, &flushDeferred);
	}
}

void
BWindow::State::PostToThread(uint32 what, bool* deferred)
{
	thread_id holder = window->LockingThread();
	if (holder >= 0 && holder != window->Thread()) {
		*deferred = true;
		return;
	}
	Post(what);
}

void
BWindow::State::PostDeferred()
{
	if (updateDeferred) {
		updateDeferred = false;
		Post(kUpdateMessage);
	}
	if (flushDeferred) {
		flushDeferred = false;
		Post(kFlushMessage);
	}
}

void
BWindow::State::Post(uint32 what)
{
	BMessage* message = new (std::nothrow) BMessage(what);
	if (message != nullptr)
		BPrivate::LooperAccess::PostLast(window, message);
}

void
BWindow::State::SetFrame(const IntRect& newFrame)
{
	IntRect oldBounds = Bounds();
	IntRect bounds(0, 0, newFrame.right - newFrame.left, newFrame.bottom - newFrame.top);
	if (bounds == oldBounds) {
		frame = newFrame;
		Display::Default().SetWindowFrame(serverWindow, frame);
		return;
	}

	PixelBuffer newPicture = BPrivate::make_picture(bounds.Width(), bounds.Height(),
		BPrivate::kWindowBackground, presentsAlpha ? B_RGBA32 : B_RGB32);
	if (newPicture.InitCheck() == B_OK && picture.InitCheck() == B_OK) {
		BPrivate::Painter painter(newPicture.View());
		painter.DrawBitmap(picture.View(), to_rect(oldBounds), to_rect(oldBounds));
	}
	picture = std::move(newPicture);
	frame = newFrame;
	Display::Default().SetWindowFrame(serverWindow, frame);

	// The parts newly exposed, then whatever the views' resizing modes changed.
	Invalidate(IntRect(oldBounds.right + 1, 0, bounds.right, bounds.bottom));
	Invalidate(IntRect(0, oldBounds.bottom + 1, bounds.right, bounds.bottom));
	std::vector<IntRect> changed;
	int32 dx = bounds.right - oldBounds.right;
	int32 dy = bounds.bottom - oldBounds.bottom;
	BPrivate::for_each_remaining(Children(),
		[&](BView* view) { BPrivate::view_follow_parent(view, dx, dy, &changed); });
	for (const IntRect& rect : changed)
		Invalidate(rect);
}

namespace BPrivate {

status_t
wait_for_all_windows(bigtime_t timeout)
{
	Deadline deadline(timeout);

	std::vector<std::pair<std::shared_ptr<WindowSync>, uint64>> waits;
	std::vector<BWindow*> lockedHere;
	for_each_window([&](BWindow* window, const std::shared_ptr<WindowSync>& sync) {
		// Only windows keep a sync record; other loopers may register as windows.
		if (sync == nullptr)
			return;
		if (window->IsLocked()) {
			lockedHere.push_back(window);
			return;
		}
		if (window->Thread() < 0 || !window->IsRunning())
			return;
		uint64 ticket = post_sync_marker(window, *sync);
		if (ticket != 0)
			waits.emplace_back(sync, ticket);
	});

	// The caller holds these windows' locks, so they stay while it works on them.
	for (BWindow* window : lockedHere)
		window->UpdateIfNeeded();

	for (const auto& [sync, ticket] : waits) {
		if (!wait_for_sync_ticket(*sync, ticket, deadline))
			return B_TIMED_OUT;
	}
	return Display::Default().Sync(deadline.IsForever() ? kDisplaySyncTimeout : deadline.Left());
}

} // namespace BPrivate
