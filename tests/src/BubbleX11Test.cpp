// The help bubble on an X server (an Xvfb of the test's own), looked at as another client would:
// it is an unmanaged window beside the warped pointer, above the other windows, gone on Hide,
// as wide as its first line; and the screens of whole scenes, read back from the server, are
// those of the headless display, pixel for pixel, over the desktop and over another
// application's window. The demo on an X server writes the same screen as on the headless one.
// Under Xwayland the bubble is a window of the 32-bit visual that weston blends over whatever
// lies behind it, live.
#include <vorn/Bubble.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include <InterfaceDefs.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "render/PixelBuffer.h"
#include "render/PngCodec.h"
#include "server/Display.h"
#include "server/X11Backend.h"
#include "support/BubbleBody.h"
#include "support/Golden.h"
#include "support/Pixels.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"
#include "support/Waiting.h"
#include "support/Weston.h"
// Last: Xlib's macros.
#include "support/X11Test.h"

using BPrivate::PixelBuffer;
using BPrivate::X11Backend;

namespace {

class BubbleX11Test : public X11Test {
protected:
	void SetUp() override
	{
		X11Test::SetUp();
		Flush();
	}

	void TearDown() override
	{
		for (MBubble* bubble : fBubbles) {
			bubble->Hide();
			delete bubble;
		}
		X11Test::TearDown();
	}

	MBubble* Bubble(const char* text)
	{
		fBubbles.push_back(new MBubble("x11", text));
		return fBubbles.back();
	}

	// The mapped windows that no window manager would manage: the bubbles.
	std::vector<XProbe::TopLevel> ShownBubbles()
	{
		std::vector<XProbe::TopLevel> bubbles;
		for (const XProbe::TopLevel& window : fProbe.MappedTopLevels()) {
			if (window.overrideRedirect)
				bubbles.push_back(window);
		}
		return bubbles;
	}

	XProbe::TopLevel ShowAt(MBubble* bubble, int32 x, int32 y)
	{
		set_mouse_position(x, y);
		bubble->Show();
		Flush();
		std::vector<XProbe::TopLevel> bubbles = ShownBubbles();
		EXPECT_EQ(bubbles.size(), 1u);
		return bubbles.empty() ? XProbe::TopLevel{} : bubbles[0];
	}

