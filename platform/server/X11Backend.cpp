// The X11 backend as the display's callers see it: opening the connection, and every call of
// the display's, each of which changes the backend's record of a window under its lock and
// queues the X work for the backend's thread, or asks that thread a question and waits for the
// answer, bounded. Also the process's handler of X errors.
#include "X11Backend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>

#include "kernel/Timeout.h"

// After every header of ours: Xlib's macros (None, Bool, Status, True) would clash with them.
#include "server/X11Connection.h"

#include <X11/extensions/Xrandr.h>

namespace BPrivate {

namespace {

std::atomic<uint64> sErrorCount{0};

// Xlib's handler is one for the process. An error is a fault of ours or of the server's; it is
// counted and the first few are reported, and the connection goes on.
int
HandleXError(::Display* display, XErrorEvent* event)
{
	if (X11SharedMemory::IsRefusal(event) || x11_read_refused(event))
		return 0;
	uint64 count = ++sErrorCount;
	if (count <= 5) {
		char text[160];
		XGetErrorText(display, event->error_code, text, sizeof(text));
		std::fprintf(stderr, "vorn: X error: %s (request %d.%d, resource 0x%lx)\n", text,
			int(event->request_code), int(event->minor_code), event->resourceid);
	}
	return 0;
}

// Xwayland says so in an extension of its own from version 23 on; before, its RandR outputs are
// named XWAYLAND0, XWAYLAND1, ...; and a program started in a Wayland session has
// WAYLAND_DISPLAY.
bool
IsXwayland(::Display* display)
{
	int opcode;
	int event;
	int errorBase;
	if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &errorBase))
		return true;
	const char* wayland = std::getenv("WAYLAND_DISPLAY");
	if (wayland != nullptr && wayland[0] != '\0')
		return true;
	if (!XQueryExtension(display, "RANDR", &opcode, &event, &errorBase))
		return false;
	bool found = false;
	::Window root = DefaultRootWindow(display);
	if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
		for (int i = 0; i < resources->noutput && !found; i++) {
			XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
			if (output == nullptr)
				continue;
			found = std::strncmp(output->name, "XWAYLAND", 8) == 0;
			XRRFreeOutputInfo(output);
		}
		XRRFreeScreenResources(resources);
	}
	return found;
}

// The screen's 32-bit true colour visual whose colours lie as the backend's pixels do (red, green,
// blue from the high byte down, alpha above them), or null.
Visual*
FindArgbVisual(::Display* display, int screen)
{
	XVisualInfo info;
	if (!XMatchVisualInfo(display, screen, 32, TrueColor, &info))
		return nullptr;
	if (info.red_mask != 0xff0000 || info.green_mask != 0xff00 || info.blue_mask != 0xff)
		return nullptr;
	int formatCount = 0;
	bool fits = false;
	if (XPixmapFormatValues* formats = XListPixmapFormats(display, &formatCount)) {
		for (int i = 0; i < formatCount; i++)
			fits |= formats[i].depth == 32 && formats[i].bits_per_pixel == 32;
		XFree(formats);
	}
	return fits ? info.visual : nullptr;
}

} // namespace

