/*
 * Pins down how PixelBuffer takes, refuses, moves and copies its pixel memory, and when a
 * PixelBufferView counts as valid. A failed SetTo empties the buffer, while a failed Copy leaves
 * its target alone; separate tests hold each half of that difference. Refused sizes and view
 * shapes come from tables, so a new case is one more row.
 */
#include "render/PixelBuffer.h"

#include <utility>

#include <gtest/gtest.h>

namespace {

using namespace BPrivate;

TEST(PixelBufferTest, SetToAllocatesZeroedPaddedRows)
{
	PixelBuffer buffer;
	EXPECT_EQ(buffer.InitCheck(), B_NO_INIT);
	ASSERT_EQ(buffer.SetTo(3, 2, B_CMAP8), B_OK);
	EXPECT_EQ(buffer.InitCheck(), B_OK);
	EXPECT_EQ(buffer.Width(), 3);
	EXPECT_EQ(buffer.Height(), 2);
	// Three one-byte pixels are padded to a multiple of four; the 5-pixel RGBA row below needs 20
	// bytes and gets no padding.
	EXPECT_EQ(buffer.BytesPerRow(), 4);
	EXPECT_EQ(buffer.ColorSpace(), B_CMAP8);
	ASSERT_NE(buffer.Bits(), nullptr);
	for (size_t i = 0; i < buffer.BitsLength(); i++)
		EXPECT_EQ(buffer.Bits()[i], 0) << i;

	ASSERT_EQ(buffer.SetTo(5, 7, B_RGBA32), B_OK);
	EXPECT_EQ(buffer.BytesPerRow(), 20);
	EXPECT_EQ(buffer.BitsLength(), 140u);
	EXPECT_TRUE(buffer.View().IsValid());
	EXPECT_EQ(buffer.View().Bounds(), IntRect(0, 0, 4, 6));
}

TEST(PixelBufferTest, EmptySizesAreValidWithoutPixels)
{
	PixelBuffer buffer;
	ASSERT_EQ(buffer.SetTo(0, 10, B_RGB32), B_OK);
	EXPECT_EQ(buffer.Bits(), nullptr);
	EXPECT_TRUE(buffer.View().IsValid());
	EXPECT_TRUE(buffer.View().IsEmpty());
}

struct RefusedCase {
	int32 width;
	int32 height;
	color_space space;
	status_t status;
};

// 16384 × 4097 × 4 bytes is one row of 65536 bytes past the limit. 65537 × 1 needs only 262148
// bytes, so there the side alone is refused.
const RefusedCase kRefused[] = {
	{-1, 10, B_RGB32, B_BAD_VALUE},
	{10, -1, B_RGB32, B_BAD_VALUE},
	{10, 10, B_NO_COLOR_SPACE, B_BAD_VALUE},
	{10, 10, color_space(0x3333), B_BAD_VALUE},
	// Each side within the limit, the whole past 256 MiB.
	{65536, 65536, B_RGB32, B_NO_MEMORY},
	{16384, 4097, B_RGBA32, B_NO_MEMORY},
	{65537, 1, B_RGB32, B_NO_MEMORY},
	{1, 65537, B_GRAY8, B_NO_MEMORY},
	{INT32_MAX, INT32_MAX, B_RGBA32, B_NO_MEMORY},
	{INT32_MAX, 1, B_CMAP8, B_NO_MEMORY},
};

TEST(PixelBufferTest, AbsurdSizesFailCleanlyAndLeaveTheBufferEmpty)
{
	for (const RefusedCase& test : kRefused) {
		PixelBuffer buffer;
		// Begins with real pixels, so that a refusal must drop them instead of merely failing to
		// allocate.
		ASSERT_EQ(buffer.SetTo(2, 2, B_RGB32), B_OK);
		EXPECT_EQ(buffer.SetTo(test.width, test.height, test.space), test.status)
			<< test.width << " × " << test.height;
		EXPECT_EQ(buffer.InitCheck(), test.status);
		EXPECT_EQ(buffer.Bits(), nullptr);
		EXPECT_EQ(buffer.Width(), 0);
	}
}

TEST(PixelBufferTest, TheLimitItselfIsAllowed)
{
	PixelBuffer buffer;
	// Exactly 256 MiB.
	EXPECT_EQ(buffer.SetTo(16384, 4096, B_RGBA32), B_OK);
	EXPECT_EQ(buffer.BitsLength(), PixelBuffer::kMaxBytes);
}

TEST(PixelBufferTest, MovingTransfersThePixels)
{
	PixelBuffer first;
	ASSERT_EQ(first.SetTo(2, 2, B_RGB32), B_OK);
	first.Bits()[0] = 42;
	// Keeping the address shows that a move hands over the allocation itself and not a copy of it.
	uint8* bits = first.Bits();

	PixelBuffer second(std::move(first));
	EXPECT_EQ(second.Bits(), bits);
	EXPECT_EQ(first.Bits(), nullptr);
	EXPECT_EQ(first.InitCheck(), B_NO_INIT);

	PixelBuffer third;
	ASSERT_EQ(third.SetTo(1, 1, B_RGB32), B_OK);
	// The target already owns a 1 × 1 buffer, which the assignment has to replace.
	third = std::move(second);
	EXPECT_EQ(third.Bits(), bits);
	EXPECT_EQ(third.Bits()[0], 42);
}

TEST(PixelBufferTest, CopyDuplicatesThePixels)
{
	PixelBuffer original;
	ASSERT_EQ(original.SetTo(3, 3, B_RGBA32), B_OK);
	for (size_t i = 0; i < original.BitsLength(); i++)
		original.Bits()[i] = uint8(i);
	PixelBuffer copy;
	ASSERT_EQ(original.Copy(&copy), B_OK);
	ASSERT_NE(copy.Bits(), original.Bits());
	EXPECT_EQ(copy.BitsLength(), original.BitsLength());
	for (size_t i = 0; i < copy.BitsLength(); i++)
		EXPECT_EQ(copy.Bits()[i], uint8(i));

	PixelBuffer empty;
	// The failed copy returns before touching its target, which still has the earlier 3 × 3
	// pixels.
	EXPECT_EQ(empty.Copy(&copy), B_NO_INIT);
	EXPECT_EQ(copy.Width(), 3);
}

struct ViewCase {
	PixelBufferView view;
	bool valid;
};

uint8 sPixels[64];

// Four 4-byte pixels need 16 bytes a row, so 15 is invalid; a null pointer passes only where the
// view is empty.
const ViewCase kViews[] = {
	{{sPixels, 4, 4, 16, B_RGB32}, true},
	{{sPixels, 4, 4, 15, B_RGB32}, false},
	{{sPixels, 4, 4, 16, B_NO_COLOR_SPACE}, false},
	{{nullptr, 4, 4, 16, B_RGB32}, false},
	{{nullptr, 0, 4, 0, B_RGB32}, true},
	{{sPixels, -1, 4, 16, B_RGB32}, false},
	{{sPixels, 16, 4, 16, B_GRAY8}, true},
};

TEST(PixelBufferViewTest, IsValidChecksSizesSpaceAndRows)
{
	for (size_t i = 0; i < std::size(kViews); i++)
		EXPECT_EQ(kViews[i].view.IsValid(), kViews[i].valid) << "case " << i;
}

} // namespace
