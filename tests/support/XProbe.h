// A test's own connection to an X server, to look at what a program put there as another
// client would: pixels of the root window, the top-level windows and their properties, and the
// messages a window manager sends. Used on the test's thread only.
#ifndef VORN_TESTS_XPROBE_H
#define VORN_TESTS_XPROBE_H

#include <algorithm>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include <GraphicsDefs.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

class XProbe {
public:
	struct TopLevel {
		::Window id;
		// Position as the server gives it, relative to the parent, which is the root window here.
		int x;
		int y;
		int width;
		int height;
		bool mapped;
		bool overrideRedirect;
		std::string name;
	};

	explicit XProbe(const char* displayName) : fDisplay(XOpenDisplay(displayName)) {}

	~XProbe()
	{
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
	}

	XProbe(const XProbe&) = delete;
	XProbe& operator=(const XProbe&) = delete;

	bool IsOpen() const { return fDisplay != nullptr; }
	::Display* Connection() const { return fDisplay; }
	::Window Root() const { return DefaultRootWindow(fDisplay); }

	// The root window's pixels in the area (or those of window, in its own coordinates), row by
	// row, alpha 255.
	std::vector<rgb_color> Pixels(int x, int y, int width, int height, ::Window window = 0) const
	{
		std::vector<rgb_color> pixels;
		XImage* image = XGetImage(fDisplay, window != 0 ? window : Root(), x, y, unsigned(width),
			unsigned(height), AllPlanes, ZPixmap);
		if (image == nullptr)
			return pixels;
		for (int row = 0; row < height; row++) {
			for (int column = 0; column < width; column++) {
				unsigned long value = XGetPixel(image, column, row);
				pixels.push_back(
					rgb_color{uint8(value >> 16), uint8(value >> 8), uint8(value), 255});
			}
		}
		XDestroyImage(image);
		return pixels;
	}

	rgb_color PixelAt(int x, int y) const { return Pixels(x, y, 1, 1).at(0); }

	// A window's own pixels in the area as the server holds them, alpha included: for a window
	// of a 32-bit visual, its premultiplied ARGB.
	std::vector<rgb_color> PixelsWithAlpha(int x, int y, int width, int height,
		::Window window) const
	{
		std::vector<rgb_color> pixels;
		XImage* image = XGetImage(fDisplay, window, x, y, unsigned(width), unsigned(height),
			AllPlanes, ZPixmap);
		if (image == nullptr)
			return pixels;
		for (int row = 0; row < height; row++) {
			for (int column = 0; column < width; column++) {
				unsigned long value = XGetPixel(image, column, row);
				pixels.push_back(rgb_color{uint8(value >> 16), uint8(value >> 8), uint8(value),
					uint8(value >> 24)});
			}
		}
		XDestroyImage(image);
		return pixels;
	}

	int Depth(::Window window) const
	{
		XWindowAttributes attributes = {};
		return XGetWindowAttributes(fDisplay, window, &attributes) ? attributes.depth : 0;
	}

	// The root's children, bottom first, with their geometry and _NET_WM_NAME.
	std::vector<TopLevel> TopLevels() const
	{
		std::vector<TopLevel> result;
		::Window root;
		::Window parent;
		::Window* children = nullptr;
		unsigned int count = 0;
		if (!XQueryTree(fDisplay, Root(), &root, &parent, &children, &count))
			return result;
		for (unsigned int i = 0; i < count; i++) {
			XWindowAttributes attributes;
			if (!XGetWindowAttributes(fDisplay, children[i], &attributes))
				continue;
			result.push_back(TopLevel{children[i], attributes.x, attributes.y, attributes.width,
				attributes.height, attributes.map_state == IsViewable,
				attributes.override_redirect != 0, Utf8Property(children[i], "_NET_WM_NAME")});
		}
		if (children != nullptr)
			XFree(children);
		return result;
	}

	std::vector<TopLevel> MappedTopLevels() const
	{
		std::vector<TopLevel> mapped;
		for (const TopLevel& window : TopLevels()) {
			if (window.mapped)
				mapped.push_back(window);
		}
		return mapped;
	}

