/*
 * Tests the PNG reader and writer by round trips, by hand-built images and by damaged input. Files
 * come from write_png or, for formats such as palette, grey, 16-bit and interlaced, from libpng
 * directly through EncodeRecipe. The fixture supplies a known picture, a valid file and a helper
 * that reads the same bytes from disk and from memory. The damage tests start from a valid file
 * and cut it, flip its bits or rewrite its header size with a matching checksum, then check the
 * status and, in some cases, that the caller's buffer is untouched.
 */
#include "render/PngCodec.h"

#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "RenderTestSupport.h"

namespace {

using namespace BPrivate;
using render_test::ColorString;
using render_test::GetPixel;
using render_test::SetPixel;

typedef std::vector<unsigned char> Bytes;

// A PNG of any kind libpng writes, built here so that the reader meets palette, grey, 16-bit
// and interlaced images. rows holds the raw samples, row by row.
struct PngRecipe {
	// Must agree with rows: libpng takes height row pointers from there and reads a full row of
	// samples through each.
	int32 width;
	int32 height;
	int colorType;
	// Below 8 bits, several samples share a byte, leftmost in the high bits; at 16 bits, each
	// sample takes two bytes, high byte first.
	int bitDepth;
	bool interlaced;
	std::vector<Bytes> rows;
	// An empty palette or transparency means that the chunk is not written at all.
	std::vector<png_color> palette;
	Bytes transparency;
};

// libpng's write callback. It is called many times for one image, so it must append; the target
// vector is the io pointer given to png_set_write_fn.
void
AppendBytes(png_structp png, png_bytep data, size_t length)
{
	Bytes* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
	bytes->insert(bytes->end(), data, data + length);
}

Bytes
EncodeRecipe(const PngRecipe& recipe)
{
	Bytes bytes;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		ADD_FAILURE() << "libpng could not write the test image";
		return Bytes();
	}
	png_set_write_fn(png, &bytes, AppendBytes, nullptr);
	png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bitDepth, recipe.colorType,
		recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
		PNG_FILTER_TYPE_DEFAULT);
	// The palette and transparency must be set before png_write_info, which writes them out ahead
	// of the image data.
	if (!recipe.palette.empty())
		png_set_PLTE(png, info, recipe.palette.data(), int(recipe.palette.size()));
	// For a palette image this is one alpha byte per entry, from entry 0 on; entries beyond its
	// end count as opaque.
	if (!recipe.transparency.empty()) {
		png_set_tRNS(png, info, recipe.transparency.data(), int(recipe.transparency.size()),
			nullptr);
	}
	png_write_info(png, info);
	std::vector<png_bytep> rows;
	// The cast is needed because libpng takes non-const row pointers; it only reads the rows here.
	for (const Bytes& row : recipe.rows)
		rows.push_back(const_cast<png_bytep>(row.data()));
	// Takes whole rows even for an interlaced image, as libpng itself runs the passes and picks
	// the pixels of each.
	png_write_image(png, rows.data());
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return bytes;
}

// The CRC that PNG chunks carry, computed bit by bit with the low bit first. 0 - (crc & 1) is
// either zero or all ones, so the polynomial is mixed in only when the bit shifted out was 1.
uint32
Crc32(const unsigned char* data, size_t length)
{
	uint32 crc = 0xFFFFFFFF;
	for (size_t i = 0; i < length; i++) {
		crc ^= data[i];
		for (int bit = 0; bit < 8; bit++)
			crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
	}
	return ~crc;
}

// Overwrites four existing bytes and does not grow the vector, so offset + 4 must lie within it.
// 100000 (0x000186A0) is stored as 00 01 86 A0.
void
PutBigEndian(Bytes* bytes, size_t offset, uint32 value)
{
	for (int i = 0; i < 4; i++)
		(*bytes)[offset + i] = uint8(value >> (24 - 8 * i));
}