std::unique_ptr<X11Backend>
X11Backend::Open(const char* displayName, std::string* error, bool sharedMemory, bool* refused)
{
	if (refused != nullptr)
		*refused = false;
	// The backend's thread alone uses its connection, but the application (or a test) may use
	// Xlib on threads of its own.
	XInitThreads();
	static std::once_flag sHandler;
	std::call_once(sHandler, [] { XSetErrorHandler(HandleXError); });

	const char* name = displayName != nullptr ? displayName : std::getenv("DISPLAY");
	if (name == nullptr || name[0] == '\0') {
		*error = "DISPLAY is not set";
		return nullptr;
	}
	::Display* display = XOpenDisplay(name);
	if (display == nullptr) {
		*error = std::string("the X display \"") + name + "\" cannot be opened";
		return nullptr;
	}

	int screen = DefaultScreen(display);
	Visual* visual = DefaultVisual(display, screen);
	int depth = DefaultDepth(display, screen);
	int bitsPerPixel = 0;
	int formatCount = 0;
	if (XPixmapFormatValues* formats = XListPixmapFormats(display, &formatCount)) {
		for (int i = 0; i < formatCount; i++) {
			if (formats[i].depth == depth)
				bitsPerPixel = formats[i].bits_per_pixel;
		}
		XFree(formats);
	}
	if (visual->c_class != TrueColor || (depth != 24 && depth != 32) || bitsPerPixel != 32
		|| visual->red_mask != 0xff0000 || visual->green_mask != 0xff00
		|| visual->blue_mask != 0xff) {
		char text[160];
		std::snprintf(text, sizeof(text),
			"the X screen of \"%s\" is not 24-bit true colour "
			"(depth %d, %d bits a pixel)",
			name, depth, bitsPerPixel);
		*error = text;
		if (refused != nullptr)
			*refused = true;
		XCloseDisplay(display);
		return nullptr;
	}

	auto connection = std::make_unique<Connection>();
	connection->display = display;
	connection->root = RootWindow(display, screen);
	connection->visual = visual;
	connection->depth = depth;
	connection->gc = XCreateGC(display, connection->root, 0, nullptr);
	XInternAtoms(display, const_cast<char**>(kX11AtomNames), kAtomCount, False, connection->atoms);
	connection->xwayland = IsXwayland(display);
	std::string selection = "_NET_WM_CM_S" + std::to_string(screen);
	connection->cmSelection = XInternAtom(display, selection.c_str(), False);
	connection->composited = XGetSelectionOwner(display, connection->cmSelection) != 0;
	connection->compositedAsked = std::chrono::steady_clock::now();
	connection->sharedMemoryWanted = sharedMemory;
	connection->argbVisual = FindArgbVisual(display, screen);
	if (connection->argbVisual != nullptr) {
		connection->argbColormap
			= XCreateColormap(display, connection->root, connection->argbVisual, AllocNone);
		// A GC draws only on drawables of the depth it was made for.
		Pixmap pixmap = XCreatePixmap(display, connection->root, 1, 1, 32);
		connection->argbGc = XCreateGC(display, pixmap, 0, nullptr);
		XFreePixmap(display, pixmap);
	}
	return std::unique_ptr<X11Backend>(new X11Backend(std::move(connection)));
}

X11Backend::X11Backend(std::unique_ptr<Connection> connection) :
	fConnection(std::move(connection)),
	fQueued(false),
	fClosing(false),
	fCloseCalled(false),
	fEnded(false),
	fDesktopColor{51, 102, 152, 255},
	fRoundTrips(0),
	fWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
	::Display* display = fConnection->display;
	int screen = DefaultScreen(display);
	fFrame = IntRect(0, 0, DisplayWidth(display, screen) - 1, DisplayHeight(display, screen) - 1);
	fPointerX = fFrame.Width() / 2;
	fPointerY = fFrame.Height() / 2;
	fConnection->shared.Init(display, fConnection->visual, fConnection->depth,
		fConnection->sharedMemoryWanted, &fRoundTrips);
	fComposited = fConnection->composited;
	fThread = std::thread([this] { _Run(); });
}

X11Backend::~X11Backend()
{
	Close();
	std::lock_guard<std::mutex> locker(fLock);
	if (fEnded) {
		for (const auto& [id, window] : fConnection->windows)
			delete window;
		fConnection->windows.clear();
	}
	close(fWakeFd);
}

const char*
X11Backend::Name() const
{
	return "x11";
}

IntRect
X11Backend::Frame() const
{
	return fFrame;
}

rgb_color
X11Backend::DesktopColor() const
{
	std::lock_guard<std::mutex> locker(fLock);
	return fDesktopColor;
}

void
X11Backend::SetDesktopColor(rgb_color color)
{
	{
		std::lock_guard<std::mutex> locker(fLock);
		fDesktopColor = color;
	}
	_Queue([this, color] {
		Connection& x = *fConnection;
		XSetWindowBackground(x.display, x.root, x11_pixel_value(color) & 0xffffff);
		XClearWindow(x.display, x.root);
	});
}

void
X11Backend::GetPointer(int32* x, int32* y)
{
	auto answer = std::make_shared<Answer>();
	bool answered = _Ask(answer, [this, answer] {
		Connection& c = *fConnection;
		::Window rootReturn;
		::Window child;
		int rootX = 0;
		int rootY = 0;
		int windowX;
		int windowY;
		unsigned int mask;
		fRoundTrips++;
		bool onScreen = XQueryPointer(c.display, c.root, &rootReturn, &child, &rootX, &rootY,
			&windowX, &windowY, &mask);
		c.exposuresComing = false;
		std::lock_guard<std::mutex> locker(answer->lock);
		answer->x = rootX;
		answer->y = rootY;
		answer->status = onScreen ? B_OK : B_ERROR;
		answer->ready = true;
		answer->given = true;
		answer->done.notify_all();
	});
	std::scoped_lock locker(answer->lock, fLock);
	// Off this screen, or no answer in time: where the pointer was last seen or sent.
	if (answered && answer->status == B_OK) {
		fPointerX = answer->x;
		fPointerY = answer->y;
	}
	*x = fPointerX;
	*y = fPointerY;
}

