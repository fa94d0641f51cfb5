#include <Window.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <Message.h>
#include <Messenger.h>
#include <View.h>

#include "app/ApplicationPrivate.h"
#include "app/LooperPrivate.h"
#include "kernel/Timeout.h"
#include "render/Painter.h"
#include "render/PixelBuffer.h"
#include "server/Display.h"
#include "UpdateRegion.h"
#include "ViewHost.h"
#include "ViewPrivate.h"
#include "WindowPrivate.h"

using BPrivate::Display;
using BPrivate::IntRect;
using BPrivate::PixelBuffer;
using BPrivate::round_to_pixel;
using BPrivate::to_rect;

namespace BPrivate {

// How far the window's thread got through the Sync markers posted to it. Kept with the window in
// the application's list of windows, and shared with waiters that must not touch the window
// itself, which may be deleted meanwhile.
struct WindowSync {
	std::mutex lock;
	std::condition_variable changed;
	uint64 posted = 0;
	uint64 done = 0;
	// The loop has ended: no marker will be reached any more.
	bool ended = false;
};

} // namespace BPrivate

using BPrivate::WindowSync;

namespace {

// The window's own messages: repaint what is invalid; repaint and report a Sync ticket done;
// pass drawing on to the screen; take the frame the user gave the window on the screen.
const uint32 kUpdateMessage = B_FOUR_CHAR_CODE("_UPD");
const uint32 kSyncMessage = B_FOUR_CHAR_CODE("_SYN");
const uint32 kFlushMessage = B_FOUR_CHAR_CODE("_FLS");
const uint32 kFrameChangedMessage = B_FOUR_CHAR_CODE("_FRC");
const char* kTicketField = "ticket";

// What a window shows where none of its views lies.
const rgb_color kWindowBackground = {216, 216, 216, 255};

// How long Sync waits for the display to show what the window committed.
const bigtime_t kDisplaySyncTimeout = 1000000;

void
look_and_feel(window_type type, window_look* look, window_feel* feel)
{
	*feel = B_NORMAL_WINDOW_FEEL;
	switch (type) {
		case B_DOCUMENT_WINDOW:
			*look = B_DOCUMENT_WINDOW_LOOK;
			break;
		case B_MODAL_WINDOW:
			*look = B_MODAL_WINDOW_LOOK;
			*feel = B_MODAL_APP_WINDOW_FEEL;
			break;
		case B_FLOATING_WINDOW:
			*look = B_FLOATING_WINDOW_LOOK;
			*feel = B_FLOATING_APP_WINDOW_FEEL;
			break;
		case B_BORDERED_WINDOW:
			*look = B_BORDERED_WINDOW_LOOK;
			break;
		default:
			*look = B_TITLED_WINDOW_LOOK;
			break;
	}
}

} // namespace

// The window as the host of its views: they draw into its picture, which its thread repaints
// and passes on to the display.
class BWindow::State final : public BPrivate::ViewHost {
public:
	BWindow* window = nullptr;
	std::string title;
	window_look look = B_TITLED_WINDOW_LOOK;
	window_feel feel = B_NORMAL_WINDOW_FEEL;
	uint32 flags = 0;
	uint32 workspaces = 0;

	// In screen pixels.
	IntRect frame;
	// Hidden while above 0.
	int32 hideCount = 1;
	bool quitting = false;
	bool deleting = false;

	// What the views draw into, the window's size; the display keeps its own copy of what was
	// committed.
	PixelBuffer picture;
	Display::Window* serverWindow = nullptr;
	bool serverShown = false;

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

	std::shared_ptr<WindowSync> sync;

	void Init(BWindow* newWindow, BRect frame, const char* title, window_look look,
		window_feel feel, uint32 flags, uint32 workspaces);
	// Takes newFrame (screen pixels, not empty) as the window's, on the display too. A new size
	// gives a new picture that keeps the pixels that still fit; the parts newly exposed are
	// repainted, and the top views follow their resizing modes. Called with the window locked.
	void SetFrame(const IntRect& newFrame);
	// Posts what to the window's thread now, or, when another thread holds the lock, as that
	// thread lets go of it (*deferred is set meanwhile).
	void PostToThread(uint32 what, bool* deferred);
	void PostDeferred();
	// Queues a message of the window's own, without a copy.
	void Post(uint32 what);
	IntRect Bounds() const
	{
		return IntRect(0, 0, frame.right - frame.left, frame.bottom - frame.top);
	}

