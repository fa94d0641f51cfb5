// The hints an X11 window gives the window manager: its title, its size and whether it may be
// resized, what kind of window it is, and how it wants to be decorated and closed.
#include "X11Backend.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

// After every header of ours: Xlib's macros (None, Bool, Status, True) would clash with them.
#include "server/X11Connection.h"

namespace BPrivate {

const char* const kX11AtomNames[kAtomCount] = {
	"WM_PROTOCOLS",
	"WM_DELETE_WINDOW",
	"_NET_WM_NAME",
	"UTF8_STRING",
	"_NET_WM_WINDOW_TYPE",
	"_NET_WM_WINDOW_TYPE_TOOLTIP",
	"_MOTIF_WM_HINTS",
	"_NET_WM_PING",
	"_NET_WM_PID",
	"_NET_WM_DESKTOP",
	"_NET_WM_STATE",
	"_NET_WM_STATE_STICKY",
};

namespace {

bool
IsAscii(const std::string& text)
{
	return std::all_of(text.begin(), text.end(),
		[](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

void
x11_set_title(::Display* display, ::Window id, const Atom* atoms, const std::string& title)
{
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(title.c_str());
	XChangeProperty(display, id, atoms[kNetWmName], atoms[kUtf8String], 8, PropModeReplace, bytes,
		int(title.size()));
	// WM_NAME is Latin-1 by the old rules; a title beyond ASCII goes as UTF-8, which window
	// managers read as well.
	XChangeProperty(display, id, XA_WM_NAME, IsAscii(title) ? XA_STRING : atoms[kUtf8String], 8,
		PropModeReplace, bytes, int(title.size()));
}

void
x11_set_size_hints(::Display* display, ::Window id, const IntRect& frame, bool resizable)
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

bool
x11_answer_ping(::Display* display, ::Window root, const Atom* atoms,
	const XClientMessageEvent& message)
{
	if (message.message_type != atoms[kWmProtocols] || message.format != 32
		|| Atom(message.data.l[0]) != atoms[kNetWmPing]) {
		return false;
	}
	// The ping goes back to the root window, as it came, for the window manager to see.
	XEvent answer = {};
	answer.xclient = message;
	answer.xclient.window = root;
	XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &answer);
	return true;
}

// On the backend's thread, for the X window just made.
void
X11Backend::_SetHints(X11Window* window, const IntRect& frame, const std::string& title)
{
	Connection& c = *fConnection;
	::Window id = window->id;

	// Which process on which machine the window is of: what a window manager needs to end a
	// program that no longer answers its pings.
	long pid = long(getpid());
	XChangeProperty(c.display, id, c.atoms[kNetWmPid], XA_CARDINAL, 32, PropModeReplace,
		reinterpret_cast<unsigned char*>(&pid), 1);
	char host[256] = {};
	if (gethostname(host, sizeof(host) - 1) == 0) {
		XChangeProperty(c.display, id, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
			reinterpret_cast<unsigned char*>(host), int(std::strlen(host)));
	}

	if (window->popup) {
		Atom type = c.atoms[kNetWmWindowTypeTooltip];
		XChangeProperty(c.display, id, c.atoms[kNetWmWindowType], XA_ATOM, 32, PropModeReplace,
			reinterpret_cast<unsigned char*>(&type), 1);
	} else {
		Atom protocols[2] = {c.atoms[kWmDeleteWindow], c.atoms[kNetWmPing]};
		XSetWMProtocols(c.display, id, protocols, 2);
		if (window->allWorkspaces) {
			long everyDesktop = 0xFFFFFFFF;
			XChangeProperty(c.display, id, c.atoms[kNetWmDesktop], XA_CARDINAL, 32, PropModeReplace,
				reinterpret_cast<unsigned char*>(&everyDesktop), 1);
			// Window managers that take the desktop number as an index (xfwm4 puts such a
			// window on its last workspace) keep a sticky window on every one.
			Atom sticky = c.atoms[kNetWmStateSticky];
			XChangeProperty(c.display, id, c.atoms[kNetWmState], XA_ATOM, 32, PropModeReplace,
				reinterpret_cast<unsigned char*>(&sticky), 1);
		}
		x11_set_size_hints(c.display, id, frame, window->resizable);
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
			XChangeProperty(c.display, id, c.atoms[kMotifWmHints], c.atoms[kMotifWmHints], 32,
				PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
		}
	}
	x11_set_title(c.display, id, c.atoms, title);
}

} // namespace BPrivate
