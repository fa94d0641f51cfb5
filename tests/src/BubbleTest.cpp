/*
 * Checks a bubble through its own calls and through the window it creates, which BubbleWindow
 * finds by title in the application's list. The tests look the window up after constructing the
 * bubble and read its state under its lock. Show prints a trace line, so it is wrapped in a
 * capture of standard output. The environment has to provide the application object first, since
 * the lookup goes through be_app.
 */
#include <vorn/Bubble.h>

#include <string>

#include <gtest/gtest.h>

#include <InterfaceDefs.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "support/TestApplication.h"

namespace {

const ::testing::Environment* const kApplication
	= ::testing::AddGlobalTestEnvironment(new TestApplication);

// The bubble's window: the newest window titled "BubbleWindow".
BWindow*
BubbleWindow()
{
	BWindow* found = nullptr;
	// Does not stop at the first match: a window left by an earlier test can carry the same title,
	// and the last one listed wins. The result is null if none matches.
	for (int32 i = 0; i < be_app->CountWindows(); i++) {
		BWindow* window = be_app->WindowAt(i);
		if (std::string(window->Title()) == "BubbleWindow")
			found = window;
	}
	return found;
}

bool
IsHidden(BWindow* window)
{
	window->Lock();
	bool hidden = window->IsHidden();
	window->Unlock();
	return hidden;
}

bool
SameColor(rgb_color a, rgb_color b)
{
	// Alpha is left out of the comparison.
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST(MBubbleTest, ConstructionBuildsAHiddenBorderlessWindowWithOneView)
{
	int32 windowsBefore = be_app->CountWindows();
	MBubble bubble("name", "Help text");
	ASSERT_EQ(be_app->CountWindows(), windowsBefore + 1);
	BWindow* window = BubbleWindow();
	ASSERT_NE(window, nullptr);

	window->Lock();
	EXPECT_TRUE(window->IsHidden());
	EXPECT_EQ(window->Frame(), BRect(10, 10, 100, 26));
	EXPECT_EQ(window->Look(), B_NO_BORDER_WINDOW_LOOK);
	EXPECT_EQ(window->Feel(), B_NORMAL_WINDOW_FEEL);
	EXPECT_EQ(window->Flags(), uint32(B_NOT_MOVABLE | B_NOT_RESIZABLE | B_AVOID_FOCUS));
	EXPECT_EQ(window->Workspaces(), B_ALL_WORKSPACES);
	EXPECT_TRUE(window->IsRunning());

	ASSERT_EQ(window->CountChildren(), 1);
	BView* back = window->ChildAt(0);
	// The view fills the window in the window's own coordinates: 100 - 10 = 90 and 26 - 10 = 16.
	EXPECT_EQ(back->Frame(), BRect(0, 0, 90, 16));
	EXPECT_EQ(back->ResizingMode(), uint32(B_FOLLOW_ALL));
	EXPECT_EQ(back->Flags(), 0u);
	EXPECT_TRUE(SameColor(back->HighColor(), make_color(100, 0, 0)));
	EXPECT_TRUE(SameColor(back->LowColor(), make_color(100, 100, 100)));
	EXPECT_EQ(back->DrawingMode(), B_OP_ALPHA);
	window->Unlock();
}

TEST(MBubbleTest, TextIsTheConstructorsUntilSetText)
{
	MBubble bubble("name", "First text");
	EXPECT_STREQ(bubble.Text(), "First text");

	bubble.SetText("Second text");
	EXPECT_STREQ(bubble.Text(), "Second text");

	bubble.SetText("");
	EXPECT_STREQ(bubble.Text(), "");
	// A null text counts as an empty one, here and in the constructor.
	bubble.SetText(nullptr);
	EXPECT_STREQ(bubble.Text(), "");

	MBubble empty(nullptr, nullptr);
	EXPECT_STREQ(empty.Text(), "");
}

TEST(MBubbleTest, HideOnAHiddenBubbleDoesNothing)
{
	MBubble bubble("name", "Text");
	BWindow* window = BubbleWindow();
	bubble.Hide();
	bubble.Hide();
	EXPECT_TRUE(IsHidden(window));

	// A hide count would keep the window hidden through the next Show.
	set_mouse_position(200, 200);
	testing::internal::CaptureStdout();
	bubble.Show();
	testing::internal::GetCapturedStdout();
	EXPECT_FALSE(IsHidden(window));

	bubble.Hide();
	EXPECT_TRUE(IsHidden(window));
}

TEST(MBubbleTest, DestroyingAShowingBubbleLeavesItsWindowOnScreen)
{
	BWindow* window = nullptr;
	{
		MBubble bubble("name", "Stays");
		window = BubbleWindow();
		set_mouse_position(300, 300);
		testing::internal::CaptureStdout();
		bubble.Show();
		testing::internal::GetCapturedStdout();
	}
	// Finding the window in the list again proves that it outlived the bubble, before the old
	// pointer is used.
	ASSERT_EQ(BubbleWindow(), window);
	EXPECT_FALSE(IsHidden(window));
	window->Lock();
	// No bubble is left to hide this window, so the test does it to keep the screen clear for
	// later ones.
	window->Hide();
	window->Unlock();
}

} // namespace
