// The interface kit's constants and the display's pointer.
#include <InterfaceDefs.h>

#include <gtest/gtest.h>

#include <GraphicsDefs.h>

namespace {

// Pins the numbers themselves, as code may combine or store them. The follow modes join with a
// bitwise or: 0x0202 | 0x1010 is 0x1212, and 0x1030 | 0x0204 gives the 0x1234 of B_FOLLOW_ALL.
TEST(InterfaceDefsTest, ConstantsHaveThePlatformsValues)
{
	EXPECT_EQ(B_OP_ALPHA, 10);
	EXPECT_EQ(B_OP_OVER, 1);
	EXPECT_EQ(B_NO_BORDER_WINDOW_LOOK, 19);
	EXPECT_EQ(B_NORMAL_WINDOW_FEEL, 0);
	EXPECT_EQ(uint32(B_NOT_MOVABLE | B_NOT_RESIZABLE | B_AVOID_FOCUS), 0x2003u);
	EXPECT_EQ(B_ALL_WORKSPACES, 0xFFFFFFFFu);
	EXPECT_EQ(B_FOLLOW_ALL, 0x1234);
	EXPECT_EQ(B_FOLLOW_TOP | B_FOLLOW_LEFT, 0x1212);
	EXPECT_EQ(B_FOLLOW_LEFT, 0x1010);
	EXPECT_EQ(B_FOLLOW_TOP, 0x0202);
	EXPECT_EQ(B_FOLLOW_RIGHT, 0x3030);
	EXPECT_EQ(B_FOLLOW_BOTTOM, 0x0404);
	EXPECT_EQ(B_FOLLOW_LEFT_RIGHT, 0x1030);
	EXPECT_EQ(B_FOLLOW_TOP_BOTTOM, 0x0204);
	EXPECT_EQ(B_FOLLOW_NONE, 0);
	EXPECT_EQ(uint32(B_WILL_DRAW), 0x20000000u);
	EXPECT_EQ(B_TILE_BITMAP, 3);
	EXPECT_EQ(uint32(B_FULL_UPDATE_ON_RESIZE), 0x80000000u);
	EXPECT_EQ(uint32(B_FRAME_EVENTS), 0x04000000u);
}

// The screen is 1024 by 768, so the last position is (1023, 767). Each coordinate is clamped on
// its own: (-10, 5) becomes (0, 5).
TEST(InterfaceDefsTest, ThePointerStaysOnTheScreen)
{
	struct Case {
		int32 x;
		int32 y;
		BPoint expected;
	} cases[] = {
		{400, 300, BPoint(400, 300)},
		{-10, 5, BPoint(0, 5)},
		{5000, 5000, BPoint(1023, 767)},
		{1023, 0, BPoint(1023, 0)},
	};
	for (const Case& test : cases) {
		set_mouse_position(test.x, test.y);
		BPoint where;
		// Starts non-zero so that the check for 0 proves get_mouse wrote it.
		uint32 buttons = 99;
		EXPECT_EQ(get_mouse(&where, &buttons), B_OK);
		EXPECT_EQ(where, test.expected);
		EXPECT_EQ(buttons, 0u);
	}
	// Either result may be left out by passing null.
	EXPECT_EQ(get_mouse(nullptr, nullptr), B_OK);
}

} // namespace
