// A titled window moved or resized from outside, as the user does through a window manager,
// under an Xvfb of the test's own: another connection moves and resizes the X window (or the
// frame a window manager put it in), and the window takes the new frame, its views follow their
// resizing modes and hear of it, and what the resize exposed is painted on the server. What the
// window asked for itself is not reported back to it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <InterfaceDefs.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "server/Display.h"
#include "server/X11Backend.h"
#include "support/Pixels.h"
#include "support/Waiting.h"
// Last: Xlib's macros.
#include "support/X11Test.h"

using BPrivate::X11Backend;

namespace {

const rgb_color kFill = {40, 160, 90, 255};
const rgb_color kCorner = {200, 40, 40, 255};

// A view that counts what it hears of its frame; read with its window locked.
class FrameView : public BView {
public:
	FrameView(BRect frame, const char* name, uint32 resizingMode, rgb_color color) :
		BView(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS)
	{
		SetViewColor(color);
	}

	void FrameMoved(BPoint position) override
	{
		fMoves++;
		fPosition = position;
	}

	void FrameResized(float width, float height) override
	{
		fResizes++;
		fSize = BPoint(width, height);
	}

	int fMoves = 0;
	BPoint fPosition;
	int fResizes = 0;
	BPoint fSize;
};

class X11MovedByUserTest : public X11Test {
protected:
	void TearDown() override
	{
		if (fWindow != nullptr) {
			fWindow->Lock();
			fWindow->Quit();
		}
		X11Test::TearDown();
	}

	// A shown titled window of frame, filled by a view that follows all its sides, with a
	// smaller one in its bottom-right corner that follows that corner; the X window's id.
	::Window Open(BRect frame, const char* title)
	{
		fWindow = new BWindow(frame, title, B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0,
			B_CURRENT_WORKSPACE);
		BRect bounds = fWindow->Bounds();
		fFill = new FrameView(bounds, "fill", B_FOLLOW_ALL_SIDES, kFill);
		BRect corner(bounds.right - 19, bounds.bottom - 19, bounds.right, bounds.bottom);
		fCorner = new FrameView(corner, "corner", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kCorner);
		fWindow->Lock();
		fWindow->AddChild(fFill);
		fWindow->AddChild(fCorner);
		fWindow->Unlock();
		fWindow->Show();
		Flush();
		for (const XProbe::TopLevel& window : fProbe.MappedTopLevels()) {
			if (window.name == title)
				return window.id;
		}
		ADD_FAILURE() << "no X window named \"" << title << "\"";
		return 0;
	}

	BRect Frame()
	{
		fWindow->Lock();
		BRect frame = fWindow->Frame();
		fWindow->Unlock();
		return frame;
	}

	// Whether the window comes to have frame within the test's timeout.
	::testing::AssertionResult TakesFrame(BRect frame)
	{
		if (WaitUntil([&] { return Frame() == frame; }))
			return ::testing::AssertionSuccess();
		BRect now = Frame();
		return ::testing::AssertionFailure()
			<< "the frame is (" << now.left << ", " << now.top << ", " << now.right << ", "
			<< now.bottom << "), not (" << frame.left << ", " << frame.top << ", " << frame.right
			<< ", " << frame.bottom << ")";
	}

	// Whether the server shows the window at frame (screen pixels) as Open laid it out: the
	// fill, with the corner view's 20 × 20 pixels at the bottom right.
	::testing::AssertionResult ShowsLayout(BRect frame)
	{
		int left = int(frame.left);
		int top = int(frame.top);
		int width = frame.IntegerWidth() + 1;
		int height = frame.IntegerHeight() + 1;
		std::vector<rgb_color> pixels = fProbe.Pixels(left, top, width, height);
		if (pixels.size() != size_t(width * height))
			return ::testing::AssertionFailure() << "the root window could not be read";
		for (int y = 0; y < height; y++) {
			for (int x = 0; x < width; x++) {
				bool corner = x >= width - 20 && y >= height - 20;
				rgb_color expected = corner ? kCorner : kFill;
				rgb_color got = pixels[size_t(y * width + x)];
				if (got != expected) {
					return ::testing::AssertionFailure()
						<< "pixel (" << x << ", " << y << ") of the window is " << got << ", not "
						<< expected;
				}
			}
		}
		return ::testing::AssertionSuccess();
	}

