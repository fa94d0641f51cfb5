/*
 * The tests show BitmapView in a real window and compare pixels read back from the screen, then
 * check sizes and ownership on views without a window. The fixture opens a borderless window at a
 * fixed place, so a content position turns into a screen position by adding 100. Views and colours
 * are set up first, the window is then shown and synced, and only after that are pixels read.
 * Changes to an attached view are made with the window locked.
 */
#include <vorn/Bitmap.h>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "support/Pixels.h"
#include "support/TestApplication.h"

namespace {

// Registering during static initialization puts the environment in place before the tests run.
// GoogleTest owns the object and deletes it.
const ::testing::Environment* const kApplication
	= ::testing::AddGlobalTestEnvironment(new TestApplication);

const rgb_color kRed = {255, 0, 0, 255};
const rgb_color kGreen = {0, 255, 0, 255};
const rgb_color kBlue = {0, 0, 255, 255};
const rgb_color kGray = {128, 128, 128, 255};

// A bitmap that counts how many of its kind are alive.
class CountedBitmap : public BBitmap {
public:
	CountedBitmap(BRect bounds, color_space space = B_RGBA32) : BBitmap(bounds, space) { sAlive++; }
	~CountedBitmap() override { sAlive--; }

	// The count is shared by all instances, so a test that uses it first checks that it starts at
	// 0.
	static int sAlive;
};

int CountedBitmap::sAlive = 0;

// A shown window at a known place on screen, quit at the end of the test.
class BitmapViewTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		BScreen().SetDesktopColor(kGray);
		// The edges of a BRect are inclusive, so 100 to 139 makes 40 pixels. A border would not
		// change the content position, but none is wanted near the pixels compared.
		fWindow = new BWindow(BRect(100, 100, 139, 139), "bitmap view test",
			B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0, B_ALL_WORKSPACES);
	}

	void TearDown() override
	{
		fWindow->Lock();
		// Quit has to be called with the window locked. It deletes the window together with the
		// views still attached, so there is no unlock afterwards and the pointer must not be used
		// again.
		fWindow->Quit();
	}

	void ShowAndSync()
	{
		fWindow->Show();
		// The pixels come from the screen itself, so drawing has to be done before they are read.
		fWindow->Sync();
	}

	// The screen pixel at a position of the window's content.
	rgb_color At(int32 x, int32 y) const
	{
		return ScreenPixels(BRect(100 + x, 100 + y, 100 + x, 100 + y)).At(100 + x, 100 + y);
	}

	BWindow* fWindow;
};

TEST_F(BitmapViewTest, DrawsItsBitmapAtItsSizeWithTransparentPixelsShowingTheViewColor)
{
	// Transparency is expressed in two ways: by an alpha of 0 in B_RGBA32, and by one reserved
	// colour value in B_RGB32, which has no alpha.
	struct Case {
		color_space space;
		rgb_color transparent;
	} cases[] = {
		{B_RGBA32, {10, 20, 30, 0}},
		{B_RGB32, B_TRANSPARENT_32_BIT},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.space);
		// The bounds are inclusive, so this is 8 by 4 pixels and (7, 3) is the last one.
		BBitmap* bitmap = new BBitmap(BRect(0, 0, 7, 3), testCase.space);
		FillBitmap(bitmap, kRed);
		SetPixelAt(bitmap, 2, 1, testCase.transparent);
		SetPixelAt(bitmap, 7, 3, kGreen);

		BitmapView* view
			= new BitmapView(bitmap, BRect(0, 0, 19, 19), "view", B_FOLLOW_NONE, B_WILL_DRAW);
		view->SetViewColor(kBlue);
		fWindow->Lock();
		fWindow->AddChild(view);
		fWindow->Unlock();
		ShowAndSync();

		EXPECT_RGB(At(0, 0), kRed);
		EXPECT_RGB(At(2, 1), kBlue);
		EXPECT_RGB(At(7, 3), kGreen);
		// Beyond the bitmap, at 1:1: the view colour.
		EXPECT_RGB(At(8, 3), kBlue);
		EXPECT_RGB(At(7, 4), kBlue);
		EXPECT_RGB(At(19, 19), kBlue);

		fWindow->Lock();
		// The test never sets a mode on this view, so B_OP_OVER comes from the view's own drawing.
		EXPECT_EQ(view->DrawingMode(), B_OP_OVER);
		// A removed view belongs to the caller again, which is why it is deleted below. Hiding the
		// window lets the next round show it again.
		fWindow->RemoveChild(view);
		fWindow->Hide();
		fWindow->Unlock();
		delete view;
	}
}