// The header chunk starts after the 8-byte signature: length, "IHDR", width, height, ...,
// then its CRC over type and data.
void
SetHeaderSize(Bytes* bytes, uint32 width, uint32 height)
{
	// 8 bytes of signature, 4 of length and 4 of type put the width at 16 and the height at 20.
	PutBigEndian(bytes, 16, width);
	PutBigEndian(bytes, 20, height);
	// Must come after both sizes are stored. The 17 bytes are the type (4) and the header data
	// (13), from 12 to 28, so the CRC itself sits at 29. With a matching CRC, a reader has to
	// judge the size and cannot stop at a checksum error.
	PutBigEndian(bytes, 29, Crc32(bytes->data() + 12, 17));
}

// gtest builds a new fixture for each test, so tests don't share fDirectory; the tests that count
// directory entries depend on that.
class PngCodecTest : public testing::Test {
protected:
	// A small picture with every channel varying, in space.
	PixelBuffer Picture(color_space space)
	{
		PixelBuffer buffer;
		// EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
		// function that returns one.
		EXPECT_EQ(buffer.SetTo(7, 5, space), B_OK);
		for (int32 y = 0; y < 5; y++) {
			for (int32 x = 0; x < 7; x++) {
				// No channel wraps: the largest values are 216, 240 and 244, and blue goes no
				// lower than 87. Pixel (0, 0) is blue 255 with alpha 0, so a codec that lost the
				// colour of transparent pixels would fail the round trip.
				SetPixel(buffer.View(), x, y,
					make_color(uint8(x * 36), uint8(y * 60), uint8(255 - x * y * 7),
						uint8(x * 40 + y)));
			}
		}
		return buffer;
	}

	Bytes ValidFile()
	{
		PixelBuffer picture = Picture(B_RGBA32);
		std::string path = fDirectory.File("valid.png");
		EXPECT_EQ(write_png(picture.View(), path.c_str()), B_OK);
		return ReadFileBytes(path);
	}

	// Reads bytes as a file and from memory; both must agree.
	status_t ReadBoth(const Bytes& bytes, PixelBuffer* buffer)
	{
		std::string path = fDirectory.File("input.png");
		WriteFileBytes(path, bytes);
		// Only the status of the memory read is compared; its pixels are dropped, and the caller's
		// buffer receives the result of the file read.
		PixelBuffer fromMemory;
		status_t memoryStatus = read_png_data(bytes.data(), bytes.size(), &fromMemory);
		status_t status = read_png(path.c_str(), buffer);
		EXPECT_EQ(status, memoryStatus);
		return status;
	}

	TempDirectory fDirectory;
};

TEST_F(PngCodecTest, RgbaSurvivesARoundTrip)
{
	PixelBuffer picture = Picture(B_RGBA32);
	std::string path = fDirectory.File("picture.png");
	ASSERT_EQ(write_png(picture.View(), path.c_str()), B_OK);
	PixelBuffer read;
	ASSERT_EQ(read_png(path.c_str(), &read), B_OK);
	ASSERT_EQ(read.ColorSpace(), B_RGBA32);
	ASSERT_EQ(read.Width(), 7);
	ASSERT_EQ(read.Height(), 5);
	for (int32 y = 0; y < 5; y++) {
		for (int32 x = 0; x < 7; x++)
			EXPECT_EQ(GetPixel(read.View(), x, y), GetPixel(picture.View(), x, y))
				<< x << ", " << y;
	}
}

TEST_F(PngCodecTest, RgbDropsTheAlphaByteAndReadsBackOpaque)
{
	PixelBuffer picture = Picture(B_RGB32);
	std::string path = fDirectory.File("picture.png");
	ASSERT_EQ(write_png(picture.View(), path.c_str()), B_OK);
	PixelBuffer read;
	ASSERT_EQ(read_png(path.c_str(), &read), B_OK);
	ASSERT_EQ(read.ColorSpace(), B_RGB32);
	for (int32 y = 0; y < 5; y++) {
		for (int32 x = 0; x < 7; x++) {
			rgb_color expected = GetPixel(picture.View(), x, y);
			// The picture's own alpha varies, so the expectation is made opaque before the
			// comparison.
			expected.alpha = 255;
			EXPECT_EQ(GetPixel(read.View(), x, y), expected) << x << ", " << y;
		}
	}
}

