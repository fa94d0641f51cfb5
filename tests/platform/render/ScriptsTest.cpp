// Text in scripts other than Latin, drawn and measured through the layout: fallback fonts,
// shaping (joining, marks, kerning) and right-to-left order, checked on pixels.
#include "render/Text.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hb.h>

#include "RenderTestSupport.h"
#include "render/FontFallback.h"
#include "render/Painter.h"
#include "render/ShapedTextCache.h"

namespace {

using namespace BPrivate;
using render_test::GetPixel;

const rgb_color kWhite = {255, 255, 255, 255};

struct Ink {
	int32 left = INT32_MAX;
	int32 right = INT32_MIN;
	int32 top = INT32_MAX;
	int32 bottom = INT32_MIN;
	int32 pixels = 0;
	bool Any() const { return pixels > 0; }
};

class ScriptsTest : public testing::Test {
protected:
	static constexpr float kSize = 24;
	static constexpr int32 kBaseline = 40;
	static constexpr int32 kLeft = 10;

	void SetUp() override
	{
		fFace = render_test::TestFace();
		ASSERT_NE(fFace, nullptr);
	}

	// The face the layout draws codePoint with; a failure naming package when no installed
	// font has the character.
	const FontFace* FaceFor(uint32 codePoint, const char* package)
	{
		const FontFace& face = fallback_face(*fFace, codePoint);
		if (!face.HasCharacter(codePoint)) {
			ADD_FAILURE() << "no font has U+" << std::hex << codePoint << "; install " << package;
			return nullptr;
		}
		return &face;
	}

	// text drawn black on white at (kLeft, kBaseline).
	PixelBuffer Draw(const std::string& text)
	{
		PixelBuffer buffer = render_test::MakeBuffer(400, 64, B_RGB32, kWhite);
		Painter painter(buffer.View());
		painter.SetHighColor(make_color(0, 0, 0, 255));
		EXPECT_EQ(painter.DrawString(*fFace, kSize, text.data(), text.size(),
					  BPoint(kLeft, kBaseline), &fCache),
			B_OK);
		return buffer;
	}

	static Ink InkIn(const PixelBuffer& buffer, int32 left = 0, int32 right = INT32_MAX)
	{
		Ink ink;
		PixelBufferView view = const_cast<PixelBuffer&>(buffer).View();
		for (int32 y = 0; y < view.height; y++) {
			for (int32 x = std::max(left, int32(0)); x <= std::min(right, view.width - 1); x++) {
				if (GetPixel(view, x, y) == kWhite)
					continue;
				ink.left = std::min(ink.left, x);
				ink.right = std::max(ink.right, x);
				ink.top = std::min(ink.top, y);
				ink.bottom = std::max(ink.bottom, y);
				ink.pixels++;
			}
		}
		return ink;
	}

	std::vector<PlacedGlyph> Layout(const std::string& text, float* width = nullptr)
	{
		std::vector<PlacedGlyph> glyphs;
		EXPECT_EQ(layout_text(*fFace, kSize, text.data(), text.size(), &fCache, &glyphs, width),
			B_OK);
		return glyphs;
	}

	float Width(const std::string& text)
	{
		return string_width(*fFace, kSize, text.data(), text.size(), &fCache);
	}

	// The advance HarfBuzz gives the nominal glyph of codePoint in face, in pixels at kSize.
	static float NominalAdvance(const FontFace& face, uint32 codePoint)
	{
		hb_codepoint_t glyph = 0;
		EXPECT_TRUE(hb_font_get_nominal_glyph(face.ShapingFont(), codePoint, &glyph));
		return float(hb_font_get_glyph_h_advance(face.ShapingFont(), glyph)) * kSize
			/ float(face.UnitsPerEm());
	}

	// The advances of text shaped by HarfBuzz alone in face, in pixels at kSize.
	static float ShapedAdvance(const FontFace& face, const std::string& text)
	{
		hb_buffer_t* buffer = hb_buffer_create();
		hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
		hb_buffer_guess_segment_properties(buffer);
		hb_shape(face.ShapingFont(), buffer, nullptr, 0);
		unsigned count = 0;
		const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
		int64 units = 0;
		for (unsigned i = 0; i < count; i++)
			units += positions[i].x_advance;
		hb_buffer_destroy(buffer);
		return float(units) * kSize / float(face.UnitsPerEm());
	}

