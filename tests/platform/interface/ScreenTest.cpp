// The screen: its size from VORN_SCREEN, its desktop, copies of its pixels (off the screen too),
// and the pointer.
#include <Screen.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <InterfaceDefs.h>

#include "InterfaceTestSupport.h"
#include "support/TestApplication.h"

using namespace interface_test;

namespace {

::testing::Environment* const kApplication
	= ::testing::AddGlobalTestEnvironment(new TestApplication);

const rgb_color kRed = {220, 30, 30, 255};
const rgb_color kBlack = {0, 0, 0, 255};

// Tests here change the desktop colour freely, since WindowFixture's TearDown sets it back to
// kDesktop after each one.
class BScreenTest : public WindowFixture {};

// The display is made once a process, so each size is tried in a process of its own.
class BScreenSizeTest : public ::testing::Test {
protected:
	// The threadsafe style starts the program afresh for the child, so it cannot inherit a display
	// that this process has already made.
	void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(BScreenSizeTest, Is1024By768InB_RGB32ByDefault)
{
	// The variable is changed inside the child, before its first BScreen, and this process's
	// environment stays as it was. The frame is inclusive, so 1024 by 768 ends at (1023, 767).
	EXPECT_EXIT(
		{
			unsetenv("VORN_SCREEN");
			BScreen screen;
			bool good = screen.IsValid() && screen.Frame() == BRect(0, 0, 1023, 767)
				&& screen.ColorSpace() == B_RGB32
				&& screen.DesktopColor() == make_color(51, 102, 152);
			std::exit(good ? 0 : 1);
		},
		::testing::ExitedWithCode(0), "");
}

TEST_F(BScreenSizeTest, TakesItsSizeFromVornScreen)
{
	EXPECT_EXIT(
		{
			setenv("VORN_SCREEN", "640x480", 1);
			std::exit(BScreen().Frame() == BRect(0, 0, 639, 479) ? 0 : 1);
		},
		::testing::ExitedWithCode(0), "");
}

TEST_F(BScreenSizeTest, ABadVornScreenIsReportedAndTheDefaultUsed)
{
	// Most values are malformed, with a part absent, a sign, spaces or a third number. "0x480" and
	// "9000x10" have the right form but a size that is refused. For each one the child has to
	// print the complaint and still come up at the default size.
	for (const char* value :
		{"huge", "640", "640x", "x480", "0x480", "640x480x2", "9000x10", "-640x480", "640 x 480"}) {
		EXPECT_EXIT(
			{
				setenv("VORN_SCREEN", value, 1);
				std::exit(BScreen().Frame() == BRect(0, 0, 1023, 767) ? 0 : 1);
			},
			::testing::ExitedWithCode(0), "is not WIDTHxHEIGHT")
			<< value;
	}
}

TEST_F(BScreenTest, OnlyTheMainScreenExists)
{
	BScreen main(B_MAIN_SCREEN_ID);
	EXPECT_TRUE(main.IsValid());
	EXPECT_EQ(main.InitCheck(), B_OK);
	// The cast selects the constructor that takes a window; a null window means the main screen.
	EXPECT_TRUE(BScreen(static_cast<BWindow*>(nullptr)).IsValid());

	BScreen other(screen_id{1});
	EXPECT_FALSE(other.IsValid());
	EXPECT_EQ(other.InitCheck(), B_BAD_VALUE);
	EXPECT_FALSE(other.Frame().IsValid());
	EXPECT_EQ(other.ColorSpace(), B_NO_COLOR_SPACE);
	BBitmap bitmap(BRect(0, 0, 1, 1), B_RGB32);
	EXPECT_EQ(other.ReadBitmap(&bitmap), B_BAD_VALUE);
}

TEST_F(BScreenTest, TheDesktopColourIsOpaqueAndOnScreen)
{
	BScreen screen;
	// The alpha of 7 has to be dropped and read back as 255.
	screen.SetDesktopColor(make_color(10, 20, 30, 7));
	EXPECT_EQ(screen.DesktopColor(), make_color(10, 20, 30, 255));
	EXPECT_EQ(ScreenAt(0, 0), make_color(10, 20, 30));
	EXPECT_EQ(ScreenAt(1023, 767), make_color(10, 20, 30));
}

TEST_F(BScreenTest, ReadBitmapCopiesTheAreaToTheBitmapsOrigin)
{
	BScreen().SetDesktopColor(make_color(10, 20, 30));
	BWindow* window = MakeWindow(BRect(100, 100, 109, 109));
	AddFilledView(window, kRed);
	ShowAndWait(window);

	for (color_space space : {B_RGB32, B_RGBA32}) {
		BBitmap bitmap(BRect(0, 0, 5, 5), space);
		// The area starts 3 pixels left of and above the window at (100, 100), so bitmap pixel (3,
		// 3) is the window's first and (2, 2) is still desktop. Pixel (5, 0) is (102, 97) on the
		// screen, above the window.
		BRect area(97, 97, 102, 102);
		ASSERT_EQ(BScreen().ReadBitmap(&bitmap, true, &area), B_OK);
		EXPECT_EQ(PixelAt(&bitmap, 0, 0), make_color(10, 20, 30));
		EXPECT_EQ(PixelAt(&bitmap, 2, 2), make_color(10, 20, 30));
		EXPECT_EQ(PixelAt(&bitmap, 3, 3), kRed);
		EXPECT_EQ(PixelAt(&bitmap, 5, 5), kRed);
		EXPECT_EQ(PixelAt(&bitmap, 5, 0), make_color(10, 20, 30));
	}
}

TEST_F(BScreenTest, ReadBitmapGivesOpaqueBlackOffTheScreen)
{
	BScreen().SetDesktopColor(make_color(10, 20, 30));
	struct Case {
		// x and y are in the bitmap, so the screen position is the area's corner plus them. From
		// (1020, 765), pixel (3, 2) is (1023, 767), the last one on the screen; (4, 2) and (3, 3)
		// are each one past an edge.
		BRect area;
		int32 x;
		int32 y;
		rgb_color expected;
	} cases[] = {
		{BRect(-3, -3, 2, 2), 0, 0, kBlack},
		{BRect(-3, -3, 2, 2), 2, 2, kBlack},
		{BRect(-3, -3, 2, 2), 3, 3, make_color(10, 20, 30)},
		{BRect(-3, -3, 2, 2), 3, 2, kBlack},
		{BRect(1020, 765, 1025, 770), 3, 2, make_color(10, 20, 30)},
		{BRect(1020, 765, 1025, 770), 4, 2, kBlack},
		{BRect(1020, 765, 1025, 770), 3, 3, kBlack},
		{BRect(5000, 5000, 5005, 5005), 0, 0, kBlack},
		{BRect(5000, 5000, 5005, 5005), 5, 5, kBlack},
	};
	for (color_space space : {B_RGB32, B_RGBA32}) {
		for (const Case& test : cases) {
			BBitmap bitmap(BRect(0, 0, 5, 5), space);
			// The fill is neither black nor opaque, so the expected black has to be written by
			// ReadBitmap and not just left there.
			FillBitmap(&bitmap, make_color(1, 2, 3, 4));
			BRect area = test.area;
			ASSERT_EQ(BScreen().ReadBitmap(&bitmap, false, &area), B_OK);
			EXPECT_EQ(PixelAt(&bitmap, test.x, test.y), test.expected)
				<< "area (" << area.left << ", " << area.top << ") at (" << test.x << ", " << test.y
				<< ") in space " << space;
		}
	}
}

TEST_F(BScreenTest, ReadBitmapLeavesThePartOfTheBitmapOutsideTheArea)
{
	BBitmap bitmap(BRect(0, 0, 5, 5), B_RGBA32);
	FillBitmap(&bitmap, make_color(1, 2, 3, 4));
	BRect area(0, 0, 1, 1);
	ASSERT_EQ(BScreen().ReadBitmap(&bitmap, false, &area), B_OK);
	EXPECT_EQ(PixelAt(&bitmap, 1, 1), kDesktop);
	// The area covers pixels 0 and 1 each way, so (2, 2) is the first one that must keep its fill.
	EXPECT_EQ(PixelAt(&bitmap, 2, 2), make_color(1, 2, 3, 4));

	// A new bitmap keeps zeros outside the area, and a read of all of it (here partly off the
	// screen) gives every pixel, in memory that held other pixels.
	for (BRect fresh : {BRect(0, 0, 1, 1), BRect(0, 0, 63, 63)}) {
		BBitmap* sized = new BBitmap(BRect(0, 0, 63, 63), B_RGBA32);
		size_t size = size_t(sized->BitsLength());
		delete sized;
		DirtyTheHeap(size);
		BBitmap read(BRect(0, 0, 63, 63), B_RGBA32);
		// Columns 0 to 23 land on screen columns 1000 to 1023 and the rest are off the right edge.
		// Rows reach at most 763, still on the screen, so the check below looks at x alone. The 2
		// by 2 area lies wholly on the screen.
		BRect where = fresh.OffsetByCopy(1000, 700);
		ASSERT_EQ(BScreen().ReadBitmap(&read, false, &where), B_OK);
		for (int32 y = 0; y < 64; y++) {
			for (int32 x = 0; x < 64; x++) {
				rgb_color expected = make_color(0, 0, 0, 0);
				if (fresh.Contains(BPoint(x, y)))
					expected = x + 1000 <= 1023 ? kDesktop : kBlack;
				ASSERT_EQ(PixelAt(&read, x, y), expected) << "at (" << x << ", " << y << ")";
			}
		}
	}

	// A bitmap smaller than the area takes what fits.
	BBitmap small(BRect(0, 0, 0, 0), B_RGB32);
	// The bitmap's single pixel takes the area's first, (-1, -1), which is off the screen and so
	// black.
	BRect large(-1, -1, 100, 100);
	EXPECT_EQ(BScreen().ReadBitmap(&small, false, &large), B_OK);
	EXPECT_EQ(PixelAt(&small, 0, 0), kBlack);
}

TEST_F(BScreenTest, ReadBitmapRefusesWhatItCannotFill)
{
	BScreen screen;
	BBitmap good(BRect(0, 0, 3, 3), B_RGB32);
	BBitmap failed(BRect(0, 0, 99999, 99999), B_RGB32);
	BBitmap palette(BRect(0, 0, 3, 3), B_CMAP8);
	BRect invalid(5, 5, 4, 4);
	EXPECT_EQ(screen.ReadBitmap(nullptr), B_BAD_VALUE);
	EXPECT_EQ(screen.ReadBitmap(&failed), B_BAD_VALUE);
	EXPECT_EQ(screen.ReadBitmap(&palette), B_BAD_VALUE);
	EXPECT_EQ(screen.ReadBitmap(&good, false, &invalid), B_BAD_VALUE);
	// The same bitmap works once the area is left out, so the refusal above was due to the area.
	EXPECT_EQ(screen.ReadBitmap(&good), B_OK);
}

TEST_F(BScreenTest, GetBitmapMakesABitmapOfTheArea)
{
	BBitmap* bitmap = nullptr;
	// The columns -1 to 8 make a bitmap 10 wide. Its column 0 is off the screen and column 1 is
	// the screen's column 0, which shows the desktop.
	BRect area(-1, 0, 8, 4);
	ASSERT_EQ(BScreen().GetBitmap(&bitmap, false, &area), B_OK);
	ASSERT_NE(bitmap, nullptr);
	EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 9, 4));
	EXPECT_EQ(bitmap->ColorSpace(), B_RGB32);
	EXPECT_EQ(PixelAt(bitmap, 0, 0).red, 0);
	EXPECT_EQ(PixelAt(bitmap, 1, 0), kDesktop);
	// On success the bitmap belongs to the caller.
	delete bitmap;

	// As a marker that is compared and not dereferenced, it shows that a refused call leaves the
	// pointer alone.
	BBitmap* untouched = reinterpret_cast<BBitmap*>(0x1);
	BRect invalid(5, 5, 4, 4);
	EXPECT_EQ(BScreen().GetBitmap(&untouched, false, &invalid), B_BAD_VALUE);
	EXPECT_EQ(untouched, reinterpret_cast<BBitmap*>(0x1));
	EXPECT_EQ(BScreen().GetBitmap(nullptr), B_BAD_VALUE);
}

TEST_F(BScreenTest, WaitForRetraceWithNoWindowsReturnsAtOnce)
{
	// With a timeout of 0 there is no time to wait, so B_OK means there was nothing to wait for.
	// The call below has no timeout of its own, hence the limit around it.
	EXPECT_EQ(BScreen().WaitForRetrace(0), B_OK);
	EXPECT_TRUE(FinishesWithin(kTimeout, [] { EXPECT_EQ(BScreen().WaitForRetrace(), B_OK); }));
}

} // namespace
