// The X11 display under an Xvfb of the test's own, looked at through a second connection as
// another client would: the screen and the pointer are the server's, a titled window is a
// managed X window that shows its views' pixels 1:1 wherever it moves, the window manager's
// close button asks the window to quit, and nothing is left on the server once the
// application has quit. Large pictures and reads go through shared memory, and give the same
// pixels as those through the socket.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Messenger.h>
#include <Screen.h>
#include <Window.h>

#include <vorn/Bitmap.h>

#include "render/Blend.h"
#include "render/Painter.h"
#include "render/PixelBuffer.h"
#include "server/Display.h"
#include "server/X11Backend.h"
#include "server/X11Pixels.h"
#include "support/Pixels.h"
#include "support/Waiting.h"
// Last: Xlib's macros.
#include "support/X11Test.h"
#include "server/X11SharedMemory.h"

using BPrivate::IntRect;
using BPrivate::PixelBuffer;
using BPrivate::X11Backend;

namespace {

class X11DisplayTest : public X11Test {
protected:
	void SetUp() override
	{
		X11Test::SetUp();
		Flush();
	}

	// The one mapped top-level window of that name.
	XProbe::TopLevel Find(const std::string& name)
	{
		// Zeroed, so that a caller gets an id of 0 when no window matches. With duplicates the
		// last match is returned and the count check fails the test.
		XProbe::TopLevel found = {};
		int count = 0;
		for (const XProbe::TopLevel& window : fProbe.MappedTopLevels()) {
			if (window.name == name) {
				found = window;
				count++;
			}
		}
		EXPECT_EQ(count, 1) << "windows named \"" << name << "\"";
		return found;
	}

	// Whether the server's pixels in the area are those of bitmap from its (0, 0).
	::testing::AssertionResult ShowsBitmap(int x, int y, const BBitmap* bitmap)
	{
		int width = bitmap->Bounds().IntegerWidth() + 1;
		int height = bitmap->Bounds().IntegerHeight() + 1;
		std::vector<rgb_color> pixels = fProbe.Pixels(x, y, width, height);
		if (pixels.size() != size_t(width * height))
			return ::testing::AssertionFailure() << "the root window could not be read";
		for (int row = 0; row < height; row++) {
			for (int column = 0; column < width; column++) {
				rgb_color expected = PixelAt(bitmap, column, row);
				expected.alpha = 255;
				if (pixels[size_t(row * width + column)] != expected) {
					return ::testing::AssertionFailure()
						<< "pixel (" << column << ", " << row << ") is "
						<< pixels[size_t(row * width + column)] << ", not " << expected;
				}
			}
		}
		return ::testing::AssertionSuccess();
	}
};

// A picture in which every pixel differs from its neighbours.
BBitmap*
MakePattern(int32 width, int32 height)
{
	// The caller gets a new bitmap to own. Red steps by 3 along a row and green by 5 down a
	// column. Since uint8 wraps at 256, neighbours still differ past the wrap, and a picture
	// shifted by one pixel cannot pass for the right one.
	BBitmap* bitmap = new BBitmap(BRect(0, 0, width - 1, height - 1), B_RGB32);
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++)
			SetPixelAt(bitmap, x, y, make_color(uint8(x * 3), uint8(y * 5), uint8(x ^ y), 255));
	}
	return bitmap;
}

