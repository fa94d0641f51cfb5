// Colour glyphs: bitmaps scaled from their strike, an emoji font's glyphs drawn in their own
// colours in every drawing mode, and emoji sequences drawn as the font's one glyph.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/FontFace.h"
#include "render/GlyphCache.h"
#include "render/GlyphScale.h"
#include "render/Painter.h"
#include "render/Text.h"
#include "RenderTestSupport.h"

namespace {

using namespace BPrivate;
using render_test::ColorString;
using render_test::GetPixel;
using render_test::MakeBuffer;

const rgb_color kWhite = {255, 255, 255, 255};

// One pixel of a premultiplied BGRA bitmap.
struct Premultiplied {
	uint8 blue, green, red, alpha;
};

struct ScaleCase {
	const char* name;
	int32 width;
	int32 height;
	std::vector<Premultiplied> pixels;
	int32 left;
	int32 top;
	double scale;
	// What comes out: the place, and one pixel's colour (blue, green, red, alpha).
	int32 outLeft, outTop, outWidth, outHeight;
	int32 x, y;
	Premultiplied expected;
};

TEST(GlyphScaleTest, ScalesOnPremultipliedPixelsAndKeepsThePen)
{
	const Premultiplied red = {0, 0, 255, 255};
	const Premultiplied none = {0, 0, 0, 0};
	const Premultiplied white = {255, 255, 255, 255};
	const Premultiplied halfBlue = {128, 0, 0, 128};
	const std::vector<ScaleCase> cases = {
		{"halved square", 4, 4, std::vector<Premultiplied>(16, red), 0, 4, 0.5, 0, 2, 2, 2, 1, 1,
			red},
		// A box filter: an opaque and a clear pixel make one half-covered pixel, its colour
		// the opaque one's, not darkened by the clear one.
		{"halved pairs", 2, 2, {white, none, white, none}, 0, 2, 0.5, 0, 1, 1, 1, 0, 0,
			{255, 255, 255, 128}},
		{"half alpha kept", 2, 2, std::vector<Premultiplied>(4, halfBlue), 2, 2, 0.5, 1, 1, 1, 1, 0,
			0, {255, 0, 0, 128}},
		// Growth interpolates towards the clear outside: 0.75 × 0.75 of full alpha.
		{"doubled pixel", 1, 1, {red}, 1, 1, 2.0, 2, 2, 2, 2, 0, 0, {0, 0, 255, 143}},
		// A third: three source pixels in one target pixel, one of them clear.
		{"thirds", 3, 3, {red, red, none, red, red, none, red, red, none}, 0, 3, 1.0 / 3, 0, 1, 1,
			1, 0, 0, {0, 0, 255, 170}},
		// A source row half a target row tall covers half of it.
		{"flattened", 2, 1, {red, red}, 0, 1, 0.5, 0, 1, 1, 1, 0, 0, {0, 0, 255, 128}},
	};
	for (const ScaleCase& test : cases) {
		SCOPED_TRACE(test.name);
		ColorBitmap source{reinterpret_cast<const uint8*>(test.pixels.data()), test.width,
			test.height, test.width * 4, test.left, test.top};
		Glyph glyph;
		scale_color_bitmap(source, test.scale, &glyph);
		EXPECT_EQ(glyph.left, test.outLeft);
		EXPECT_EQ(glyph.top, test.outTop);
		ASSERT_EQ(glyph.width, test.outWidth);
		ASSERT_EQ(glyph.height, test.outHeight);
		ASSERT_TRUE(glyph.IsColor());
		EXPECT_TRUE(glyph.coverage.empty());
		const uint8* pixel = glyph.colors.data() + (size_t(test.y) * glyph.width + test.x) * 4;
		EXPECT_EQ(pixel[0], test.expected.blue);
		EXPECT_EQ(pixel[1], test.expected.green);
		EXPECT_EQ(pixel[2], test.expected.red);
		EXPECT_EQ(pixel[3], test.expected.alpha);
	}
}

TEST(GlyphScaleTest, ABottomUpBitmapComesOutTopDown)
{
	const Premultiplied rows[2] = {{0, 0, 255, 255}, {255, 0, 0, 255}};
	// Stored bottom up: the red row (stored first) is the glyph's bottom row.
	ColorBitmap source{reinterpret_cast<const uint8*>(rows), 1, 2, -4, 0, 2};
	Glyph glyph;
	scale_color_bitmap(source, 1.0, &glyph);
	ASSERT_EQ(glyph.height, 2);
	EXPECT_EQ(glyph.colors[kBlueByte], 255) << "top row blue";
	EXPECT_EQ(glyph.colors[4 + kRedByte], 255) << "bottom row red";
}

// VornColors.ttf (make-colr.py): U+E000 an opaque red square of 800 units with a blue one of
// alpha 128 over its middle, from 300 to 500 units; at 20 pixels the squares end on pixel edges.
TEST(ColorLayersTest, AGlyphOfColourLayersIsDrawnInThePalettesColours)
{
	std::shared_ptr<FontFace> face;
	ASSERT_EQ(FontFace::Open(VORN_TEST_DATA_DIR "/fonts/VornColors.ttf", &face), B_OK);
	EXPECT_TRUE(face->HasColor());
	EXPECT_TRUE(face->DrawsAtAnySize());
	uint32 index = face->GlyphIndex(0xE000);
	ASSERT_EQ(index, 1u);
	Glyph glyph;
	ASSERT_EQ(face->Rasterize(index, 20, &glyph), B_OK);
	ASSERT_TRUE(glyph.IsColor());
	EXPECT_EQ(glyph.left, 0);
	EXPECT_EQ(glyph.top, 16);
	ASSERT_EQ(glyph.width, 16);
	ASSERT_EQ(glyph.height, 16);
	auto at = [&](int32 x, int32 y) {
		const uint8* pixel = glyph.colors.data() + (size_t(y) * glyph.width + x) * 4;
		return rgb_color{pixel[kRedByte], pixel[kGreenByte], pixel[kBlueByte], pixel[kAlphaByte]};
	};
	// Red alone at the corners; blue over red in the middle (rows 6 to 9 from the top).
	for (auto [x, y] : {std::pair{0, 0}, {15, 15}, {5, 8}, {10, 8}}) {
		SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
		EXPECT_EQ(at(x, y), (rgb_color{255, 0, 0, 255})) << ColorString(at(x, y));
	}
	for (auto [x, y] : {std::pair{6, 6}, {9, 9}}) {
		SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
		rgb_color color = at(x, y);
		EXPECT_NEAR(color.red, 127, 1) << ColorString(color);
		EXPECT_EQ(color.green, 0);
		EXPECT_NEAR(color.blue, 128, 1);
		EXPECT_EQ(color.alpha, 255);
	}
}

class ColorGlyphTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(FontFace::Find("Noto Color Emoji", nullptr, &fEmoji), B_OK);
		fText = render_test::TestFace();
		ASSERT_NE(fText, nullptr);
	}

	std::vector<PlacedGlyph> Layout(const FontFace& face, const std::string& text, float size)
	{
		std::vector<PlacedGlyph> glyphs;
		EXPECT_EQ(layout_text(face, size, text.data(), text.size(), &fCache, &glyphs, nullptr),
			B_OK);
		return glyphs;
	}

	std::shared_ptr<FontFace> fEmoji;
	std::shared_ptr<FontFace> fText;
	GlyphCache fCache;
};

