// The bubble and the windows under it on the desktops users have, built once for each: under a
// reparenting window manager (openbox), which maps a window some time after it was asked to,
// and under a compositing manager (xcompmgr), whose root window shows what it composed last. On
// both, a window shown and synced is in the next copy of the screen, the bubble over vorn's own
// window is the headless display's pixel for pixel, also after Hide and a Show elsewhere that
// overlaps the old place, and the demo ends when its window is closed, held or not.
#include <vorn/Bubble.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include <vorn/Bitmap.h>

#include "render/PixelBuffer.h"
#include "render/PngCodec.h"
#include "support/Golden.h"
#include "support/Pixels.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"
#include "support/Waiting.h"
// Last: Xlib's macros.
#include "support/X11Test.h"
#include "support/XDesktop.h"

using BPrivate::PixelBuffer;

namespace {

const std::string kDesktopName = VORN_TEST_DESKTOP;
const bool kManaged = kDesktopName == "openbox";
const bool kComposited = kDesktopName == "xcompmgr";

// A picture in which every pixel differs from its neighbours.
BBitmap*
MakePattern(int32 width, int32 height)
{
	BBitmap* bitmap = new BBitmap(BRect(0, 0, width - 1, height - 1), B_RGB32);
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++)
			SetPixelAt(bitmap, x, y, make_color(uint8(x * 7), uint8(y * 3), uint8(x ^ y), 255));
	}
	return bitmap;
}

class BubbleDesktopTest : public X11Test {
protected:
	void TearDown() override
	{
		if (fWindow != nullptr && fWindow->Lock())
			fWindow->Quit();
		X11Test::TearDown();
	}

	// A shown titled window at frame, its views given by fill.
	void Open(BRect frame, const char* title, BView* fill)
	{
		fWindow = new BWindow(frame, title, B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
			B_NOT_RESIZABLE, B_CURRENT_WORKSPACE);
		fWindow->Lock();
		fWindow->AddChild(fill);
		fWindow->Unlock();
		fWindow->Show();
		fWindow->Sync();
	}

	// Whether the screen copy vorn takes, and the server, show expected (a picture of area's
	// size) in area, which is window's. Without a compositor the server's screen shows it;
	// with one, the window holds it (the compositor shows it when it gets to it).
	::testing::AssertionResult ScreenShows(BRect area, const BPrivate::PixelBufferView& expected,
		::Window window)
	{
		BBitmap* copy = nullptr;
		if (BScreen().GetBitmap(&copy, false, &area) != B_OK)
			return ::testing::AssertionFailure() << "no copy of the screen";
		int width = area.IntegerWidth() + 1;
		int height = area.IntegerHeight() + 1;
		std::string wrong;
		for (int y = 0; y < height && wrong.empty(); y++) {
			for (int x = 0; x < width && wrong.empty(); x++) {
				rgb_color want = render_test::GetPixel(expected, x, y);
				if (PixelAt(copy, x, y) != want) {
					rgb_color got = PixelAt(copy, x, y);
					wrong = "the copy's (" + std::to_string(x) + ", " + std::to_string(y) + ") is ("
						+ std::to_string(got.red) + ", " + std::to_string(got.green) + ", "
						+ std::to_string(got.blue) + "), not (" + std::to_string(want.red) + ", "
						+ std::to_string(want.green) + ", " + std::to_string(want.blue) + ")";
				}
			}
		}
		delete copy;
		if (!wrong.empty())
			return ::testing::AssertionFailure() << wrong;
		std::string serverWrong;
		auto serverShows = [&] {
			std::vector<rgb_color> pixels = kComposited
				? fProbe.Pixels(0, 0, width, height, window)
				: fProbe.Pixels(int(area.left), int(area.top), width, height);
			if (pixels.size() != size_t(width * height)) {
				serverWrong = "the root window could not be read";
				return false;
			}
			for (int y = 0; y < height; y++) {
				for (int x = 0; x < width; x++) {
					rgb_color want = render_test::GetPixel(expected, x, y);
					rgb_color got = pixels[size_t(y * width + x)];
					if (got != want) {
						serverWrong = "its (" + std::to_string(x) + ", " + std::to_string(y)
							+ ") is (" + std::to_string(got.red) + ", " + std::to_string(got.green)
							+ ", " + std::to_string(got.blue) + ")";
						return false;
					}
				}
			}
			return true;
		};
		if (!WaitUntil(serverShows))
			return ::testing::AssertionFailure() << "the server never showed it: " << serverWrong;
		return ::testing::AssertionSuccess();
	}

