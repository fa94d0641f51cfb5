// Bitmaps and the screen as PNG files.
#include <BitmapFile.h>

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Screen.h>

#include "InterfaceTestSupport.h"
#include "support/TempDirectory.h"
#include "support/TestApplication.h"

using namespace interface_test;

namespace {

::testing::Environment* const kApplication
	= ::testing::AddGlobalTestEnvironment(new TestApplication);

// gtest builds a new fixture for each test, so no file carries over from one test to the next.
// WindowFixture's TearDown quits the test's windows and puts the desktop colour back before
// fDirectory is destroyed.
class BitmapFileTest : public WindowFixture {
protected:
	TempDirectory fDirectory;
};

// A picture with every channel different at every pixel.
void
FillPattern(BBitmap* bitmap, bool withAlpha)
{
	// Bounds are inclusive, so Bounds (0, 0, 12, 6) give 13 columns and 7 rows.
	int32 width = bitmap->Bounds().IntegerWidth() + 1;
	int32 height = bitmap->Bounds().IntegerHeight() + 1;
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			// The casts wrap at 256: at (12, 0) red is 444 - 256 = 188, and at (12, 6) alpha is
			// 378 - 256 = 122.
			SetPixelAt(bitmap, x, y,
				make_color(uint8(x * 37 + y), uint8(y * 53 + x * 3), uint8(x * y + 11),
					withAlpha ? uint8(x * 17 + y * 29) : 255));
		}
	}
}

TEST_F(BitmapFileTest, ABitmapSurvivesARoundTrip)
{
	for (color_space space : {B_RGBA32, B_RGB32}) {
		BBitmap bitmap(BRect(0, 0, 12, 6), space);
		FillPattern(&bitmap, space == B_RGBA32);
		std::string path = fDirectory.File("round.png");
		ASSERT_EQ(write_bitmap_png(&bitmap, path.c_str()), B_OK);

		BBitmap* read = nullptr;
		ASSERT_EQ(read_bitmap_png(path.c_str(), &read), B_OK);
		// A failed ASSERT returns from the test at once; with the owner in place the bitmap is
		// still deleted then.
		std::unique_ptr<BBitmap> owner(read);
		EXPECT_EQ(read->ColorSpace(), space);
		ASSERT_EQ(read->Bounds(), bitmap.Bounds());
		for (int32 y = 0; y < 7; y++) {
			for (int32 x = 0; x < 13; x++) {
				rgb_color expected = PixelAt(&bitmap, x, y);
				// The fourth byte of B_RGB32 is not alpha, so the file is expected to come back
				// opaque whatever that byte held.
				if (space == B_RGB32)
					expected.alpha = 255;
				ASSERT_EQ(PixelAt(read, x, y), expected) << "at (" << x << ", " << y << ")";
			}
		}
	}
}

TEST_F(BitmapFileTest, TheScreenSurvivesARoundTrip)
{
	BWindow* window = MakeWindow(BRect(10, 20, 29, 39));
	AddFilledView(window, make_color(200, 100, 50));
	ShowAndWait(window);

	std::string path = fDirectory.File("screen.png");
	ASSERT_EQ(write_screen_png(path.c_str()), B_OK);
	BBitmap* read = nullptr;
	ASSERT_EQ(read_bitmap_png(path.c_str(), &read), B_OK);
	std::unique_ptr<BBitmap> owner(read);
	EXPECT_EQ(read->Bounds(), BScreen().Frame());
	// The window covers columns 10 to 29 and rows 20 to 39, so (15, 25) lies inside it and (5, 5)
	// on the desktop.
	EXPECT_EQ(PixelAt(read, 15, 25), make_color(200, 100, 50));
	EXPECT_EQ(PixelAt(read, 5, 5), kDesktop);
}

TEST_F(BitmapFileTest, BadArgumentsAndFilesAreReported)
{
	BBitmap good(BRect(0, 0, 1, 1), B_RGB32);
	BBitmap failed(BRect(0, 0, 99999, 99999), B_RGB32);
	BBitmap palette(BRect(0, 0, 1, 1), B_CMAP8);
	std::string path = fDirectory.File("out.png");
	EXPECT_EQ(write_bitmap_png(nullptr, path.c_str()), B_BAD_VALUE);
	EXPECT_EQ(write_bitmap_png(&good, nullptr), B_BAD_VALUE);
	EXPECT_EQ(write_bitmap_png(&failed, path.c_str()), B_BAD_VALUE);
	EXPECT_EQ(write_bitmap_png(&palette, path.c_str()), B_BAD_VALUE);
	EXPECT_EQ(write_bitmap_png(&good, fDirectory.File("missing/out.png").c_str()),
		B_ENTRY_NOT_FOUND);
	EXPECT_EQ(write_screen_png(nullptr), B_BAD_VALUE);

	// The address is compared and not dereferenced. It shows that a failed read leaves the
	// caller's pointer alone.
	BBitmap* untouched = reinterpret_cast<BBitmap*>(0x1);
	EXPECT_EQ(read_bitmap_png(fDirectory.File("absent.png").c_str(), &untouched),
		B_ENTRY_NOT_FOUND);
	WriteFileBytes(fDirectory.File("junk.png"), {'n', 'o', 't', ' ', 'p', 'n', 'g'});
	EXPECT_EQ(read_bitmap_png(fDirectory.File("junk.png").c_str(), &untouched), B_BAD_DATA);
	EXPECT_EQ(untouched, reinterpret_cast<BBitmap*>(0x1));
	EXPECT_EQ(read_bitmap_png(nullptr, &untouched), B_BAD_VALUE);
	// No write to this path succeeded above, so the null result pointer has to be refused before
	// the absent file is noticed.
	EXPECT_EQ(read_bitmap_png(path.c_str(), nullptr), B_BAD_VALUE);
}

} // namespace