TEST_F(ColorGlyphTest, ABitmapEmojiFontDrawsAtAnySizeFromItsStrike)
{
	EXPECT_TRUE(fEmoji->HasColor());
	EXPECT_TRUE(fEmoji->DrawsAtAnySize());
	EXPECT_FALSE(fText->HasColor());
	FontMetrics metrics = fEmoji->Metrics(10);
	EXPECT_GT(metrics.ascent, 7);
	EXPECT_LT(metrics.ascent, 12);

	// U+1F6A7 CONSTRUCTION SIGN, one strike of 109 pixels, drawn at 10, 20 and 150.
	uint32 index = fEmoji->GlyphIndex(0x1F6A7);
	ASSERT_NE(index, 0u);
	for (float size : {10.0f, 20.0f, 150.0f}) {
		SCOPED_TRACE(size);
		Glyph glyph;
		ASSERT_EQ(fEmoji->Rasterize(index, size, &glyph), B_OK);
		ASSERT_TRUE(glyph.IsColor());
		EXPECT_EQ(glyph.colors.size(), size_t(glyph.width) * glyph.height * 4);
		// The strike's 136 × 128 pixels scaled to the size's em.
		EXPECT_NEAR(glyph.width, 136 * size / 109, 2);
		EXPECT_NEAR(glyph.height, 128 * size / 109, 2);
		EXPECT_NEAR(glyph.advance, 2550 * size / 2048, 0.5);
		EXPECT_NEAR(glyph.top, 101 * size / 109, 2);
	}
}

