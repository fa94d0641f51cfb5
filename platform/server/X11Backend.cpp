#include "X11Backend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <errno.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "kernel/Timeout.h"
#include "render/Painter.h"

// After every header of ours: Xlib's macros (None, Bool, Status, True) would clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "server/X11SharedMemory.h"

namespace BPrivate {

namespace {

std::atomic<uint64> sErrorCount{0};

// Xlib's handler is one for the process. An error is a fault of ours or of the server's; it is
// counted and the first few are reported, and the connection goes on.
int
HandleXError(::Display* display, XErrorEvent* event)
{
	if (X11SharedMemory::IsRefusal(event))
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

void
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

XGeometry
ToXGeometry(const IntRect& frame)
{
	return XGeometry{std::clamp(frame.left, int32(-32768), int32(32767)),
		std::clamp(frame.top, int32(-32768), int32(32767)),
		unsigned(std::clamp(frame.Width(), int32(1), int32(32767))),
		unsigned(std::clamp(frame.Height(), int32(1), int32(32767)))};
}

bool
SameGeometry(const IntRect& a, const IntRect& b)
{
	XGeometry first = ToXGeometry(a);
	XGeometry second = ToXGeometry(b);
	return first.x == second.x && first.y == second.y && first.width == second.width
		&& first.height == second.height;
}

uint32
PixelValue(rgb_color color)
{
	return 0xff000000u | uint32(color.red) << 16 | uint32(color.green) << 8 | color.blue;
}

// Copies area (inside both) of source to the same place in destination, or to destination's
// (0, 0) with toOrigin; both are 4-byte pixels.
void
CopyRows(const PixelBufferView& source, const PixelBufferView& destination, const IntRect& area,
	bool toOrigin)
{
	size_t bytes = size_t(area.Width()) * 4;
	for (int32 y = area.top; y <= area.bottom; y++) {
		uint8* to = toOrigin ? destination.RowAt(y - area.top)
			: destination.PixelAt(area.left, y);
		std::memcpy(to, source.PixelAt(area.left, y), bytes);
	}
}

// Copies width pixels of 4 bytes, blue first, from source to row, opaque; gives the colour bits
// of all of them or'ed together (0 for a black row).
uint32
OpaqueRow(uint32* row, const uint8* source, int32 width)
{
	uint32 any = 0;
	for (int32 x = 0; x < width; x++) {
		uint32 value;
		std::memcpy(&value, source + size_t(x) * 4, 4);
		value &= 0xffffff;
		any |= value;
		row[x] = 0xff000000u | value;
	}
	return any;
}

bool
IsAscii(const std::string& text)
{
	return std::all_of(text.begin(), text.end(),
		[](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

enum AtomIndex {
	kWmProtocols,
	kWmDeleteWindow,
	kNetWmName,
	kUtf8String,
	kNetWmWindowType,
	kNetWmWindowTypeTooltip,
	kMotifWmHints,
	kAtomCount
};

const char* kAtomNames[kAtomCount] = {
	"WM_PROTOCOLS",
	"WM_DELETE_WINDOW",
	"_NET_WM_NAME",
	"UTF8_STRING",
	"_NET_WM_WINDOW_TYPE",
	"_NET_WM_WINDOW_TYPE_TOOLTIP",
	"_MOTIF_WM_HINTS",
};

} // namespace

// What the backend's thread alone touches, but for the fixed facts read at opening.
struct X11Backend::Connection {
	::Display* display = nullptr;
	::Window root = 0;
	Visual* visual = nullptr;
	int depth = 0;
	GC gc = nullptr;
	Atom atoms[kAtomCount] = {};
	// The server runs inside a Wayland session, where the root window reads black.
	bool xwayland = false;
	bool warnedBlack = false;
	std::unordered_map<::Window, X11Window*> windows;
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
				CopyRows(picture.View(), newPicture.View(), kept, false);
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
	status_t status = B_ERROR;
	int32 x = 0;
	int32 y = 0;
	PixelBuffer pixels;

	void Give(status_t result)
	{
		std::lock_guard<std::mutex> locker(lock);
		status = result;
		ready = true;
		done.notify_all();
	}
};

namespace {

void
SetTitle(::Display* display, ::Window id, const Atom* atoms, const std::string& title)
{
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(title.c_str());
	XChangeProperty(display, id, atoms[kNetWmName], atoms[kUtf8String], 8, PropModeReplace,
		bytes, int(title.size()));
	// WM_NAME is Latin-1 by the old rules; a title beyond ASCII goes as UTF-8, which window
	// managers read as well.
	XChangeProperty(display, id, XA_WM_NAME, IsAscii(title) ? XA_STRING : atoms[kUtf8String], 8,
		PropModeReplace, bytes, int(title.size()));
}

void
SetSizeHints(::Display* display, ::Window id, const IntRect& frame, bool resizable)
{
	XGeometry geometry = ToXGeometry(frame);
	XSizeHints hints = {};
	hints.flags = USPosition | USSize | PPosition | PSize;
	hints.x = geometry.x;
	hints.y = geometry.y;
	hints.width = int(geometry.width);
	hints.height = int(geometry.height);
	// The frame is the window's inside: a window manager puts its decoration around it, not
	// the decoration where the window asked to be.
	hints.flags |= PWinGravity;
	hints.win_gravity = StaticGravity;
	// The window manager offers no resizing of a window that keeps its size.
	if (!resizable) {
		hints.flags |= PMinSize | PMaxSize;
		hints.min_width = hints.max_width = hints.width;
		hints.min_height = hints.max_height = hints.height;
	}
	XSetWMNormalHints(display, id, &hints);
}

} // namespace

std::unique_ptr<X11Backend>
X11Backend::Open(const char* displayName, std::string* error, bool sharedMemory)
{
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
		std::snprintf(text, sizeof(text), "the X screen of \"%s\" is not 24-bit true colour "
			"(depth %d, %d bits a pixel)", name, depth, bitsPerPixel);
		*error = text;
		XCloseDisplay(display);
		return nullptr;
	}

	auto connection = std::make_unique<Connection>();
	connection->display = display;
	connection->root = RootWindow(display, screen);
	connection->visual = visual;
	connection->depth = depth;
	connection->gc = XCreateGC(display, connection->root, 0, nullptr);
	XInternAtoms(display, const_cast<char**>(kAtomNames), kAtomCount, False,
		connection->atoms);
	int opcode;
	int event;
	int errorBase;
	connection->xwayland = XQueryExtension(display, "XWAYLAND", &opcode, &event, &errorBase);
	connection->sharedMemoryWanted = sharedMemory;
	return std::unique_ptr<X11Backend>(new X11Backend(std::move(connection)));
}

X11Backend::X11Backend(std::unique_ptr<Connection> connection)
	:
	fConnection(std::move(connection)),
	fClosing(false),
	fCloseCalled(false),
	fEnded(false),
	fDesktopColor{51, 102, 152, 255},
	fRoundTrips(0),
	fWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
	::Display* display = fConnection->display;
	int screen = DefaultScreen(display);
	fFrame = IntRect(0, 0, DisplayWidth(display, screen) - 1,
		DisplayHeight(display, screen) - 1);
	fPointerX = fFrame.Width() / 2;
	fPointerY = fFrame.Height() / 2;
	fConnection->shared.Init(display, fConnection->visual, fConnection->depth,
		fConnection->sharedMemoryWanted, &fRoundTrips);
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
		XSetWindowBackground(x.display, x.root, PixelValue(color) & 0xffffff);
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
		attributes.colormap = DefaultColormap(c.display, DefaultScreen(c.display));
		attributes.event_mask = ExposureMask | StructureNotifyMask;
		attributes.override_redirect = window->popup;
		attributes.save_under = window->popup;
		XGeometry geometry = ToXGeometry(frame);
		::Window id = XCreateWindow(c.display, c.root, geometry.x, geometry.y,
			geometry.width, geometry.height, 0, c.depth, InputOutput,
			c.visual, CWBackPixmap | CWBorderPixel | CWBitGravity | CWColormap | CWEventMask
				| CWOverrideRedirect | CWSaveUnder, &attributes);
		window->id = id;
		window->parent = c.root;
		window->xFrame = frame;
		window->xTitle = title;
		c.windows[id] = window;

		if (window->popup) {
			Atom type = c.atoms[kNetWmWindowTypeTooltip];
			XChangeProperty(c.display, id, c.atoms[kNetWmWindowType], XA_ATOM, 32,
				PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
		} else {
			XSetWMProtocols(c.display, id, &c.atoms[kWmDeleteWindow], 1);
			SetSizeHints(c.display, id, frame, window->resizable);
			XWMHints hints = {};
			hints.flags = InputHint | StateHint;
			hints.input = True;
			hints.initial_state = NormalState;
			XSetWMHints(c.display, id, &hints);
			XClassHint classHint;
			classHint.res_name = const_cast<char*>(program_invocation_short_name);
			classHint.res_class = const_cast<char*>("Vorn");
			XSetClassHint(c.display, id, &classHint);
			if (window->borderless) {
				// Motif's hints: decorations given, none of them.
				long motif[5] = {2, 0, 0, 0, 0};
				XChangeProperty(c.display, id, c.atoms[kMotifWmHints],
					c.atoms[kMotifWmHints], 32, PropModeReplace,
					reinterpret_cast<unsigned char*>(motif), 5);
			}
		}
		SetTitle(c.display, id, c.atoms, title);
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
	bool queued = _Queue([this, window] {
		Connection& c = *fConnection;
		unsigned long id = window->id;
		if (id != 0) {
			XDestroyWindow(c.display, id);
			c.windows.erase(id);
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

void
X11Backend::Commit(Window* base, const PixelBufferView& picture, const IntRect& area, bool show)
{
	X11Window* window = static_cast<X11Window*>(base);
	std::lock_guard<std::mutex> locker(fLock);
	IntRect changed = area & window->picture.View().Bounds() & picture.Bounds();
	if (window->picture.InitCheck() == B_OK && changed.IsValid()) {
		CopyRows(picture, window->picture.View(), changed, false);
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
		if (window->id != 0)
			XRaiseWindow(fConnection->display, window->id);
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
		Connection& c = *fConnection;
		_RepaintExposed();
		// Every pixel is written below.
		PixelBuffer pixels;
		if (pixels.SetToUncleared(area.Width(), area.Height(), B_RGB32) != B_OK) {
			answer->Give(B_NO_MEMORY);
			return;
		}
		// From shared memory, rows packed, blue first; else as the server sends them.
		const uint8* bits = c.shared.Pixels(area.Width(), area.Height());
		size_t bytesPerRow = size_t(area.Width()) * 4;
		if (bits != nullptr
			&& !c.shared.Get(c.root, area.left, area.top, area.Width(), area.Height())) {
			bits = nullptr;
		}
		XImage* image = nullptr;
		if (bits == nullptr) {
			fRoundTrips++;
			image = XGetImage(c.display, c.root, area.left, area.top, unsigned(area.Width()),
				unsigned(area.Height()), AllPlanes, ZPixmap);
			if (image == nullptr) {
				answer->Give(B_ERROR);
				return;
			}
			if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
				bits = reinterpret_cast<const uint8*>(image->data);
				bytesPerRow = size_t(image->bytes_per_line);
			}
		}
		uint32 any = 0;
		for (int32 y = 0; y < area.Height(); y++) {
			uint32* row = reinterpret_cast<uint32*>(pixels.View().RowAt(y));
			if (bits != nullptr) {
				any |= OpaqueRow(row, bits + size_t(y) * bytesPerRow, area.Width());
				continue;
			}
			for (int32 x = 0; x < area.Width(); x++) {
				uint32 value = uint32(XGetPixel(image, x, y)) & 0xffffff;
				any |= value;
				row[x] = 0xff000000u | value;
			}
		}
		if (image != nullptr)
			XDestroyImage(image);
		if (any == 0 && c.xwayland && !c.warnedBlack) {
			c.warnedBlack = true;
			std::fprintf(stderr, "vorn: the X server runs under Wayland (Xwayland), which "
				"shows black where vorn reads the screen; bubbles are drawn over black\n");
		}
		{
			std::lock_guard<std::mutex> locker(answer->lock);
			answer->pixels = std::move(pixels);
		}
		answer->Give(B_OK);
	});
	std::lock_guard<std::mutex> locker(answer->lock);
	if (!answered)
		return B_TIMED_OUT;
	if (answer->status != B_OK)
		return answer->status;
	CopyRows(answer->pixels.View(), destination, answer->pixels.View().Bounds(), false);
	return B_OK;
}

status_t
X11Backend::Sync(bigtime_t timeout)
{
	auto answer = std::make_shared<Answer>();
	if (!_Queue([this, answer] {
			fRoundTrips++;
			XSync(fConnection->display, False);
			fConnection->exposuresComing = false;
			answer->Give(B_OK);
		})) {
		return B_OK;
	}
	std::unique_lock<std::mutex> locker(answer->lock);
	bool done = Deadline(timeout).Wait(answer->done, locker, [&] { return answer->ready; });
	return done ? B_OK : B_TIMED_OUT;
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
	std::unique_lock<std::mutex> locker(answer->lock);
	return answer->done.wait_for(locker, std::chrono::microseconds(kAnswerTimeout),
		[&] { return answer->ready; });
}

// Called with the backend locked.
void
X11Backend::_QueueUpdate(X11Window* window)
{
	if (window->updateQueued || fClosing)
		return;
	window->updateQueued = true;
	fQueue.push_back([this, window] { _Update(window); });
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
		uint8* shared = put.IsValid() ? c.shared.Ready(put.Width(), put.Height()) : nullptr;
		if (shared != nullptr) {
			PixelBufferView sharedView = window->picture.View();
			sharedView.bits = shared;
			sharedView.width = put.Width();
			sharedView.height = put.Height();
			sharedView.bytesPerRow = put.Width() * 4;
			CopyRows(window->picture.View(), sharedView, put, true);
			putShared = true;
		} else if (put.IsValid()) {
			if (c.staging.SetToUncleared(put.Width(), put.Height(), B_RGB32) == B_OK)
				CopyRows(window->picture.View(), c.staging.View(), put, true);
			else
				put = IntRect();
		}
	}
	::Window id = window->id;
	if (id == 0)
		return;

	if (frame != window->xFrame) {
		if (!window->popup)
			SetSizeHints(c.display, id, frame, window->resizable);
		XGeometry geometry = ToXGeometry(frame);
		window->configureSerial = NextRequest(c.display);
		XMoveResizeWindow(c.display, id, geometry.x, geometry.y, geometry.width,
			geometry.height);
		window->xFrame = frame;
		c.exposuresComing |= window->mapped;
	}
	if (title != window->xTitle) {
		SetTitle(c.display, id, c.atoms, title);
		window->xTitle = title;
	}
	if (!shown && window->mapped) {
		XUnmapWindow(c.display, id);
		window->mapped = false;
		c.exposuresComing = true;
	}
	if (mapping) {
		XMapWindow(c.display, id);
		window->mapped = true;
	}
	if (put.IsValid()) {
		const PixelBufferView& pixels = c.staging.View();
		bool whole = put.left == 0 && put.top == 0 && put.Width() == frame.Width()
			&& put.Height() == frame.Height();
		// The first put of its size grows the segment, then moves there.
		uint8* shared = putShared ? nullptr : c.shared.Pixels(put.Width(), put.Height());
		if (shared != nullptr) {
			PixelBufferView sharedView = pixels;
			sharedView.bits = shared;
			sharedView.bytesPerRow = put.Width() * 4;
			CopyRows(pixels, sharedView, pixels.Bounds(), false);
		}
		if (putShared || shared != nullptr) {
			if (whole)
				window->wholePutSerial = NextRequest(c.display);
			c.shared.Put(id, c.gc, put.left, put.top, put.Width(), put.Height());
			return;
		}
		XImage* image = XCreateImage(c.display, c.visual, unsigned(c.depth), ZPixmap, 0,
			reinterpret_cast<char*>(pixels.bits), unsigned(pixels.width),
			unsigned(pixels.height), 32, pixels.bytesPerRow);
		if (image != nullptr) {
			// The picture's bytes are blue, green, red, alpha whatever the server's order.
			image->byte_order = LSBFirst;
			if (whole)
				window->wholePutSerial = NextRequest(c.display);
			XPutImage(c.display, id, c.gc, image, 0, 0, put.left, put.top,
				unsigned(put.Width()), unsigned(put.Height()));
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
			case Expose:
			{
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
				if (window->popup || configure.serial < window->configureSerial)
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
			case ReparentNotify:
				window->parent = event.xreparent.parent;
				break;
			case ClientMessage:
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

void
X11Backend::_Configured(X11Window* window, const IntRect& frame)
{
	if (SameGeometry(frame, window->xFrame))
		return;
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

std::unique_ptr<DisplayBackend>
make_x11_backend(const char* displayName, std::string* error)
{
	return X11Backend::Open(displayName, error, true);
}

} // namespace BPrivate
