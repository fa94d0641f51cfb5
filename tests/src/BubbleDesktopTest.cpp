// The bubble and the windows under it on the desktops users have, built once for each: under a
// reparenting window manager (openbox), which maps a window some time after it was asked to,
// and under a compositing manager (xcompmgr -c, which paints what it composes onto the root
// window, so that the root shows what the user sees). On both, a window shown and synced is in
// the next copy of the screen, and the demo ends when its window is closed, held or not. Under
// openbox the bubble is an opaque window over a copy of the screen: over vorn's own window it is
// the headless display's pixel for pixel, also after Hide and a Show elsewhere that overlaps the
// old place. Under the compositor it is a window of the 32-bit visual holding the headless
// bubble's pixels premultiplied, which the compositor blends over whatever lies behind, live:
// another application's window opened or moved under the shown bubble is seen through it.
#include <vorn/Bubble.h>

#include <functional>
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
#include "support/BubbleBody.h"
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
const bool kManaged = kDesktopName.find("openbox") != std::string::npos;
const bool kComposited = kDesktopName.find("xcompmgr") != std::string::npos;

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

	// Whether the screen copy vorn takes shows expected (a picture of area's size) in area.
	::testing::AssertionResult CopyShows(BRect area, const BPrivate::PixelBufferView& expected)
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
		return ::testing::AssertionSuccess();
	}

	// Whether the screen copy vorn takes, and the server, show expected (a picture of area's
	// size) in area, which is window's. Without a compositor the server's screen shows it;
	// with one, the window holds it (the compositor shows it when it gets to it).
	::testing::AssertionResult ScreenShows(BRect area, const BPrivate::PixelBufferView& expected,
		::Window window)
	{
		::testing::AssertionResult copied = CopyShows(area, expected);
		if (!copied)
			return copied;
		int width = area.IntegerWidth() + 1;
		int height = area.IntegerHeight() + 1;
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

// A window the window manager puts out of sight (on another workspace, as a pager asks) tells
// the window nothing; the copy of the screen has it no more, also where vorn takes its own
// windows from their pictures.
TEST_F(BubbleDesktopTest, AWindowTheWindowManagerPutsOutOfSightIsNotInTheCopy)
{
	if (!kManaged)
		GTEST_SKIP() << "no window manager here to put a window on another workspace";
	const rgb_color color = make_color(30, 200, 90);
	BRect frame(150, 120, 269, 199);
	BView* fill = new BView(frame.OffsetToCopy(0, 0), "fill", B_FOLLOW_ALL, B_WILL_DRAW);
	fill->SetViewColor(color);
	Open(frame, "out of sight", fill);
	::Window window = fProbe.FindNamed("out of sight");
	BPoint middle(frame.left + 60, frame.top + 40);
	auto copied = [&] {
		BBitmap* copy = nullptr;
		BRect area(middle, middle);
		rgb_color pixel = {};
		if (BScreen().GetBitmap(&copy, false, &area) == B_OK)
			pixel = PixelAt(copy, 0, 0);
		delete copy;
		return pixel;
	};
	EXPECT_EQ(copied(), color);

	fProbe.MoveToWorkspace(window, 1);
	ASSERT_TRUE(WaitUntil([&] { return !fProbe.Shows(window); }))
		<< "the window manager kept the window in sight";
	EXPECT_NE(copied(), color);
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
		if (!kComposited) {
			PixelBuffer expected = HeadlessBubble(pointer, text, frame, color, area);
			EXPECT_TRUE(ScreenShows(area, expected.View(), shown));
			continue;
		}
		// The window holds the headless bubble drawn over black, which is its premultiplied
		// picture, with the alpha of the rules at the body's point; vorn's copy of the screen
		// blends it over the window below as the compositor does (which may add a shadow of its
		// own, see below).
		ASSERT_EQ(fProbe.Depth(shown), 32);
		PixelBuffer overBlack = HeadlessBubble(pointer, text, frame, make_color(0, 0, 0), area);
		int32 width = area.IntegerWidth() + 1;
		int32 height = area.IntegerHeight() + 1;
		std::vector<rgb_color> held = fProbe.PixelsWithAlpha(0, 0, width, height, shown);
		ASSERT_EQ(held.size(), size_t(width * height));
		EXPECT_EQ(held[size_t(kBodyY * width + kBodyX)], BodyPremultiplied());
		PixelBuffer expected;
		ASSERT_EQ(expected.SetTo(width, height, B_RGB32), B_OK);
		int differing = 0;
		for (int32 y = 0; y < height; y++) {
			for (int32 x = 0; x < width; x++) {
				rgb_color pixel = held[size_t(y * width + x)];
				rgb_color black = render_test::GetPixel(overBlack.View(), x, y);
				if (make_color(pixel.red, pixel.green, pixel.blue) != black && differing++ < 3) {
					ADD_FAILURE() << "(" << x << ", " << y << ") holds " << pixel
								  << ", the headless bubble over black is " << black;
				}
				uint8 keep = uint8(255 - pixel.alpha);
				render_test::SetPixel(expected.View(), x, y,
					make_color(uint8(pixel.red + BPrivate::multiply_alpha(color.red, keep)),
						uint8(pixel.green + BPrivate::multiply_alpha(color.green, keep)),
						uint8(pixel.blue + BPrivate::multiply_alpha(color.blue, keep))));
			}
		}
		EXPECT_EQ(differing, 0);
		EXPECT_EQ(render_test::GetPixel(expected.View(), kBodyX, kBodyY), BodyComposited(color));
		EXPECT_TRUE(CopyShows(area, expected.View()));
	}
	bubble.Hide();
}