// Pixels of a strong colour in a picture: those whose channel stands 100 above the others.
int32
CountStrong(const PixelBufferView& view, int32 left, int32 right, int channel)
{
	int32 count = 0;
	for (int32 y = 0; y < view.height; y++) {
		for (int32 x = left; x <= right; x++) {
			rgb_color color = GetPixel(view, x, y);
			int values[3] = {color.red, color.green, color.blue};
			bool strong = true;
			for (int other = 0; other < 3; other++) {
				if (other != channel && values[channel] < values[other] + 100)
					strong = false;
			}
			count += strong;
		}
	}
	return count;
}

TEST_F(ColorGlyphTest, AnEmojiDrawsInItsOwnColoursWhateverTheHighColour)
{
	const rgb_color old = {40, 60, 80, 255};
	std::vector<PlacedGlyph> glyphs = Layout(*fText, "\xF0\x9F\x9A\xA7", 20);
	ASSERT_EQ(glyphs.size(), 1u);
	const Glyph& glyph = *glyphs[0].glyph;
	ASSERT_TRUE(glyph.IsColor());
	for (drawing_mode mode : {B_OP_OVER, B_OP_ALPHA}) {
		for (uint8 highAlpha : {uint8(255), uint8(100)}) {
			SCOPED_TRACE(std::to_string(int(mode)) + " alpha " + std::to_string(highAlpha));
			PixelBuffer canvas = MakeBuffer(40, 40, B_RGB32, old);
			Painter painter(canvas.View());
			painter.SetDrawingMode(mode);
			painter.SetHighColor(make_color(0, 255, 0, highAlpha));
			ASSERT_EQ(painter.DrawString(*fText, 20, "\xF0\x9F\x9A\xA7", 4, BPoint(5, 30), &fCache),
				B_OK);
			uint8 modeAlpha = mode == B_OP_ALPHA ? highAlpha : 255;
			int32 opaque = 0;
			for (int32 row = 0; row < glyph.height; row++) {
				for (int32 column = 0; column < glyph.width; column++) {
					const uint8* source
						= glyph.colors.data() + (size_t(row) * glyph.width + column) * 4;
					uint8 alpha = multiply_alpha(source[kAlphaByte], modeAlpha);
					rgb_color expected = {blend_channel(source[kRedByte], old.red, alpha),
						blend_channel(source[kGreenByte], old.green, alpha),
						blend_channel(source[kBlueByte], old.blue, alpha), 255};
					int32 x = 5 + glyph.left + column;
					int32 y = 30 - glyph.top + row;
					ASSERT_EQ(GetPixel(canvas.View(), x, y), expected)
						<< x << ", " << y << ": " << ColorString(GetPixel(canvas.View(), x, y));
					opaque += source[kAlphaByte] == 255;
				}
			}
			EXPECT_GT(opaque, glyph.width * glyph.height / 4);
		}
	}
	// The barrier is striped yellow and black, on orange lamps: no green of the high colour.
	PixelBuffer canvas = MakeBuffer(40, 40, B_RGB32, kWhite);
	Painter painter(canvas.View());
	painter.SetHighColor(make_color(0, 255, 0, 255));
	ASSERT_EQ(painter.DrawString(*fText, 20, "\xF0\x9F\x9A\xA7", 4, BPoint(5, 30), &fCache), B_OK);
	int32 yellow = 0;
	int32 dark = 0;
	for (int32 y = 0; y < 40; y++) {
		for (int32 x = 0; x < 40; x++) {
			rgb_color color = GetPixel(canvas.View(), x, y);
			yellow += color.red > 200 && color.green > 150 && color.blue < 100;
			dark += color.red < 80 && color.green < 80 && color.blue < 80;
		}
	}
	EXPECT_GT(yellow, 40);
	EXPECT_GT(dark, 20);
	EXPECT_EQ(CountStrong(canvas.View(), 0, 39, 1), 0);
}

