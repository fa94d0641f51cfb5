// Fonts: the plain font, its height and widths from the real face, sizes, and the glyph cache.
#include <Font.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <View.h>

#include "render/GlyphCache.h"
#include "render/ShapedTextCache.h"
#include "support/TempDirectory.h"

namespace {

TEST(BFontTest, ThePlainFontIsASansFaceAtSizeTen)
{
	ASSERT_NE(be_plain_font, nullptr);
	EXPECT_EQ(be_plain_font->Size(), 10);
	font_family family;
	font_style style;
	be_plain_font->GetFamilyAndStyle(&family, &style);
	EXPECT_STRNE(family, "") << "a font is installed";
	EXPECT_EQ(be_bold_font->Size(), 12);
	EXPECT_EQ(be_fixed_font->Size(), 12);
	// A default font, and one built from a null pointer, both start as the plain font.
	EXPECT_EQ(BFont(), *be_plain_font);
	EXPECT_EQ(BFont(static_cast<const BFont*>(nullptr)), *be_plain_font);
}

TEST(BFontTest, HeightGrowsWithTheSize)
{
	font_height ten;
	be_plain_font->GetHeight(&ten);
	// The limits are wide because the face depends on the fonts that are installed.
	EXPECT_GT(ten.ascent, 5);
	EXPECT_LT(ten.ascent, 12);
	EXPECT_GT(ten.descent, 0);
	EXPECT_GE(ten.leading, 0);

	BFont font;
	font.SetSize(20);
	font_height twenty;
	font.GetHeight(&twenty);
	EXPECT_NEAR(twenty.ascent, 2 * ten.ascent, 0.5);
	EXPECT_NEAR(twenty.descent, 2 * ten.descent, 0.5);
	// Nothing to compare: the call only has to return when given null.
	font.GetHeight(nullptr);
}

TEST(BFontTest, StringWidthAddsUpAndSkipsControlCharacters)
{
	BFont font;
	float hello = font.StringWidth("Hello");
	EXPECT_GT(hello, 0);
	// The width of the doubled text must be the plain sum, with no adjustment where the two words
	// meet.
	EXPECT_FLOAT_EQ(font.StringWidth("HelloHello"), 2 * hello);
	EXPECT_FLOAT_EQ(font.StringWidth("Hel\tlo"), hello);
	EXPECT_FLOAT_EQ(font.StringWidth("Hello world", 5), hello);
	// The length of 6 reaches past the embedded zero byte, but measuring stops there, so only
	// "Hel" counts.
	EXPECT_FLOAT_EQ(font.StringWidth("Hel\0lo", 6), font.StringWidth("Hel"));
	EXPECT_EQ(font.StringWidth(nullptr), 0);
	EXPECT_EQ(font.StringWidth(""), 0);
	// A negative length measures nothing. It does not mean the whole string.
	EXPECT_EQ(font.StringWidth("Hello", -1), 0);
	font.SetSize(20);
	EXPECT_NEAR(font.StringWidth("Hello"), 2 * hello, 0.01);
}

// Sizes outside the range, infinity included, go to the nearest limit. NaN has no nearest limit,
// so the font keeps its default size of 10.
TEST(BFontTest, SetSizeClampsAndIgnoresNaN)
{
	struct Case {
		float size;
		float expected;
	} cases[] = {
		{12, 12},
		{0.25f, BFont::kMinSize},
		{-3, BFont::kMinSize},
		{1e9f, BFont::kMaxSize},
		{std::numeric_limits<float>::infinity(), BFont::kMaxSize},
		{std::numeric_limits<float>::quiet_NaN(), 10},
	};
	for (const Case& test : cases) {
		BFont font;
		font.SetSize(test.size);
		EXPECT_EQ(font.Size(), test.expected) << "SetSize(" << test.size << ")";
	}
}

TEST(BFontTest, MeasuringRasterisesNothingAndShapesATextOnce)
{
	BFont font;
	font.SetSize(17);
	// Read before the first measurement, since no call in this test may rasterise a glyph.
	uint64 rasterized = BPrivate::GlyphCache::Default().RasterizationCount();
	font.StringWidth("glyph cache");
	// Read after the first measurement, which may have shaped the text. From here the same text
	// must come from the cache, even at size 30, as shaping does not depend on the size. The
	// reordered words are a new text and add one.
	uint64 shaped = BPrivate::ShapedTextCache::Default().ShapingCount();
	font.StringWidth("glyph cache");
	font.SetSize(30);
	font.StringWidth("glyph cache");
	EXPECT_EQ(BPrivate::ShapedTextCache::Default().ShapingCount(), shaped);
	font.StringWidth("cache glyph");
	EXPECT_EQ(BPrivate::ShapedTextCache::Default().ShapingCount(), shaped + 1);
	EXPECT_EQ(BPrivate::GlyphCache::Default().RasterizationCount(), rasterized);
}

// True when the plain font measures, sizes and draws nothing.
bool
TextIsBlank()
{
	// The heights start at 1, so they are zero later only if GetHeight wrote them.
	font_height height = {1, 1, 1};
	be_plain_font->GetHeight(&height);
	BBitmap bitmap(BRect(0, 0, 19, 9), B_RGB32, true);
	BView* view = new BView(bitmap.Bounds(), "text", B_FOLLOW_ALL, 0);
	bitmap.Lock();
	bitmap.AddChild(view);
	view->DrawString("text", BPoint(1, 8));
	bitmap.Unlock();
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	// A new bitmap is all zero, so one non-zero byte means that something was drawn.
	for (int32 i = 0; i < bitmap.BitsLength(); i++) {
		if (bits[i] != 0)
			return false;
	}
	return be_plain_font->StringWidth("text") == 0 && height.ascent == 0
		&& height.descent == 0 && height.leading == 0;
}

// Fonts are found once a process, so a system without fonts is tried in a process of its own,
// with a fontconfig configuration that knows no font directory.
TEST(BFontTest, WithoutFontsTextMeasuresZeroAndDrawsNothing)
{
	// The threadsafe style starts the test binary afresh for the child. A plain fork would inherit
	// fonts that earlier tests had already found.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	TempDirectory directory;
	std::string config = directory.File("fonts.conf");
	const char* text = "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
	WriteFileBytes(config, std::vector<unsigned char>(text, text + strlen(text)));

	// The child sets the variable before it first uses a font, and the parent's environment stays
	// as it was. Passing takes both exit code 0 and the message on standard error.
	EXPECT_EXIT({
		setenv("FONTCONFIG_FILE", config.c_str(), 1);
		bool blank = TextIsBlank();
		// exit skips the destructors of this process's own directory.
		std::filesystem::remove_all(directory.Path());
		std::exit(blank ? 0 : 1);
	}, ::testing::ExitedWithCode(0), "no sans-serif font found; install fonts-dejavu-core");
}

} // namespace