	BWindow* fWindow = nullptr;
};

TEST_F(BubbleDesktopTest, AWindowIsInTheScreenCopyRightAfterSyncWhereverItIsShownAgain)
{
	const int32 width = 120;
	const int32 height = 80;
	BBitmap* pattern = MakePattern(width, height);
	PixelBuffer expected;
	ASSERT_EQ(expected.SetTo(width, height, B_RGB32), B_OK);
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++)
			render_test::SetPixel(expected.View(), x, y, PixelAt(pattern, x, y));
	}
	BRect bounds(0, 0, width - 1, height - 1);
	Open(bounds.OffsetToCopy(60, 70), "synced",
		new BitmapView(pattern, bounds, "pattern", B_FOLLOW_ALL, B_WILL_DRAW));
	::Window window = fProbe.FindNamed("synced");
	EXPECT_TRUE(ScreenShows(fWindow->Frame(), expected.View(), window)) << "first shown";

	for (BPoint place : {BPoint(300, 200), BPoint(330, 220), BPoint(20, 400)}) {
		SCOPED_TRACE(std::to_string(int(place.x)) + ", " + std::to_string(int(place.y)));
		fWindow->Lock();
		fWindow->Hide();
		fWindow->MoveTo(place);
		fWindow->Show();
		fWindow->Unlock();
		fWindow->Sync();
		BRect frame = fWindow->Frame();
		EXPECT_EQ(frame.LeftTop(), place);
		EXPECT_TRUE(ScreenShows(frame, expected.View(), window));
	}
}

// The same scene from the headless display (BubbleSceneProgram, the backdrop a vorn window
// there too): the bubble's area of its screen.
PixelBuffer
HeadlessBubble(BPoint pointer, const char* text, BRect backdrop, rgb_color color, BRect area)
{
	TempDirectory directory;
	std::string output = directory.File("headless.png");
	std::vector<std::string> arguments = {"headless", std::to_string(int(pointer.x)),
		std::to_string(int(pointer.y)), text, output};
	for (float edge : {backdrop.left, backdrop.top, backdrop.right, backdrop.bottom})
		arguments.push_back(std::to_string(int(edge)));
	for (uint8 channel : {color.red, color.green, color.blue})
		arguments.push_back(std::to_string(int(channel)));
	ProgramResult result = RunProgram(VORN_BUBBLE_SCENE_PROGRAM, arguments);
	EXPECT_EQ(result.exitCode, 0) << result.errors;
	PixelBuffer screen;
	EXPECT_EQ(BPrivate::read_png(output.c_str(), &screen), B_OK);
	PixelBuffer part;
	EXPECT_EQ(part.SetTo(area.IntegerWidth() + 1, area.IntegerHeight() + 1, B_RGB32), B_OK);
	for (int32 y = 0; y < part.Height() && screen.InitCheck() == B_OK; y++) {
		for (int32 x = 0; x < part.Width(); x++) {
			render_test::SetPixel(part.View(), x, y,
				render_test::GetPixel(screen.View(), int32(area.left) + x, int32(area.top) + y));
		}
	}
	return part;
}