// vorn's own copy of a composited screen blends its windows of the 32-bit visual, whose pixels
// are premultiplied, over what lies below them as a compositor does: each colour channel
// source + round(below · (255 − alpha) / 255), kept at most 255 for pixels that are not truly
// premultiplied; the copy stays opaque.
TEST(X11PixelsTest, PremultipliedPixelsAreBlendedOverTheScreenAsACompositorBlendsThem)
{
	struct Case {
		const char* name;
		rgb_color source;
		rgb_color below;
		rgb_color blended;
	};
	const Case kCases[] = {
		{"nothing", {0, 0, 0, 0}, {200, 60, 40, 255}, {200, 60, 40, 255}},
		{"opaque", {10, 20, 30, 255}, {200, 60, 40, 255}, {10, 20, 30, 255}},
		// The bubble's body over its shadow: white at 180 over black at 20.
		{"the body", {180, 180, 180, 186}, {200, 60, 40, 255}, {234, 196, 191, 255}},
		{"half black", {0, 0, 0, 128}, {255, 101, 1, 255}, {127, 50, 0, 255}},
		{"not premultiplied", {250, 0, 0, 10}, {255, 255, 255, 255}, {255, 245, 245, 255}},
	};
	for (const Case& test : kCases) {
		SCOPED_TRACE(test.name);
		uint8 row[8];
		uint8 source[8];
		for (int i = 0; i < 2; i++) {
			BPrivate::write_pixel(row + 4 * i, test.below);
			row[4 * i + BPrivate::kAlphaByte] = uint8(i * 77);
			BPrivate::write_pixel(source + 4 * i, test.source);
		}
		BPrivate::x11_premultiplied_over_row(row, source, 2);
		EXPECT_EQ(BPrivate::read_pixel(row), test.blended);
		EXPECT_EQ(BPrivate::read_pixel(row + 4), test.blended);
	}
}

TEST_F(X11DisplayTest, TheScreenAndItsDesktopAreTheServers)
{
	BScreen screen;
	EXPECT_EQ(screen.Frame(),
		BRect(0, 0, XvfbEnvironment::kWidth - 1, XvfbEnvironment::kHeight - 1));
	EXPECT_EQ(screen.ColorSpace(), B_RGB32);
	for (rgb_color color : {make_color(200, 30, 40), make_color(0, 0, 1), kDesktop}) {
		screen.SetDesktopColor(color);
		Flush();
		EXPECT_EQ(screen.DesktopColor(), color);
		EXPECT_EQ(fProbe.PixelAt(0, 0), color);
		EXPECT_EQ(fProbe.PixelAt(XvfbEnvironment::kWidth - 1, XvfbEnvironment::kHeight - 1), color);

		BBitmap* copy = nullptr;
		BRect area(-2, -2, 3, 3);
		ASSERT_EQ(screen.GetBitmap(&copy, false, &area), B_OK);
		EXPECT_EQ(PixelAt(copy, 0, 0), make_color(0, 0, 0)) << "off the screen is black";
		EXPECT_EQ(PixelAt(copy, 2, 2), color);
		EXPECT_EQ(PixelAt(copy, 5, 5), color);
		delete copy;
	}
}

TEST_F(X11DisplayTest, ThePointerIsTheServers)
{
	struct Case {
		int32 x;
		int32 y;
		int expectedX;
		int expectedY;
	} cases[] = {
		{123, 45, 123, 45},
		{0, 0, 0, 0},
		{-5, 9999, 0, XvfbEnvironment::kHeight - 1},
	};
	for (const Case& test : cases) {
		set_mouse_position(test.x, test.y);
		Flush();
		// Values no pointer position can have, so a query that fails is not mistaken for the
		// corner (0, 0).
		int x = -1;
		int y = -1;
		fProbe.Pointer(&x, &y);
		EXPECT_EQ(x, test.expectedX);
		EXPECT_EQ(y, test.expectedY);
	}

	// Moved by someone else: read from the server, not remembered.
	fProbe.WarpPointer(600, 500);
	BPoint where;
	uint32 buttons = 7;
	ASSERT_EQ(get_mouse(&where, &buttons), B_OK);
	EXPECT_EQ(where, BPoint(600, 500));

	BWindow* window = new BWindow(BRect(100, 50, 199, 149), "pointer", B_TITLED_WINDOW_LOOK,
		B_NORMAL_WINDOW_FEEL, 0, B_CURRENT_WORKSPACE);
	BView* view = new BView(BRect(10, 20, 49, 59), "view", B_FOLLOW_NONE, 0);
	window->Lock();
	window->AddChild(view);
	// Passing false asks for the pointer as it is now, without looking for mouse messages waiting
	// in the window's queue.
	view->GetMouse(&where, &buttons, false);
	window->Unlock();
	// The view's origin on the screen is the window's (100, 50) plus the view's (10, 20), that is
	// (110, 70), so the pointer is at (490, 430) in the view. The window need not be shown for
	// this.
	EXPECT_EQ(where, BPoint(600 - 110, 500 - 70));
	// Quit() needs the window locked and ends by deleting it, so the pointer must not be used
	// afterwards.
	window->Lock();
	window->Quit();
}