// Another application's window under the shown bubble: where a compositor runs it is seen
// through the bubble, also when it was opened or moved there after the bubble was shown;
// without one the bubble keeps the copy of the screen it was shown with. xcompmgr -c casts a
// shadow of its own under the bubble (it shades what lies behind a window moved while it was
// unmapped, as every bubble shown again is), by an amount of its own: over the first window the
// body lies between the window's colour blended by the rules and the bubble over black; over a
// black window, which no shadow darkens, it is exactly the rules' value.
TEST_F(BubbleDesktopTest, AWindowOpenedOrMovedUnderTheShownBubbleIsSeenThroughItWhereComposited)
{
	const rgb_color first = make_color(200, 60, 40);
	const rgb_color black = make_color(0, 0, 0);
	::Window below = fProbe.OpenColouredWindow(250, 200, 300, 200, first);

	const BPoint pointer(320, 260);
	MBubble bubble("desktop", "Live");
	set_mouse_position(int32(pointer.x), int32(pointer.y));
	bubble.Show();
	ASSERT_EQ(BScreen().WaitForRetrace(kTimeout), B_OK);
	::Window shown = 0;
	for (const XProbe::TopLevel& window : fProbe.MappedTopLevels()) {
		if (window.overrideRedirect && window.id != below)
			shown = window.id;
	}
	ASSERT_NE(shown, 0u) << "no bubble on the server";
	EXPECT_EQ(fProbe.Depth(shown), kComposited ? 32 : 24);
	const int bodyX = int(pointer.x) + 2 + kBodyX;
	const int bodyY = int(pointer.y) - 12 + kBodyY;
	rgb_color got;
	auto bodyShows = [&](const std::function<bool(rgb_color)>& wanted) {
		return WaitUntil([&] {
			got = fProbe.PixelAt(bodyX, bodyY);
			return wanted(got);
		});
	};
	auto is = [](rgb_color want) { return [want](rgb_color color) { return color == want; }; };

	rgb_color overFirst;
	if (kComposited) {
		rgb_color darkest = BodyComposited(black);
		rgb_color lightest = BodyComposited(first);
		EXPECT_TRUE(bodyShows([&](rgb_color color) {
			return color != darkest && color.red >= darkest.red && color.red <= lightest.red
				&& color.green >= darkest.green && color.green <= lightest.green
				&& color.blue >= darkest.blue && color.blue <= lightest.blue;
		})) << "over the first window the body is "
			<< got << ", not between " << darkest << " and " << lightest;
		// Settled: the compositor has painted it.
		ASSERT_TRUE(WaitUntil([&] {
			rgb_color before = fProbe.PixelAt(bodyX, bodyY);
			XSync(fProbe.Connection(), False);
			return fProbe.PixelAt(bodyX, bodyY) == before;
		}));
		overFirst = fProbe.PixelAt(bodyX, bodyY);
	} else {
		overFirst = BodyOver(first);
		EXPECT_TRUE(bodyShows(is(overFirst))) << "over the first window the body is " << got;
	}
	const rgb_color overBlack = kComposited ? BodyComposited(black) : overFirst;

	// A black window opened under the bubble, larger than it, then moved away and back.
	const int left = bodyX - 20;
	const int top = bodyY - 15;
	// Beside the bubble: whether the black window is there (xcompmgr may leave a trace of its
	// shadow where it was).
	auto outsideShows = [&](bool blackThere) {
		return WaitUntil(
			[&] { return (fProbe.PixelAt(left + 5, top + 35) == black) == blackThere; });
	};
	::Window opened = fProbe.OpenColouredWindow(left, top, 80, 40, black, shown);
	ASSERT_TRUE(outsideShows(true)) << "the new window never showed";
	EXPECT_TRUE(bodyShows(is(overBlack))) << "opened under it: " << got << ", not " << overBlack;
	fProbe.Move(opened, 600, 450);
	ASSERT_TRUE(outsideShows(false)) << "the new window never went";
	EXPECT_TRUE(bodyShows(is(overFirst))) << "moved away: " << got << ", not " << overFirst;
	fProbe.Move(opened, left, top);
	ASSERT_TRUE(outsideShows(true)) << "the new window never came back";
	EXPECT_TRUE(bodyShows(is(overBlack))) << "moved under it: " << got << ", not " << overBlack;

	bubble.Hide();
	fProbe.Destroy(opened);
	fProbe.Destroy(below);
}