	BPrivate::PixelBufferView Picture() const override;
	void Invalidate(const IntRect& area) override;
	void Drawn(const IntRect& area) override;
	BWindow* Window() const override { return window; }
	void Flush() override { window->Flush(); }
	void Sync() override { window->Sync(); }
	BPoint ScreenOrigin() const override { return BPoint(frame.left, frame.top); }
};

namespace {

// Puts what was drawn (and the window itself, when it is to be shown) on the screen. Called
// with the window locked.
void
commit(BWindow::State& state)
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
paint(BWindow::State& state, const IntRect& area)
{
	if (state.picture.InitCheck() != B_OK)
		return;
	const BPrivate::PixelBufferView& target = state.picture.View();
	std::vector<BView*> views(state.Children());
	// The background only shows where the first view painted does not fill its colour.
	if (views.empty() || !BPrivate::view_paint_hides(views.front(), area)) {
		BPrivate::Painter painter(target);
		painter.SetClipRect(area);
		painter.SetHighColor(kWindowBackground);
		painter.FillRect(to_rect(area));
	}
	for (BView* view : views) {
		// A Draw may have removed (or deleted) a view meanwhile.
		if (state.HasChild(view))
			BPrivate::view_paint(view, target, area, 0, 0, target.Bounds());
	}
	state.drawn.Include(area & target.Bounds());
}

// Repaints what is invalid and commits everything drawn. Called with the window locked.
void
update(BWindow::State& state)
{
	// Drawing may invalidate again; that waits for the next update.
	BPrivate::UpdateRegion invalid = std::move(state.invalid);
	state.invalid.MakeEmpty();
	for (const IntRect& rect : invalid.Rects())
		paint(state, rect);
	commit(state);
}

void
mark_ticket_done(WindowSync& sync, uint64 ticket)
{
	{
		std::lock_guard<std::mutex> locker(sync.lock);
		sync.done = std::max(sync.done, ticket);
	}
	// Outside the lock, so that a waiter woken at once need not wait for it again. The record
	// stays: the window holds it while its thread runs.
	sync.changed.notify_all();
}

// Posts a Sync marker to window: the ticket to wait for, or 0 when it could not be posted.
uint64
post_marker(BWindow* window, WindowSync& sync)
{
	uint64 ticket;
	{
		std::lock_guard<std::mutex> locker(sync.lock);
		ticket = ++sync.posted;
	}
	// Queued as it is, not copied.
	std::unique_ptr<BMessage> marker(new (std::nothrow) BMessage(kSyncMessage));
	if (marker == nullptr || marker->AddUInt64(kTicketField, ticket) != B_OK
		|| BPrivate::LooperAccess::PostLast(window, marker.release()) != B_OK) {
		return 0;
	}
	return ticket;
}

// No marker will be reached any more: wakes whoever waits for one.
void
mark_loop_ended(WindowSync& sync)
{
	std::lock_guard<std::mutex> locker(sync.lock);
	sync.ended = true;
	sync.changed.notify_all();
}

// Waits until ticket is done or the loop has ended: false when deadline passed first.
bool
wait_for_ticket(WindowSync& sync, uint64 ticket, const BPrivate::Deadline& deadline)
{
	std::unique_lock<std::mutex> locker(sync.lock);
	return deadline.Wait(sync.changed, locker, [&] { return sync.done >= ticket || sync.ended; });
}

} // namespace