TEST_F(X11DisplayTest, ATitledWindowIsManagedAndShowsItsBitmapOneToOneWhereverItGoes)
{
	// Letters outside ASCII check that the title reaches the server and comes back unharmed.
	const char* title = "Größe – Bild";
	// Two equal bitmaps: one goes to the view, and the other stays with the test for comparing,
	// whatever becomes of the first.
	BBitmap* pattern = MakePattern(64, 48);
	BBitmap* reference = MakePattern(64, 48);
	BWindow* window = new BWindow(BRect(100, 80, 163, 127), title, B_TITLED_WINDOW_LOOK,
		B_NORMAL_WINDOW_FEEL, 0, B_CURRENT_WORKSPACE);
	BitmapView* view = new BitmapView(pattern, BRect(0, 0, 63, 47), "picture",
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	window->Lock();
	window->AddChild(view);
	window->Unlock();
	window->Show();
	Flush();

	XProbe::TopLevel shown = Find(title);
	EXPECT_FALSE(shown.overrideRedirect) << "a titled window is left to the window manager";
	// The position is that of the window's contents, without any offset for decoration.
	EXPECT_EQ(shown.x, 100);
	EXPECT_EQ(shown.y, 80);
	EXPECT_EQ(shown.width, 64);
	EXPECT_EQ(shown.height, 48);
	std::vector<Atom> protocols = fProbe.Protocols(shown.id);
	EXPECT_NE(std::find(protocols.begin(), protocols.end(), fProbe.Intern("WM_DELETE_WINDOW")),
		protocols.end());
	EXPECT_TRUE(ShowsBitmap(100, 80, reference));

	window->Lock();
	window->MoveTo(300, 200);
	window->Unlock();
	Flush();
	EXPECT_TRUE(ShowsBitmap(300, 200, reference));
	EXPECT_EQ(fProbe.PixelAt(100, 80), kDesktop) << "the old place shows the desktop again";
	EXPECT_EQ(fProbe.PixelAt(163, 127), kDesktop);

	window->Lock();
	// ResizeTo takes the distance between the first and last pixel, one less than the count: 93
	// and 67 make a window of 94 by 68.
	window->ResizeTo(63 + 30, 47 + 20);
	window->SetTitle("renamed");
	window->Unlock();
	Flush();
	// Finding the window by its new name also shows that the title change arrived.
	XProbe::TopLevel resized = Find("renamed");
	EXPECT_EQ(resized.width, 94);
	EXPECT_EQ(resized.height, 68);
	EXPECT_TRUE(ShowsBitmap(300, 200, reference));
	// This is the bottom right pixel of the grown window. The view keeps its 64 by 48 in the
	// opposite corner and does not cover it.
	EXPECT_EQ(fProbe.PixelAt(300 + 93, 200 + 67), make_color(216, 216, 216))
		<< "the new part shows the window's own background";

	window->Lock();
	window->Quit();
	Flush();
	// Unmapped windows are searched as well, since a window that was merely hidden would be
	// missing from the mapped ones.
	for (const XProbe::TopLevel& left : fProbe.TopLevels())
		EXPECT_NE(left.name, "renamed") << "a quit window's X window is destroyed";
	EXPECT_EQ(fProbe.PixelAt(320, 220), kDesktop);
	delete reference;
}

TEST_F(X11DisplayTest, AWindowThatKeepsItsSizeSaysSoToTheWindowManager)
{
	for (uint32 flags : {uint32(0), uint32(B_NOT_RESIZABLE)}) {
		bool fixed = flags != 0;
		std::string title = fixed ? "fixed size" : "any size";
		BWindow* window = new BWindow(BRect(30, 40, 129, 89), title.c_str(), B_TITLED_WINDOW_LOOK,
			B_NORMAL_WINDOW_FEEL, flags, B_CURRENT_WORKSPACE);
		window->Show();
		Flush();
		XSizeHints hints = fProbe.SizeHints(Find(title).id);
		EXPECT_EQ(hints.x, 30);
		EXPECT_EQ(hints.y, 40);
		EXPECT_EQ((hints.flags & USPosition) != 0, true) << "placed where it asks";
		EXPECT_NE(hints.flags & PWinGravity, 0);
		EXPECT_EQ(hints.win_gravity, StaticGravity) << "decorated around its frame";
		// Either size limit makes this true, so a resizable window must announce neither of them.
		// The exact values are checked below for the fixed one.
		EXPECT_EQ((hints.flags & (PMinSize | PMaxSize)) != 0, fixed) << title;
		if (fixed) {
			// The frame runs from 30 to 129 and from 40 to 89, which is 100 by 50 pixels. Minimum
			// and maximum are equal, and that is what fixes the size.
			EXPECT_EQ(hints.min_width, 100);
			EXPECT_EQ(hints.max_width, 100);
			EXPECT_EQ(hints.min_height, 50);
			EXPECT_EQ(hints.max_height, 50);
		}
		window->Lock();
		window->Quit();
	}
}

// What a window manager needs beside the title to offer "force quit" for a program that hangs,
// and to show a window on every workspace.
TEST_F(X11DisplayTest, AManagedWindowNamesItsProcessAnswersPingsAndSaysOnWhichWorkspaces)
{
	char host[256] = {};
	ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
	struct Case {
		const char* title;
		uint32 workspaces;
		std::vector<unsigned long> desktop;
		bool sticky;
	} cases[] = {
		{"this workspace", B_CURRENT_WORKSPACE, {}, false},
		{"every workspace", B_ALL_WORKSPACES, {0xFFFFFFFFul}, true},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.title);
		BWindow* window = new BWindow(BRect(30, 40, 129, 89), test.title, B_TITLED_WINDOW_LOOK,
			B_NORMAL_WINDOW_FEEL, 0, test.workspaces);
		window->Show();
		Flush();
		::Window id = Find(test.title).id;
		ASSERT_NE(id, 0u);
		EXPECT_EQ(fProbe.CardinalProperty(id, "_NET_WM_PID"),
			std::vector<unsigned long>{(unsigned long)getpid()});
		EXPECT_EQ(fProbe.Utf8Property(id, "WM_CLIENT_MACHINE"), host);
		std::vector<Atom> protocols = fProbe.Protocols(id);
		EXPECT_NE(std::find(protocols.begin(), protocols.end(), fProbe.Intern("_NET_WM_PING")),
			protocols.end());
		EXPECT_TRUE(fProbe.Pings(id, 4711)) << "no answer to the window manager's ping";
		EXPECT_EQ(fProbe.CardinalProperty(id, "_NET_WM_DESKTOP"), test.desktop);
		// Also sticky, for window managers that read the desktop as an index (xfwm4).
		std::vector<unsigned long> state = fProbe.CardinalProperty(id, "_NET_WM_STATE");
		EXPECT_EQ(std::count(state.begin(), state.end(), fProbe.Intern("_NET_WM_STATE_STICKY")),
			test.sticky ? 1 : 0);
		window->Lock();
		window->Quit();
	}
}