TEST_F(BitmapViewTest, InvalidatedAreaReachingBeyondTheBitmapRedrawsOnlyItsPart)
{
	BBitmap* bitmap = new BBitmap(BRect(0, 0, 7, 7), B_RGBA32);
	FillBitmap(bitmap, kRed);
	BitmapView* view
		= new BitmapView(bitmap, BRect(0, 0, 19, 19), "view", B_FOLLOW_NONE, B_WILL_DRAW);
	view->SetViewColor(kBlue);
	fWindow->Lock();
	fWindow->AddChild(view);
	fWindow->Unlock();
	ShowAndSync();

	fWindow->Lock();
	// The bitmap changes everywhere, but only the invalidated part may appear on screen: pixel (3,
	// 3) stays red, 4 to 7 turn green, and 8 to 15 lie beyond the bitmap and stay blue. The lock
	// keeps the window from drawing halfway through.
	FillBitmap(bitmap, kGreen);
	view->Invalidate(BRect(4, 4, 15, 15));
	fWindow->Unlock();
	fWindow->Sync();

	EXPECT_RGB(At(3, 3), kRed);
	EXPECT_RGB(At(4, 4), kGreen);
	EXPECT_RGB(At(7, 7), kGreen);
	EXPECT_RGB(At(3, 7), kRed);
	EXPECT_RGB(At(8, 8), kBlue);
	EXPECT_RGB(At(15, 15), kBlue);
}

TEST_F(BitmapViewTest, TakesTheParentsViewColorOnlyInsideAParent)
{
	BView* parent = new BView(BRect(0, 0, 39, 39), "parent", B_FOLLOW_ALL, B_WILL_DRAW);
	parent->SetViewColor(kBlue);
	BitmapView* child
		= new BitmapView(nullptr, BRect(0, 0, 9, 9), "child", B_FOLLOW_NONE, B_WILL_DRAW);
	child->SetViewColor(kRed);
	BitmapView* top
		= new BitmapView(nullptr, BRect(20, 20, 29, 29), "top", B_FOLLOW_NONE, B_WILL_DRAW);
	top->SetViewColor(kGreen);

	fWindow->Lock();
	fWindow->AddChild(parent);
	parent->AddChild(child);
	fWindow->AddChild(top);
	// The child was red and takes the parent's blue on being added, while the view placed directly
	// in the window keeps its green.
	EXPECT_TRUE(SameRGB(child->ViewColor(), kBlue));
	EXPECT_TRUE(SameRGB(top->ViewColor(), kGreen));

	// A later change of the parent's colour does not reach the child.
	parent->SetViewColor(kGray);
	EXPECT_TRUE(SameRGB(child->ViewColor(), kBlue));
	fWindow->Unlock();

	ShowAndSync();
	EXPECT_RGB(At(5, 5), kBlue);
	EXPECT_RGB(At(25, 25), kGreen);
}

TEST(BitmapViewWithoutWindowTest, PreferredSizeIsTheBitmapsBounds)
{
	BitmapView empty(nullptr, BRect(0, 0, 50, 50), "empty", B_FOLLOW_NONE, 0);
	// Starting at -1 shows that zeros are really stored when there is no bitmap.
	float width = -1;
	float height = -1;
	empty.GetPreferredSize(&width, &height);
	EXPECT_EQ(width, 0);
	EXPECT_EQ(height, 0);
	empty.ResizeToPreferred();
	EXPECT_EQ(empty.Bounds(), BRect(0, 0, 0, 0));

	BitmapView view(new BBitmap(BRect(0, 0, 31, 15), B_RGB32), BRect(5, 5, 6, 6), "view",
		B_FOLLOW_NONE, 0);
	view.GetPreferredSize(&width, &height);
	// The preferred size is right minus left, 31 - 0, not the count of 32 pixels.
	EXPECT_EQ(width, 31);
	EXPECT_EQ(height, 15);
	view.ResizeToPreferred();
	// Resizing keeps the left top corner at 5, 5, so the other corner is 5 + 31 = 36 and 5 + 15 =
	// 20.
	EXPECT_EQ(view.Frame(), BRect(5, 5, 36, 20));
}