TEST_F(PngCodecTest, WritingReplacesAFileWhole)
{
	std::string path = fDirectory.File("picture.png");
	// The old content is not a PNG, so a successful read afterwards shows that the new image took
	// its place.
	WriteFileBytes(path, Bytes(100000, 'x'));
	PixelBuffer picture = Picture(B_RGB32);
	ASSERT_EQ(write_png(picture.View(), path.c_str()), B_OK);
	PixelBuffer read;
	EXPECT_EQ(read_png(path.c_str(), &read), B_OK);
	// No temporary file stays behind.
	int files = 0;
	for (const auto& entry : std::filesystem::directory_iterator(fDirectory.Path())) {
		(void)entry;
		files++;
	}
	EXPECT_EQ(files, 1);
}

TEST_F(PngCodecTest, WritingFailsCleanly)
{
	PixelBuffer picture = Picture(B_RGBA32);
	EXPECT_EQ(write_png(picture.View(), fDirectory.File("no/such/dir.png").c_str()),
		B_ENTRY_NOT_FOUND);
	EXPECT_EQ(write_png(picture.View(), nullptr), B_BAD_VALUE);

	// A directory in the way: nothing is left behind and the directory stays.
	std::string blocked = fDirectory.File("blocked");
	std::filesystem::create_directory(blocked);
	// Any error will do here; what counts is the state of the directory afterwards.
	EXPECT_NE(write_png(picture.View(), blocked.c_str()), B_OK);
	EXPECT_TRUE(std::filesystem::is_directory(blocked));
	int files = 0;
	for (const auto& entry : std::filesystem::directory_iterator(fDirectory.Path())) {
		(void)entry;
		files++;
	}
	// The one entry is "blocked" itself. The count also covers the failed writes above, so it must
	// be taken before more files are tried.
	EXPECT_EQ(files, 1);

	PixelBuffer empty;
	// A buffer of zero width is valid in itself; it is the writer that must refuse it, as PNG has
	// no empty images.
	ASSERT_EQ(empty.SetTo(0, 3, B_RGB32), B_OK);
	EXPECT_EQ(write_png(empty.View(), fDirectory.File("empty.png").c_str()), B_BAD_VALUE);
	PixelBuffer gray;
	ASSERT_EQ(gray.SetTo(3, 3, B_GRAY8), B_OK);
	EXPECT_EQ(write_png(gray.View(), fDirectory.File("gray.png").c_str()), B_NOT_SUPPORTED);
}

