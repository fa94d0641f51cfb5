// The bubble on an X server (an Xvfb of the benchmark's own): Show until its pixels are on the
// server, Hide until they are gone, against the floor of what any client pays for the same
// pixels: a read of the bubble's area from the root window plus a map, a put and a sync of a
// window of its size. The counter "round trips" is the requests per Show that waited for the
// server's reply. Large reads and puts, through shared memory and through the socket.
//
// With VORN_BENCH_COMPOSITOR=1 xcompmgr -c composites the server (Debian package xcompmgr): the
// bubble is then a window of the 32-bit visual, and Show reads no pixels.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include <Application.h>
#include <InterfaceDefs.h>
#include <Screen.h>
#include <Window.h>

#include <vorn/Bubble.h>

#include "render/PixelBuffer.h"
#include "server/Display.h"
#include "server/X11Backend.h"
#include "support/XvfbServer.h"
// Last: Xlib's macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const char* kText = "Saved by the benchmark";
// Longer than any put takes.
const bigtime_t kWait = 10 * 1000000;

// One X server, one application and one bubble for the whole run.
struct Setting {
	std::unique_ptr<XvfbServer> server;
	pid_t compositor = -1;
	BApplication* application = nullptr;
	MBubble* bubble = nullptr;
	bool ready = false;

	Setting()
	{
		server = std::make_unique<XvfbServer>(1024, 768);
		if (!server->IsRunning()) {
			std::fprintf(stderr, "%s\n", server->Error().c_str());
			return;
		}
		const char* composited = std::getenv("VORN_BENCH_COMPOSITOR");
		if (composited != nullptr && std::strcmp(composited, "1") == 0 && !StartCompositor())
			return;
		setenv("DISPLAY", server->Name().c_str(), 1);
		setenv("VORN_DISPLAY", "x11", 1);
		application = new BApplication("application/x-vnd.vorn-bench-x11");
		if (std::string(BPrivate::Display::Default().Backend().Name()) != "x11")
			return;
		set_mouse_position(400, 300);
		bubble = new MBubble("bench", kText);
		ready = true;
	}

	// Starts xcompmgr -c on the server and waits, at most 10 seconds, until it owns
	// _NET_WM_CM_S0.
	bool StartCompositor()
	{
		compositor = fork();
		if (compositor == 0) {
			int null = open("/dev/null", O_RDWR);
			dup2(null, 1);
			dup2(null, 2);
			setenv("DISPLAY", server->Name().c_str(), 1);
			execl("/usr/bin/xcompmgr", "xcompmgr", "-c", nullptr);
			_exit(127);
		}
		::Display* display = XOpenDisplay(server->Name().c_str());
		if (compositor < 0 || display == nullptr) {
			std::fprintf(stderr, "xcompmgr could not be started\n");
			return false;
		}
		Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
		bool owned = false;
		for (int i = 0; i < 1000 && !owned; i++) {
			owned = XGetSelectionOwner(display, selection) != 0;
			if (!owned)
				usleep(10000);
		}
		XCloseDisplay(display);
		if (!owned)
			std::fprintf(stderr, "xcompmgr (Debian package xcompmgr) did not start\n");
		return owned;
	}
};

Setting&
TheSetting()
{
	// At exit the display lets go of the server first, then the server stops.
	static Setting* sSetting = [] {
		Setting* setting = new Setting;
		std::atexit([] {
			if (sSetting->ready)
				BPrivate::Display::Default().Backend().Close();
			if (sSetting->compositor > 0) {
				kill(sSetting->compositor, SIGTERM);
				waitpid(sSetting->compositor, nullptr, 0);
			}
			sSetting->server.reset();
		});
		return setting;
	}();
	return *sSetting;
}

BPrivate::X11Backend&
Backend()
{
	return static_cast<BPrivate::X11Backend&>(BPrivate::Display::Default().Backend());
}