TEST(BitmapViewWithoutWindowTest, ResizeToPreferredAsksTheSubclass)
{
	class Wide : public BitmapView {
	public:
		Wide() :
			BitmapView(new BBitmap(BRect(0, 0, 9, 9), B_RGB32), BRect(0, 0, 1, 1), "wide",
				B_FOLLOW_NONE, 0)
		{
		}
		void GetPreferredSize(float* width, float* height) override
		{
			*width = 100;
			*height = 7;
		}
	};
	Wide view;
	view.ResizeToPreferred();
	// The bitmap alone would give 9 by 9, so this size can only come from the override.
	EXPECT_EQ(view.Bounds(), BRect(0, 0, 100, 7));
}

TEST(BitmapViewWithoutWindowTest, OwnsItsBitmap)
{
	ASSERT_EQ(CountedBitmap::sAlive, 0);
	{
		BitmapView view(new CountedBitmap(BRect(0, 0, 3, 3)), BRect(0, 0, 3, 3), "view",
			B_FOLLOW_NONE, 0);
		EXPECT_EQ(CountedBitmap::sAlive, 1);

		BBitmap* held = view.Bitmap();
		// Setting the bitmap already held must not delete it, or the view would keep a dangling
		// pointer.
		view.SetBitmap(held);
		EXPECT_EQ(CountedBitmap::sAlive, 1);
		EXPECT_EQ(view.Bitmap(), held);
		EXPECT_TRUE(held->IsValid());

		// The view deletes the old bitmap when it gets another one, so the count stays at 1.
		view.SetBitmap(new CountedBitmap(BRect(0, 0, 1, 1)));
		EXPECT_EQ(CountedBitmap::sAlive, 1);
		EXPECT_EQ(view.Bitmap()->Bounds(), BRect(0, 0, 1, 1));

		view.SetBitmap(nullptr);
		EXPECT_EQ(CountedBitmap::sAlive, 0);
		EXPECT_EQ(view.Bitmap(), nullptr);

		// This bitmap is left for the destructor, which runs at the end of the block.
		view.SetBitmap(new CountedBitmap(BRect(0, 0, 1, 1)));
	}
	EXPECT_EQ(CountedBitmap::sAlive, 0);
}

TEST_F(BitmapViewTest, WithoutABitmapDrawsNothingAndKeepsItsDrawingMode)
{
	BitmapView* view
		= new BitmapView(nullptr, BRect(0, 0, 19, 19), "view", B_FOLLOW_NONE, B_WILL_DRAW);
	view->SetViewColor(kGreen);
	view->SetDrawingMode(B_OP_ALPHA);
	fWindow->Lock();
	fWindow->AddChild(view);
	fWindow->Unlock();
	ShowAndSync();

	EXPECT_RGB(At(10, 10), kGreen);
	fWindow->Lock();
	// Without a bitmap the mode set by the caller survives drawing, unlike in the test where a
	// bitmap is shown.
	EXPECT_EQ(view->DrawingMode(), B_OP_ALPHA);
	fWindow->Unlock();
}

TEST_F(BitmapViewTest, HooksGoThroughTheVirtualSetters)
{
	// The overrides count calls and pass them on, so the view still behaves as usual. The test
	// calls neither setter itself, so every count comes from the view's hooks.
	class Recording : public BitmapView {
	public:
		Recording() :
			BitmapView(new BBitmap(BRect(0, 0, 3, 3), B_RGB32), BRect(0, 0, 9, 9), "recording",
				B_FOLLOW_NONE, B_WILL_DRAW)
		{
		}
		void SetDrawingMode(drawing_mode mode) override
		{
			fModes++;
			BitmapView::SetDrawingMode(mode);
		}
		void SetViewColor(rgb_color color) override
		{
			fColors++;
			BitmapView::SetViewColor(color);
		}
		int fModes = 0;
		int fColors = 0;
	};
	BView* parent = new BView(BRect(0, 0, 39, 39), "parent", B_FOLLOW_ALL, 0);
	Recording* view = new Recording;
	fWindow->Lock();
	fWindow->AddChild(parent);
	parent->AddChild(view);
	// Being added to a parent sets the colour exactly once.
	EXPECT_EQ(view->fColors, 1);
	fWindow->Unlock();
	ShowAndSync();
	fWindow->Lock();
	// Only a lower bound is checked, since the number of redraws is not fixed.
	EXPECT_GE(view->fModes, 1);
	fWindow->Unlock();
}

} // namespace