	// The window of that _NET_WM_NAME anywhere in the tree (inside a window manager's frame
	// too), mapped or not; 0 when there is none. Windows that go while it looks (a window
	// manager's frames) are passed over.
	::Window FindNamed(const std::string& name) const
	{
		XSync(fDisplay, False);
		XErrorHandler previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
		::Window found = _FindNamed(name, Root());
		XSync(fDisplay, False);
		XSetErrorHandler(previous);
		return found;
	}

	bool Shows(::Window window) const
	{
		XWindowAttributes attributes;
		return XGetWindowAttributes(fDisplay, window, &attributes)
			&& attributes.map_state == IsViewable;
	}

	// The window's 32-bit property of that name, each value; empty when it has none.
	std::vector<unsigned long> CardinalProperty(::Window window, const char* name) const
	{
		Atom type;
		int format;
		unsigned long count;
		unsigned long after;
		unsigned char* data = nullptr;
		std::vector<unsigned long> values;
		if (XGetWindowProperty(fDisplay, window, Intern(name), 0, 64, False, AnyPropertyType, &type,
				&format, &count, &after, &data)
				== Success
			&& data != nullptr) {
			if (format == 32) {
				const long* longs = reinterpret_cast<const long*>(data);
				for (unsigned long i = 0; i < count; i++)
					values.push_back((unsigned long)longs[i] & 0xFFFFFFFFul);
			}
			XFree(data);
		}
		return values;
	}

	// What the user's click on a window's close button makes a window manager do, asked of the
	// window manager as pagers and task bars ask it (EWMH's _NET_CLOSE_WINDOW).
	void CloseThroughWindowManager(::Window window) const
	{
		AskWindowManager(window, "_NET_CLOSE_WINDOW", CurrentTime);
	}

	// What a pager does to put a window on another workspace (EWMH's _NET_WM_DESKTOP).
	void MoveToWorkspace(::Window window, long workspace) const
	{
		AskWindowManager(window, "_NET_WM_DESKTOP", workspace);
	}

	// A request about window to the window manager, from a pager (source indication 2).
	void AskWindowManager(::Window window, const char* request, long argument) const
	{
		XEvent event = Message(window, request, {argument, 2});
		XSendEvent(fDisplay, Root(), False, SubstructureNotifyMask | SubstructureRedirectMask,
			&event);
		XSync(fDisplay, False);
	}

	// Sends the window a window manager's _NET_WM_PING with timestamp and gives whether the
	// window's answer came back to the root window within the tests' timeout.
	bool Pings(::Window window, long timestamp) const
	{
		XSelectInput(fDisplay, Root(), SubstructureNotifyMask);
		XEvent event = Message(window, "WM_PROTOCOLS",
			{long(Intern("_NET_WM_PING")), timestamp, long(window)});
		XSendEvent(fDisplay, window, False, NoEventMask, &event);
		XSync(fDisplay, False);
		bool answered = false;
		for (int i = 0; i < 10000 && !answered; i++) {
			XEvent reply;
			while (!answered && XCheckTypedWindowEvent(fDisplay, Root(), ClientMessage, &reply)) {
				answered = reply.xclient.message_type == Intern("WM_PROTOCOLS")
					&& Atom(reply.xclient.data.l[0]) == Intern("_NET_WM_PING")
					&& reply.xclient.data.l[1] == timestamp
					&& ::Window(reply.xclient.data.l[2]) == window;
			}
			if (!answered)
				usleep(1000);
		}
		XSelectInput(fDisplay, Root(), NoEventMask);
		return answered;
	}

	std::string Utf8Property(::Window window, const char* name) const
	{
		Atom property = XInternAtom(fDisplay, name, False);
		Atom type;
		int format;
		unsigned long count;
		unsigned long after;
		unsigned char* data = nullptr;
		std::string value;
		if (XGetWindowProperty(fDisplay, window, property, 0, 1024, False, AnyPropertyType, &type,
				&format, &count, &after, &data)
				== Success
			&& data != nullptr) {
			if (format == 8)
				value.assign(reinterpret_cast<const char*>(data), count);
			XFree(data);
		}
		return value;
	}

