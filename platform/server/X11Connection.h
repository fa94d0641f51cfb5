// What the X11 backend's files share: the connection the backend's thread owns, the backend's
// record of each window, the answer a caller waits for, the atoms it interns, and X's limits on
// geometry. Private to the backend's sources.
//
// Brings Xlib's headers: include it after every other.
#ifndef VORN_SERVER_X11_CONNECTION_H
#define VORN_SERVER_X11_CONNECTION_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/Timeout.h"
#include "render/Painter.h"
#include "render/PixelBuffer.h"
#include "server/X11Backend.h"
#include "server/X11Pixels.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "server/X11SharedMemory.h"

namespace BPrivate {

inline void
IncludeRect(IntRect* into, const IntRect& rect)
{
	if (!rect.IsValid())
		return;
	if (!into->IsValid()) {
		*into = rect;
		return;
	}
	*into = IntRect(std::min(into->left, rect.left), std::min(into->top, rect.top),
		std::max(into->right, rect.right), std::max(into->bottom, rect.bottom));
}

// X carries positions in 16 bits with a sign and sizes in 15: a frame beyond them is cut to
// what the server can take (such a window has no picture anyway).
struct XGeometry {
	int x;
	int y;
	unsigned width;
	unsigned height;
};

inline XGeometry
ToXGeometry(const IntRect& frame)
{
	return XGeometry{std::clamp(frame.left, int32(-32768), int32(32767)),
		std::clamp(frame.top, int32(-32768), int32(32767)),
		unsigned(std::clamp(frame.Width(), int32(1), int32(32767))),
		unsigned(std::clamp(frame.Height(), int32(1), int32(32767)))};
}

inline bool
SameGeometry(const IntRect& a, const IntRect& b)
{
	XGeometry first = ToXGeometry(a);
	XGeometry second = ToXGeometry(b);
	return first.x == second.x && first.y == second.y && first.width == second.width
		&& first.height == second.height;
}

enum AtomIndex {
	kWmProtocols,
	kWmDeleteWindow,
	kNetWmName,
	kUtf8String,
	kNetWmWindowType,
	kNetWmWindowTypeTooltip,
	kMotifWmHints,
	kNetWmPing,
	kNetWmPid,
	kNetWmDesktop,
	kNetWmState,
	kNetWmStateSticky,
	kAtomCount
};

// The atoms' names, in the order of AtomIndex.
extern const char* const kX11AtomNames[kAtomCount];

// What the backend's thread alone touches, but for the fixed facts read at opening.
struct X11Backend::Connection {
	::Display* display = nullptr;
	::Window root = 0;
	Visual* visual = nullptr;
	int depth = 0;
	GC gc = nullptr;
	// The screen's 32-bit visual with alpha (premultiplied ARGB, blue first), its colormap and a
	// GC for its windows; a null visual when the screen has none.
	Visual* argbVisual = nullptr;
	Colormap argbColormap = 0;
	GC argbGc = nullptr;
	Atom atoms[kAtomCount] = {};
	// The server runs inside a Wayland session, where the root window reads black.
	bool xwayland = false;
	// Said on standard error that the screen cannot be read.
	bool warnedUnreadable = false;
	std::unordered_map<::Window, X11Window*> windows;
	// The backend's windows as the server stacks them among themselves, bottom first.
	std::vector<X11Window*> stack;
	// A compositing manager owns cmSelection (_NET_WM_CM_S<screen>): the root window shows what
	// it last composed, which lags behind the windows. Asked again at most once a second.
	Atom cmSelection = 0;
	bool composited = false;
	std::chrono::steady_clock::time_point compositedAsked;
	// The pixels of one put, copied out of a window's picture under the backend's lock.
	PixelBuffer staging;
	// A window on the screen was unmapped, moved or destroyed since the server last answered:
	// exposures of the windows beneath may still be on their way.
	bool exposuresComing = false;
	// Where large puts and reads go through, when wanted.
	bool sharedMemoryWanted = true;
	X11SharedMemory shared;
};

struct X11Backend::X11Window : DisplayBackend::Window {
	// Fixed at creation.
	rgb_color background;
	bool popup;
	bool borderless;
	bool resizable;
	bool allWorkspaces;
	// Made with the 32-bit visual: its picture is put as premultiplied ARGB, which the
	// compositor blends over what lies behind.
	bool alpha = false;
	std::function<void()> closeRequested;
	std::function<void()> frameChanged;

