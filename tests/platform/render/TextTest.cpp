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

TEST_F(TextTest, WidthIsTheSumOfTheAdvances)
{
	const std::string text = "Help me, W\xC3\xA9llo!";
	float sum = 0;
	size_t offset = 0;
	while (offset < text.size())
		sum += Advance(decode_utf8(text.data(), text.size(), &offset));
	EXPECT_FLOAT_EQ(Width(text), sum);
	EXPECT_GT(sum, 50);
	EXPECT_FLOAT_EQ(Width(text, 24), 2 * sum);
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
	EXPECT_FLOAT_EQ(Width("a\xFF"), Advance('a') + Advance(kReplacementCharacter));
	EXPECT_FLOAT_EQ(Width("\xE2\x82"), Advance(kReplacementCharacter));
}

TEST_F(TextTest, LayoutPlacesEachGlyphAtThePenSoFar)
{
	std::vector<PlacedGlyph> glyphs;
	float width = 0;
	ASSERT_EQ(layout_text(*fFace, 12, "A\tVA", 4, &fCache, &glyphs, &width), B_OK);
	ASSERT_EQ(glyphs.size(), 3u);
	EXPECT_EQ(glyphs[0].penX, 0);
	EXPECT_FLOAT_EQ(glyphs[1].penX, Advance('A'));
	EXPECT_FLOAT_EQ(glyphs[2].penX, Advance('A') + Advance('V'));
	EXPECT_FLOAT_EQ(width, 2 * Advance('A') + Advance('V'));
}

TEST_F(TextTest, MeasuringTextAlreadySeenRasterizesNothing)
{
	Width("Help");
	uint64 count = fCache.RasterizationCount();
	EXPECT_EQ(count, 4u);
	Width("Help");
	Width("pleH");
	EXPECT_EQ(fCache.RasterizationCount(), count);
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
	uint64 before = GlyphCache::Default().RasterizationCount();
	string_width(*fFace, 31, "\xE2\x82\xAC", 3);
	uint64 after = GlyphCache::Default().RasterizationCount();
	EXPECT_EQ(after, before + 1);
	string_width(*fFace, 31, "\xE2\x82\xAC", 3);
	EXPECT_EQ(GlyphCache::Default().RasterizationCount(), after);
}

} // namespace