class Quitter : public BWindow {
public:
	Quitter(const char* title, bool agree) :
		BWindow(BRect(40, 40, 139, 89), title, B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0,
			B_CURRENT_WORKSPACE),
		fAgree(agree)
	{
	}

	bool QuitRequested() override
	{
		fAsked++;
		return fAgree;
	}

	// Atomic because the window's thread counts while the test's thread reads. Static because the
	// test still reads it after an agreeing window has deleted itself.
	static std::atomic<int> fAsked;

private:
	bool fAgree;
};

std::atomic<int> Quitter::fAsked{0};

TEST_F(X11DisplayTest, TheWindowManagersCloseRequestAsksTheWindowToQuit)
{
	for (bool agree : {true, false}) {
		SCOPED_TRACE(agree ? "agrees" : "refuses");
		// The counter outlives each window, so it starts afresh for every round.
		Quitter::fAsked = 0;
		std::string title = agree ? "close me" : "keep me";
		Quitter* window = new Quitter(title.c_str(), agree);
		// Made while the window surely exists. It can later tell whether the window is alive
		// without touching the pointer, which dangles once the window has quit.
		BMessenger messenger(window);
		window->Show();
		Flush();
		XProbe::TopLevel shown = Find(title);
		ASSERT_NE(shown.id, 0u);

		fProbe.SendDeleteRequest(shown.id);
		ASSERT_TRUE(WaitUntil([] { return Quitter::fAsked.load() == 1; }));
		if (agree) {
			// An agreeing window deletes itself, so this branch must not lock or quit it. Only the
			// refusing one is left for the test to close.
			ASSERT_TRUE(WaitUntil([&] { return !messenger.IsValid(); }));
			Flush();
			for (const XProbe::TopLevel& left : fProbe.TopLevels())
				EXPECT_NE(left.name, title);
		} else {
			// That nothing happens cannot be waited for, so a quiet period passes before the
			// window is expected to be still there.
			snooze(kQuietPeriod);
			EXPECT_TRUE(messenger.IsValid());
			EXPECT_EQ(Find(title).id, shown.id);
			window->Lock();
			window->Quit();
		}
	}
}