TEST_F(PngCodecTest, MissingFilesAndDirectoriesAreFileErrors)
{
	PixelBuffer buffer;
	EXPECT_EQ(read_png(fDirectory.File("missing.png").c_str(), &buffer), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(read_png(fDirectory.Path().c_str(), &buffer), B_IS_A_DIRECTORY);
	EXPECT_EQ(read_png(nullptr, &buffer), B_BAD_VALUE);
	// One buffer goes through all three failures, so this shows that none of them set it up.
	EXPECT_EQ(buffer.InitCheck(), B_NO_INIT);
}

struct KindCase {
	const char* name;
	PngRecipe recipe;
	// B_RGBA32 is expected where the image has an alpha channel or a tRNS chunk, B_RGB32
	// otherwise.
	color_space space;
	// Pixels (0, 0) and (1, 0) as read.
	rgb_color first;
	rgb_color second;
};

// Each image is 2 x 1. In the packed cases both pixels share a byte: 0x10 is 00 01 00 00 in 2-bit
// samples, so indices 0 and 1, and 0x40 is 0 1 0 0 0 0 0 0 in single bits, so black then white. In
// the interlaced case the two pixels travel in different passes, the first and the sixth.
const KindCase kKinds[] = {
	{"palette",
		{2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{0, 1}}, {{10, 20, 30}, {40, 50, 60}}, {}},
		B_RGB32, {10, 20, 30, 255}, {40, 50, 60, 255}},
	{"palette with tRNS",
		{2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{0, 1}}, {{10, 20, 30}, {40, 50, 60}}, {0, 128}},
		B_RGBA32, {10, 20, 30, 0}, {40, 50, 60, 128}},
	{"2-bit palette",
		{2, 1, PNG_COLOR_TYPE_PALETTE, 2, false, {{0x10}}, {{10, 20, 30}, {40, 50, 60}}, {}},
		B_RGB32, {10, 20, 30, 255}, {40, 50, 60, 255}},
	{"1-bit grey", {2, 1, PNG_COLOR_TYPE_GRAY, 1, false, {{0x40}}, {}, {}}, B_RGB32, {0, 0, 0, 255},
		{255, 255, 255, 255}},
	{"8-bit grey", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {{7, 200}}, {}, {}}, B_RGB32,
		{7, 7, 7, 255}, {200, 200, 200, 255}},
	{"grey with alpha", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {{7, 0, 200, 99}}, {}, {}},
		B_RGBA32, {7, 7, 7, 0}, {200, 200, 200, 99}},
	// 16-bit samples scale to the nearest 8-bit value: 0x12FF is 18.92 · 257, so 0x13, where
	// taking the high byte would give 0x12.
	{"16-bit rgb",
		{2, 1, PNG_COLOR_TYPE_RGB, 16, false,
			{{0x12, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x80, 0x80, 0x01, 0x01, 0x00, 0x00}}, {}, {}},
		B_RGB32, {0x13, 0x00, 0xFF, 255}, {0x80, 0x01, 0x00, 255}},
	{"16-bit grey with alpha",
		{2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false,
			{{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}}, {}, {}},
		B_RGBA32, {255, 255, 255, 0}, {0, 0, 0, 255}},
	{"interlaced rgba",
		{2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, {{1, 2, 3, 4, 5, 6, 7, 8}}, {}, {}}, B_RGBA32,
		{1, 2, 3, 4}, {5, 6, 7, 8}},
};

TEST_F(PngCodecTest, EveryKindOfPngReadsAsEightBitPixels)
{
	for (const KindCase& test : kKinds) {
		Bytes bytes = EncodeRecipe(test.recipe);
		PixelBuffer buffer;
		// The test name is attached to each check because all kinds run in one loop; a failed
		// ASSERT also skips the kinds after it.
		ASSERT_EQ(ReadBoth(bytes, &buffer), B_OK) << test.name;
		EXPECT_EQ(buffer.ColorSpace(), test.space) << test.name;
		ASSERT_EQ(buffer.Width(), 2) << test.name;
		EXPECT_EQ(GetPixel(buffer.View(), 0, 0), test.first)
			<< test.name << ": " << ColorString(GetPixel(buffer.View(), 0, 0));
		EXPECT_EQ(GetPixel(buffer.View(), 1, 0), test.second)
			<< test.name << ": " << ColorString(GetPixel(buffer.View(), 1, 0));
	}
}

// At 9 x 9 the image reaches past the 8 x 8 pattern of Adam7 and has pixels in all seven passes.
// The values run from 0 to 80 without repeats, so a pixel put in the wrong place shows up.
TEST_F(PngCodecTest, AnInterlacedImageReadsWhole)
{
	PngRecipe recipe{9, 9, PNG_COLOR_TYPE_GRAY, 8, true, {}, {}, {}};
	for (int y = 0; y < 9; y++) {
		Bytes row;
		for (int x = 0; x < 9; x++)
			row.push_back(uint8(y * 9 + x));
		recipe.rows.push_back(row);
	}
	PixelBuffer buffer;
	ASSERT_EQ(ReadBoth(EncodeRecipe(recipe), &buffer), B_OK);
	for (int32 y = 0; y < 9; y++) {
		for (int32 x = 0; x < 9; x++) {
			uint8 value = uint8(y * 9 + x);
			EXPECT_EQ(GetPixel(buffer.View(), x, y), make_color(value, value, value))
				<< x << ", " << y;
		}
	}
}