void
BM_ShowToPixels(benchmark::State& state)
{
	Setting& setting = TheSetting();
	if (!setting.ready) {
		state.SkipWithError("no Xvfb (Debian package xvfb) or no X11 display");
		return;
	}
	BScreen screen;
	uint64 roundTrips = 0;
	for (auto _ : state) {
		uint64 before = Backend().RoundTrips();
		setting.bubble->Show();
		roundTrips += Backend().RoundTrips() - before;
		screen.WaitForRetrace();
		state.PauseTiming();
		setting.bubble->Hide();
		screen.WaitForRetrace();
		state.ResumeTiming();
	}
	state.counters["round trips"]
		= benchmark::Counter(double(roundTrips), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShowToPixels)->Unit(benchmark::kMicrosecond);

void
BM_HideToGone(benchmark::State& state)
{
	Setting& setting = TheSetting();
	if (!setting.ready) {
		state.SkipWithError("no Xvfb (Debian package xvfb) or no X11 display");
		return;
	}
	BScreen screen;
	for (auto _ : state) {
		state.PauseTiming();
		setting.bubble->Show();
		screen.WaitForRetrace();
		state.ResumeTiming();
		setting.bubble->Hide();
		screen.WaitForRetrace();
	}
}
BENCHMARK(BM_HideToGone)->Unit(benchmark::kMicrosecond);

// The floor, on a connection of the benchmark's own: the bubble's area read from the root,
// then a window of its size mapped, its pixels put, and the server waited for.
void
BM_RoundTripFloor(benchmark::State& state)
{
	Setting& setting = TheSetting();
	if (!setting.ready) {
		state.SkipWithError("no Xvfb (Debian package xvfb) or no X11 display");
		return;
	}
	BScreen screen;
	setting.bubble->Show();
	screen.WaitForRetrace();
	BRect frame;
	for (int32 i = 0; i < be_app->CountWindows(); i++) {
		BWindow* window = be_app->WindowAt(i);
		if (std::strcmp(window->Title(), "BubbleWindow") == 0)
			frame = window->Frame();
	}
	setting.bubble->Hide();
	screen.WaitForRetrace();
	unsigned width = unsigned(frame.IntegerWidth() + 1);
	unsigned height = unsigned(frame.IntegerHeight() + 1);

	::Display* display = XOpenDisplay(setting.server->Name().c_str());
	::Window root = DefaultRootWindow(display);
	XSetWindowAttributes attributes = {};
	attributes.override_redirect = True;
	int x = int(frame.left);
	int y = int(frame.top);
	::Window window = XCreateWindow(display, root, x, y, width, height, 0, CopyFromParent,
		InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
	GC gc = XCreateGC(display, window, 0, nullptr);
	std::vector<char> pixels(size_t(width) * height * 4, char(0x80));
	XImage* image = XCreateImage(display, DefaultVisual(display, DefaultScreen(display)),
		unsigned(DefaultDepth(display, DefaultScreen(display))), ZPixmap, 0, pixels.data(), width,
		height, 32, 0);
	for (auto _ : state) {
		XImage* copy = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
		XDestroyImage(copy);
		XMapWindow(display, window);
		XPutImage(display, window, gc, image, 0, 0, 0, 0, width, height);
		XSync(display, False);
		state.PauseTiming();
		XUnmapWindow(display, window);
		XSync(display, False);
		state.ResumeTiming();
	}
	image->data = nullptr;
	XDestroyImage(image);
	XFreeGC(display, gc);
	XDestroyWindow(display, window);
	XCloseDisplay(display);
}
BENCHMARK(BM_RoundTripFloor)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// Another backend on the same server, with shared memory (1) or without (0).
std::unique_ptr<BPrivate::X11Backend>
OwnBackend(benchmark::State& state)
{
	std::string error;
	std::unique_ptr<BPrivate::X11Backend> backend
		= BPrivate::X11Backend::Open(TheSetting().server->Name().c_str(), &error,
			state.range(0) != 0);
	if (backend == nullptr) {
		state.SkipWithError(error.c_str());
	} else if (backend->SharesMemory() != (state.range(0) != 0)) {
		state.SkipWithError("the server shares no memory");
		backend->Close();
		backend.reset();
	}
	return backend;
}

// BScreen::ReadBitmap of the whole 1024 × 768 screen, as write_screen_png does it.
void
BM_ReadWholeScreen(benchmark::State& state)
{
	if (!TheSetting().ready) {
		state.SkipWithError("no Xvfb (Debian package xvfb) or no X11 display");
		return;
	}
	std::unique_ptr<BPrivate::X11Backend> backend = OwnBackend(state);
	if (backend == nullptr)
		return;
	BPrivate::PixelBuffer screen;
	screen.SetTo(backend->Frame().Width(), backend->Frame().Height(), B_RGB32);
	for (auto _ : state)
		backend->ReadScreen(backend->Frame(), screen.View());
	backend->Close();
}
BENCHMARK(BM_ReadWholeScreen)->ArgName("shared")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A whole 600 × 400 window (the demo's) committed until it is on the server.
void
BM_PutWindow(benchmark::State& state)
{
	if (!TheSetting().ready) {
		state.SkipWithError("no Xvfb (Debian package xvfb) or no X11 display");
		return;
	}
	std::unique_ptr<BPrivate::X11Backend> backend = OwnBackend(state);
	if (backend == nullptr)
		return;
	BPrivate::IntRect frame(100, 100, 699, 499);
	BPrivate::WindowStyle style;
	style.popup = true;
	BPrivate::DisplayBackend::Window* window
		= backend->CreateWindow(frame, make_color(216, 216, 216), style);
	BPrivate::PixelBuffer picture;
	picture.SetTo(frame.Width(), frame.Height(), B_RGB32);
	backend->Commit(window, picture.View(), picture.View().Bounds(), true);
	backend->Sync(kWait);
	for (auto _ : state) {
		backend->Commit(window, picture.View(), picture.View().Bounds(), false);
		backend->Sync(kWait);
	}
	backend->DeleteWindow(window);
	backend->Close();
}
BENCHMARK(BM_PutWindow)->ArgName("shared")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
