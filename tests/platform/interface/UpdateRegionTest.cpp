// The few rectangles a window keeps to repaint.
#include "interface/UpdateRegion.h"

#include <gtest/gtest.h>

using BPrivate::IntRect;
using BPrivate::UpdateRegion;

namespace {

TEST(UpdateRegionTest, IgnoresEmptyRectanglesAndOnesAlreadyCovered)
{
	UpdateRegion region;
	EXPECT_TRUE(region.IsEmpty());
	EXPECT_FALSE(region.Bounds().IsValid());
	region.Include(IntRect());
	// Edges are inclusive, so a right edge one less than the left holds no pixel, while (5, 5, 5,
	// 5) would hold one.
	region.Include(IntRect(5, 5, 4, 4));
	EXPECT_TRUE(region.IsEmpty());

	region.Include(IntRect(0, 0, 9, 9));
	region.Include(IntRect(2, 2, 3, 3));
	ASSERT_EQ(region.Rects().size(), 1u);

	// A larger rectangle replaces those it covers.
	region.Include(IntRect(20, 0, 21, 1));
	// This covers both rectangles kept so far, so one is left instead of three.
	region.Include(IntRect(-1, -1, 30, 30));
	ASSERT_EQ(region.Rects().size(), 1u);
	EXPECT_EQ(region.Rects()[0], IntRect(-1, -1, 30, 30));
}

TEST(UpdateRegionTest, KeepsSeparateRectanglesUpToItsLimitThenTheirBounds)
{
	UpdateRegion region;
	// Rectangles two pixels wide at every tenth column, so none covers or touches another.
	for (int32 i = 0; i < int32(UpdateRegion::kMaxRects); i++)
		region.Include(IntRect(i * 10, 0, i * 10 + 1, 1));
	EXPECT_EQ(region.Rects().size(), UpdateRegion::kMaxRects);
	// One more than the limit makes the region fall back to a single bounding rectangle. Its right
	// edge of 71 is 7 * 10 + 1, so the expected value holds for a limit of eight and must change
	// with kMaxRects.
	region.Include(IntRect(0, 50, 0, 50));
	ASSERT_EQ(region.Rects().size(), 1u);
	EXPECT_EQ(region.Rects()[0], IntRect(0, 0, 71, 50));
}

TEST(UpdateRegionTest, CutsMovesAndJoins)
{
	UpdateRegion region;
	region.Include(IntRect(0, 0, 9, 9));
	region.Include(IntRect(20, 20, 29, 29));
	EXPECT_EQ(region.Bounds(), IntRect(0, 0, 29, 29));

	// Each rectangle is cut on its own, and the order is kept.
	region.IntersectWith(IntRect(5, 5, 24, 24));
	ASSERT_EQ(region.Rects().size(), 2u);
	EXPECT_EQ(region.Rects()[0], IntRect(5, 5, 9, 9));
	EXPECT_EQ(region.Rects()[1], IntRect(20, 20, 24, 24));
	// The second rectangle shares no pixel with this one and is dropped, not kept empty.
	region.IntersectWith(IntRect(0, 0, 9, 9));
	ASSERT_EQ(region.Rects().size(), 1u);

	region.OffsetBy(1, 2);
	EXPECT_EQ(region.Rects()[0], IntRect(6, 7, 10, 11));

	UpdateRegion other;
	other.Include(IntRect(100, 100, 101, 101));
	// Including a region adds its rectangles one by one; it does not join them.
	other.Include(region);
	EXPECT_EQ(other.Rects().size(), 2u);
	other.MakeEmpty();
	EXPECT_TRUE(other.IsEmpty());
}

} // namespace
