// BWindow: a window's life (made, shown, hidden, quit, deleted), its frame, its top views and its
// look. Its update cycle is in WindowUpdate.cpp.
#include <Window.h>

#include <algorithm>
#include <memory>

#include <Messenger.h>
#include <View.h>

#include "app/ApplicationPrivate.h"
#include "app/LooperPrivate.h"
#include "render/Painter.h"
#include "server/Display.h"
#include "WindowState.h"
#include "WindowSync.h"

using BPrivate::Display;
using BPrivate::IntRect;
using BPrivate::round_to_pixel;
using BPrivate::to_rect;

namespace {

// Writes both results on every path, so callers may pass uninitialised variables: feel starts as
// normal and only the modal and floating types replace it, while a type not listed gets the titled
// look.
void
LookAndFeel(window_type type, window_look* look, window_feel* feel)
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

// Both constructors finish here. The order matters: the display window needs the frame and style,
// and registering comes last, since from then on other threads can find the window and its sync
// record through the list.
void
BWindow::State::Init(BWindow* newWindow, BRect newFrame, const char* newTitle, window_look newLook,
	window_feel newFeel, uint32 newFlags, uint32 newWorkspaces)
{
	window = newWindow;
	title = newTitle != nullptr ? newTitle : "";
	look = newLook;
	feel = newFeel;
	flags = newFlags;
	workspaces = newWorkspaces;

	// A frame that cannot be rounded shrinks to its top left corner. Edges are inclusive, so (10,
	// 20, 10, 20) is still one pixel and never empty.
	if (!BPrivate::round_rect(newFrame, &frame)) {
		int32 left = round_to_pixel(newFrame.left);
		int32 top = round_to_pixel(newFrame.top);
		frame = IntRect(left, top, left, top);
	}
	picture = BPrivate::make_picture(frame.Width(), frame.Height(), BPrivate::kWindowBackground);
	BPrivate::WindowStyle style;
	style.title = title;
	style.borderless = look == B_NO_BORDER_WINDOW_LOOK;
	style.popup = style.borderless && (flags & B_AVOID_FOCUS) != 0;
	style.resizable = (flags & B_NOT_RESIZABLE) == 0;
	style.allWorkspaces = workspaces == B_ALL_WORKSPACES;
	// The window may be gone by the time the request arrives; the messenger knows.
	style.closeRequested
		= [messenger = BMessenger(newWindow)] { messenger.SendMessage(B_QUIT_REQUESTED); };
	// Only posts a message: the window's own thread later reads the latest frame from the display
	// and applies it in DispatchMessage.
	style.frameChanged = [messenger = BMessenger(newWindow)] {
		messenger.SendMessage(BPrivate::kFrameChangedMessage);
	};
	serverWindow = Display::Default().CreateWindow(frame, BPrivate::kWindowBackground, style);
	// Shown with its alpha, the picture keeps it.
	if (Display::Default().PresentsAlpha(serverWindow)) {
		// Known only once the display window exists, hence the second picture. SetFrame reads this
		// flag to keep the same pixel format when it makes a new one.
		presentsAlpha = true;
		picture = BPrivate::make_picture(frame.Width(), frame.Height(), BPrivate::kWindowBackground,
			B_RGBA32);
	}
	sync = std::make_shared<BPrivate::WindowSync>();
	// Posts the update and flush messages that PostToThread held back while another thread had the
	// lock.
	BPrivate::LooperAccess::SetLastUnlockHook(window, [this] { PostDeferred(); });
	BPrivate::register_window(window, window, sync);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	uint32 workspace) :
	BLooper(title),
	fWindowState(new State)
{
	fWindowState->Init(this, frame, title, look, feel, flags, workspace);
}

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace) :
	BLooper(title),
	fWindowState(new State)
{
	window_look look;
	window_feel feel;
	LookAndFeel(type, &look, &feel);
	fWindowState->Init(this, frame, title, look, feel, flags, workspace);
}

BWindow::~BWindow()
{
	State& state = *fWindowState;
	// The hook points into the state, so it goes first: an unlock during the teardown must not
	// post for a dying window.
	BPrivate::LooperAccess::SetLastUnlockHook(this, nullptr);
	// Whoever still finds the window's record in the list finds it ended.
	BPrivate::mark_sync_ended(*state.sync);
	BPrivate::unregister_window(this);

	Display::Default().DeleteWindow(state.serverWindow);
	state.serverWindow = nullptr;
	// Set before the views go, so that whatever they invalidate on their way out is ignored by
	// State::Invalidate.
	state.deleting = true;
	state.DeleteChildren();
}

void
BWindow::Quit()
{
	if (!IsLocked() && !Lock())
		return;
	State& state = *fWindowState;
	// Stays set: Commit no longer shows the window and Show no longer starts its thread.
	state.quitting = true;
	if (state.serverShown) {
		Display::Default().HideWindow(state.serverWindow);
		state.serverShown = false;
	}
	// Must come last, as it can delete the window and its state with it.
	BLooper::Quit();
}

void
BWindow::Show()
{
	if (!Lock())
		return;
	State& state = *fWindowState;
	// The count starts at 1, so the first Show reaches 0. After two Hides from there it takes two
	// Shows to get back.
	state.hideCount--;
	if (state.hideCount == 0) {
		// In front at once; on screen once its thread has painted it.
		Display::Default().BringToFront(state.serverWindow);
		// Nothing is shown here. The update this asks for ends in Commit, which shows the window
		// because the count is now 0.
		state.Invalidate(state.Bounds());
	}
	// Decided while the lock is held; the local copy is all that is needed after Unlock.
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
	// Only the step from 0 to 1 takes the window off the screen, and only if a Commit had put it
	// there.
	if (state.hideCount == 1 && state.serverShown) {
		Display::Default().HideWindow(state.serverWindow);
		state.serverShown = false;
	}
	Unlock();
}

// Tells what was asked for, not what is on the screen: it is false right after Show, before the
// first Commit.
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

// Sizes are distances between edges: with left at 10, a width of 99 puts right at 109, which is
// 100 pixels. Negative sizes count as 0, leaving one pixel. Takes no lock itself, though SetFrame
// needs it held.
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

// Starts from whole pixels each time, so fractions lost to rounding do not add up over calls.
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
	// Shifts all edges alike: (10, 20, 109, 69) moved to 25, 20 becomes (25, 20, 124, 69). With
	// the size unchanged, SetFrame keeps the picture and repaints nothing.
	IntRect frame = state.frame.OffsetByCopy(round_to_pixel(x) - state.frame.left,
		round_to_pixel(y) - state.frame.top);
	if (frame != state.frame)
		state.SetFrame(frame);
}

// The state, as host of the views, keeps the list of top views that painting and resizing walk
// through.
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

// The pointer leads into the window's own string and holds only until the title is next set.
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