TEST_F(BubbleDesktopTest, TheBubbleOverItsOwnWindowIsTheHeadlessOneAlsoShownAgainOverItsOldPlace)
{
	const BRect frame(200, 150, 519, 389);
	const rgb_color color = make_color(200, 60, 40);
	BView* fill = new BView(frame.OffsetToCopy(0, 0), "fill", B_FOLLOW_ALL, 0);
	fill->SetViewColor(color);
	Open(frame, "under the bubble", fill);
	ASSERT_EQ(fWindow->Frame(), frame);

	const char* text = "Over its own window";
	MBubble bubble("desktop", text);
	// The second place overlaps the first: the old bubble must not show through the new one.
	for (BPoint pointer : {BPoint(300, 250), BPoint(320, 256), BPoint(240, 330)}) {
		SCOPED_TRACE(std::to_string(int(pointer.x)) + ", " + std::to_string(int(pointer.y)));
		bubble.Hide();
		set_mouse_position(int32(pointer.x), int32(pointer.y));
		bubble.Show();
		ASSERT_EQ(BScreen().WaitForRetrace(kTimeout), B_OK);
		::Window shown = 0;
		XWindowAttributes attributes = {};
		for (const XProbe::TopLevel& window : fProbe.MappedTopLevels()) {
			if (window.overrideRedirect) {
				shown = window.id;
				XGetWindowAttributes(fProbe.Connection(), shown, &attributes);
			}
		}
		ASSERT_NE(shown, 0u) << "no bubble on the server";
		BRect area(attributes.x, attributes.y, attributes.x + attributes.width - 1,
			attributes.y + attributes.height - 1);
		EXPECT_EQ(area.LeftTop(), pointer + BPoint(2, -12));
		PixelBuffer expected = HeadlessBubble(pointer, text, frame, color, area);
		EXPECT_TRUE(ScreenShows(area, expected.View(), shown));
	}
	bubble.Hide();
}

// On a screen of the demo's size, with the desktop program of its own: the demo's screen holds
// its window, and the window closed (through the window manager, where one runs) ends the demo
// long before its hold.
TEST(DemoOnADesktopTest, HoldsItsWindowInItsPictureAndEndsWhenTheWindowIsClosed)
{
	XvfbServer server(1024, 768);
	ASSERT_TRUE(server.IsRunning()) << server.Error();
	XDesktop desktop(kDesktopName, server.Name());
	ASSERT_TRUE(desktop.IsRunning()) << desktop.Error();
	std::string display = XvfbEnvironment::DisplayName();
	TempDirectory directory;
	std::string screen = directory.File("screen.png");
	std::string errors = directory.File("errors");
	setenv("DISPLAY", server.Name().c_str(), 1);
	const std::string text = "Gr\u00FC\u00DFe \u65E5\u672C\u8A9E";
	pid_t demo = StartProgram(VORN_DEMO_PROGRAM,
		{"--settings", directory.File("settings"), "--output", screen, "--hold", "50", text},
		directory.File("output"), errors);
	setenv("DISPLAY", display.c_str(), 1);
	ASSERT_GT(demo, 0);

	XProbe probe(server.Name().c_str());
	ASSERT_TRUE(probe.IsOpen());
	::Window window = 0;
	ASSERT_TRUE(WaitUntil([&] {
		window = probe.FindNamed("vorn demo");
		return window != 0 && probe.Shows(window) && access(screen.c_str(), F_OK) == 0;
	})) << "the demo's window never showed";
	if (kManaged)
		probe.CloseThroughWindowManager(window);
	else
		probe.SendDeleteRequest(window);
	int status = -1;
	bool ended = WaitUntil([&] { return waitpid(demo, &status, WNOHANG) == demo; });
	if (!ended) {
		kill(demo, SIGKILL);
		waitpid(demo, &status, 0);
	}
	ASSERT_TRUE(ended) << "the demo went on after its window was closed";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

	// Its window, with the bubble over it, as on the headless display's golden picture; the
	// desktop around it is the desktop program's.
	PixelBuffer picture;
	PixelBuffer golden;
	ASSERT_EQ(BPrivate::read_png(screen.c_str(), &picture), B_OK);
	ASSERT_EQ(BPrivate::read_png(TestDataPath("golden/DemoScene.png").c_str(), &golden), B_OK);
	int differing = 0;
	for (int32 y = 160; y <= 559; y++) {
		for (int32 x = 212; x <= 811; x++) {
			rgb_color want = render_test::GetPixel(golden.View(), x, y);
			rgb_color got = render_test::GetPixel(picture.View(), x, y);
			if (want != got && differing++ < 5) {
				ADD_FAILURE() << "(" << x << ", " << y << "): the demo wrote " << got
							  << ", the golden picture has " << want;
			}
		}
	}
	EXPECT_EQ(differing, 0);
}

} // namespace
