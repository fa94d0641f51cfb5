// The display on its own: composition of windows' pictures onto the screen, their order and
// visibility, the desktop, the pointer, copies of the screen, and the size from VORN_SCREEN.
#include "server/Display.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/render/RenderTestSupport.h"
#include "render/Blend.h"
#include "render/PixelBuffer.h"
#include "server/HeadlessBackend.h"

using BPrivate::Display;
using BPrivate::HeadlessBackend;
using BPrivate::IntRect;
using BPrivate::PixelBuffer;

namespace {

// Drives windows through a Display and checks the composed screen pixel by pixel. Each fixture
// test gets a fresh Display on a 64 by 48 headless backend: pixels and the pointer are read
// through the Display, while window frames, shown state, stacking order and present counts come
// from the backend. A window is created hidden, is shown by a commit, and stays on the screen
// until it is hidden or deleted. IntRect edges are inclusive, so (10, 10, 19, 14) covers 10 by 5
// pixels.
const rgb_color kDesktop = {51, 102, 152, 255};
const rgb_color kRed = {220, 30, 30, 255};
const rgb_color kGreen = {30, 200, 60, 255};
const rgb_color kGrey = {216, 216, 216, 255};

// A small display of its own, with verbs for windows filled with one colour.
class DisplayTest : public ::testing::Test {
protected:
	DisplayTest()
	{
		auto backend = std::make_unique<HeadlessBackend>(64, 48);
		// The raw pointer has to be taken before the move below, which leaves backend null.
		fBackend = backend.get();
		fDisplay = std::make_unique<Display>(std::move(backend));
	}

	// The window has no place on the screen until a commit shows it; kGrey is the background seen
	// where no picture has been painted yet.
	Display::Window* Open(const IntRect& frame) { return fDisplay->CreateWindow(frame, kGrey); }

	// Paints all of window's picture in color and shows it.
	void Paint(Display::Window* window, rgb_color color, bool show = true)
	{
		// The frame is asked of the backend so that the picture fits the window's present size,
		// even after SetWindowFrame.
		IntRect frame = fBackend->WindowFrame(window);
		PixelBuffer picture
			= render_test::MakeBuffer(frame.Width(), frame.Height(), B_RGB32, color);
		// The picture dies when this returns, so later recompositions, as after BringToFront,
		// depend on the display keeping its own copy.
		fDisplay->Commit(window, picture.View(), picture.View().Bounds(), show);
	}

	rgb_color At(int32 x, int32 y) { return fDisplay->PixelAt(x, y); }