void
X11Backend::SetPointer(int32 x, int32 y)
{
	{
		std::lock_guard<std::mutex> locker(fLock);
		fPointerX = x;
		fPointerY = y;
	}
	_Queue([this, x, y] {
		Connection& c = *fConnection;
		XWarpPointer(c.display, 0, c.root, 0, 0, 0, 0, x, y);
	});
}

DisplayBackend::Window*
X11Backend::CreateWindow(const IntRect& frame, rgb_color background, const WindowStyle& style)
{
	X11Window* window = new X11Window;
	window->background = background;
	window->popup = style.popup;
	window->borderless = style.borderless;
	window->resizable = style.resizable;
	window->allWorkspaces = style.allWorkspaces;
	// A compositor that starts later finds the window opaque; one that stops leaves it shown
	// without its alpha (its colours over black).
	window->alpha = style.popup && fConnection->argbVisual != nullptr
		&& (fConnection->xwayland || fComposited.load());
	window->closeRequested = style.closeRequested;
	window->frameChanged = style.frameChanged;
	window->frame = frame;
	window->title = style.title;
	window->picture = make_picture(frame.Width(), frame.Height(), background);

	// Once the backend is closed, the window lives on in memory alone.
	_Queue([this, window] {
		Connection& c = *fConnection;
		IntRect frame;
		std::string title;
		{
			std::lock_guard<std::mutex> locker(fLock);
			frame = window->frame;
			title = window->title;
		}
		XSetWindowAttributes attributes = {};
		// No background: what lay there stays until the picture is put, never a flash of
		// another colour.
		attributes.background_pixmap = 0;
		attributes.border_pixel = 0;
		attributes.bit_gravity = NorthWestGravity;
		attributes.colormap
			= window->alpha ? c.argbColormap : DefaultColormap(c.display, DefaultScreen(c.display));
		attributes.event_mask = ExposureMask | StructureNotifyMask;
		attributes.override_redirect = window->popup;
		attributes.save_under = window->popup;
		XGeometry geometry = ToXGeometry(frame);
		::Window id = XCreateWindow(c.display, c.root, geometry.x, geometry.y, geometry.width,
			geometry.height, 0, window->alpha ? 32 : c.depth, InputOutput,
			window->alpha ? c.argbVisual : c.visual,
			CWBackPixmap | CWBorderPixel | CWBitGravity | CWColormap | CWEventMask
				| CWOverrideRedirect | CWSaveUnder,
			&attributes);
		window->id = id;
		window->parent = c.root;
		window->xFrame = frame;
		window->xTitle = title;
		c.windows[id] = window;
		c.stack.push_back(window);
		_SetHints(window, frame, title);
	});
	return window;
}
void
X11Backend::DeleteWindow(Window* base)
{
	X11Window* window = static_cast<X11Window*>(base);
	{
		std::lock_guard<std::mutex> locker(fCallbackLock);
		window->deleted = true;
	}
	{
		std::lock_guard<std::mutex> locker(fLock);
		window->deleting = true;
	}
	bool queued = _Queue([this, window] {
		Connection& c = *fConnection;
		unsigned long id = window->id;
		if (id != 0) {
			XDestroyWindow(c.display, id);
			c.windows.erase(id);
			c.stack.erase(std::remove(c.stack.begin(), c.stack.end(), window), c.stack.end());
			c.exposuresComing |= window->mapped;
		}
		delete window;
	});
	if (!queued) {
		std::lock_guard<std::mutex> locker(fLock);
		// With the thread still ending, a job of its may yet hold the window: it is left.
		if (fEnded) {
			fConnection->windows.erase(window->id);
			delete window;
		}
	}
}

void
X11Backend::SetWindowFrame(Window* base, const IntRect& frame)
{
	X11Window* window = static_cast<X11Window*>(base);
	std::lock_guard<std::mutex> locker(fLock);
	if (frame == window->frame)
		return;
	window->SetFrame(frame);
	_QueueUpdate(window);
}

IntRect
X11Backend::WindowFrame(const Window* window) const
{
	std::lock_guard<std::mutex> locker(fLock);
	return static_cast<const X11Window*>(window)->frame;
}

void
X11Backend::SetWindowTitle(Window* base, const char* title)
{
	X11Window* window = static_cast<X11Window*>(base);
	std::lock_guard<std::mutex> locker(fLock);
	window->title = title;
	_QueueUpdate(window);
}

bool
X11Backend::PresentsAlpha(const Window* window) const
{
	return static_cast<const X11Window*>(window)->alpha;
}