// The screen of a window of the bubble's kind (no border, never the focus) is, where a
// compositor blends that window over what lies behind it, the window's own surface: B_RGBA32,
// and a B_RGBA32 copy of it clear, on the screen and off it. A B_RGB32 copy is the screen's, as
// is every copy without a compositor and the screen of any other window.
TEST_F(BubbleDesktopTest, TheScreenOfABubblesKindOfWindowIsClearWhereComposited)
{
	BWindow* popup = new BWindow(BRect(10, 10, 40, 26), "popup", B_NO_BORDER_WINDOW_LOOK,
		B_NORMAL_WINDOW_FEEL, B_AVOID_FOCUS, B_CURRENT_WORKSPACE);
	BWindow* titled = new BWindow(BRect(10, 10, 40, 26), "titled", B_TITLED_WINDOW_LOOK,
		B_NORMAL_WINDOW_FEEL, 0, B_CURRENT_WORKSPACE);
	EXPECT_EQ(BScreen(popup).ColorSpace(), kComposited ? B_RGBA32 : B_RGB32);
	EXPECT_EQ(BScreen(titled).ColorSpace(), B_RGB32);
	EXPECT_EQ(BScreen(static_cast<BWindow*>(nullptr)).ColorSpace(), B_RGB32);

	// Partly above and left of the screen; the screen's own copy is taken beside each read, as a
	// compositor's root window may change meanwhile (xcompmgr paints it grey once it starts).
	BRect area(-5, -4, 14, 5);
	for (BWindow* window : {popup, titled}) {
		SCOPED_TRACE(window->Title());
		bool clear = kComposited && window == popup;
		for (color_space space : {B_RGBA32, B_RGB32}) {
			SCOPED_TRACE(space == B_RGBA32 ? "B_RGBA32" : "B_RGB32");
			std::string wrong;
			EXPECT_TRUE(WaitUntil([&] {
				BBitmap bitmap(BRect(0, 0, 19, 9), space);
				for (int32 y = 0; y < 10; y++) {
					for (int32 x = 0; x < 20; x++)
						SetPixelAt(&bitmap, x, y, make_color(1, 2, 3, 4));
				}
				BBitmap screen(BRect(0, 0, 19, 9), B_RGB32);
				if (BScreen(window).ReadBitmap(&bitmap, false, &area) != B_OK
					|| BScreen().ReadBitmap(&screen, false, &area) != B_OK) {
					wrong = "no copy";
					return false;
				}
				wrong.clear();
				for (BPoint point : {BPoint(0, 0), BPoint(4, 3), BPoint(5, 4), BPoint(19, 9)}) {
					rgb_color want = clear && space == B_RGBA32
						? rgb_color{0, 0, 0, 0}
						: PixelAt(&screen, int32(point.x), int32(point.y));
					rgb_color got = PixelAt(&bitmap, int32(point.x), int32(point.y));
					if (got != want && wrong.empty()) {
						wrong = "(" + std::to_string(int(point.x)) + ", "
							+ std::to_string(int(point.y)) + ") differs";
					}
				}
				return wrong.empty();
			})) << wrong;
		}
	}
	for (BWindow* window : {popup, titled}) {
		window->Lock();
		window->Quit();
	}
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
	ASSERT_TRUE(EndsInTime(demo, &status)) << "the demo went on after its window was closed";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

	// Its window, with the bubble over it, as on the headless display's golden picture; the
	// desktop around it is the desktop program's. Under a compositor the bubble's premultiplied
	// pixels are blended over the window once, not shape by shape, which rounds some of them
	// to a neighbouring value: that window has a golden picture of its own.
	PixelBuffer picture;
	PixelBuffer golden;
	ASSERT_EQ(BPrivate::read_png(screen.c_str(), &picture), B_OK);
	if (kComposited) {
		PixelBuffer window;
		ASSERT_EQ(window.SetTo(600, 400, B_RGB32), B_OK);
		for (int32 y = 0; y < 400; y++) {
			for (int32 x = 0; x < 600; x++) {
				render_test::SetPixel(window.View(), x, y,
					render_test::GetPixel(picture.View(), 212 + x, 160 + y));
			}
		}
		ExpectMatchesGolden(window.View(), "DemoSceneComposited", 0);
		return;
	}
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