// A server that stops answering (SIGSTOP) costs old answers within a bounded time, never a
// stuck caller; once it answers again, what was asked meanwhile arrives.
TEST_F(X11DisplayTest, AStoppedServerCostsOldAnswersNotStuckCallers)
{
	set_mouse_position(50, 60);
	BWindow* window = new BWindow(BRect(500, 400, 539, 429), "while stopped", B_TITLED_WINDOW_LOOK,
		B_NORMAL_WINDOW_FEEL, 0, B_CURRENT_WORKSPACE);
	Flush();
	// Each question waits a fifth of the usual second for the stopped server; the calls, two of
	// them questions, end well within ten times that, even on a loaded machine.
	const bigtime_t answerTimeout = X11Backend::kAnswerTimeout / 5;
	X11Backend& backend = static_cast<X11Backend&>(BPrivate::Display::Default().Backend());
	backend.SetAnswerTimeout(answerTimeout);
	pid_t server = XvfbEnvironment::Server()->Pid();
	ASSERT_EQ(kill(server, SIGSTOP), 0);
	bool finished = FinishesWithin(10 * answerTimeout, [&] {
		BPoint where;
		get_mouse(&where, nullptr);
		EXPECT_EQ(where, BPoint(50, 60)) << "the last known position";
		BBitmap copy(BRect(0, 0, 9, 9), B_RGB32);
		BRect area(0, 0, 9, 9);
		EXPECT_EQ(BScreen().ReadBitmap(&copy, false, &area), B_TIMED_OUT);
		EXPECT_EQ(PixelAt(&copy, 5, 5), make_color(0, 0, 0));
		window->Show();
		window->Lock();
		window->MoveTo(520, 410);
		window->Unlock();
	});
	ASSERT_EQ(kill(server, SIGCONT), 0);
	backend.SetAnswerTimeout(X11Backend::kAnswerTimeout);
	ASSERT_TRUE(finished);
	Flush();
	XProbe::TopLevel shown = Find("while stopped");
	EXPECT_EQ(shown.x, 520);
	EXPECT_EQ(shown.y, 410);
	EXPECT_EQ(fProbe.PixelAt(521, 411), make_color(216, 216, 216));
	window->Lock();
	window->Quit();
}

} // namespace