	std::vector<MBubble*> fBubbles;
};

TEST_F(BubbleX11Test, LandsTwoRightAndTwelveAboveTheWarpedPointer)
{
	struct Case {
		int32 x;
		int32 y;
	} cases[] = {
		{400, 300},
		// Near the top: part of it lies above the screen.
		{200, 4},
		{0, 0},
		// Near the right edge: it is not kept inside the screen.
		{780, 590},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(::testing::Message() << "pointer " << test.x << ", " << test.y);
		MBubble* bubble = Bubble("Beside the pointer");
		XProbe::TopLevel shown = ShowAt(bubble, test.x, test.y);
		EXPECT_EQ(shown.x, test.x + 2);
		EXPECT_EQ(shown.y, test.y - 12);
		EXPECT_EQ(shown.height, 17);
		// The label's outline runs along the window's top edge where it is on the screen.
		int32 top = std::max(shown.y, 0);
		EXPECT_NE(fProbe.PixelAt(shown.x + 8, top), kDesktop);
		bubble->Hide();
		Flush();
	}
}

TEST_F(BubbleX11Test, HideTakesItOffTheServer)
{
	MBubble* bubble = Bubble("Going, going");
	XProbe::TopLevel shown = ShowAt(bubble, 300, 200);
	ASSERT_NE(shown.id, 0u);
	EXPECT_NE(fProbe.PixelAt(shown.x + 6, shown.y + 8), kDesktop);

	bubble->Hide();
	Flush();
	EXPECT_TRUE(ShownBubbles().empty());
	std::vector<rgb_color> pixels = fProbe.Pixels(shown.x, shown.y, shown.width, shown.height);
	ASSERT_EQ(pixels.size(), size_t(shown.width * shown.height));
	for (const rgb_color& pixel : pixels)
		ASSERT_EQ(pixel, kDesktop);
}

TEST_F(BubbleX11Test, TwoLinesAreAsWideAsTheFirst)
{
	// Both texts given alike: the text holder measures in the font it had when given a text.
	MBubble* bubble = Bubble("");
	bubble->SetText("The first line");
	int oneLine = ShowAt(bubble, 100, 100).width;
	bubble->Hide();
	bubble->SetText("The first line\nand a second one, far longer than the first");
	int twoLines = ShowAt(bubble, 100, 100).width;
	EXPECT_EQ(twoLines, oneLine);
	EXPECT_GT(oneLine, 20);
}

TEST_F(BubbleX11Test, LiesAboveATitledWindowAndOverItsPixels)
{
	BWindow* window = new BWindow(BRect(200, 150, 399, 299), "under the bubble",
		B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0, B_CURRENT_WORKSPACE);
	BView* view = new BView(BRect(0, 0, 199, 149), "red", B_FOLLOW_ALL, 0);
	view->SetViewColor(make_color(220, 30, 30));
	window->Lock();
	window->AddChild(view);
	window->Unlock();
	window->Show();
	Flush();

	XProbe::TopLevel shown = ShowAt(Bubble("Over a window"), 250, 200);
	std::vector<XProbe::TopLevel> stack = fProbe.MappedTopLevels();
	ASSERT_FALSE(stack.empty());
	EXPECT_EQ(stack.back().id, shown.id) << "the bubble is the topmost window";
	// The label is drawn over the window's pixels, which show around it.
	const rgb_color red = make_color(220, 30, 30);
	rgb_color body = fProbe.PixelAt(shown.x + 3, shown.y + 8);
	EXPECT_NE(body, red);
	EXPECT_GT(body.red, body.green) << "translucent over red";
	EXPECT_EQ(fProbe.PixelAt(shown.x - 1, shown.y + 8), red);
	EXPECT_EQ(fProbe.PixelAt(shown.x + shown.width, shown.y + 8), red);
	window->Lock();
	window->Quit();
}

// One scene of the headless display and of the X server, each written by a program of its
// own, and the two screens compared whole.
struct Scene {
	const char* name;
	int32 x;
	int32 y;
	const char* text;
	// Another window under the bubble, or none (right < left).
	BRect backdrop;
	rgb_color color;
};

void
PrintTo(const Scene& scene, std::ostream* stream)
{
	*stream << scene.name;
}

class BubbleSceneTest : public ::testing::TestWithParam<Scene> {};

PixelBuffer
RunScene(const Scene& scene, const char* display, const std::string& output, std::string* trace)
{
	std::vector<std::string> arguments
		= {display, std::to_string(scene.x), std::to_string(scene.y), scene.text, output};
	if (scene.backdrop.IsValid()) {
		for (float edge : {scene.backdrop.left, scene.backdrop.top, scene.backdrop.right,
				 scene.backdrop.bottom}) {
			arguments.push_back(std::to_string(int(edge)));
		}
		for (uint8 channel : {scene.color.red, scene.color.green, scene.color.blue})
			arguments.push_back(std::to_string(int(channel)));
	}
	ProgramResult result = RunProgram(VORN_BUBBLE_SCENE_PROGRAM, arguments);
	EXPECT_EQ(result.exitCode, 0) << result.errors;
	EXPECT_EQ(result.errors, "") << display;
	*trace = result.output;
	PixelBuffer picture;
	EXPECT_EQ(BPrivate::read_png(output.c_str(), &picture), B_OK) << output;
	return picture;
}

TEST_P(BubbleSceneTest, TheServersScreenIsTheHeadlessOne)
{
	const Scene& scene = GetParam();
	XProbe probe(XvfbEnvironment::DisplayName());
	ASSERT_TRUE(probe.IsOpen());
	size_t before = probe.TopLevels().size();
	::Window other = 0;
	if (scene.backdrop.IsValid()) {
		other = probe.OpenColouredWindow(int(scene.backdrop.left), int(scene.backdrop.top),
			scene.backdrop.IntegerWidth() + 1, scene.backdrop.IntegerHeight() + 1, scene.color);
	}

	TempDirectory directory;
	std::string headlessTrace;
	std::string x11Trace;
	PixelBuffer headless
		= RunScene(scene, "headless", directory.File("headless.png"), &headlessTrace);
	PixelBuffer x11 = RunScene(scene, "x11", directory.File("x11.png"), &x11Trace);
	EXPECT_EQ(x11Trace, headlessTrace);
	ASSERT_EQ(headless.Width(), XvfbEnvironment::kWidth);
	ASSERT_EQ(x11.Width(), headless.Width());
	ASSERT_EQ(x11.Height(), headless.Height());

	int differing = 0;
	for (int32 y = 0; y < headless.Height(); y++) {
		for (int32 x = 0; x < headless.Width(); x++) {
			rgb_color want = render_test::GetPixel(headless.View(), x, y);
			rgb_color got = render_test::GetPixel(x11.View(), x, y);
			if (want != got && differing++ < 5) {
				ADD_FAILURE() << "(" << x << ", " << y << "): the server shows " << got
							  << ", the headless display " << want;
			}
		}
	}
	EXPECT_EQ(differing, 0);
	// The scene shows a bubble at all: its top-left corner lies beside the pointer.
	int32 left = scene.x + 2;
	int32 top = std::max(scene.y - 12, int32(0));
	EXPECT_NE(render_test::GetPixel(x11.View(), left + 8, top), kDesktop);

	if (other != 0)
		probe.Destroy(other);
	EXPECT_EQ(probe.TopLevels().size(), before) << "the program left windows behind";
}

const Scene kScenes[] = {
	{"OverTheDesktop", 400, 300, "Over the desktop", BRect(0, 0, -1, -1), {}},
	{"OverAnotherApplicationsWindow", 420, 300, "Over another window", BRect(380, 270, 519, 329),
		{200, 40, 90, 255}},
	{"NearTheTop", 200, 4, "Near the top", BRect(0, 0, -1, -1), {}},
	{"TwoLines", 300, 200, "First line\nand a second, longer line", BRect(0, 0, -1, -1), {}},
};

INSTANTIATE_TEST_SUITE_P(Scenes, BubbleSceneTest, ::testing::ValuesIn(kScenes),
	[](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

TEST(DemoOnX11Test, WritesTheRealScreenAsTheHeadlessDemoDoes)
{
	XvfbServer server(1024, 768);
	ASSERT_TRUE(server.IsRunning()) << server.Error();
	std::string display = XvfbEnvironment::DisplayName();
	TempDirectory directory;
	std::string screen = directory.File("screen.png");
	setenv("DISPLAY", server.Name().c_str(), 1);
	// The text of the demo's golden picture.
	const std::string text = "Gr\u00FC\u00DFe \u65E5\u672C\u8A9E";
	ProgramResult result = RunProgram(VORN_DEMO_PROGRAM,
		{"--settings", directory.File("settings"), "--output", screen, text});
	setenv("DISPLAY", display.c_str(), 1);
	ASSERT_EQ(result.exitCode, 0) << result.errors;
	EXPECT_EQ(result.errors, "");
	EXPECT_NE(result.output.find("532 - 400\n"), std::string::npos) << result.output;

	PixelBuffer picture;
	ASSERT_EQ(BPrivate::read_png(screen.c_str(), &picture), B_OK);
	ExpectMatchesGolden(picture.View(), "DemoScene", 0);
	XProbe probe(server.Name().c_str());
	ASSERT_TRUE(probe.IsOpen());
	EXPECT_TRUE(probe.TopLevels().empty()) << "the demo left windows behind";
}

// Where weston's output (its window on the outer X server, the only one there) lies: the
// Xwayland screen's (0, 0) is shown there.
bool
WestonOutput(const XProbe& outer, int* x, int* y)
{
	return WaitUntil([&] {
		for (const XProbe::TopLevel& window : outer.MappedTopLevels()) {
			if (window.width == 1024 && window.height == 768) {
				::Window child;
				return bool(XTranslateCoordinates(outer.Connection(), window.id, outer.Root(), 0, 0,
					x, y, &child));
			}
		}
		return false;
	});
}

// Under Xwayland the bubble is blended by weston over what lies behind it, live, as the user
// sees it in weston's window on the outer X server: another application's window under the
// bubble shows through its body by the blending rules, and so does one moved there after the
// bubble was shown. (Weston stacks a window mapped after the bubble above it, whatever the X
// stacking order says, so the windows are opened before the demo starts.)
TEST(BubbleOnXwaylandTest, AWindowMovedUnderTheShownBubbleIsSeenThroughIt)
{
	XvfbServer server(1024, 768);
	ASSERT_TRUE(server.IsRunning()) << server.Error();
	Weston weston(server.Name());
	ASSERT_TRUE(weston.IsRunning()) << weston.Error();
	XProbe probe(weston.Name().c_str());
	ASSERT_TRUE(probe.IsOpen());
	XProbe outer(server.Name().c_str());
	int outputX = 0;
	int outputY = 0;
	ASSERT_TRUE(WestonOutput(outer, &outputX, &outputY));

	// The bubble is to lie at (544, 398), beside the pointer the demo puts at (542, 410).
	const int bodyX = 544 + kBodyX;
	const int bodyY = 398 + kBodyY;
	const rgb_color first = make_color(200, 60, 40);
	const rgb_color second = make_color(30, 140, 220);
	::Window under = probe.OpenColouredWindow(bodyX - 40, bodyY - 30, 120, 70, first);
	::Window moved = probe.OpenColouredWindow(100, 100, 40, 40, second);
	rgb_color got;
	auto outputShows = [&](int x, int y, rgb_color want) {
		bool shows = WaitUntil([&] {
			got = outer.PixelAt(outputX + x, outputY + y);
			return got == want;
		});
		return shows ? ::testing::AssertionSuccess()
					 : ::testing::AssertionFailure() << "weston shows " << got << ", not " << want;
	};
	ASSERT_TRUE(outputShows(bodyX, bodyY, first)) << "the window under the bubble never showed";

	std::string display = XvfbEnvironment::DisplayName();
	TempDirectory directory;
	std::string errors = directory.File("errors");
	setenv("DISPLAY", weston.Name().c_str(), 1);
	unsetenv("VORN_DISPLAY");
	pid_t demo = StartProgram(VORN_DEMO_PROGRAM,
		{"--settings", directory.File("settings"), "--output", directory.File("screen.png"),
			"--hold", "50", "Live"},
		directory.File("output"), errors);
	setenv("DISPLAY", display.c_str(), 1);
	setenv("VORN_DISPLAY", "x11", 1);
	ASSERT_GT(demo, 0);
	::Window bubble = 0;
	ASSERT_TRUE(WaitUntil([&] {
		for (const XProbe::TopLevel& window : probe.MappedTopLevels()) {
			if (window.overrideRedirect && window.id != under && window.id != moved)
				bubble = window.id;
		}
		return bubble != 0;
	})) << "the demo's bubble never showed";
	EXPECT_EQ(probe.Depth(bubble), 32);

	EXPECT_TRUE(outputShows(bodyX, bodyY, BodyComposited(first))) << "over the window";
	probe.Move(moved, bodyX - 10, bodyY - 10);
	EXPECT_TRUE(outputShows(bodyX, bodyY, BodyComposited(second))) << "moved under it";
	probe.Move(moved, 100, 100);
	EXPECT_TRUE(outputShows(bodyX, bodyY, BodyComposited(first))) << "moved away";

	probe.SendDeleteRequest(probe.FindNamed("vorn demo"));
	int status = -1;
	ASSERT_TRUE(EndsInTime(demo, &status)) << "the demo went on after its window was closed";
	EXPECT_EQ(ReadWholeFile(errors).find("X error"), std::string::npos) << ReadWholeFile(errors);
	probe.Destroy(moved);
	probe.Destroy(under);
}

// Under Xwayland (weston's X11 back end in an Xvfb of the test's own; Debian 12's Xwayland lists
// no XWAYLAND extension, and no WAYLAND_DISPLAY is passed on) the screen's pixels cannot be had:
// the demo's bubble shows the demo's own window through it, as on the headless display, but the
// demo says it cannot write the screen, with no X error, writes no picture and fails.
TEST(DemoOnXwaylandTest, ShowsItsWindowThroughTheBubbleButWritesNoPicture)
{
	XvfbServer server(1024, 768);
	ASSERT_TRUE(server.IsRunning()) << server.Error();
	Weston weston(server.Name());
	ASSERT_TRUE(weston.IsRunning()) << weston.Error();
	std::string display = XvfbEnvironment::DisplayName();
	TempDirectory directory;
	std::string screen = directory.File("screen.png");
	std::string errors = directory.File("errors");
	setenv("DISPLAY", weston.Name().c_str(), 1);
	unsetenv("VORN_DISPLAY");
	const std::string text = "Gr\u00FC\u00DFe \u65E5\u672C\u8A9E";
	pid_t demo = StartProgram(VORN_DEMO_PROGRAM,
		{"--settings", directory.File("settings"), "--output", screen, "--hold", "50", text},
		directory.File("output"), errors);
	setenv("DISPLAY", display.c_str(), 1);
	setenv("VORN_DISPLAY", "x11", 1);
	ASSERT_GT(demo, 0);

	XProbe probe(weston.Name().c_str());
	ASSERT_TRUE(probe.IsOpen());
	::Window bubble = 0;
	ASSERT_TRUE(WaitUntil([&] {
		bubble = 0;
		for (const XProbe::TopLevel& window : probe.MappedTopLevels()) {
			if (window.overrideRedirect)
				bubble = window.id;
		}
		return bubble != 0 && ReadWholeFile(errors).find("vorn: ") != std::string::npos;
	})) << "the demo's bubble never showed: "
		<< ReadWholeFile(errors);
	// The bubble beside the pointer at (542, 410) is a window of the 32-bit visual, which
	// weston blends over what lies behind it: its corner, which the label leaves clear, holds
	// nothing, and what weston shows there is a pixel of the demo's window (weston places the
	// window where it likes, and may move it once more after the bubble came).
	XWindowAttributes attributes = {};
	ASSERT_TRUE(XGetWindowAttributes(probe.Connection(), bubble, &attributes));
	EXPECT_EQ(attributes.x, 544);
	EXPECT_EQ(attributes.y, 398);
	EXPECT_EQ(attributes.depth, 32);
	std::vector<rgb_color> corner = probe.PixelsWithAlpha(0, 0, 1, 1, bubble);
	ASSERT_EQ(corner.size(), 1u);
	EXPECT_EQ(corner[0], (rgb_color{0, 0, 0, 0}));
	::Window window = probe.FindNamed("vorn demo");
	std::vector<rgb_color> picture = probe.Pixels(0, 0, 600, 400, window);
	ASSERT_EQ(picture.size(), 600u * 400u);
	XProbe outer(server.Name().c_str());
	int outputX = 0;
	int outputY = 0;
	ASSERT_TRUE(WestonOutput(outer, &outputX, &outputY));
	rgb_color seen;
	EXPECT_TRUE(WaitUntil([&] {
		seen = outer.PixelAt(outputX + 544, outputY + 398);
		return std::find(picture.begin(), picture.end(), seen) != picture.end();
	})) << "the bubble's corner shows "
		<< seen << ", no pixel of the window";

	probe.SendDeleteRequest(window);
	int status = -1;
	ASSERT_TRUE(EndsInTime(demo, &status)) << "the demo went on after its window was closed";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
	EXPECT_EQ(ReadWholeFile(errors),
		"vorn: the X server runs under Wayland (Xwayland), which does not give the pixels of the "
		"screen: copies of the screen fail, and hold only vorn's own windows over the desktop "
		"colour\n"
		"vorn-demo: cannot write the screen to "
			+ screen + ": operation not supported\n");
	EXPECT_NE(ReadWholeFile(directory.File("output")).find("532 - 400\n"), std::string::npos);
	EXPECT_FALSE(std::filesystem::exists(screen)) << "a picture of nothing was written";
}

} // namespace
