/*
 * Finds fonts by name, opens them by path, and checks their metrics, glyph lookup and rasterized
 * coverage. A lookup returns a status and hands the face over through a shared pointer, which
 * stays null on the failures tested here; several of those must also name the culprit on stderr.
 * The tests need DejaVu Sans on the machine, with its Bold style, and some expected values belong
 * to that font.
 */
#include "render/FontFace.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"

namespace {

using namespace BPrivate;

TEST(FontFaceTest, FindsTheDefaultSansFamily)
{
	std::shared_ptr<FontFace> face;
	ASSERT_EQ(FontFace::Find("sans", nullptr, &face), B_OK);
	ASSERT_NE(face, nullptr);
	EXPECT_EQ(face->FamilyName(), "DejaVu Sans");
	EXPECT_FALSE(face->Path().empty());

	std::shared_ptr<FontFace> byDefault;
	ASSERT_EQ(FontFace::Find(nullptr, nullptr, &byDefault), B_OK);
	// A null family means the same as "sans". Paths are compared, not pointers, so the test does
	// not require both lookups to share one object.
	EXPECT_EQ(byDefault->Path(), face->Path());
	EXPECT_EQ(FontFace::Find("sans", nullptr, nullptr), B_BAD_VALUE);
}

TEST(FontFaceTest, FindsAFamilyByNameAndStyle)
{
	std::shared_ptr<FontFace> face;
	// The lower-case request must still find "DejaVu Sans", so case does not matter in family
	// names.
	ASSERT_EQ(FontFace::Find("dejavu sans", "Bold", &face), B_OK);
	EXPECT_EQ(face->FamilyName(), "DejaVu Sans");
	EXPECT_EQ(face->StyleName(), "Bold");
}

TEST(FontFaceTest, AMissingFamilyIsAnErrorNamedOnStderr)
{
	std::shared_ptr<FontFace> face;
	// Capturing has to start before the call and be ended by GetCapturedStderr before the next
	// capture, as the test library allows only one at a time.
	testing::internal::CaptureStderr();
	EXPECT_EQ(FontFace::Find("No Such Family Anywhere", nullptr, &face), B_NAME_NOT_FOUND);
	std::string message = testing::internal::GetCapturedStderr();
	EXPECT_EQ(face, nullptr);
	EXPECT_NE(message.find("No Such Family Anywhere"), std::string::npos) << message;
}

TEST(FontFaceTest, OpensAFileByPath)
{
	std::shared_ptr<FontFace> found = render_test::TestFace();
	ASSERT_NE(found, nullptr);
	std::shared_ptr<FontFace> opened;
	ASSERT_EQ(FontFace::Open(found->Path().c_str(), &opened), B_OK);
	EXPECT_EQ(opened->FamilyName(), found->FamilyName());
	// The id belongs to the opened face and not to its file: the same path opened again gets a new
	// one.
	EXPECT_NE(opened->Id(), found->Id());
	EXPECT_EQ(opened->Index(), 0);
	// The shaping font reads the same file: the same characters, the same em square.
	ASSERT_NE(opened->ShapingFont(), nullptr);
	EXPECT_EQ(opened->UnitsPerEm(), 2048);
	EXPECT_TRUE(opened->HasCharacter('A'));
	EXPECT_NE(opened->GlyphIndex('A'), 0u);
	// A private-use code point at the very end of Unicode, which this font does not cover. Index 0
	// is the font's glyph for missing characters, so it doubles as "not found".
	EXPECT_FALSE(opened->HasCharacter(0x10FFFD));
	EXPECT_EQ(opened->GlyphIndex(0x10FFFD), 0u);

	// A face the file does not hold, and no face at all.
	std::shared_ptr<FontFace> other;
	testing::internal::CaptureStderr();
	// The file is fine but has no face number 3, so this is bad data; a negative index is a bad
	// argument.
	EXPECT_EQ(FontFace::Open(found->Path().c_str(), &other, 3), B_BAD_DATA);
	EXPECT_NE(testing::internal::GetCapturedStderr().find(found->Path()), std::string::npos);
	EXPECT_EQ(FontFace::Open(found->Path().c_str(), &other, -1), B_BAD_VALUE);
	EXPECT_EQ(other, nullptr);
}

TEST(FontFaceTest, MissingAndDamagedFilesAreErrorsNamedOnStderr)
{
	TempDirectory directory;
	std::shared_ptr<FontFace> face;

	std::string missing = directory.File("missing.ttf");
	testing::internal::CaptureStderr();
	EXPECT_EQ(FontFace::Open(missing.c_str(), &face), B_ENTRY_NOT_FOUND);
	EXPECT_NE(testing::internal::GetCapturedStderr().find(missing), std::string::npos);

	std::string junk = directory.File("junk.ttf");
	// This file exists and can be read, so the error must be B_BAD_DATA and not the
	// B_ENTRY_NOT_FOUND of a missing one.
	WriteFileBytes(junk, {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
	testing::internal::CaptureStderr();
	EXPECT_EQ(FontFace::Open(junk.c_str(), &face), B_BAD_DATA);
	EXPECT_NE(testing::internal::GetCapturedStderr().find(junk), std::string::npos);

	testing::internal::CaptureStderr();
	// A directory counts as a missing file. Its message is captured only to keep it out of the
	// test output.
	EXPECT_EQ(FontFace::Open(directory.Path().c_str(), &face), B_ENTRY_NOT_FOUND);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(face, nullptr);
}

TEST(FontFaceTest, MetricsScaleWithTheSizeAndLeadingIsNeverNegative)
{
	std::shared_ptr<FontFace> face = render_test::TestFace();
	ASSERT_NE(face, nullptr);
	FontMetrics twelve = face->Metrics(12);
	FontMetrics twentyFour = face->Metrics(24);
	EXPECT_GT(twelve.ascent, 8);
	EXPECT_LT(twelve.ascent, 12);
	EXPECT_GT(twelve.descent, 1);
	EXPECT_LT(twelve.descent, 5);
	EXPECT_GE(twelve.leading, 0);
	// Exact doubling holds only if metrics are not rounded to whole pixels: 11.4 would round to
	// 11, but 22.8 to 23.
	EXPECT_FLOAT_EQ(twentyFour.ascent, 2 * twelve.ascent);
	EXPECT_FLOAT_EQ(twentyFour.descent, 2 * twelve.descent);

	// Zero, negative, too large and not a number. NaN makes every ordering comparison false, so a
	// check for size <= 0 alone would let it through.
	for (float size : {0.0f, -3.0f, 5000.0f, std::nanf("")}) {
		FontMetrics none = face->Metrics(size);
		EXPECT_EQ(none.ascent, 0) << size;
		EXPECT_EQ(none.descent, 0) << size;
	}
}

TEST(FontFaceTest, RasterizesGlyphsAsCoverage)
{
	std::shared_ptr<FontFace> face = render_test::TestFace();
	ASSERT_NE(face, nullptr);
	uint32 index = face->GlyphIndex('H');
	ASSERT_NE(index, 0u);
	Glyph glyph;
	ASSERT_EQ(face->Rasterize(index, 12, &glyph), B_OK);
	EXPECT_GT(glyph.width, 3);
	EXPECT_GT(glyph.height, 6);
	// One byte per pixel, with rows packed without padding.
	EXPECT_EQ(glyph.coverage.size(), size_t(glyph.width) * glyph.height);
	EXPECT_GT(glyph.advance, 6);
	// "H" stands on the baseline: its lowest row is the one just above it.
	EXPECT_EQ(glyph.top, glyph.height);
	uint8 darkest = 0;
	for (uint8 value : glyph.coverage)
		darkest = std::max(darkest, value);
	// Light hinting leaves stems where the outline puts them, so they need not cover a pixel
	// fully; they come close.
	EXPECT_GT(darkest, 200);

	Glyph untouched;
	// A marker that shows a refused size leaves the caller's glyph as it was.
	untouched.advance = 99;
	EXPECT_EQ(face->Rasterize(index, 0, &untouched), B_BAD_VALUE);
	EXPECT_EQ(untouched.advance, 99);
}

TEST(FontFaceTest, SizeKeysAreSixtyFourthsOfAPixel)
{
	EXPECT_EQ(FontFace::SizeKey(12), 12 * 64);
	// 10.5 · 64 = 672, so fractional sizes get keys of their own. Sizes that cannot be used, such
	// as 0 or one above kMaxSize, share key 0.
	EXPECT_EQ(FontFace::SizeKey(10.5f), 672);
	EXPECT_EQ(FontFace::SizeKey(0), 0);
	EXPECT_EQ(FontFace::SizeKey(FontFace::kMaxSize + 1), 0);
}

} // namespace