TEST_F(ColorGlyphTest, AFlagIsOneGlyphInItsColours)
{
	// U+1F1EB U+1F1F7, the regional indicators F and R: the French flag, blue, white, red.
	const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
	std::vector<PlacedGlyph> glyphs = Layout(*fText, flag, 30);
	ASSERT_EQ(glyphs.size(), 1u);
	ASSERT_TRUE(glyphs[0].glyph->IsColor());
	PixelBuffer canvas = MakeBuffer(60, 50, B_RGB32, kWhite);
	Painter painter(canvas.View());
	ASSERT_EQ(painter.DrawString(*fText, 30, flag.data(), flag.size(), BPoint(5, 40), &fCache),
		B_OK);
	const Glyph& glyph = *glyphs[0].glyph;
	int32 left = 5 + glyph.left;
	int32 third = glyph.width / 3;
	EXPECT_GT(CountStrong(canvas.View(), left, left + third - 1, 2), 30) << "blue on the left";
	EXPECT_EQ(CountStrong(canvas.View(), left, left + third - 1, 0), 0);
	EXPECT_GT(CountStrong(canvas.View(), left + 2 * third, left + glyph.width - 1, 0), 30)
		<< "red on the right";
	EXPECT_EQ(CountStrong(canvas.View(), left + 2 * third, left + glyph.width - 1, 2), 0);
}

struct SequenceCase {
	const char* name;
	const char* text;
	// The glyphs it shapes to, and whether the first is a colour glyph.
	size_t glyphs;
	bool color;
};

TEST_F(ColorGlyphTest, AnEmojiSequenceIsTheFontsOneGlyph)
{
	const SequenceCase cases[] = {
		// MAN, ZWJ, HEAVY BLACK HEART, VS16, ZWJ, KISS MARK, ZWJ, MAN: a kiss.
		{"ZWJ sequence",
			"\xF0\x9F\x91\xA8\xE2\x80\x8D\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x92"
			"\x8B\xE2\x80\x8D\xF0\x9F\x91\xA8",
			1, true},
		// PERSON WITH BLOND HAIR, ZWJ, MALE SIGN, VS16: the male sign is not drawn apart.
		{"gendered", "\xF0\x9F\x91\xB1\xE2\x80\x8D\xE2\x99\x82\xEF\xB8\x8F", 1, true},
		// WAVING HAND and a skin tone.
		{"skin tone", "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD", 1, true},
		// '*', VS16, COMBINING ENCLOSING KEYCAP.
		{"keycap", "*\xEF\xB8\x8F\xE2\x83\xA3", 1, true},
		{"keycap without VS16", "#\xE2\x83\xA3", 1, true},
		// A black flag and the tags g b s c t: Scotland.
		{"tag sequence",
			"\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3"
			"\xF3\xA0\x81\xB4\xF3\xA0\x81\xBF",
			1, true},
		// HEAVY BLACK HEART is text by default: the text font's glyph; VS16 makes it an emoji.
		{"text heart", "\xE2\x9D\xA4", 1, false},
		{"emoji heart", "\xE2\x9D\xA4\xEF\xB8\x8F", 1, true},
		{"two flags", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2, true},
	};
	for (const SequenceCase& test : cases) {
		SCOPED_TRACE(test.name);
		std::vector<PlacedGlyph> glyphs = Layout(*fText, test.text, 20);
		ASSERT_EQ(glyphs.size(), test.glyphs);
		EXPECT_EQ(glyphs[0].glyph->IsColor(), test.color);
	}
}

TEST_F(ColorGlyphTest, AKeycapKeepsItsBoxOffTheNextLetter)
{
	std::vector<PlacedGlyph> glyphs = Layout(*fText, "*\xEF\xB8\x8F\xE2\x83\xA3x", 20);
	ASSERT_EQ(glyphs.size(), 2u);
	const PlacedGlyph& keycap = glyphs[0];
	const PlacedGlyph& letter = glyphs[1];
	ASSERT_TRUE(keycap.glyph->IsColor());
	EXPECT_FALSE(letter.glyph->IsColor());
	EXPECT_LE(std::lround(keycap.penX) + keycap.glyph->left + keycap.glyph->width,
		std::lround(letter.penX) + letter.glyph->left + 1);
	// The keycap is as wide as the emoji font's advance, not the text font's asterisk.
	EXPECT_NEAR(letter.penX - keycap.penX, 2550 * 20 / 2048.0, 0.05);
}

} // namespace
