// Fonts: the plain font, its height and widths from the real face, sizes, and the glyph cache.
#include <Font.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <View.h>

#include "interface/FontPrivate.h"
#include "render/GlyphCache.h"
#include "render/ShapedTextCache.h"
#include "support/TempDirectory.h"

namespace {

// Checks BFont's sizes, heights and widths and how text shaping and glyph rasterising are cached,
// all against the fonts installed on the machine. The global plain font is the reference in most
// tests, and a default BFont starts out equal to it. Fonts are looked up once a process, so tests
// that need another fontconfig configuration set FONTCONFIG_FILE in a child process and judge it
// by its exit code and what it prints to stderr. The cache counters are process-wide, so they are
// compared with values read earlier in the same test.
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
	EXPECT_EQ(BFont(), *be_plain_font);
	EXPECT_EQ(BFont(static_cast<const BFont*>(nullptr)), *be_plain_font);
}

TEST(BFontTest, HeightGrowsWithTheSize)
{
	font_height ten;
	be_plain_font->GetHeight(&ten);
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
	// A null result pointer has to be accepted without a crash.
	font.GetHeight(nullptr);
}

TEST(BFontTest, StringWidthAddsUpAndSkipsControlCharacters)
{
	BFont font;
	float hello = font.StringWidth("Hello");
	EXPECT_GT(hello, 0);
	// Exact doubling means that the join between "o" and "H" adds and removes nothing.
	EXPECT_FLOAT_EQ(font.StringWidth("HelloHello"), 2 * hello);
	EXPECT_FLOAT_EQ(font.StringWidth("Hel\tlo"), hello);
	EXPECT_FLOAT_EQ(font.StringWidth("Hello world", 5), hello);
	// The length of 6 reaches past the embedded null byte, yet measuring stops there, so the "lo"
	// behind it does not count.
	EXPECT_FLOAT_EQ(font.StringWidth("Hel\0lo", 6), font.StringWidth("Hel"));
	EXPECT_EQ(font.StringWidth(nullptr), 0);
	EXPECT_EQ(font.StringWidth(""), 0);
	// A negative length measures nothing; it does not mean the whole string.
	EXPECT_EQ(font.StringWidth("Hello", -1), 0);
	font.SetSize(20);
	EXPECT_NEAR(font.StringWidth("Hello"), 2 * hello, 0.01);
}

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
		// Each case starts from a new font at size 10, which is why the ignored NaN is expected to
		// leave 10. Infinity is not ignored but clamped to the largest size.
		BFont font;
		font.SetSize(test.size);
		EXPECT_EQ(font.Size(), test.expected) << "SetSize(" << test.size << ")";
	}
}

TEST(BFontTest, MeasuringRasterisesNothingAndShapesATextOnce)
{
	BFont font;
	font.SetSize(17);
	uint64 rasterized = BPrivate::GlyphCache::Default().RasterizationCount();
	font.StringWidth("glyph cache");
	// Read after the first measurement, so the shaping that one may have needed is not counted.
	// The same text again, even at size 30, must add nothing, so shaped text is reused across
	// sizes; another text adds exactly one.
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
	// Starts at 1 so that the zeros checked below must have been written by GetHeight.
	font_height height = {1, 1, 1};
	be_plain_font->GetHeight(&height);
	BBitmap bitmap(BRect(0, 0, 19, 9), B_RGB32, true);
	BView* view = new BView(bitmap.Bounds(), "text", B_FOLLOW_ALL, 0);
	bitmap.Lock();
	bitmap.AddChild(view);
	view->DrawString("text", BPoint(1, 8));
	bitmap.Unlock();
	// A new bitmap is all zeros, so any other byte was drawn by DrawString.
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	for (int32 i = 0; i < bitmap.BitsLength(); i++) {
		if (bits[i] != 0)
			return false;
	}
	return be_plain_font->StringWidth("text") == 0 && height.ascent == 0 && height.descent == 0
		&& height.leading == 0;
}

// Fonts are found once a process, so a system without fonts is tried in a process of its own,
// with a fontconfig configuration that knows no font directory.
TEST(BFontTest, WithoutFontsTextMeasuresZeroAndDrawsNothing)
{
	// In this style the child starts the test program afresh and runs this test from its
	// beginning, so it has not looked up fonts yet. It also makes a temporary directory of its
	// own, which it has to remove itself.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	TempDirectory directory;
	std::string config = directory.File("fonts.conf");
	const char* text = "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
	WriteFileBytes(config, std::vector<unsigned char>(text, text + strlen(text)));

	// Both have to hold: exit code 0, which says the text was blank, and the message about the
	// absent font on stderr.
	EXPECT_EXIT(
		{
			setenv("FONTCONFIG_FILE", config.c_str(), 1);
			bool blank = TextIsBlank();
			// exit skips the destructors of this process's own directory.
			std::filesystem::remove_all(directory.Path());
			std::exit(blank ? 0 : 1);
		},
		::testing::ExitedWithCode(0), "no sans-serif font found; install fonts-dejavu-core");
}