namespace {

// A picture of width × height in which neighbouring pixels differ, varied by seed.
PixelBuffer
MakePicture(int32 width, int32 height, int32 seed)
{
	// The seed shifts red and blue, so pictures with seeds 0 and 77 differ in every pixel, and one
	// left over from an earlier commit is noticed.
	PixelBuffer picture;
	EXPECT_EQ(picture.SetTo(width, height, B_RGB32), B_OK);
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			render_test::SetPixel(picture.View(), x, y,
				make_color(uint8(x * 3 + seed), uint8(y * 5), uint8((x ^ y) + seed), 255));
		}
	}
	return picture;
}

// Whether the pixels are those of picture inside area (picture coordinates), row by row.
::testing::AssertionResult
SamePixels(const std::vector<rgb_color>& pixels, const PixelBuffer& picture, const IntRect& area)
{
	// Checked first, as the loop indexes pixels by the area's size.
	if (pixels.size() != size_t(area.Width()) * size_t(area.Height()))
		return ::testing::AssertionFailure() << pixels.size() << " pixels read";
	for (int32 y = 0; y < area.Height(); y++) {
		for (int32 x = 0; x < area.Width(); x++) {
			// The first pixel read belongs to the area's top left corner in the picture, not to
			// the picture's (0, 0).
			rgb_color want = render_test::GetPixel(picture.View(), area.left + x, area.top + y);
			want.alpha = 255;
			rgb_color got = pixels[size_t(y) * size_t(area.Width()) + size_t(x)];
			if (got != want) {
				return ::testing::AssertionFailure()
					<< "pixel (" << x << ", " << y << ") is " << got << ", not " << want;
			}
		}
	}
	return ::testing::AssertionSuccess();
}

// Lists the pixels row by row from the top, the order in which SamePixels indexes them and in
// which the probe returns its own.
std::vector<rgb_color>
PixelsOf(const PixelBuffer& buffer)
{
	std::vector<rgb_color> pixels;
	for (int32 y = 0; y < buffer.Height(); y++) {
		for (int32 x = 0; x < buffer.Width(); x++)
			pixels.push_back(render_test::GetPixel(buffer.View(), x, y));
	}
	return pixels;
}

// The shared memory segments this process made that still exist.
int
OwnSegments()
{
	// Linux lists the System V segments of all processes here, under a heading line that is read
	// and dropped. Where the table cannot be opened, the count is 0.
	std::ifstream table("/proc/sysvipc/shm");
	std::string line;
	std::getline(table, line);
	int count = 0;
	while (std::getline(table, line)) {
		std::istringstream fields(line);
		long key;
		long id;
		long mode;
		long size;
		long creator;
		// The creator's process id is the fifth column, and the fields before it are read just to
		// reach it. A line that does not parse is not counted.
		if (fields >> key >> id >> mode >> size >> creator && creator == long(getpid()))
			count++;
	}
	return count;
}