	std::shared_ptr<FontFace> fFace;
	GlyphCache fCache;
};

TEST_F(ScriptsTest, CjkIsDrawnInTheFallbackFontWithInkInEveryCharactersBox)
{
	const std::string text = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"; // 日本語
	const uint32 characters[] = {0x65E5, 0x672C, 0x8A9E};
	ASSERT_FALSE(fFace->HasCharacter(characters[0])) << "the test font covers CJK itself";
	const FontFace* fallback = FaceFor(characters[0], "fonts-droid-fallback");
	ASSERT_NE(fallback, nullptr);

	float expected = 0;
	for (uint32 character : characters) {
		EXPECT_EQ(FaceFor(character, "fonts-droid-fallback"), fallback);
		expected += NominalAdvance(*fallback, character);
	}
	EXPECT_NEAR(Width(text), expected, 1e-3);
	EXPECT_GT(expected, 2 * kSize);

	// The glyphs are the fallback face's: the same glyph number in the plain face is another
	// glyph.
	std::vector<PlacedGlyph> glyphs = Layout(text);
	ASSERT_EQ(glyphs.size(), 3u);
	uint32 index = fallback->GlyphIndex(characters[0]);
	std::shared_ptr<const Glyph> own;
	std::shared_ptr<const Glyph> plain;
	ASSERT_EQ(fCache.Lookup(*fallback, kSize, index, &own), B_OK);
	ASSERT_EQ(fCache.Lookup(*fFace, kSize, index, &plain), B_OK);
	EXPECT_EQ(glyphs[0].glyph, own);
	EXPECT_NE(own, plain);

	// Each character's box, from its pen to the next, holds ink of its own, and none of it is
	// the missing-glyph box the plain font would draw.
	PixelBuffer picture = Draw(text);
	PixelBuffer boxes = Draw("\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD"); // U+10FFFD
	float pen = kLeft;
	for (uint32 character : characters) {
		SCOPED_TRACE(character);
		float advance = NominalAdvance(*fallback, character);
		int32 left = int32(std::lround(pen));
		int32 right = int32(std::lround(pen + advance)) - 1;
		Ink ink = InkIn(picture, left, right);
		EXPECT_GT(ink.pixels, 40);
		EXPECT_LT(ink.top, kBaseline - kSize / 2);
		pen += advance;
	}
	EXPECT_NE(render_test::Mask(picture.View(), kWhite), render_test::Mask(boxes.View(), kWhite));
}

TEST_F(ScriptsTest, ACharacterNoFontHasIsThePlainFontsMissingGlyph)
{
	std::vector<PlacedGlyph> glyphs = Layout("\xF4\x8F\xBF\xBD"); // U+10FFFD, private use
	ASSERT_EQ(glyphs.size(), 1u);
	std::shared_ptr<const Glyph> missing;
	ASSERT_EQ(fCache.Lookup(*fFace, kSize, 0, &missing), B_OK);
	EXPECT_EQ(glyphs[0].glyph, missing);
	EXPECT_GT(missing->width, 0);
	EXPECT_NEAR(Width("\xF4\x8F\xBF\xBD"), missing->advance, 1e-3);
}

TEST_F(ScriptsTest, ArabicLettersJoinAsHarfBuzzShapesThem)
{
	const std::string word = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"; // سلام
	const std::string letters[] = {"\xD8\xB3", "\xD9\x84", "\xD8\xA7", "\xD9\x85"};
	const FontFace* face = FaceFor(0x0633, "fonts-dejavu-core");
	ASSERT_NE(face, nullptr);

	float isolated = 0;
	for (const std::string& letter : letters)
		isolated += Width(letter);
	float shaped = Width(word);
	EXPECT_GT(std::fabs(shaped - isolated), 0.5) << "joined " << shaped << ", apart " << isolated;
	EXPECT_NEAR(shaped, ShapedAdvance(*face, word), 1e-3);

	// Lam and alef make one ligature the font requires; the other joined forms are other
	// glyphs than the letters alone.
	std::vector<PlacedGlyph> glyphs = Layout(word);
	ASSERT_EQ(glyphs.size(), 3u);
	std::vector<PlacedGlyph> alone = Layout(letters[0]);
	bool anyOther = false;
	for (const PlacedGlyph& glyph : glyphs)
		anyOther |= glyph.glyph != alone[0].glyph;
	EXPECT_TRUE(anyOther);
	// The first letter, seen, is the rightmost.
	EXPECT_GT(glyphs.back().penX, glyphs.front().penX);
	EXPECT_TRUE(InkIn(Draw(word)).Any());
}

TEST_F(ScriptsTest, AHebrewWordsFirstLetterIsDrawnRightmost)
{
	const std::string word = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"; // שלום
	const std::string rest = "\xD7\x9C\xD7\x95\xD7\x9D"; // לום
	ASSERT_NE(FaceFor(0x05E9, "fonts-dejavu-core"), nullptr);

	// Right to left, the word is its rest with the first letter added on the right: the rest's
	// pixels stay where they were, and the new ink lies beyond them.
	PixelBuffer whole = Draw(word);
	PixelBuffer part = Draw(rest);
	int32 restEnd = kLeft + int32(std::floor(Width(rest)));
	Ink restInk = InkIn(part);
	ASSERT_TRUE(restInk.Any());
	for (int32 y = 0; y < 64; y++) {
		for (int32 x = 0; x < restEnd - 1; x++) {
			ASSERT_EQ(GetPixel(whole.View(), x, y), GetPixel(part.View(), x, y))
				<< "at (" << x << ", " << y << ")";
		}
	}
	Ink added = InkIn(whole, restInk.right + 1);
	EXPECT_GT(added.pixels, 20);
	EXPECT_GT(added.left, restEnd - 3);
}

TEST_F(ScriptsTest, ALineMixingDirectionsKeepsItsLatinWordsInReadingOrder)
{
	struct Case {
		const char* name;
		std::string text;
		// Where "abc" starts among the glyphs, left to right.
		size_t latinStart;
	} cases[] = {
		// Left to right from its first strong letter: abc, space, then the Hebrew reversed.
		{"Latin first", "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 0},
		// Right to left: the Hebrew word stays rightmost, abc stays readable at the left.
		{"Hebrew first", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc", 0},
		{"digits and Hebrew first", "12 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc", 0},
	};
	std::vector<PlacedGlyph> a = Layout("a");
	std::vector<PlacedGlyph> b = Layout("b");
	std::vector<PlacedGlyph> c = Layout("c");
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		std::vector<PlacedGlyph> glyphs = Layout(test.text);
		ASSERT_GT(glyphs.size(), test.latinStart + 2);
		EXPECT_EQ(glyphs[test.latinStart].glyph, a[0].glyph);
		EXPECT_EQ(glyphs[test.latinStart + 1].glyph, b[0].glyph);
		EXPECT_EQ(glyphs[test.latinStart + 2].glyph, c[0].glyph);
		for (size_t i = 1; i < glyphs.size(); i++)
			EXPECT_GE(glyphs[i].penX, glyphs[i - 1].penX) << "glyph " << i;
	}
	// In the right-to-left line the Hebrew word's first letter is the last glyph.
	std::vector<PlacedGlyph> hebrewFirst = Layout(cases[1].text);
	std::vector<PlacedGlyph> shin = Layout("\xD7\xA9");
	EXPECT_EQ(hebrewFirst.back().glyph, shin[0].glyph);
}

TEST_F(ScriptsTest, ACombiningAccentLandsOverItsBase)
{
	struct Case {
		const char* name;
		std::string base;
		std::string marked;
	} cases[] = {
		{"e acute", "e", "e\xCC\x81"},
		{"q acute", "q", "q\xCC\x81"},
		{"x diaeresis", "x", "x\xCC\x88"},
		{"beh fatha", "\xD8\xA8", "\xD8\xA8\xD9\x8E"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		PixelBuffer base = Draw(test.base);
		PixelBuffer marked = Draw(test.marked);
		Ink baseInk = InkIn(base);
		ASSERT_TRUE(baseInk.Any());
		EXPECT_NEAR(Width(test.marked), Width(test.base), 1e-3);

		// The accent's ink: what the marked text has and the base has not.
		Ink accent;
		for (int32 y = 0; y < 64; y++) {
			for (int32 x = 0; x < 400; x++) {
				if (GetPixel(marked.View(), x, y) == kWhite
					|| GetPixel(base.View(), x, y) != kWhite) {
					continue;
				}
				accent.left = std::min(accent.left, x);
				accent.right = std::max(accent.right, x);
				accent.top = std::min(accent.top, y);
				accent.bottom = std::max(accent.bottom, y);
				accent.pixels++;
			}
		}
		ASSERT_TRUE(accent.Any());
		EXPECT_LT(accent.top, baseInk.top);
		EXPECT_GE(accent.left, baseInk.left - 1);
		EXPECT_LE(accent.right, baseInk.right + 1);
	}
}

TEST_F(ScriptsTest, KerningNarrowsPairsTheFontKerns)
{
	EXPECT_LT(Width("AV"), Width("A") + Width("V") - 0.5);
	EXPECT_LT(Width("To"), Width("T") + Width("o") - 0.5);
	// Kerning moves the second glyph, not the first.
	std::vector<PlacedGlyph> glyphs = Layout("AV");
	ASSERT_EQ(glyphs.size(), 2u);
	EXPECT_EQ(glyphs[0].penX, 0);
	EXPECT_LT(glyphs[1].penX, Width("A") - 0.5);
}

TEST_F(ScriptsTest, MeasuringAndDrawingTheSameTextShapesItOnce)
{
	ShapedTextCache& shapes = ShapedTextCache::Default();
	const std::string text = "Measured then drawn \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE6\x97\xA5";
	uint64 before = shapes.ShapingCount();
	float width = Width(text);
	float drawnWidth = 0;
	PixelBuffer buffer = render_test::MakeBuffer(400, 64, B_RGB32, kWhite);
	Painter painter(buffer.View());
	ASSERT_EQ(painter.DrawString(*fFace, kSize, text.data(), text.size(), BPoint(0, 40), &fCache,
				  &drawnWidth),
		B_OK);
	EXPECT_EQ(drawnWidth, width);
	EXPECT_EQ(shapes.ShapingCount(), before + 1);
}

struct SpaceCase {
	const char* name;
	const char* text;
	// Which character's face each space of the text takes: the one before or after it.
	int32 takesFrom;
};

TEST_F(ScriptsTest, SpacesTakeTheFontOfTheTextAroundThem)
{
	// Kanji come from the fallback font; the spaces between their words are that font's, the
	// space after a Latin word the plain font's, a leading space that of the word after it.
	const SpaceCase cases[] = {
		{"between Kanji words", "\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E", -1},
		{"after Kanji, before Latin", "\xE6\x97\xA5  a", -1},
		{"after Latin, before Kanji", "a \xE6\x97\xA5", -1},
		{"at the start", " \xE6\x97\xA5", 1},
	};
	for (const SpaceCase& test : cases) {
		SCOPED_TRACE(test.name);
		std::string text = test.text;
		ShapedLine line;
		ASSERT_EQ(shape_line(*fFace, text.data(), text.size(), &line), B_OK);
		// One glyph a character here, all left to right.
		std::vector<uint32> characters;
		for (size_t offset = 0; offset < text.size();) {
			unsigned char lead = text[offset];
			size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
			characters.push_back(lead);
			offset += length;
		}
		ASSERT_EQ(line.glyphs.size(), characters.size());
		for (size_t i = 0; i < characters.size(); i++) {
			if (characters[i] != ' ')
				continue;
			EXPECT_EQ(line.glyphs[i].face, line.glyphs[size_t(int32(i) + test.takesFrom)].face)
				<< "space " << i;
		}
	}
	// The Kanji really are another font's, so that the cases above show the rule.
	ShapedLine line;
	ASSERT_EQ(shape_line(*fFace, "a \xE6\x97\xA5", 5, &line), B_OK);
	EXPECT_EQ(line.glyphs[0].face, nullptr);
	EXPECT_NE(line.glyphs[2].face, nullptr);
}

} // namespace
