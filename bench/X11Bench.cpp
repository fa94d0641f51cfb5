// The bubble on an X server (an Xvfb of the benchmark's own): Show until its pixels are on the
// server, Hide until they are gone, against the floor of what any client pays for the same
// pixels: a read of the bubble's area from the root window plus a map, a put and a sync of a
// window of its size. The counter "round trips" is the requests per Show that waited for the
// server's reply.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <Application.h>
#include <InterfaceDefs.h>
#include <Screen.h>
#include <Window.h>

#include <vorn/Bubble.h>

#include "server/Display.h"
#include "server/X11Backend.h"
#include "support/XvfbServer.h"
// Last: Xlib's macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const char* kText = "Saved by the benchmark";

// One X server, one application and one bubble for the whole run.
struct Setting {
	std::unique_ptr<XvfbServer> server;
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
		setenv("DISPLAY", server->Name().c_str(), 1);
		setenv("VORN_DISPLAY", "x11", 1);
		application = new BApplication("application/x-vnd.vorn-bench-x11");
		if (std::string(BPrivate::Display::Default().Backend().Name()) != "x11")
			return;
		set_mouse_position(400, 300);
		bubble = new MBubble("bench", kText);
		ready = true;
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
	state.counters["round trips"] = benchmark::Counter(double(roundTrips),
		benchmark::Counter::kAvgIterations);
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
		unsigned(DefaultDepth(display, DefaultScreen(display))), ZPixmap, 0, pixels.data(),
		width, height, 32, 0);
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