void
X11Backend::Commit(Window* base, const PixelBufferView& picture, const IntRect& area, bool show)
{
	X11Window* window = static_cast<X11Window*>(base);
	std::lock_guard<std::mutex> locker(fLock);
	IntRect changed = area & window->picture.View().Bounds() & picture.Bounds();
	if (window->picture.InitCheck() == B_OK && changed.IsValid()) {
		x11_copy_rows(picture, window->picture.View(), changed, false);
		IncludeRect(&window->dirty, changed);
	}
	if (show)
		window->shown = true;
	if (show || changed.IsValid())
		_QueueUpdate(window);
}

void
X11Backend::BringToFront(Window* base)
{
	X11Window* window = static_cast<X11Window*>(base);
	_Queue([this, window] {
		Connection& c = *fConnection;
		if (window->id == 0)
			return;
		XRaiseWindow(c.display, window->id);
		c.stack.erase(std::remove(c.stack.begin(), c.stack.end(), window), c.stack.end());
		c.stack.push_back(window);
	});
}

void
X11Backend::HideWindow(Window* base)
{
	X11Window* window = static_cast<X11Window*>(base);
	std::lock_guard<std::mutex> locker(fLock);
	if (!window->shown)
		return;
	window->shown = false;
	_QueueUpdate(window);
}

status_t
X11Backend::ReadScreen(const IntRect& area, const PixelBufferView& destination)
{
	auto answer = std::make_shared<Answer>();
	bool answered = _Ask(answer, [this, answer, area] {
		_RepaintExposed();
		_AwaitMaps(Deadline(kAnswerTimeout / 2));
		// Under Xwayland the copy is made of vorn's own windows, where they really are.
		if (fConnection->xwayland)
			_AskWhereFramed();
		_ReadRoot(area, answer.get());
	});
	std::lock_guard<std::mutex> locker(answer->lock);
	if (!answered)
		return B_TIMED_OUT;
	if (answer->status != B_OK && answer->status != B_NOT_SUPPORTED)
		return answer->status;
	x11_copy_rows(answer->pixels.View(), destination, answer->pixels.View().Bounds(), false);
	return answer->status;
}

status_t
X11Backend::Sync(bigtime_t timeout)
{
	auto answer = std::make_shared<Answer>();
	// The thread waits no longer for the window manager than the caller for the thread.
	bigtime_t mapTimeout = std::min(timeout, kAnswerTimeout);
	if (!_Queue([this, answer, mapTimeout] {
			Deadline deadline(mapTimeout);
			fRoundTrips++;
			XSync(fConnection->display, False);
			fConnection->exposuresComing = false;
			_AwaitMaps(deadline);
			answer->Give(B_OK);
		})) {
		return B_OK;
	}
	return answer->Wait(timeout) ? B_OK : B_TIMED_OUT;
}

void
X11Backend::Close()
{
	{
		std::lock_guard<std::mutex> locker(fLock);
		if (fCloseCalled)
			return;
		fCloseCalled = true;
		fClosing = true;
	}
	// The process ends from the backend's own thread (Xlib ends it there when the server
	// goes away): nothing to wait for.
	if (std::this_thread::get_id() == fThread.get_id()) {
		fThread.detach();
		return;
	}
	uint64 one = 1;
	ssize_t written = write(fWakeFd, &one, sizeof(one));
	(void)written;
	bool ended;
	{
		std::unique_lock<std::mutex> locker(fLock);
		ended = fThreadEnded.wait_for(locker, std::chrono::microseconds(kAnswerTimeout),
			[this] { return fEnded; });
	}
	// A thread stuck on a dead server is let go; the process ends around it.
	if (ended)
		fThread.join();
	else
		fThread.detach();
}

uint64
X11Backend::ErrorCount()
{
	return sErrorCount.load();
}

bool
X11Backend::SharesMemory() const
{
	return fConnection->shared.IsUsable();
}

unsigned long
X11Backend::WindowId(const Window* window) const
{
	return static_cast<const X11Window*>(window)->id;
}

bool
X11Backend::_Queue(std::function<void()> job)
{
	{
		std::lock_guard<std::mutex> locker(fLock);
		if (fClosing)
			return false;
		fQueue.push_back(std::move(job));
		fQueued = true;
	}
	uint64 one = 1;
	ssize_t written = write(fWakeFd, &one, sizeof(one));
	(void)written;
	return true;
}

bool
X11Backend::_Ask(const std::shared_ptr<Answer>& answer, std::function<void()> job)
{
	if (!_Queue(std::move(job)))
		return false;
	return answer->Wait(fAnswerTimeout.load());
}

std::unique_ptr<DisplayBackend>
make_x11_backend(const char* displayName, std::string* error, bool* refused)
{
	return X11Backend::Open(displayName, error, true, refused);
}

} // namespace BPrivate