// A backend of the test's own beside the process's display, with and without shared memory:
// a window's whole picture, a changed part of it and reads of the screen, large and small, give
// the same pixels on the server; closing lets go of the segment.
TEST_F(X11DisplayTest, LargeAndSmallPicturesArriveWholeWithAndWithoutSharedMemory)
{
	for (bool shared : {true, false}) {
		SCOPED_TRACE(shared ? "shared memory" : "socket only");
		// The process's own display may hold segments too, so what matters is the return to this
		// number, not to 0.
		int segmentsBefore = OwnSegments();
		std::string error;
		std::unique_ptr<X11Backend> backend
			= X11Backend::Open(XvfbEnvironment::DisplayName(), &error, shared);
		ASSERT_NE(backend, nullptr) << error;
		EXPECT_EQ(backend->SharesMemory(), shared) << "a local Xvfb shares memory";

		struct Size {
			int32 width;
			int32 height;
		} sizes[] = {{300, 200}, {40, 30}};
		for (const Size& size : sizes) {
			SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
			// At four bytes a pixel, 300 by 200 is 240000 bytes and 40 by 30 is 4800. The
			// assertion below keeps the sizes on opposite sides of the threshold, so that both
			// ways of sending are really tried should the threshold change.
			bool large = size_t(size.width) * size_t(size.height) * 4
				>= BPrivate::X11SharedMemory::kMinimumBytes;
			ASSERT_EQ(large, &size == &sizes[0]) << "one size above the threshold, one below";
			IntRect frame(50, 60, 50 + size.width - 1, 60 + size.height - 1);
			BPrivate::WindowStyle style;
			style.popup = true;
			BPrivate::DisplayBackend::Window* window
				= backend->CreateWindow(frame, make_color(216, 216, 216), style);
			PixelBuffer picture = MakePicture(size.width, size.height, 0);
			IntRect whole(0, 0, size.width - 1, size.height - 1);
			backend->Commit(window, picture.View(), whole, true);
			// The backend and the probe use separate connections, and the server promises no order
			// between them. Without waiting here, the probe could read before the picture has
			// arrived.
			ASSERT_EQ(backend->Sync(kTimeout), B_OK);
			EXPECT_TRUE(SamePixels(fProbe.Pixels(50, 60, size.width, size.height), picture, whole));

			// A part changed, put alone.
			PixelBuffer changed = MakePicture(size.width, size.height, 77);
			// The part leaves a border of 5 columns and 4 rows on either side: for 300 by 200 it
			// is (5, 4) to (294, 195). The border must keep the first picture's pixels although
			// the second picture differs there too.
			IntRect part(5, 4, size.width - 6, size.height - 5);
			backend->Commit(window, changed.View(), part, false);
			// The expected result is put together in picture: the changed pixels inside the part,
			// the old ones around it.
			for (int32 y = part.top; y <= part.bottom; y++) {
				for (int32 x = part.left; x <= part.right; x++) {
					render_test::SetPixel(picture.View(), x, y,
						render_test::GetPixel(changed.View(), x, y));
				}
			}
			ASSERT_EQ(backend->Sync(kTimeout), B_OK);
			EXPECT_TRUE(SamePixels(fProbe.Pixels(50, 60, size.width, size.height), picture, whole));

			PixelBuffer copy;
			ASSERT_EQ(copy.SetTo(size.width, size.height, B_RGB32), B_OK);
			// The same pixels are now read back through the backend, which tests its reading apart
			// from the probe's.
			ASSERT_EQ(backend->ReadScreen(frame, copy.View()), B_OK);
			EXPECT_TRUE(SamePixels(PixelsOf(copy), picture, whole));
			backend->DeleteWindow(window);
		}

		// The whole screen, the process's display's window included.
		BWindow* other = new BWindow(BRect(400, 300, 499, 379), "beside", B_TITLED_WINDOW_LOOK,
			B_NORMAL_WINDOW_FEEL, 0, B_CURRENT_WORKSPACE);
		other->Show();
		Flush();
		PixelBuffer screen;
		ASSERT_EQ(screen.SetTo(XvfbEnvironment::kWidth, XvfbEnvironment::kHeight, B_RGB32), B_OK);
		ASSERT_EQ(backend->ReadScreen(backend->Frame(), screen.View()), B_OK);
		EXPECT_EQ(PixelsOf(screen),
			fProbe.Pixels(0, 0, XvfbEnvironment::kWidth, XvfbEnvironment::kHeight));
		// The two reads could agree and both lack the window, so a pixel inside it is checked by
		// value.
		EXPECT_EQ(render_test::GetPixel(screen.View(), 450, 340), make_color(216, 216, 216));
		other->Lock();
		other->Quit();

		backend->Close();
		// A shared segment stays in the table until the last process attached to it lets go, and
		// the server does so in its own time. The count is therefore polled.
		EXPECT_TRUE(WaitUntil([&] { return OwnSegments() == segmentsBefore; }))
			<< OwnSegments() - segmentsBefore << " shared memory segments left";
	}
}

} // namespace

