// A Wayland session of the tests' own, with Xwayland: weston on an X server (its X11 back end,
// in a window of the tests' Xvfb; its headless back end crashes Xwayland on a pointer warp),
// started with --xwayland, so that X clients of the display Name() names run under Xwayland as
// on a user's Wayland desktop. Stopped with the object or with the thread that made it; without
// weston or Xwayland the start fails, naming the Debian packages.
#ifndef VORN_TESTS_WESTON_H
#define VORN_TESTS_WESTON_H

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDirectory.h"
#include "support/Waiting.h"

class Weston {
public:
	// On the X server xDisplay names.
	explicit Weston(const std::string& xDisplay)
	{
		if (access("/usr/bin/weston", X_OK) != 0 || access("/usr/bin/Xwayland", X_OK) != 0) {
			fError = "weston or Xwayland was not found: install the Debian packages weston "
					 "xwayland (bash scripts/install-deps.sh)";
			return;
		}
		chmod(fRuntime.Path().c_str(), 0700);
		std::string log = fRuntime.File("weston.log");
		std::string socket = "vorn-test-" + std::to_string(getpid());
		fPid = fork();
		if (fPid == 0) {
			prctl(PR_SET_PDEATHSIG, SIGTERM);
			int null = open("/dev/null", O_RDWR);
			dup2(null, 0);
			dup2(null, 1);
			dup2(null, 2);
			setenv("DISPLAY", xDisplay.c_str(), 1);
			setenv("XDG_RUNTIME_DIR", fRuntime.Path().c_str(), 1);
			unsetenv("WAYLAND_DISPLAY");
			std::string logOption = "--log=" + log;
			std::string socketOption = "--socket=" + socket;
			execl("/usr/bin/weston", "weston", "--backend=x11-backend.so", "--xwayland",
				"--width=1024", "--height=768", socketOption.c_str(), logOption.c_str(), nullptr);
			_exit(127);
		}
		// Weston names the X display it listens on once it is ready for X clients.
		const std::string mark = "xserver listening on display ";
		bool ready = WaitUntil([&] {
			std::ifstream file(log);
			std::stringstream text;
			text << file.rdbuf();
			size_t at = text.str().find(mark);
			if (at == std::string::npos)
				return false;
			size_t end = text.str().find('\n', at);
			if (end == std::string::npos)
				return false;
			fName = text.str().substr(at + mark.size(), end - at - mark.size());
			return true;
		});
		if (!ready)
			fError = "weston did not start Xwayland in time (its log: " + log + ")";
	}

	~Weston()
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGTERM);
		waitpid(fPid, nullptr, 0);
	}

	Weston(const Weston&) = delete;
	Weston& operator=(const Weston&) = delete;

	bool IsRunning() const { return fError.empty(); }
	const std::string& Error() const { return fError; }
	// The X display of its Xwayland (":N").
	const std::string& Name() const { return fName; }

private:
	TempDirectory fRuntime;
	pid_t fPid = -1;
	std::string fName;
	std::string fError;
};

#endif