void
BWindow::State::Init(BWindow* newWindow, BRect newFrame, const char* newTitle,
	window_look newLook, window_feel newFeel, uint32 newFlags, uint32 newWorkspaces)
{
	window = newWindow;
	title = newTitle != nullptr ? newTitle : "";
	look = newLook;
	feel = newFeel;
	flags = newFlags;
	workspaces = newWorkspaces;

	if (!BPrivate::round_rect(newFrame, &frame)) {
		int32 left = round_to_pixel(newFrame.left);
		int32 top = round_to_pixel(newFrame.top);
		frame = IntRect(left, top, left, top);
	}
	picture = BPrivate::make_picture(frame.Width(), frame.Height(), kWindowBackground);
	BPrivate::WindowStyle style;
	style.title = title;
	style.borderless = look == B_NO_BORDER_WINDOW_LOOK;
	style.popup = style.borderless && (flags & B_AVOID_FOCUS) != 0;
	style.resizable = (flags & B_NOT_RESIZABLE) == 0;
	// The window may be gone by the time the request arrives; the messenger knows.
	style.closeRequested = [messenger = BMessenger(newWindow)] {
		messenger.SendMessage(B_QUIT_REQUESTED);
	};
	style.frameChanged
		= [messenger = BMessenger(newWindow)] { messenger.SendMessage(kFrameChangedMessage); };
	serverWindow = Display::Default().CreateWindow(frame, kWindowBackground, style);
	sync = std::make_shared<WindowSync>();
	BPrivate::LooperAccess::SetLastUnlockHook(window, [this] { PostDeferred(); });
	BPrivate::register_window(window, window, sync);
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

	PixelBuffer newPicture
		= BPrivate::make_picture(bounds.Width(), bounds.Height(), kWindowBackground);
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

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel,
	uint32 flags, uint32 workspace)
	:
	BLooper(title),
	fWindowState(new State)
{
	fWindowState->Init(this, frame, title, look, feel, flags, workspace);
}

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags,
	uint32 workspace)
	:
	BLooper(title),
	fWindowState(new State)
{
	window_look look;
	window_feel feel;
	look_and_feel(type, &look, &feel);
	fWindowState->Init(this, frame, title, look, feel, flags, workspace);
}

BWindow::~BWindow()
{
	State& state = *fWindowState;
	BPrivate::LooperAccess::SetLastUnlockHook(this, nullptr);
	// Whoever still finds the window's record in the list finds it ended.
	mark_loop_ended(*state.sync);
	BPrivate::unregister_window(this);

	Display::Default().DeleteWindow(state.serverWindow);
	state.serverWindow = nullptr;
	state.deleting = true;
	state.DeleteChildren();
}

void
BWindow::Quit()
{
	if (!IsLocked() && !Lock())
		return;
	State& state = *fWindowState;
	state.quitting = true;
	if (state.serverShown) {
		Display::Default().HideWindow(state.serverWindow);
		state.serverShown = false;
	}
	BLooper::Quit();
}

void
BWindow::Show()
{
	if (!Lock())
		return;
	State& state = *fWindowState;
	state.hideCount--;
	if (state.hideCount == 0) {
		// In front at once; on screen once its thread has painted it.
		Display::Default().BringToFront(state.serverWindow);
		state.Invalidate(state.Bounds());
	}
	bool run = Thread() < 0 && !state.quitting;
	Unlock();
	if (run)
		Run();
}

void
BWindow::Hide()
{
	if (!Lock())
		return;
	State& state = *fWindowState;
	state.hideCount++;
	if (state.hideCount == 1 && state.serverShown) {
		Display::Default().HideWindow(state.serverWindow);
		state.serverShown = false;
	}
	Unlock();
}

bool
BWindow::IsHidden() const
{
	return fWindowState->hideCount > 0;
}

BRect
BWindow::Bounds() const
{
	return to_rect(fWindowState->Bounds());
}

BRect
BWindow::Frame() const
{
	return to_rect(fWindowState->frame);
}

void
BWindow::ResizeTo(float width, float height)
{
	State& state = *fWindowState;
	IntRect frame = state.frame;
	frame.right = frame.left + std::max(round_to_pixel(width), int32(0));
	frame.bottom = frame.top + std::max(round_to_pixel(height), int32(0));
	if (frame != state.frame)
		state.SetFrame(frame);
}

