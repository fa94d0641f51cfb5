// The desktop programs an X11 test program may run under, beside the bare server: a reparenting
// window manager (openbox), a compositing manager (xcompmgr) or both, started on the tests' Xvfb
// and waited for until it has taken the screen (the window manager frames a window, the
// compositor owns _NET_WM_CM_S0), stopped with the object or with the thread that made it.
// Without the program the start fails, naming the Debian package.
#ifndef VORN_TESTS_XDESKTOP_H
#define VORN_TESTS_XDESKTOP_H

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "support/Waiting.h"

class XDesktop {
public:
	// "openbox", "xcompmgr", or both as "openbox+xcompmgr" (a window manager under a compositor,
	// as most desktops are), on the server displayName names.
	XDesktop(const std::string& name, const std::string& displayName)
	{
		// Open for as long as the desktop runs: the server gives a connection that closed its
		// number, and with it the ids of its windows, to the next one, and a window manager
		// that is slow to forget a window it checked with would take a test's window of the
		// same id for it, and frame it, override-redirect as it may be.
		fDisplay = XOpenDisplay(displayName.c_str());
		if (fDisplay == nullptr) {
			fError = "no connection to " + displayName;
			return;
		}
		size_t start = 0;
		while (fError.empty() && start <= name.size()) {
			size_t end = std::min(name.find('+', start), name.size());
			_Start(name.substr(start, end - start), displayName);
			start = end + 1;
		}
	}

	~XDesktop()
	{
		for (pid_t pid : fPids) {
			kill(pid, SIGTERM);
			waitpid(pid, nullptr, 0);
		}
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
	}

	XDesktop(const XDesktop&) = delete;
	XDesktop& operator=(const XDesktop&) = delete;

	bool IsRunning() const { return fError.empty(); }
	const std::string& Error() const { return fError; }

private:
	void _Start(const std::string& name, const std::string& displayName)
	{
		std::string program = "/usr/bin/" + name;
		if (access(program.c_str(), X_OK) != 0) {
			fError = program + " was not found: install the Debian package " + name
				+ " (bash scripts/install-deps.sh)";
			return;
		}
		pid_t pid = fork();
		if (pid == 0) {
			prctl(PR_SET_PDEATHSIG, SIGTERM);
			int null = open("/dev/null", O_RDWR);
			dup2(null, 0);
			dup2(null, 1);
			dup2(null, 2);
			setenv("DISPLAY", displayName.c_str(), 1);
			// The compositor as the users ran it: client-side, with shadows.
			if (name == "xcompmgr")
				execl(program.c_str(), "xcompmgr", "-c", nullptr);
			else
				execl(program.c_str(), name.c_str(), nullptr);
			_exit(127);
		}
		fPids.push_back(pid);
		bool ready = WaitUntil([&] {
			return name == "xcompmgr" ? _OwnsCompositing(fDisplay) : _ManagesWindows(fDisplay);
		});
		if (!ready)
			fError = name + " did not take the screen in time";
	}

	static bool _OwnsCompositing(::Display* display)
	{
		Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
		return XGetSelectionOwner(display, selection) != 0;
	}

	// Whether the window manager frames and maps a window now: openbox claims the screen
	// before it manages windows, and a window mapped in between stays unmapped.
	static bool _ManagesWindows(::Display* display)
	{
		::Window window
			= XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
		XMapWindow(display, window);
		XSync(display, False);
		bool managed = WaitUntil(
			[&] {
				::Window root;
				::Window parent = 0;
				::Window* children = nullptr;
				unsigned int count = 0;
				XWindowAttributes attributes;
				if (XQueryTree(display, window, &root, &parent, &children, &count)
					&& children != nullptr) {
					XFree(children);
				}
				return parent != root && XGetWindowAttributes(display, window, &attributes)
					&& attributes.map_state == IsViewable;
			},
			kTimeout / 4);
		XDestroyWindow(display, window);
		XSync(display, False);
		return managed;
	}

	std::vector<pid_t> fPids;
	::Display* fDisplay = nullptr;
	std::string fError;
};

#endif