	std::vector<Atom> Protocols(::Window window) const
	{
		Atom* atoms = nullptr;
		int count = 0;
		std::vector<Atom> result;
		if (XGetWMProtocols(fDisplay, window, &atoms, &count)) {
			result.assign(atoms, atoms + count);
			XFree(atoms);
		}
		return result;
	}

	// The window's WM_NORMAL_HINTS; flags 0 when it has none.
	XSizeHints SizeHints(::Window window) const
	{
		XSizeHints hints = {};
		long supplied = 0;
		if (!XGetWMNormalHints(fDisplay, window, &hints, &supplied))
			hints.flags = 0;
		return hints;
	}

	Atom Intern(const char* name) const { return XInternAtom(fDisplay, name, False); }

	// A client message of type about window, with up to five 32-bit values.
	XEvent Message(::Window window, const char* type, std::initializer_list<long> values) const
	{
		XEvent event = {};
		event.xclient.type = ClientMessage;
		event.xclient.window = window;
		event.xclient.message_type = Intern(type);
		event.xclient.format = 32;
		std::copy(values.begin(), values.end(), event.xclient.data.l);
		return event;
	}

	// What a window manager sends when the user clicks a window's close button.
	void SendDeleteRequest(::Window window) const
	{
		XEvent event
			= Message(window, "WM_PROTOCOLS", {long(Intern("WM_DELETE_WINDOW")), CurrentTime});
		XSendEvent(fDisplay, window, False, NoEventMask, &event);
		XSync(fDisplay, False);
	}

	// Another application's window: a mapped override-redirect window filled with color, on
	// top, or just below sibling in the stacking order (under a bubble) when one is given.
	::Window OpenColouredWindow(int x, int y, int width, int height, rgb_color color,
		::Window sibling = 0) const
	{
		XSetWindowAttributes attributes = {};
		attributes.background_pixel
			= (unsigned long)color.red << 16 | (unsigned long)color.green << 8 | color.blue;
		attributes.override_redirect = True;
		::Window window = XCreateWindow(fDisplay, Root(), x, y, unsigned(width), unsigned(height),
			0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect,
			&attributes);
		if (sibling != 0) {
			XWindowChanges changes = {};
			changes.sibling = sibling;
			changes.stack_mode = Below;
			XConfigureWindow(fDisplay, window, CWSibling | CWStackMode, &changes);
			XMapWindow(fDisplay, window);
		} else
			XMapRaised(fDisplay, window);
		XSync(fDisplay, False);
		return window;
	}

	// Moves window to (x, y), keeping its place in the stacking order.
	void Move(::Window window, int x, int y) const
	{
		XMoveWindow(fDisplay, window, x, y);
		XSync(fDisplay, False);
	}

	void Destroy(::Window window) const
	{
		XDestroyWindow(fDisplay, window);
		XSync(fDisplay, False);
	}

	void WarpPointer(int x, int y) const
	{
		XWarpPointer(fDisplay, 0, Root(), 0, 0, 0, 0, x, y);
		XSync(fDisplay, False);
	}

	void Pointer(int* x, int* y) const
	{
		::Window root;
		::Window child;
		// XQueryPointer writes through these pointers too, so they are needed although their
		// values are dropped.
		int windowX;
		int windowY;
		unsigned int mask;
		XQueryPointer(fDisplay, Root(), &root, &child, x, y, &windowX, &windowY, &mask);
	}

private:
	::Window _FindNamed(const std::string& name, ::Window below) const
	{
		::Window root;
		::Window parent;
		::Window* children = nullptr;
		unsigned int count = 0;
		if (!XQueryTree(fDisplay, below, &root, &parent, &children, &count))
			return 0;
		::Window found = 0;
		for (unsigned int i = 0; i < count && found == 0; i++) {
			if (Utf8Property(children[i], "_NET_WM_NAME") == name)
				found = children[i];
			else
				found = _FindNamed(name, children[i]);
		}
		if (children != nullptr)
			XFree(children);
		return found;
	}

	::Display* fDisplay;
};

#endif