	// What was asked, or what the user made of it, under the backend's lock.
	IntRect frame;
	std::string title;
	bool shown = false;
	// The window's picture as last committed; empty when its size could not be had.
	PixelBuffer picture;
	// Committed or exposed, not yet put (window pixels).
	IntRect dirty;
	bool updateQueued = false;
	// Its deletion is queued: no update may be queued after it, as the window is gone by the
	// time such an update would run (an exposure the thread hears of meanwhile asks for one).
	bool deleting = false;

	// Under the backend's callback lock: no callbacks from now on.
	bool deleted = false;

	// The backend's thread's: what the X window is.
	std::atomic<unsigned long> id{0};
	// The root, or the frame a window manager put the window in.
	::Window parent = 0;
	IntRect xFrame;
	// The request number of the last move or resize asked of the server: what the server
	// reports from before it is overtaken by it.
	unsigned long configureSerial = 0;
	std::string xTitle;
	bool mapped = false;
	// Mapped by the backend, but the server has not said so yet: a window manager maps a
	// window once it has put it in its frame, some time after the backend asked. mapSerial is
	// the request number of that map; the server's word on an earlier one does not count.
	bool mapPending = false;
	unsigned long mapSerial = 0;
	// Unmapped in a window manager's frame, and not yet given back to the root window.
	bool withdrawing = false;
	// Moved or resized in a window manager's frame, and not yet where it was asked to be.
	bool configurePending = false;
	// The request number of the last put of the whole window: exposures the server sent
	// before it are repainted already.
	unsigned long wholePutSerial = 0;

	// Takes newFrame; a new size gives a new picture that keeps the pixels that still fit, from
	// the top-left corner, the rest in the background. Called under the backend's lock.
	void SetFrame(const IntRect& newFrame)
	{
		if (newFrame.Width() != frame.Width() || newFrame.Height() != frame.Height()) {
			PixelBuffer newPicture = make_picture(newFrame.Width(), newFrame.Height(), background);
			if (newPicture.InitCheck() == B_OK && picture.InitCheck() == B_OK) {
				IntRect kept = newPicture.View().Bounds() & picture.View().Bounds();
				x11_copy_rows(picture.View(), newPicture.View(), kept, false);
			}
			picture = std::move(newPicture);
			dirty = dirty & picture.View().Bounds();
		}
		frame = newFrame;
	}
};

struct X11Backend::Answer {
	std::mutex lock;
	std::condition_variable done;
	bool ready = false;
	// ready, for a caller that looks without the lock.
	std::atomic<bool> given{false};
	status_t status = B_ERROR;
	int32 x = 0;
	int32 y = 0;
	PixelBuffer pixels;

	void Give(status_t result)
	{
		std::lock_guard<std::mutex> locker(lock);
		status = result;
		ready = true;
		given = true;
		done.notify_all();
	}

	// Waits for the answer up to timeout microseconds: first looking for a short while, as an
	// answer from a local server comes within tens of microseconds and a sleeping thread takes
	// as long again to wake up, then asleep.
	bool Wait(bigtime_t timeout)
	{
		Deadline deadline(timeout);
		auto lookUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(kLookTime);
		while (!given.load() && std::chrono::steady_clock::now() < lookUntil) {
		}
		std::unique_lock<std::mutex> locker(lock);
		return deadline.Wait(done, locker, [this] { return ready; });
	}
};

// For the X error handler: whether the error is the server refusing the backend's thread a
// read of the screen, which the read reports.
bool x11_read_refused(const XErrorEvent* event);

// Answers a window manager's _NET_WM_PING (in a WM_PROTOCOLS message to one of the backend's
// windows), which tells it the program is alive: false when message is no ping.
bool x11_answer_ping(::Display* display, ::Window root, const Atom* atoms,
	const XClientMessageEvent& message);

// The window's title, in _NET_WM_NAME and WM_NAME.
void x11_set_title(::Display* display, ::Window id, const Atom* atoms, const std::string& title);
// The frame and whether the user may resize the window, for the window manager.
void x11_set_size_hints(::Display* display, ::Window id, const IntRect& frame, bool resizable);

} // namespace BPrivate

#endif
