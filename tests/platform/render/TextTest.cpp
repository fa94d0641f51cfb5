#include "render/Text.h"

#include <cstring>
#include <string>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "render/FontFallback.h"
#include "render/Painter.h"
#include "support/Utf8.h"

namespace {

using namespace BPrivate;

class TextTest : public testing::Test {
protected:
	void SetUp() override
	{
		fFace = render_test::TestFace();
		ASSERT_NE(fFace, nullptr);
	}

	float Width(const std::string& text, float size = 12)
	{
		return string_width(*fFace, size, text.data(), text.size(), &fCache);
	}

	float Advance(uint32 codePoint, float size = 12)
	{
		std::shared_ptr<const Glyph> glyph;
		EXPECT_EQ(fCache.Lookup(*fFace, size, fFace->GlyphIndex(codePoint), &glyph), B_OK);
		return glyph->advance;
	}

	std::shared_ptr<FontFace> fFace;
	GlyphCache fCache;
};

// Without kerned pairs, a Latin line measures as the sum of its glyphs' own advances, as
// FreeType gives them.
TEST_F(TextTest, UnkernedLatinIsTheSumOfTheGlyphAdvances)
{
	const std::string text = "Help me, H\xC3\xA9llo!";
	float sum = 0;
	size_t offset = 0;
	while (offset < text.size())
		sum += Advance(decode_utf8(text.data(), text.size(), &offset));
	EXPECT_NEAR(Width(text), sum, 1e-3);
	EXPECT_GT(sum, 50);
	EXPECT_NEAR(Width(text, 24), 2 * sum, 2e-3);
}

TEST_F(TextTest, ControlCharactersHaveNoWidth)
{
	EXPECT_FLOAT_EQ(Width("a\tb"), Width("ab"));
	EXPECT_FLOAT_EQ(Width("a\nb\r"), Width("ab"));
	EXPECT_FLOAT_EQ(Width(std::string("a\0b", 3)), Width("ab"));
	EXPECT_EQ(Width("\t\t"), 0);
	// Three spaces do have a width: the bubble draws a tab as them.
	EXPECT_GT(Width("a   b"), Width("ab"));
}

TEST_F(TextTest, DamagedBytesMeasureAsTheReplacementCharacter)
{
	EXPECT_NEAR(Width("a\xFF"), Advance('a') + Advance(kReplacementCharacter), 1e-3);
	EXPECT_NEAR(Width("\xE2\x82"), Advance(kReplacementCharacter), 1e-3);
}

// Each glyph's pen is where the text up to it, kerned with it, ends less its own advance: the
// pairs' kerning is in the pen, so that what is measured is what is drawn.
TEST_F(TextTest, LayoutPlacesEachGlyphAtTheWidthOfTheTextBeforeIt)
{
	std::vector<PlacedGlyph> glyphs;
	float width = 0;
	ASSERT_EQ(layout_text(*fFace, 12, "A\tVAT", 5, &fCache, &glyphs, &width), B_OK);
	ASSERT_EQ(glyphs.size(), 4u);
	EXPECT_EQ(glyphs[0].penX, 0);
	EXPECT_NEAR(glyphs[1].penX, Width("AV") - Width("V"), 1e-4);
	EXPECT_NEAR(glyphs[2].penX, Width("AVA") - Width("A"), 1e-4);
	EXPECT_NEAR(glyphs[3].penX, Width("AVAT") - Width("T"), 1e-4);
	EXPECT_NEAR(width, Width("AVAT"), 1e-4);
	EXPECT_LT(width, 3 * Advance('A') + Advance('T') + Advance('V') - 1);
	for (const PlacedGlyph& glyph : glyphs)
		EXPECT_EQ(glyph.penY, 0);
}

TEST_F(TextTest, MeasuringRasterizesNothingAndDrawingEachGlyphOnce)
{
	Width("Help");
	EXPECT_EQ(fCache.RasterizationCount(), 0u);
	std::vector<PlacedGlyph> glyphs;
	ASSERT_EQ(layout_text(*fFace, 12, "Help", 4, &fCache, &glyphs, nullptr), B_OK);
	EXPECT_EQ(fCache.RasterizationCount(), 4u);
	ASSERT_EQ(layout_text(*fFace, 12, "pleH", 4, &fCache, &glyphs, nullptr), B_OK);
	EXPECT_EQ(fCache.RasterizationCount(), 4u);
}

// A very long line is shaped in pieces: no piece splits a character, and the pieces add up.
TEST_F(TextTest, AVeryLongLineMeasuresAsItsCharacters)
{
	struct Case {
		const char* name;
		std::string unit;
		size_t count;
	} cases[] = {
		{"words", "ab ", 20000},
		// Three bytes a character, no spaces: the pieces must end between characters.
		{"Japanese", "\xE6\x97\xA5", 20000},
		{"long word", "abcdefghij", 5000},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		std::string text;
		for (size_t i = 0; i < test.count; i++)
			text += test.unit;
		float width = Width(text);
		EXPECT_NEAR(width, Width(test.unit) * float(test.count), width * 1e-3);
		std::vector<PlacedGlyph> glyphs;
		ASSERT_EQ(layout_text(*fFace, 12, text.data(), text.size(), &fCache, &glyphs, nullptr),
			B_OK);
		std::vector<PlacedGlyph> unit;
		ASSERT_EQ(layout_text(*fFace, 12, test.unit.data(), test.unit.size(), &fCache, &unit,
					  nullptr),
			B_OK);
		ASSERT_EQ(glyphs.size(), unit.size() * test.count);
		for (size_t i = 0; i < glyphs.size(); i++) {
			ASSERT_EQ(glyphs[i].glyph, unit[i % unit.size()].glyph) << "glyph " << i;
			if (i > 0) {
				ASSERT_GT(glyphs[i].penX, glyphs[i - 1].penX) << "glyph " << i;
			}
		}
	}
}

TEST_F(TextTest, BadInputIsRefusedWithoutTouchingTheOutValues)
{
	std::vector<PlacedGlyph> glyphs(2);
	float width = 7;
	EXPECT_EQ(layout_text(*fFace, 12, nullptr, 3, &fCache, &glyphs, &width), B_BAD_VALUE);
	EXPECT_EQ(layout_text(*fFace, 0, "a", 1, &fCache, &glyphs, &width), B_BAD_VALUE);
	EXPECT_EQ(layout_text(*fFace, -1, "a", 1, &fCache, &glyphs, &width), B_BAD_VALUE);
	EXPECT_EQ(glyphs.size(), 2u);
	EXPECT_EQ(width, 7);
	EXPECT_EQ(layout_text(*fFace, 12, nullptr, 0, &fCache, &glyphs, &width), B_OK);
	EXPECT_TRUE(glyphs.empty());
	EXPECT_EQ(width, 0);
	EXPECT_EQ(Width(""), 0);
}

TEST_F(TextTest, TheDefaultCacheIsUsedWhenNoneIsGiven)
{
	std::vector<PlacedGlyph> glyphs;
	uint64 before = GlyphCache::Default().RasterizationCount();
	ASSERT_EQ(layout_text(*fFace, 31, "\xE2\x82\xAC", 3, nullptr, &glyphs, nullptr), B_OK);
	uint64 after = GlyphCache::Default().RasterizationCount();
	EXPECT_EQ(after, before + 1);
	ASSERT_EQ(layout_text(*fFace, 31, "\xE2\x82\xAC", 3, nullptr, &glyphs, nullptr), B_OK);
	EXPECT_EQ(GlyphCache::Default().RasterizationCount(), after);
}

// A font without OpenType tables (Type 1) lays text out in its own glyphs at its own advances,
// and only what it lacks comes from the fallback fonts. The font's glyphs are boxes on whole
// pixels at 20 pixels (tests/data/fonts/make-type1.py): A 0..500 by 0..500 thousandths of the
// em with an advance of 600, V 100..400 by 0..700 with 500, o 100..300 by 0..300 with 400, a
// space of 250, and U+E000 100..600 by 0..500 with 700.
TEST(Type1Text, IsLaidOutInItsOwnGlyphsAndFallsBackOnlyForWhatItLacks)
{
	std::shared_ptr<FontFace> face;
	ASSERT_EQ(FontFace::Open(TestDataPath("fonts/VornBoxes.pfa").c_str(), &face), B_OK);
	EXPECT_EQ(face->UnitsPerEm(), 1000);
	EXPECT_TRUE(face->HasCharacter('A'));
	EXPECT_FALSE(face->HasCharacter('B'));
	const FontFace& fallback = fallback_face(*face, 'B');
	EXPECT_NE(&fallback, face.get());
	EXPECT_TRUE(fallback.HasCharacter('B')) << "install fonts-dejavu-core";

	GlyphCache cache;
	EXPECT_FLOAT_EQ(string_width(*face, 20, "AV o", 4, &cache), 12 + 10 + 5 + 8);
	std::vector<PlacedGlyph> glyphs;
	float width = 0;
	ASSERT_EQ(layout_text(*face, 20, "AoB", 3, &cache, &glyphs, &width), B_OK);
	ASSERT_EQ(glyphs.size(), 3u);
	std::shared_ptr<const Glyph> ownA, ownO, fallbackB;
	ASSERT_EQ(cache.Lookup(*face, 20, face->GlyphIndex('A'), &ownA), B_OK);
	ASSERT_EQ(cache.Lookup(*face, 20, face->GlyphIndex('o'), &ownO), B_OK);
	ASSERT_EQ(cache.Lookup(fallback, 20, fallback.GlyphIndex('B'), &fallbackB), B_OK);
	EXPECT_EQ(glyphs[0].glyph, ownA);
	EXPECT_EQ(glyphs[1].glyph, ownO);
	EXPECT_EQ(glyphs[2].glyph, fallbackB);
	EXPECT_FLOAT_EQ(glyphs[1].penX, 12);
	EXPECT_FLOAT_EQ(glyphs[2].penX, 20);
	EXPECT_NEAR(width, 20 + string_width(fallback, 20, "B", 1, &cache), 1e-3);

	// "AV" with its baseline at (10, 30): A fills columns 10..19 of rows 20..29; V, from the
	// pen at 22, columns 24..29 of rows 16..29.
	const rgb_color kWhite = {255, 255, 255, 255};
	const rgb_color kBlack = {0, 0, 0, 255};
	PixelBuffer buffer = render_test::MakeBuffer(40, 40, B_RGB32, kWhite);
	Painter painter(buffer.View());
	painter.SetHighColor(kBlack);
	ASSERT_EQ(painter.DrawString(*face, 20, "AV", 2, BPoint(10, 30), &cache), B_OK);
	const struct {
		int32 x;
		int32 y;
		rgb_color color;
	} points[] = {
		{10, 20, kBlack},
		{19, 29, kBlack},
		{9, 25, kWhite},
		{20, 25, kWhite},
		{15, 19, kWhite},
		{15, 30, kWhite},
		{23, 25, kWhite},
		{24, 16, kBlack},
		{29, 29, kBlack},
		{30, 20, kWhite},
		{26, 15, kWhite},
	};
	for (const auto& point : points) {
		EXPECT_EQ(render_test::GetPixel(buffer.View(), point.x, point.y), point.color)
			<< "at (" << point.x << ", " << point.y << ")";
	}
}

// fontconfig's choice for a character may be a Type 1 font: once the box font is known to
// fontconfig, it draws U+E000, which no other font has, in text set in DejaVu Sans.
TEST(Type1Text, ATypeOneFontDrawsWhatOnlyItHas)
{
	std::string path = TestDataPath("fonts/VornBoxes.pfa");
	ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())));
	std::shared_ptr<FontFace> sans = render_test::TestFace();
	ASSERT_NE(sans, nullptr);
	// A face of its own, so that its fallbacks are sorted after the box font came.
	std::shared_ptr<FontFace> primary;
	ASSERT_EQ(FontFace::Open(sans->Path().c_str(), &primary), B_OK);
	ASSERT_FALSE(primary->HasCharacter(0xE000));

	const FontFace& fallback = fallback_face(*primary, 0xE000);
	EXPECT_EQ(fallback.Path(), path);
	GlyphCache cache;
	EXPECT_FLOAT_EQ(string_width(*primary, 20, "\xEE\x80\x80", 3, &cache), 14);
}

} // namespace