	// What the views heard so far: moves and resizes.
	void ExpectHeard(int fillResizes, int cornerMoves)
	{
		fWindow->Lock();
		EXPECT_EQ(fFill->fResizes, fillResizes);
		EXPECT_EQ(fFill->fMoves, 0) << "the fill's top-left corner stays";
		EXPECT_EQ(fCorner->fMoves, cornerMoves);
		EXPECT_EQ(fCorner->fResizes, 0) << "the corner keeps its size";
		fWindow->Unlock();
	}

	BWindow* fWindow = nullptr;
	FrameView* fFill = nullptr;
	FrameView* fCorner = nullptr;
};

TEST_F(X11MovedByUserTest, AMoveOrResizeFromOutsideBecomesTheWindowsFrame)
{
	::Window id = Open(BRect(100, 80, 199, 159), "moved from outside");
	ASSERT_NE(id, 0u);
	::Display* other = fProbe.Connection();

	// Moved: the views stay where they are in the window.
	XMoveWindow(other, id, 300, 200);
	XSync(other, False);
	ASSERT_TRUE(TakesFrame(BRect(300, 200, 399, 279)));
	Flush();
	EXPECT_TRUE(ShowsLayout(BRect(300, 200, 399, 279)));
	EXPECT_EQ(fProbe.PixelAt(100, 80), kDesktop);
	ExpectHeard(0, 0);

	struct Case {
		const char* name;
		int x;
		int y;
		int width;
		int height;
	} cases[] = {
		{"moved and made larger", 250, 150, 160, 120},
		{"made smaller in place", 250, 150, 60, 50},
		{"made wider, less high", 250, 150, 200, 30},
	};
	int resizes = 0;
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		XMoveResizeWindow(other, id, test.x, test.y, unsigned(test.width), unsigned(test.height));
		XSync(other, False);
		BRect frame(test.x, test.y, test.x + test.width - 1, test.y + test.height - 1);
		ASSERT_TRUE(TakesFrame(frame));
		Flush();
		fWindow->Lock();
		EXPECT_EQ(fWindow->Bounds(), BRect(0, 0, test.width - 1, test.height - 1));
		EXPECT_EQ(fFill->fSize, BPoint(test.width - 1, test.height - 1));
		EXPECT_EQ(fCorner->fPosition, BPoint(test.width - 20, test.height - 20));
		fWindow->Unlock();
		resizes++;
		ExpectHeard(resizes, resizes);
		// Every pixel: the parts the resize exposed, and the corner moved out of the old ones.
		EXPECT_TRUE(ShowsLayout(frame));
	}

	// The window's own moves go on from where the user left it.
	fWindow->Lock();
	fWindow->MoveBy(10, 5);
	fWindow->Unlock();
	Flush();
	BRect moved(260, 155, 459, 184);
	EXPECT_EQ(Frame(), moved);
	XWindowAttributes attributes;
	ASSERT_TRUE(XGetWindowAttributes(other, id, &attributes));
	EXPECT_EQ(attributes.x, 260);
	EXPECT_EQ(attributes.y, 155);
	EXPECT_EQ(attributes.width, 200);
	EXPECT_EQ(attributes.height, 30);
	EXPECT_TRUE(ShowsLayout(moved));
}

