// The X11 backend's thread: its loop over the jobs callers queued and the server's events, the
// updates that bring each X window in line with what was asked of it, and what the server's
// events mean for the windows (exposures repainted, the window manager's close requests and the
// user's moves and resizes passed on).
#include "X11Backend.h"

#include <algorithm>
#include <chrono>
#include <errno.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include "kernel/Timeout.h"

// After every header of ours: Xlib's macros (None, Bool, Status, True) would clash with them.
#include "server/X11Connection.h"

namespace BPrivate {

// Called with the backend locked.
void
X11Backend::_QueueUpdate(X11Window* window)
{
	if (window->updateQueued || window->deleting || fClosing)
		return;
	window->updateQueued = true;
	fQueue.push_back([this, window] { _Update(window); });
	fQueued = true;
	uint64 one = 1;
	ssize_t written = write(fWakeFd, &one, sizeof(one));
	(void)written;
}

void
X11Backend::_Run()
{
	Connection& c = *fConnection;
	for (;;) {
		std::deque<std::function<void()>> jobs;
		bool closing;
		{
			std::lock_guard<std::mutex> locker(fLock);
			jobs.swap(fQueue);
			fQueued = false;
			closing = fClosing;
		}
		for (std::function<void()>& job : jobs)
			job();
		jobs.clear();
		_HandleEvents();
		if (closing)
			break;

		{
			std::lock_guard<std::mutex> locker(fLock);
			if (!fQueue.empty() || fClosing)
				continue;
		}
		// A caller that just had its answer often asks the next question at once (a bubble's
		// pointer, then the screen under it): it is looked for before the thread sleeps.
		auto lookUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(kLookTime);
		while (!fQueued.load() && std::chrono::steady_clock::now() < lookUntil) {
		}
		if (fQueued.load())
			continue;
		pollfd descriptors[2] = {
			{ConnectionNumber(c.display), POLLIN, 0},
			{fWakeFd, POLLIN, 0},
		};
		if (poll(descriptors, 2, -1) < 0 && errno != EINTR)
			break;
		if (descriptors[1].revents != 0) {
			uint64 count;
			ssize_t got = read(fWakeFd, &count, sizeof(count));
			(void)got;
		}
	}

	// Closing the connection destroys every window and resource made on it.
	c.shared.Release();
	XFreeGC(c.display, c.gc);
	if (c.argbGc != nullptr)
		XFreeGC(c.display, c.argbGc);
	XCloseDisplay(c.display);
	std::lock_guard<std::mutex> locker(fLock);
	fClosing = true;
	fEnded = true;
	fThreadEnded.notify_all();
}

// Brings the X window in line with what was asked: frame, title, visibility, then the pixels
// committed or exposed since the last put.
void
X11Backend::_Update(X11Window* window)
{
	Connection& c = *fConnection;
	IntRect frame;
	std::string title;
	bool shown;
	bool mapping;
	IntRect put;
	// The pixels go straight into shared memory when it is ready for them, else into staging.
	bool putShared = false;
	c.shared.Settle();
	{
		std::lock_guard<std::mutex> locker(fLock);
		window->updateQueued = false;
		frame = window->frame;
		title = window->title;
		shown = window->shown;
		mapping = shown && !window->mapped;
		// A window being mapped shows none of its pixels yet: all of them go.
		put = mapping ? window->picture.View().Bounds() : window->dirty;
		put = put & window->picture.View().Bounds();
		window->dirty = IntRect();
		if (!shown || window->picture.InitCheck() != B_OK)
			put = IntRect();
		// Shared memory holds images of the screen's depth: a window of the 32-bit visual
		// goes through the socket.
		uint8* shared
			= put.IsValid() && !window->alpha ? c.shared.Ready(put.Width(), put.Height()) : nullptr;
		if (shared != nullptr) {
			PixelBufferView sharedView = window->picture.View();
			sharedView.bits = shared;
			sharedView.width = put.Width();
			sharedView.height = put.Height();
			sharedView.bytesPerRow = put.Width() * 4;
			x11_copy_rows(window->picture.View(), sharedView, put, true);
			putShared = true;
		} else if (put.IsValid()) {
			if (c.staging.SetToUncleared(put.Width(), put.Height(), B_RGB32) == B_OK)
				x11_copy_rows(window->picture.View(), c.staging.View(), put, true);
			else
				put = IntRect();
		}
	}
	::Window id = window->id;
	if (id == 0)
		return;

	// As long as any answer is waited for: a window manager slowed down by a loaded machine
	// takes its time, and a map before it let go would be undone.
	if (mapping && window->withdrawing)
		_AwaitWithdrawal(window, Deadline(kAnswerTimeout));
	if (frame != window->xFrame) {
		if (!window->popup)
			x11_set_size_hints(c.display, id, frame, window->resizable);
		XGeometry geometry = ToXGeometry(frame);
		window->configureSerial = NextRequest(c.display);
		XMoveResizeWindow(c.display, id, geometry.x, geometry.y, geometry.width, geometry.height);
		// A window manager grants a framed window's move when it gets to it.
		window->configurePending = window->mapped && window->parent != c.root;
		window->xFrame = frame;
		c.exposuresComing |= window->mapped;
	}
	if (title != window->xTitle) {
		x11_set_title(c.display, id, c.atoms, title);
		window->xTitle = title;
	}
	if (!shown && window->mapped) {
		XUnmapWindow(c.display, id);
		window->mapped = false;
		window->mapPending = false;
		window->withdrawing = window->parent != c.root;
		c.exposuresComing = true;
	}
	if (mapping) {
		window->mapSerial = NextRequest(c.display);
		XMapWindow(c.display, id);
		window->mapped = true;
		window->mapPending = true;
	}
	if (put.IsValid()) {
		const PixelBufferView& pixels = c.staging.View();
		bool whole = put.left == 0 && put.top == 0 && put.Width() == frame.Width()
			&& put.Height() == frame.Height();
		// The first put of its size grows the segment, then moves there.
		uint8* shared
			= putShared || window->alpha ? nullptr : c.shared.Pixels(put.Width(), put.Height());
		if (shared != nullptr) {
			PixelBufferView sharedView = pixels;
			sharedView.bits = shared;
			sharedView.bytesPerRow = put.Width() * 4;
			x11_copy_rows(pixels, sharedView, pixels.Bounds(), false);
		}
		if (putShared || shared != nullptr) {
			if (whole)
				window->wholePutSerial = NextRequest(c.display);
			c.shared.Put(id, c.gc, put.left, put.top, put.Width(), put.Height());
			return;
		}
		// The picture's bytes are blue, green, red, alpha: the 32-bit visual's premultiplied
		// ARGB as they stand, and the screen's visual ignores the alpha byte.
		XImage* image = XCreateImage(c.display, window->alpha ? c.argbVisual : c.visual,
			window->alpha ? 32u : unsigned(c.depth), ZPixmap, 0,
			reinterpret_cast<char*>(pixels.bits), unsigned(pixels.width), unsigned(pixels.height),
			32, pixels.bytesPerRow);
		if (image != nullptr) {
			// Whatever the server's order.
			image->byte_order = LSBFirst;
			if (whole)
				window->wholePutSerial = NextRequest(c.display);
			XPutImage(c.display, id, window->alpha ? c.argbGc : c.gc, image, 0, 0, put.left,
				put.top, unsigned(put.Width()), unsigned(put.Height()));
			image->data = nullptr;
			XDestroyImage(image);
		}
	}
}

// What windows going away uncovered of ours is put again before the screen is read: the server
// leaves the old pixels there (our windows have no background) until we repaint. Once the
// server has answered, its exposures are in; their pixels then go ahead of the read.
void
X11Backend::_RepaintExposed()
{
	Connection& c = *fConnection;
	if (c.exposuresComing) {
		fRoundTrips++;
		XSync(c.display, False);
		c.exposuresComing = false;
	}
	_HandleEvents();
	std::vector<X11Window*> exposed;
	{
		std::lock_guard<std::mutex> locker(fLock);
		for (const auto& [id, window] : c.windows) {
			if (window->updateQueued)
				exposed.push_back(window);
		}
	}
	for (X11Window* window : exposed)
		_Update(window);
}

// Under a window manager the server maps a window when the manager has framed it, and moves a
// framed window when the manager grants it: the events are read until every window the backend
// mapped or moved is there, or until deadline. What the maps exposed is then painted, so that the
// windows show their pictures, not what lay there.
void
X11Backend::_AwaitMaps(const Deadline& deadline)
{
	Connection& c = *fConnection;
	auto pending = [&c] {
		return std::any_of(c.windows.begin(), c.windows.end(), [](const auto& entry) {
			return entry.second->mapPending || entry.second->configurePending;
		});
	};
	_HandleEvents();
	if (!pending())
		return;
	_ReadEventsUntil([&pending] { return !pending(); }, deadline);
	// A window the window manager keeps off the screen (iconic, on another workspace) is not
	// waited for again.
	for (const auto& [id, window] : c.windows) {
		window->mapPending = false;
		window->configurePending = false;
	}
	c.exposuresComing = true;
	_RepaintExposed();
	fRoundTrips++;
	XSync(c.display, False);
}

// A window manager lets go of a window it framed once it sees the window unmapped: it puts the
// window back on the root window where its frame was. Until it has, a map and a move of the
// window's would be undone by it; they wait for it, up to deadline.
void
X11Backend::_AwaitWithdrawal(X11Window* window, const Deadline& deadline)
{
	_HandleEvents();
	_ReadEventsUntil([window] { return !window->withdrawing; }, deadline);
	window->withdrawing = false;
}

void
X11Backend::_ReadEventsUntil(const std::function<bool()>& done, const Deadline& deadline)
{
	Connection& c = *fConnection;
	while (!done()) {
		bigtime_t left = deadline.Left();
		if (left <= 0)
			return;
		pollfd descriptor = {ConnectionNumber(c.display), POLLIN, 0};
		int milliseconds = int(std::min(left / 1000 + 1, bigtime_t(1000)));
		if (poll(&descriptor, 1, milliseconds) < 0 && errno != EINTR)
			return;
		_HandleEvents();
	}
}

// Not every window manager says where it moved a window it framed (weston's does not always):
// the server is asked, one question a framed window.
void
X11Backend::_AskWhereFramed()
{
	Connection& c = *fConnection;
	for (X11Window* window : c.stack) {
		if (window->mapped && !window->popup && window->parent != c.root)
			_AskFramedPlace(window);
	}
}

void
X11Backend::_HandleEvents()
{
	Connection& c = *fConnection;
	while (XPending(c.display) > 0) {
		XEvent event;
		XNextEvent(c.display, &event);
		auto found = c.windows.find(event.xany.window);
		if (found == c.windows.end())
			continue;
		X11Window* window = found->second;
		switch (event.type) {
			case Expose: {
				if (event.xexpose.serial < window->wholePutSerial)
					break;
				IntRect exposed(event.xexpose.x, event.xexpose.y,
					event.xexpose.x + event.xexpose.width - 1,
					event.xexpose.y + event.xexpose.height - 1);
				std::lock_guard<std::mutex> locker(fLock);
				IncludeRect(&window->dirty, exposed);
				_QueueUpdate(window);
				break;
			}
			case ConfigureNotify: {
				// Nobody but the backend moves a window that no window manager manages.
				const XConfigureEvent& configure = event.xconfigure;
				// Nor a hidden one: what a window manager letting it go does is no move of
				// the user's.
				if (window->popup || !window->mapped || configure.serial < window->configureSerial)
					break;
				// A window manager's own word (sent, not the server's) is in screen
				// coordinates; the server's is in the parent's, which is the root until a
				// window manager puts the window in a frame of its own.
				int x = configure.x + configure.border_width;
				int y = configure.y + configure.border_width;
				if (!configure.send_event && window->parent != c.root) {
					::Window child;
					fRoundTrips++;
					if (!XTranslateCoordinates(c.display, configure.window, c.root, 0, 0, &x, &y,
							&child)) {
						break;
					}
				}
				_Configured(window,
					IntRect(x, y, x + configure.width - 1, y + configure.height - 1));
				break;
			}
			case MapNotify: {
				if (event.xmap.serial >= window->mapSerial)
					window->mapPending = false;
				// Framed where the window manager chose, which not every manager reports with a
				// ConfigureNotify of its own. Asked once the frame is mapped: while the manager
				// frames the window (its ReparentNotify), the frame may not yet stand where it
				// will (openbox makes it at the top left corner, then moves it).
				if (window->parent != c.root && !window->popup)
					_AskFramedPlace(window);
				// A compositor may have missed the pixels put before it saw the map: they
				// are put again, for it to hear of them.
				if (!c.composited)
					break;
				std::lock_guard<std::mutex> locker(fLock);
				IncludeRect(&window->dirty, window->picture.View().Bounds());
				_QueueUpdate(window);
				break;
			}
			case ReparentNotify: {
				window->parent = event.xreparent.parent;
				// Let go by the window manager, the window lies where it put it.
				if (window->parent == c.root && window->withdrawing) {
					window->withdrawing = false;
					window->xFrame = IntRect();
				}
				break;
			}
			case ClientMessage:
				if (x11_answer_ping(c.display, c.root, c.atoms, event.xclient))
					break;
				if (event.xclient.message_type == c.atoms[kWmProtocols]
					&& event.xclient.format == 32
					&& Atom(event.xclient.data.l[0]) == c.atoms[kWmDeleteWindow]) {
					std::lock_guard<std::mutex> locker(fCallbackLock);
					if (!window->deleted && window->closeRequested)
						window->closeRequested();
				}
				break;
			default:
				break;
		}
	}
}

// Takes the place on the screen of a window framed by the window manager as the window's.
void
X11Backend::_AskFramedPlace(X11Window* window)
{
	Connection& c = *fConnection;
	int x;
	int y;
	::Window child;
	fRoundTrips++;
	if (XTranslateCoordinates(c.display, window->id, c.root, 0, 0, &x, &y, &child)) {
		_Configured(window,
			IntRect(x, y, x + window->xFrame.Width() - 1, y + window->xFrame.Height() - 1));
	}
}

void
X11Backend::_Configured(X11Window* window, const IntRect& frame)
{
	if (SameGeometry(frame, window->xFrame)) {
		window->configurePending = false;
		return;
	}
	{
		std::lock_guard<std::mutex> locker(fLock);
		// What the window was asked to be since goes to the server next and decides.
		if (window->frame != window->xFrame)
			return;
		window->SetFrame(frame);
	}
	window->xFrame = frame;
	fConnection->exposuresComing |= window->mapped;
	std::lock_guard<std::mutex> locker(fCallbackLock);
	if (!window->deleted && window->frameChanged)
		window->frameChanged();
}

} // namespace BPrivate