TEST_F(PngCodecTest, DataThatIsNotAPngIsBadData)
{
	PixelBuffer buffer;
	// Three ways to miss the signature: no bytes at all, enough bytes but the wrong ones, and a
	// correct start that ends before the eighth byte.
	EXPECT_EQ(ReadBoth(Bytes(), &buffer), B_BAD_DATA);
	EXPECT_EQ(ReadBoth(Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, &buffer), B_BAD_DATA);
	EXPECT_EQ(ReadBoth(Bytes{0x89, 'P', 'N'}, &buffer), B_BAD_DATA);
}

TEST_F(PngCodecTest, EveryTruncationIsBadDataAndLeavesTheBufferAlone)
{
	Bytes valid = ValidFile();
	// The signature and header chunk take 33 bytes, so the cuts below also fall in what follows
	// them.
	ASSERT_GT(valid.size(), 40u);
	PixelBuffer buffer;
	ASSERT_EQ(buffer.SetTo(1, 1, B_RGB32), B_OK);
	// The longest cut lacks only the last byte, part of the closing chunk's CRC, and must still
	// fail. The 1 x 1 buffer keeping its width shows that a failed read does not replace what the
	// caller had.
	for (size_t length = 0; length < valid.size(); length++) {
		Bytes cut(valid.begin(), valid.begin() + ptrdiff_t(length));
		EXPECT_EQ(read_png_data(cut.data(), cut.size(), &buffer), B_BAD_DATA) << length;
		EXPECT_EQ(buffer.Width(), 1) << length;
	}
	std::string path = fDirectory.File("cut.png");
	WriteFileBytes(path, Bytes(valid.begin(), valid.begin() + ptrdiff_t(valid.size() / 2)));
	EXPECT_EQ(read_png(path.c_str(), &buffer), B_BAD_DATA);
}

TEST_F(PngCodecTest, DamagedBytesAreBadData)
{
	Bytes valid = ValidFile();
	// Every byte after the signature flipped in turn: each must fail, or (in an ancillary
	// part) read cleanly; never crash.
	int failures = 0;
	for (size_t position = 8; position < valid.size(); position++) {
		Bytes damaged = valid;
		damaged[position] ^= 0x5A;
		PixelBuffer buffer;
		status_t status = read_png_data(damaged.data(), damaged.size(), &buffer);
		EXPECT_TRUE(status == B_OK || status == B_BAD_DATA || status == B_NO_MEMORY)
			<< position << ": " << status;
		if (status != B_OK)
			failures++;
	}
	// Guards against a reader that ignores damage, since the loop above also accepts B_OK.
	EXPECT_GT(failures, int(valid.size()) / 2);

	// A byte of the image data: its chunk's CRC no longer matches.
	Bytes damaged = valid;
	// The closing IEND chunk takes the last 12 bytes and the CRC of the chunk before it the 4
	// ahead of those. In a file of 200 bytes these are 188 to 199 and 184 to 187, so byte 180 is
	// still chunk data.
	damaged[valid.size() - 20] ^= 0x01;
	PixelBuffer buffer;
	EXPECT_EQ(read_png_data(damaged.data(), damaged.size(), &buffer), B_BAD_DATA);
}

TEST_F(PngCodecTest, AbsurdSizesAreRefusedBeforeAllocating)
{
	Bytes huge = ValidFile();
	// Ten thousand million pixels, or about 40 GB at four bytes each.
	SetHeaderSize(&huge, 100000, 100000);
	PixelBuffer buffer;
	EXPECT_EQ(ReadBoth(huge, &buffer), B_NO_MEMORY);

	Bytes wide = ValidFile();
	// The largest width PNG allows. At four bytes a pixel, a single row no longer fits a 32-bit
	// byte count.
	SetHeaderSize(&wide, 0x7FFFFFFF, 1);
	EXPECT_EQ(ReadBoth(wide, &buffer), B_NO_MEMORY);

	Bytes zero = ValidFile();
	// A zero width is invalid in PNG itself, hence bad data and not a lack of memory.
	SetHeaderSize(&zero, 0, 5);
	EXPECT_EQ(ReadBoth(zero, &buffer), B_BAD_DATA);
	EXPECT_EQ(buffer.InitCheck(), B_NO_INIT);
}

} // namespace
