// Offscreen bitmaps: sizes, failure, the lock, and views drawing into them.
#include <Bitmap.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <View.h>

#include "support/Pixels.h"
#include "support/Waiting.h"

namespace {

// Exercises BBitmap through its pixel buffer, its lock and the views attached to it. Sizes and
// failure codes come from tables of cases, while pixel checks go through PixelAt and SetPixelAt or
// count bytes with NonZeroBytes. The tests for cleared pixels dirty the heap before they make a
// bitmap, so that leftovers of earlier memory would show up as non-zero bytes. Tests that draw
// make the bitmap with true as its third argument, lock it, attach a view and then read the pixels
// directly.
const rgb_color kRed = {220, 30, 30, 255};

TEST(BBitmapTest, SizesFollowTheInclusiveBounds)
{
	struct Case {
		// Bounds are inclusive, so (402, 288, 442, 304) is 41 by 17 pixels: 41 * 4 = 164 bytes a
		// row, times 17 rows. In B_RGB16 three pixels take 6 bytes, which pad to 8; in B_CMAP8
		// five take 5, which also pad to 8.
		BRect bounds;
		color_space space;
		BRect expectedBounds;
		int32 bytesPerRow;
		int32 bitsLength;
	} cases[] = {
		{BRect(0, 0, 9, 4), B_RGB32, BRect(0, 0, 9, 4), 40, 200},
		{BRect(0, 0, 9, 4), B_RGBA32, BRect(0, 0, 9, 4), 40, 200},
		// Bounds elsewhere are moved to (0, 0).
		{BRect(402, 288, 442, 304), B_RGB32, BRect(0, 0, 40, 16), 164, 164 * 17},
		{BRect(0, 0, 0, 0), B_RGBA32, BRect(0, 0, 0, 0), 4, 4},
		// One byte a pixel, rows padded to 4 bytes.
		{BRect(0, 0, 4, 1), B_CMAP8, BRect(0, 0, 4, 1), 8, 16},
		{BRect(0, 0, 2, 0), B_RGB16, BRect(0, 0, 2, 0), 8, 8},
	};
	for (const Case& test : cases) {
		BBitmap bitmap(test.bounds, test.space);
		ASSERT_EQ(bitmap.InitCheck(), B_OK);
		EXPECT_TRUE(bitmap.IsValid());
		EXPECT_EQ(bitmap.Bounds(), test.expectedBounds);
		EXPECT_EQ(bitmap.ColorSpace(), test.space);
		EXPECT_EQ(bitmap.BytesPerRow(), test.bytesPerRow);
		EXPECT_EQ(bitmap.BitsLength(), test.bitsLength);
		ASSERT_NE(bitmap.Bits(), nullptr);
		const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
		// The loop runs over BitsLength, so the padding at the end of each row has to be zero too.
		for (int32 i = 0; i < bitmap.BitsLength(); i++)
			ASSERT_EQ(bits[i], 0) << "pixels start zeroed";
	}
}

// Counts the bytes of the bitmap that are not zero.
int32
NonZeroBytes(const BBitmap& bitmap)
{
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	int32 count = 0;
	for (int32 i = 0; i < bitmap.BitsLength(); i++)
		count += bits[i] != 0;
	return count;
}

// A new bitmap's pixels read as zero whichever way they are first reached, in memory that held
// other pixels before.
TEST(BBitmapTest, ANewBitmapReadsAsZeroHoweverItsPixelsAreFirstReached)
{
	const BRect bounds(0, 0, 63, 63);
	struct Case {
		const char* name;
		color_space space;
		// Reaches the new bitmap's pixels first; gives the bitmap to check.
		std::function<int32(BBitmap* bitmap)> reach;
	} cases[] = {
		{"Bits", B_RGB32, [](BBitmap* bitmap) { return NonZeroBytes(*bitmap); }},
		{"Bits, padded rows", B_CMAP8, [](BBitmap* bitmap) { return NonZeroBytes(*bitmap); }},
		{"the copy constructor", B_RGBA32,
			[](BBitmap* bitmap) {
				// The source's pixels are first reached by the copying itself, so anything left in
				// its memory would turn up in the copy.
				BBitmap copy(bitmap);
				return NonZeroBytes(copy);
			}},
		{"ImportBits of one pixel", B_RGBA32,
			[](BBitmap* bitmap) {
				// The imported pixel is itself zero, so any non-zero byte counted afterwards was
				// left in the rest of the buffer. A row is 64 * 4 = 256 bytes.
				const uint8 pixel[4] = {0, 0, 0, 0};
				EXPECT_EQ(bitmap->ImportBits(pixel, 4, 256, 0, B_RGBA32), B_OK);
				return NonZeroBytes(*bitmap);
			}},
		{"a view drawing one pixel", B_RGBA32,
			[](BBitmap* bitmap) {
				BView* view = new BView(bitmap->Bounds(), "view", B_FOLLOW_ALL, 0);
				bitmap->Lock();
				bitmap->AddChild(view);
				view->SetHighColor(kRed);
				view->FillRect(BRect(0, 0, 0, 0));
				// The view is taken out before it is deleted here, because a bitmap deletes the
				// views it still has.
				bitmap->RemoveChild(view);
				bitmap->Unlock();
				delete view;
				EXPECT_EQ(PixelAt(bitmap, 0, 0), kRed);
				// The one drawn pixel has four non-zero bytes (220, 30, 30 and 255). Taking them
				// off leaves 0 when the rest of the bitmap is clear.
				return NonZeroBytes(*bitmap) - 4;
			}},
	};
	for (const Case& test : cases) {
		for (int round = 0; round < 3; round++) {
			BBitmap* bitmap;
			{
				// This bitmap supplies the byte count for the space, 16384 for the four-byte
				// spaces and 4096 for B_CMAP8. It is gone at the end of the block, before the
				// bitmap under test is made.
				BBitmap sized(bounds, test.space);
				DirtyTheHeap(size_t(sized.BitsLength()));
			}
			// The third argument lets the bitmap accept views, which the drawing case needs.
			bitmap = new BBitmap(bounds, test.space, true);
			ASSERT_EQ(bitmap->InitCheck(), B_OK);
			EXPECT_EQ(test.reach(bitmap), 0) << test.name;
			delete bitmap;
		}
	}
}

// Threads that reach a new bitmap at the same moment all see it cleared.
TEST(BBitmapTest, ThreadsReachingANewBitmapAtOnceSeeItCleared)
{
	const BRect bounds(0, 0, 63, 63);
	for (int round = 0; round < 20; round++) {
		{
			BBitmap sized(bounds, B_RGBA32);
			DirtyTheHeap(size_t(sized.BitsLength()));
		}
		BBitmap bitmap(bounds, B_RGBA32);
		// Starting threads takes time, so each one spins on this flag until all four exist.
		// Without it the first could finish before the last began, and their first accesses would
		// not overlap.
		std::atomic<bool> go{false};
		std::atomic<int32> dirty{0};
		std::vector<std::thread> threads;
		for (int i = 0; i < 4; i++) {
			// The loop counter is captured by value because it changes while the threads run. The
			// rest is captured by reference, which holds because every thread is joined before the
			// round ends.
			threads.emplace_back([&, i] {
				while (!go.load())
					std::this_thread::yield();
				// Even threads read the pixels directly and odd ones go through the copy
				// constructor, so the two ways of reaching them compete.
				if (i % 2 == 0) {
					dirty += NonZeroBytes(bitmap);
				} else {
					BBitmap copy(&bitmap);
					dirty += NonZeroBytes(copy);
				}
			});
		}
		go = true;
		for (std::thread& thread : threads)
			thread.join();
		EXPECT_EQ(dirty.load(), 0) << "round " << round;
	}
}

TEST(BBitmapTest, ABitmapTooLargeFailsCleanly)
{
	const float huge = 1e9f;
	struct Case {
		// B_NO_MEMORY is for bounds that are proper but too big: (0, 0, 16383, 16383) needs 16384
		// * 16384 * 4 bytes, which is 1 GiB. B_BAD_VALUE is for bounds that describe no area, with
		// the right edge left of the left one or a NaN.
		BRect bounds;
		status_t expected;
	} cases[] = {
		{BRect(0, 0, 99999, 99999), B_NO_MEMORY},
		{BRect(0, 0, 16383, 16383), B_NO_MEMORY},
		{BRect(0, 0, huge, 0), B_NO_MEMORY},
		{BRect(-huge, -huge, huge, huge), B_NO_MEMORY},
		{BRect(0, 0, -1, -1), B_BAD_VALUE},
		{BRect(0, 0, std::numeric_limits<float>::quiet_NaN(), 5), B_BAD_VALUE},
	};
	for (const Case& test : cases) {
		BBitmap bitmap(test.bounds, B_RGBA32, true);
		EXPECT_EQ(bitmap.InitCheck(), test.expected);
		EXPECT_FALSE(bitmap.IsValid());
		// A failed bitmap reports no memory and zero lengths, so a loop over BitsLength does
		// nothing.
		EXPECT_EQ(bitmap.Bits(), nullptr);
		EXPECT_EQ(bitmap.BitsLength(), 0);
		EXPECT_EQ(bitmap.BytesPerRow(), 0);

		// Views attach and draw without effect.
		BView* view = new BView(BRect(0, 0, 9, 9), "view", B_FOLLOW_ALL, 0);
		bitmap.Lock();
		bitmap.AddChild(view);
		view->FillRect(BRect(0, 0, 9, 9));
		view->DrawString("text", BPoint(1, 8));
		bitmap.Unlock();
	}
}

TEST(BBitmapTest, AnUnknownColourSpaceFails)
{
	BBitmap bitmap(BRect(0, 0, 3, 3), color_space(0x7777));
	EXPECT_EQ(bitmap.InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(bitmap.Bits(), nullptr);
}

TEST(BBitmapTest, TheCopyConstructorCopiesThePixels)
{
	BBitmap source(BRect(0, 0, 2, 1), B_RGBA32);
	// (2, 1) is the bottom right pixel, the last in the buffer, so a copy that stopped short would
	// miss it.
	SetPixelAt(&source, 2, 1, kRed);
	BBitmap copy(&source);
	ASSERT_EQ(copy.InitCheck(), B_OK);
	EXPECT_EQ(copy.Bounds(), source.Bounds());
	EXPECT_EQ(PixelAt(&copy, 2, 1), kRed);
	EXPECT_NE(copy.Bits(), source.Bits());

	// The cast picks the copying constructor, since a bare nullptr does not name a type.
	BBitmap none(static_cast<const BBitmap*>(nullptr));
	EXPECT_EQ(none.InitCheck(), B_BAD_VALUE);
}

TEST(BBitmapTest, ImportBitsCopiesRawBytesInsideThePixels)
{
	BBitmap bitmap(BRect(0, 0, 1, 0), B_RGBA32);
	const uint8 pixel[4] = {1, 2, 3, 4};
	// The row holds two pixels in 8 bytes, so offset 4 is the second pixel. Bytes lie in the order
	// blue, green, red, alpha, hence 1, 2, 3, 4 reads back as red 3, green 2, blue 1, alpha 4.
	EXPECT_EQ(bitmap.ImportBits(pixel, 4, 8, 4, B_RGBA32), B_OK);
	EXPECT_EQ(PixelAt(&bitmap, 1, 0), make_color(3, 2, 1, 4));
	// Four bytes from offset 5 would end at 9, past the 8 bytes of the buffer.
	EXPECT_EQ(bitmap.ImportBits(pixel, 4, 8, 5, B_RGBA32), B_BAD_VALUE);
	EXPECT_EQ(bitmap.ImportBits(pixel, 4, 8, 0, B_RGB32), B_BAD_VALUE);
	EXPECT_EQ(bitmap.ImportBits(nullptr, 4, 8, 0, B_RGBA32), B_BAD_VALUE);
	EXPECT_EQ(bitmap.ImportBits(pixel, -1, 8, 0, B_RGBA32), B_BAD_VALUE);
}

TEST(BBitmapTest, TheLockNestsForOneThreadAndExcludesOthers)
{
	BBitmap bitmap(BRect(0, 0, 3, 3), B_RGB32, true);
	ASSERT_TRUE(bitmap.Lock());
	ASSERT_TRUE(bitmap.Lock());
	EXPECT_TRUE(bitmap.IsLocked());

	std::atomic<bool> otherLocked{false};
	// Starts as true so that the false expected below can only have come from the other thread. It
	// is a plain bool, read after the join.
	bool otherSawLocked = true;
	std::thread other([&] {
		// IsLocked answers for the calling thread: it is false here although the test's thread
		// holds the lock.
		otherSawLocked = bitmap.IsLocked();
		bitmap.Lock();
		otherLocked = true;
		bitmap.Unlock();
	});
	// The wait of 50 ms gives the other thread time to reach Lock, so that a lock which did not
	// exclude it would show.
	snooze(50000);
	EXPECT_FALSE(otherLocked) << "another thread waits while the lock is held";
	bitmap.Unlock();
	snooze(50000);
	EXPECT_FALSE(otherLocked) << "one Unlock of two keeps it held";
	bitmap.Unlock();

	// The other thread has to get the lock after the second Unlock. Joining under a timeout turns
	// a lock that was never released into a failure.
	ASSERT_TRUE(FinishesWithin(kTimeout, [&] { other.join(); }));
	EXPECT_TRUE(otherLocked);
	EXPECT_FALSE(otherSawLocked);
	EXPECT_FALSE(bitmap.IsLocked());
}

TEST(BBitmapTest, AddChildNeedsABitmapThatAcceptsViews)
{
	BBitmap bitmap(BRect(0, 0, 3, 3), B_RGB32, false);
	// The view can live on the stack because the refused AddChild leaves it with the test; an
	// accepted one would be deleted by the bitmap.
	BView view(BRect(0, 0, 3, 3), "view", B_FOLLOW_ALL, 0);
	bitmap.Lock();
	bitmap.AddChild(&view);
	EXPECT_EQ(bitmap.CountChildren(), 0);
	EXPECT_FALSE(bitmap.RemoveChild(&view));
	bitmap.Unlock();
}

TEST(BBitmapTest, AnAttachedViewDrawsIntoThePixelsAtOnceAndOnlyWhileAttached)
{
	BBitmap bitmap(BRect(0, 0, 3, 3), B_RGB32, true);
	BView* view = new BView(BRect(1, 1, 3, 3), "view", B_FOLLOW_ALL, 0);
	bitmap.Lock();
	bitmap.AddChild(view);
	EXPECT_EQ(bitmap.CountChildren(), 1);
	EXPECT_EQ(bitmap.ChildAt(0), view);
	EXPECT_EQ(bitmap.FindView("view"), view);
	EXPECT_EQ(view->Parent(), nullptr);
	EXPECT_EQ(view->Window(), nullptr);

	view->SetHighColor(kRed);
	// The view's frame starts at (1, 1), so its own (0, 0) is the bitmap's (1, 1). The pixel is
	// checked with no flush in between.
	view->FillRect(BRect(0, 0, 0, 0));
	EXPECT_EQ(PixelAt(&bitmap, 1, 1), kRed);
	EXPECT_EQ(PixelAt(&bitmap, 0, 0), make_color(0, 0, 0, 0));

	EXPECT_TRUE(bitmap.RemoveChild(view));
	// While attached this would have coloured the bitmap's (2, 2), which has to stay zero now.
	view->FillRect(BRect(1, 1, 1, 1));
	EXPECT_EQ(PixelAt(&bitmap, 2, 2), make_color(0, 0, 0, 0));
	bitmap.Unlock();
	delete view;
}

TEST(BBitmapTest, AViewAttachedToTwoBitmapsIsRefused)
{
	BBitmap first(BRect(0, 0, 3, 3), B_RGB32, true);
	BBitmap second(BRect(0, 0, 3, 3), B_RGB32, true);
	BView* view = new BView(BRect(0, 0, 3, 3), "view", B_FOLLOW_ALL, 0);
	first.Lock();
	first.AddChild(view);
	first.Unlock();
	second.Lock();
	// The view still belongs to the first bitmap, which deletes it at the end of the test. If the
	// second took it as well, it would have two owners.
	second.AddChild(view);
	EXPECT_EQ(second.CountChildren(), 0);
	second.Unlock();
}

TEST(BBitmapTest, AttachingCallsTheHooksAndDeletingTheBitmapDeletesItsViews)
{
	struct Record {
		int32 attached = 0;
		int32 detached = 0;
		int32 deleted = 0;
	};
	class Counting : public BView {
	public:
		Counting(Record* record) :
			BView(BRect(0, 0, 3, 3), "counting", B_FOLLOW_ALL, 0),
			fRecord(record)
		{
		}
		~Counting() override { fRecord->deleted++; }
		void AttachedToWindow() override { fRecord->attached++; }
		void DetachedFromWindow() override { fRecord->detached++; }

	private:
		Record* fRecord;
	};

	// The views write to this record from their destructors, so it has to outlive the bitmap.
	Record record;
	BBitmap* bitmap = new BBitmap(BRect(0, 0, 3, 3), B_RGB32, true);
	Counting* parent = new Counting(&record);
	// The child is added before its parent is attached, so attaching the parent has to call the
	// hook on the whole tree, giving 2.
	parent->AddChild(new Counting(&record));
	bitmap->Lock();
	bitmap->AddChild(parent);
	EXPECT_EQ(record.attached, 2);
	bitmap->Unlock();
	// The views are still attached, so each has to get its detach hook and then be deleted, once
	// each.
	delete bitmap;
	EXPECT_EQ(record.detached, 2);
	EXPECT_EQ(record.deleted, 2);
}

} // namespace