	// Not owned: it points into fDisplay's backend and is valid only while fDisplay lives.
	HeadlessBackend* fBackend;
	std::unique_ptr<Display> fDisplay;
};

TEST(DisplaySizeTest, ParsesWidthByHeight)
{
	struct Case {
		const char* text;
		bool good;
		int32 width;
		int32 height;
	} cases[] = {
		{"640x480", true, 640, 480},
		{"1X1", true, 1, 1},
		{"8192x8192", true, 8192, 8192},
		{"8193x10", false, 0, 0},
		{"0x480", false, 0, 0},
		{"640", false, 0, 0},
		{"640x", false, 0, 0},
		{"x480", false, 0, 0},
		{"640x480 ", false, 0, 0},
		{" 640x480", false, 0, 0},
		{"-640x480", false, 0, 0},
		{"640x480x2", false, 0, 0},
		{"99999999999999999999x1", false, 0, 0},
		{"", false, 0, 0},
		{nullptr, false, 0, 0},
	};
	for (const Case& test : cases) {
		// -7 is a marker no good case yields, so the checks below also prove that refused text
		// leaves both out values alone.
		int32 width = -7;
		int32 height = -7;
		EXPECT_EQ(Display::ParseScreenSize(test.text, &width, &height), test.good)
			<< (test.text != nullptr ? test.text : "(null)");
		EXPECT_EQ(width, test.good ? test.width : -7);
		EXPECT_EQ(height, test.good ? test.height : -7);
	}
}

TEST_F(DisplayTest, StartsAsTheDesktopWithThePointerInTheMiddle)
{
	EXPECT_EQ(fDisplay->Frame(), IntRect(0, 0, 63, 47));
	EXPECT_EQ(fDisplay->ColorSpace(), B_RGB32);
	EXPECT_EQ(At(0, 0), kDesktop);
	EXPECT_EQ(At(63, 47), kDesktop);
	int32 x;
	int32 y;
	fDisplay->GetPointer(&x, &y);
	// The middle is half of each size: 64 / 2 = 32 and 48 / 2 = 24.
	EXPECT_EQ(x, 32);
	EXPECT_EQ(y, 24);
	EXPECT_STREQ(fDisplay->Backend().Name(), "headless");
}

TEST_F(DisplayTest, SizesAreClampedAndANullBackendIsHeadless)
{
	// Each size is raised to at least 1, so 0 by -5 becomes a single pixel whose inclusive frame
	// is (0, 0, 0, 0).
	Display tiny(std::make_unique<HeadlessBackend>(0, -5));
	EXPECT_EQ(tiny.Frame(), IntRect(0, 0, 0, 0));
	Display fallback(nullptr);
	EXPECT_EQ(fallback.Frame(), IntRect(0, 0, 1023, 767));
	EXPECT_STREQ(fallback.Backend().Name(), "headless");
}

TEST_F(DisplayTest, AWindowIsComposedOnlyOnceShown)
{
	Display::Window* window = Open(IntRect(10, 10, 19, 14));
	EXPECT_FALSE(fBackend->IsWindowShown(window));
	// With show false the picture is handed over but the window stays hidden, so the desktop is
	// still seen.
	Paint(window, kRed, false);
	EXPECT_EQ(At(10, 10), kDesktop);

	Paint(window, kRed);
	EXPECT_TRUE(fBackend->IsWindowShown(window));
	EXPECT_EQ(At(10, 10), kRed);
	EXPECT_EQ(At(19, 14), kRed);
	EXPECT_EQ(At(20, 14), kDesktop);
	EXPECT_EQ(At(19, 15), kDesktop);
	EXPECT_EQ(fBackend->LastArea(), IntRect(10, 10, 19, 14));

	fDisplay->HideWindow(window);
	EXPECT_EQ(At(15, 12), kDesktop);
	fDisplay->DeleteWindow(window);
}

TEST_F(DisplayTest, CommitCopiesOnlyTheAreaAndRecomposesOnlyThere)
{
	Display::Window* window = Open(IntRect(10, 10, 19, 19));
	Paint(window, kRed);
	// Counted after the first paint, so that the difference below belongs to the next commit
	// alone.
	uint64 presents = fBackend->PresentCount();

	PixelBuffer picture = render_test::MakeBuffer(10, 10, B_RGB32, kGreen);
	// The area is in the window's own coordinates: (2, 3, 4, 5) in a window at (10, 10) is (12,
	// 13, 14, 15) on the screen. Passing show as false does not hide a window already shown.
	fDisplay->Commit(window, picture.View(), IntRect(2, 3, 4, 5), false);
	EXPECT_EQ(At(12, 13), kGreen);
	EXPECT_EQ(At(14, 15), kGreen);
	EXPECT_EQ(At(15, 15), kRed);
	EXPECT_EQ(At(11, 13), kRed);
	EXPECT_EQ(fBackend->PresentCount(), presents + 1);
	EXPECT_EQ(fBackend->LastArea(), IntRect(12, 13, 14, 15));

	// An area reaching past the window is cut to it.
	fDisplay->Commit(window, picture.View(), IntRect(8, 8, 100, 100), false);
	// Columns and rows 8 to 100 are cut to 8 and 9, which land on 18 and 19 of the screen.
	EXPECT_EQ(At(19, 19), kGreen);
	EXPECT_EQ(At(20, 20), kDesktop);
}

TEST_F(DisplayTest, WindowsLieFrontToBackAndBringToFrontReorders)
{
	Display::Window* back = Open(IntRect(0, 0, 19, 19));
	Paint(back, kRed);
	Display::Window* front = Open(IntRect(10, 10, 29, 29));
	Paint(front, kGreen);
	EXPECT_EQ(At(15, 15), kGreen) << "a new window starts in front";

	fDisplay->BringToFront(back);
	// (15, 15) lies in the overlap, 10 to 19 both ways, so it tells which window is in front; (25,
	// 25) belongs to the green one alone.
	EXPECT_EQ(At(15, 15), kRed);
	EXPECT_EQ(At(25, 25), kGreen);
	std::vector<IntRect> frames = fBackend->ShownWindowFrames();
	ASSERT_EQ(frames.size(), 2u);
	// The list runs front to back, so the raised window comes first.
	EXPECT_EQ(frames[0], IntRect(0, 0, 19, 19));

	fDisplay->HideWindow(back);
	EXPECT_EQ(At(15, 15), kGreen) << "hiding recomposes what the window covered";
	EXPECT_EQ(At(5, 5), kDesktop);
	fDisplay->DeleteWindow(front);
	EXPECT_EQ(At(25, 25), kDesktop) << "deleting a shown window recomposes its area";
	fDisplay->DeleteWindow(back);
	// Deleting null is accepted and does nothing the test could trip over.
	fDisplay->DeleteWindow(nullptr);
}

TEST_F(DisplayTest, MovingAndResizingKeepThePictureAndRecomposeBothAreas)
{
	Display::Window* window = Open(IntRect(0, 0, 9, 9));
	Paint(window, kRed);
	// Moves and widens at once, from 10 to 15 columns: the old picture lands on columns 20 to 29,
	// and 30 to 34 are new.
	fDisplay->SetWindowFrame(window, IntRect(20, 20, 34, 29));
	EXPECT_EQ(At(5, 5), kDesktop);
	EXPECT_EQ(At(20, 20), kRed);
	EXPECT_EQ(At(29, 29), kRed);
	EXPECT_EQ(At(30, 20), kGrey) << "the new part takes the background until painted";
	EXPECT_EQ(At(34, 29), kGrey);
	EXPECT_EQ(At(35, 29), kDesktop);
	EXPECT_EQ(fBackend->WindowFrame(window), IntRect(20, 20, 34, 29));
}

TEST_F(DisplayTest, WindowsMayLieOffTheScreen)
{
	Display::Window* window = Open(IntRect(-5, -5, 4, 4));
	Paint(window, kRed);
	EXPECT_EQ(At(0, 0), kRed);
	EXPECT_EQ(At(4, 4), kRed);
	// Wholly off the screen is allowed too; the place the window left must still be recomposed.
	fDisplay->SetWindowFrame(window, IntRect(1000, 1000, 1009, 1009));
	EXPECT_EQ(At(0, 0), kDesktop);
}

TEST_F(DisplayTest, AWindowTooLargeForAPictureIsNeverComposed)
{
	Display::Window* window = Open(IntRect(0, 0, 99999, 99999));
	// Paint can't be used here, as it would make a picture of the window's full size: 100000 by
	// 100000 pixels of 4 bytes, 40 GB.
	PixelBuffer picture = render_test::MakeBuffer(4, 4, B_RGB32, kRed);
	fDisplay->Commit(window, picture.View(), IntRect(0, 0, 3, 3), true);
	EXPECT_EQ(At(0, 0), kDesktop);
	// Shown is a state of the window and is kept even though there is no picture to compose.
	EXPECT_TRUE(fBackend->IsWindowShown(window));
}

TEST_F(DisplayTest, TheDesktopColourRecomposesUnderTheWindows)
{
	Display::Window* window = Open(IntRect(0, 0, 9, 9));
	Paint(window, kRed);
	fDisplay->SetDesktopColor(make_color(1, 2, 3, 0));
	// The alpha of 0 passed in is replaced by 255: the desktop is always opaque.
	EXPECT_EQ(fDisplay->DesktopColor(), make_color(1, 2, 3, 255));
	EXPECT_EQ(At(20, 20), make_color(1, 2, 3));
	EXPECT_EQ(At(5, 5), kRed);
}

TEST_F(DisplayTest, ThePointerIsClampedToTheScreen)
{
	struct Case {
		int32 x;
		int32 y;
		int32 expectedX;
		int32 expectedY;
	} cases[] = {
		{10, 20, 10, 20},
		{-1, -1, 0, 0},
		{64, 48, 63, 47},
		{INT32_MAX, INT32_MIN, 63, 0},
	};
	for (const Case& test : cases) {
		fDisplay->SetPointer(test.x, test.y);
		int32 x;
		int32 y;
		fDisplay->GetPointer(&x, &y);
		EXPECT_EQ(x, test.expectedX);
		EXPECT_EQ(y, test.expectedY);
	}
	// Either out pointer may be null; the call just has to return.
	fDisplay->GetPointer(nullptr, nullptr);
}

TEST_F(DisplayTest, ReadScreenFillsOffScreenPartsWithOpaqueBlack)
{
	Display::Window* window = Open(IntRect(0, 0, 1, 1));
	Paint(window, kRed);
	for (color_space space : {B_RGB32, B_RGBA32}) {
		PixelBuffer copy = render_test::MakeBuffer(4, 4, space, make_color(9, 9, 9, 9));
		// The area starts one pixel off the screen, so screen (0, 0) lands at (1, 1) of the copy,
		// and the copy's row 0 and column 0 have no screen pixel behind them.
		ASSERT_EQ(fDisplay->ReadScreen(IntRect(-1, -1, 1, 1), copy.View()), B_OK);
		EXPECT_EQ(render_test::GetPixel(copy.View(), 0, 0), make_color(0, 0, 0, 255));
		EXPECT_EQ(render_test::GetPixel(copy.View(), 2, 0), make_color(0, 0, 0, 255));
		EXPECT_EQ(render_test::GetPixel(copy.View(), 1, 1), kRed);
		EXPECT_EQ(render_test::GetPixel(copy.View(), 2, 2), kRed);
		EXPECT_EQ(render_test::GetPixel(copy.View(), 3, 3), make_color(9, 9, 9, 9))
			<< "beyond the area the destination keeps its pixels";
	}

	PixelBuffer palette;
	ASSERT_EQ(palette.SetTo(2, 2, B_CMAP8), B_OK);
	// A palette destination is refused, as are an empty area and a view without pixels below.
	EXPECT_EQ(fDisplay->ReadScreen(IntRect(0, 0, 1, 1), palette.View()), B_BAD_VALUE);
	PixelBuffer good = render_test::MakeBuffer(2, 2, B_RGB32, kRed);
	EXPECT_EQ(fDisplay->ReadScreen(IntRect(), good.View()), B_BAD_VALUE);
	EXPECT_EQ(fDisplay->ReadScreen(IntRect(0, 0, 1, 1), BPrivate::PixelBufferView()), B_BAD_VALUE);
}

TEST_F(DisplayTest, CopyScreenCopiesAllOfIt)
{
	Display::Window* window = Open(IntRect(3, 4, 5, 6));
	Paint(window, kGreen);
	PixelBuffer copy;
	// The buffer is passed in unset; CopyScreen gives it the screen's size.
	ASSERT_EQ(fDisplay->CopyScreen(&copy), B_OK);
	EXPECT_EQ(copy.Width(), 64);
	EXPECT_EQ(copy.Height(), 48);
	EXPECT_EQ(render_test::GetPixel(copy.View(), 4, 5), kGreen);
	EXPECT_EQ(render_test::GetPixel(copy.View(), 0, 0), kDesktop);
}

} // namespace