// A reparenting window manager puts the window in a frame of its own. Moving that frame moves
// nothing in its parent, so the manager says where the window now is, on the screen, in an
// event it sends; resizing the window itself makes the server report it in the frame's
// coordinates. Either way the window's frame is its place on the screen.
TEST_F(X11MovedByUserTest, InAWindowManagersFrameTheWindowsFrameIsItsPlaceOnTheScreen)
{
	::Window id = Open(BRect(100, 100, 179, 159), "in a frame");
	ASSERT_NE(id, 0u);
	::Display* other = fProbe.Connection();
	const int kBorder = 4;
	const int kTitle = 20;
	XSetWindowAttributes attributes = {};
	attributes.background_pixel = 0x202020;
	::Window decoration = XCreateWindow(other, fProbe.Root(), 100 - kBorder, 100 - kTitle,
		80 + 2 * kBorder, 60 + kTitle + kBorder, 0, CopyFromParent, InputOutput, CopyFromParent,
		CWBackPixel, &attributes);
	XReparentWindow(other, id, decoration, kBorder, kTitle);
	XMapWindow(other, decoration);
	XSync(other, False);
	EXPECT_EQ(Frame(), BRect(100, 100, 179, 159));
	// Put in the frame, the window was unmapped and mapped again: it repaints as the server's
	// exposures arrive, which nothing waits for.
	EXPECT_TRUE(WaitUntil([&] { return bool(ShowsLayout(BRect(100, 100, 179, 159))); }))
		<< ShowsLayout(BRect(100, 100, 179, 159)).message();

	// The user drags the frame.
	XMoveWindow(other, decoration, 300 - kBorder, 200 - kTitle);
	XEvent event = {};
	event.xconfigure.type = ConfigureNotify;
	event.xconfigure.event = id;
	event.xconfigure.window = id;
	event.xconfigure.x = 300;
	event.xconfigure.y = 200;
	event.xconfigure.width = 80;
	event.xconfigure.height = 60;
	XSendEvent(other, id, False, StructureNotifyMask, &event);
	XSync(other, False);
	ASSERT_TRUE(TakesFrame(BRect(300, 200, 379, 259)));
	ExpectHeard(0, 0);

	// The user drags the frame's corner.
	XResizeWindow(other, decoration, 120 + 2 * kBorder, 90 + kTitle + kBorder);
	XResizeWindow(other, id, 120, 90);
	XSync(other, False);
	ASSERT_TRUE(TakesFrame(BRect(300, 200, 419, 289)));
	Flush();
	ExpectHeard(1, 1);
	EXPECT_TRUE(ShowsLayout(BRect(300, 200, 419, 289)));

	fWindow->Lock();
	fWindow->Quit();
	fWindow = nullptr;
	Flush();
	fProbe.Destroy(decoration);
}

// The window's own moves and resizes, asked one after another faster than the server answers,
// end where the last one asked; the server's word on the earlier ones, arriving later, is not
// taken for the user's.
TEST_F(X11MovedByUserTest, TheWindowsOwnMovesAndResizesAreNotReportedBack)
{
	::Window id = Open(BRect(50, 60, 109, 99), "moving itself");
	ASSERT_NE(id, 0u);
	const int kSteps = 40;
	for (int step = 1; step <= kSteps; step++) {
		fWindow->Lock();
		fWindow->MoveTo(50 + 5 * step, 60 + 3 * step);
		fWindow->ResizeTo(59 + step, 39 + step);
		fWindow->Unlock();
		snooze(500);
	}
	Flush();
	snooze(kQuietPeriod);
	Flush();
	BRect last(50 + 5 * kSteps, 60 + 3 * kSteps, 50 + 5 * kSteps + 59 + kSteps,
		60 + 3 * kSteps + 39 + kSteps);
	EXPECT_EQ(Frame(), last);
	ExpectHeard(kSteps, kSteps);
	fWindow->Lock();
	EXPECT_EQ(fFill->fSize, BPoint(59 + kSteps, 39 + kSteps));
	fWindow->Unlock();
	XWindowAttributes attributes;
	ASSERT_TRUE(XGetWindowAttributes(fProbe.Connection(), id, &attributes));
	EXPECT_EQ(attributes.x, int(last.left));
	EXPECT_EQ(attributes.y, int(last.top));
	EXPECT_EQ(attributes.width, last.IntegerWidth() + 1);
	EXPECT_EQ(attributes.height, last.IntegerHeight() + 1);
	EXPECT_TRUE(ShowsLayout(last));
}

} // namespace
