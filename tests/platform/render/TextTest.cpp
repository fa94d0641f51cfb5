#include "render/Text.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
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

} // namespace