namespace {

// What a window that goes away uncovers is read as the window beneath repaints it, not as the
// window that was there: the server leaves the old pixels where the window beneath has no
// background of its own (as ours have none) until its owner repaints them.
TEST_F(X11DisplayTest, AReadJustAfterAWindowWentAwayShowsWhatItUncovered)
{
	std::string error;
	std::unique_ptr<X11Backend> backend = X11Backend::Open(XvfbEnvironment::DisplayName(), &error);
	ASSERT_NE(backend, nullptr) << error;
	const rgb_color red = make_color(220, 30, 30);
	const rgb_color green = make_color(30, 200, 60);
	IntRect below(100, 100, 299, 249);
	IntRect above(150, 150, 249, 169);
	// The upper window's area moved to (0, 0), which leaves its size of 100 by 20. It is placed
	// inside the lower picture further down.
	IntRect area = above.OffsetByCopy(-above.left, -above.top);
	struct Case {
		const char* name;
		// How the upper window leaves: hidden, moved away, or deleted.
		int how;
	} cases[] = {{"hidden", 0}, {"moved away", 1}, {"deleted", 2}};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		BPrivate::WindowStyle plain;
		BPrivate::DisplayBackend::Window* lower = backend->CreateWindow(below, red, plain);
		PixelBuffer lowerPicture = BPrivate::make_picture(below.Width(), below.Height(), red);
		backend->Commit(lower, lowerPicture.View(), lowerPicture.View().Bounds(), true);
		BPrivate::WindowStyle popup;
		popup.popup = true;
		BPrivate::DisplayBackend::Window* upper = backend->CreateWindow(above, green, popup);
		PixelBuffer upperPicture = BPrivate::make_picture(above.Width(), above.Height(), green);
		backend->Commit(upper, upperPicture.View(), upperPicture.View().Bounds(), true);
		ASSERT_EQ(backend->Sync(kTimeout), B_OK);
		// If green did not cover the place to begin with, finding red there afterwards would prove
		// nothing.
		ASSERT_EQ(fProbe.PixelAt(160, 160), green);

		// Moving by (400, 300) puts the upper window at (550, 450), clear of the lower one, which
		// ends at (299, 249).
		if (test.how == 0)
			backend->HideWindow(upper);
		else if (test.how == 1)
			backend->SetWindowFrame(upper, above.OffsetByCopy(400, 300));
		else
			backend->DeleteWindow(upper);
		// There is deliberately no Sync between the window's leaving and this read. ReadScreen
		// itself has to see to it that the uncovered part is repainted first.
		PixelBuffer copy;
		ASSERT_EQ(copy.SetTo(above.Width(), above.Height(), B_RGB32), B_OK);
		ASSERT_EQ(backend->ReadScreen(above, copy.View()), B_OK);
		// The upper window began 50 pixels right of and below the lower one's corner, so the copy
		// is compared with (50, 50) to (149, 69) of the lower picture.
		EXPECT_TRUE(SamePixels(PixelsOf(copy), lowerPicture,
			area.OffsetByCopy(above.left - below.left, above.top - below.top)));

		// In the last case the window is already deleted, and its pointer must not be used again.
		if (test.how != 2)
			backend->DeleteWindow(upper);
		backend->DeleteWindow(lower);
		// The next round opens its windows in the same place, so these must be gone from the
		// server first.
		ASSERT_EQ(backend->Sync(kTimeout), B_OK);
	}
	backend->Close();
}

} // namespace