TEST(BFontTest, AFamilyTooTallForALineIsMadeSmallerUntilItFits)
{
	std::shared_ptr<BPrivate::FontFace> dejavu;
	std::shared_ptr<BPrivate::FontFace> noto;
	ASSERT_EQ(BPrivate::FontFace::Find("DejaVu Sans", nullptr, &dejavu), B_OK);
	ASSERT_EQ(BPrivate::FontFace::Find("Noto Sans", nullptr, &noto), B_OK);
	// A size that already fits comes back unchanged.
	EXPECT_EQ(BPrivate::fitting_line_size(*dejavu, 10), 10);
	// Noto Sans at 10: ascent 10.69, descent 2.93; the baseline at row 13 and the descent
	// reaching into row 15.
	EXPECT_FALSE(BPrivate::line_fits(noto->Metrics(10)));
	float size = BPrivate::fitting_line_size(*noto, 10);
	EXPECT_LT(size, 10);
	EXPECT_GT(size, 8);
	EXPECT_TRUE(BPrivate::line_fits(noto->Metrics(size)));
	// The result is the largest size that fits, to a step of 1/64: one step more and the line no
	// longer fits.
	EXPECT_FALSE(BPrivate::line_fits(noto->Metrics(size + 1 / 64.0f)));
	// A size below zero is handed back as it is.
	EXPECT_EQ(BPrivate::fitting_line_size(*noto, -1), -1);
}

// Which family and height the plain font has, in a process of its own whose fontconfig
// configuration is config.
void
ExpectPlainFont(const std::string& config, const char* family, bool smaller)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The child exits with 0 whatever it finds, so the verdict rests on the line it prints. The
	// size has to read 10 even when the glyphs are made smaller; "smaller" compares the ascent
	// with the face's own at 10, and "scaled" checks that size 20 gives twice the ascent, so the
	// reduction applies in proportion at other sizes too.
	EXPECT_EXIT(
		{
			setenv("FONTCONFIG_FILE", config.c_str(), 1);
			font_family plainFamily;
			be_plain_font->GetFamilyAndStyle(&plainFamily, nullptr);
			font_height height;
			be_plain_font->GetHeight(&height);
			BFont large(be_plain_font);
			large.SetSize(20);
			font_height largeHeight;
			large.GetHeight(&largeHeight);
			bool scaled = std::fabs(largeHeight.ascent - 2 * height.ascent) < 0.01f;
			std::fprintf(stderr, "family=%s size=%g fits=%d scaled=%d smaller=%d (%g + %g)\n",
				plainFamily, be_plain_font->Size(),
				BPrivate::line_fits(BPrivate::FontMetrics{height.ascent, height.descent, 0}),
				scaled,
				height.ascent < BPrivate::font_face(*be_plain_font)->Metrics(10).ascent - 0.01f,
				height.ascent, height.descent);
			std::exit(0);
		},
		::testing::ExitedWithCode(0),
		std::string("family=") + family
			+ " size=10 fits=1 scaled=1 smaller=" + (smaller ? "1" : "0"));
}

TEST(BFontTest, ThePlainFontFitsALineWhateverSansSerifFamilyTheUserHas)
{
	// Noto Sans the user's sans-serif family, DejaVu Sans installed beside it: DejaVu.
	TempDirectory directory;
	std::string config = directory.File("fonts.conf");
	// The alias puts Noto Sans first for the family "sans", while both font directories are
	// listed, so DejaVu Sans can be chosen only by passing over the user's preference.
	std::string text = std::string("<?xml version=\"1.0\"?>\n<fontconfig>\n")
		+ "<dir>/usr/share/fonts/truetype/noto</dir><dir>/usr/share/fonts/truetype/dejavu</dir>\n"
		+ "<cachedir>" VORN_TEST_FONT_CACHE "</cachedir>\n"
		+ "<alias binding=\"same\"><family>sans</family>"
		+ "<prefer><family>Noto Sans</family></prefer></alias>\n</fontconfig>\n";
	WriteFileBytes(config, std::vector<unsigned char>(text.begin(), text.end()));
	// DejaVu Sans fits a line at 10 as it is, so it must not be made smaller.
	ExpectPlainFont(config, "DejaVu Sans", false);
	// Noto alone: Noto Sans, smaller.
	ExpectPlainFont(VORN_TEST_NOTO_FONTCONFIG_FILE, "Noto Sans", true);
}

} // namespace