void
BWindow::ResizeBy(float dx, float dy)
{
	BRect bounds = Bounds();
	ResizeTo(bounds.Width() + dx, bounds.Height() + dy);
}

void
BWindow::MoveBy(float dx, float dy)
{
	MoveTo(fWindowState->frame.left + dx, fWindowState->frame.top + dy);
}

void
BWindow::MoveTo(BPoint where)
{
	MoveTo(where.x, where.y);
}

void
BWindow::MoveTo(float x, float y)
{
	State& state = *fWindowState;
	IntRect frame = state.frame.OffsetByCopy(round_to_pixel(x) - state.frame.left,
		round_to_pixel(y) - state.frame.top);
	if (frame != state.frame)
		state.SetFrame(frame);
}

void
BWindow::AddChild(BView* view, BView* before)
{
	fWindowState->AddChild(view, before);
}

bool
BWindow::RemoveChild(BView* view)
{
	return fWindowState->RemoveChild(view);
}

int32
BWindow::CountChildren() const
{
	return fWindowState->CountChildren();
}

BView*
BWindow::ChildAt(int32 index) const
{
	return fWindowState->ChildAt(index);
}

BView*
BWindow::FindView(const char* name) const
{
	return fWindowState->FindView(name);
}

const char*
BWindow::Title() const
{
	return fWindowState->title.c_str();
}

void
BWindow::SetTitle(const char* title)
{
	fWindowState->title = title != nullptr ? title : "";
	SetName(title);
	Display::Default().SetWindowTitle(fWindowState->serverWindow, fWindowState->title.c_str());
}

window_look
BWindow::Look() const
{
	return fWindowState->look;
}

window_feel
BWindow::Feel() const
{
	return fWindowState->feel;
}

uint32
BWindow::Flags() const
{
	return fWindowState->flags;
}

uint32
BWindow::Workspaces() const
{
	return fWindowState->workspaces;
}

void
BWindow::Flush()
{
	if (!Lock())
		return;
	commit(*fWindowState);
	Unlock();
}

void
BWindow::Sync()
{
	if (IsLocked()) {
		// The window's thread would wait for this lock: do its work here.
		update(*fWindowState);
	} else if (Thread() < 0 || !IsRunning()) {
		if (Lock()) {
			update(*fWindowState);
			Unlock();
		}
	} else {
		std::shared_ptr<WindowSync> sync = fWindowState->sync;
		uint64 ticket = post_marker(this, *sync);
		if (ticket != 0)
			wait_for_ticket(*sync, ticket, BPrivate::Deadline(B_INFINITE_TIMEOUT));
	}
	// What the window committed may still be on its way to an X server.
	Display::Default().Sync(kDisplaySyncTimeout);
}

void
BWindow::UpdateIfNeeded()
{
	update(*fWindowState);
}

void
BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	State& state = *fWindowState;
	switch (message->what) {
		case kUpdateMessage:
			state.updatePosted = false;
			update(state);
			break;
		case kSyncMessage:
		{
			uint64 ticket = 0;
			message->FindUInt64(kTicketField, &ticket);
			update(state);
			mark_ticket_done(*state.sync, ticket);
			break;
		}
		case kFlushMessage:
			state.flushPosted = false;
			commit(state);
			break;
		case kFrameChangedMessage: {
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
				commit(state);
			break;
	}
}

void
BWindow::LoopEnded()
{
	mark_loop_ended(*fWindowState->sync);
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
		uint64 ticket = post_marker(window, *sync);
		if (ticket != 0)
			waits.emplace_back(sync, ticket);
	});

	// The caller holds these windows' locks, so they stay while it works on them.
	for (BWindow* window : lockedHere)
		window->UpdateIfNeeded();

	for (const auto& [sync, ticket] : waits) {
		if (!wait_for_ticket(*sync, ticket, deadline))
			return B_TIMED_OUT;
	}
	return Display::Default().Sync(deadline.IsForever() ? kDisplaySyncTimeout : deadline.Left());
}

} // namespace BPrivate
