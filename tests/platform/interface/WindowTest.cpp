// Windows on the screen: what they show and where, the order they lie in, their threads, their
// locks, and when the screen catches up with them.
#include <Window.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <OS.h>
#include <Screen.h>
#include <View.h>

#include "InterfaceTestSupport.h"
#include "support/TestApplication.h"

using namespace interface_test;

namespace {

::testing::Environment* const kApplication
	= ::testing::AddGlobalTestEnvironment(new TestApplication);

const rgb_color kRed = {220, 30, 30, 255};
const rgb_color kGreen = {30, 200, 60, 255};
const rgb_color kBlue = {40, 60, 220, 255};
const rgb_color kYellow = {240, 220, 40, 255};

// The tests share one locking pattern: window and view state is touched under LockWithTimeout, so
// a lock that never comes free fails the test instead of hanging it, and the recorded updates are
// read under the lock too.
class BWindowTest : public WindowFixture {};

TEST_F(BWindowTest, StartsHiddenAndOffTheScreen)
{
	// Run starts the window's thread without a Show. (150, 120) lies inside the frame, so the red
	// view would be seen there if a running but hidden window were composed.
	BWindow* window = MakeWindow(BRect(100, 100, 199, 149));
	AddFilledView(window, kRed);
	window->Run();
	WaitForScreen();

	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	EXPECT_TRUE(window->IsHidden());
	window->Unlock();
	EXPECT_EQ(ScreenAt(150, 120), kDesktop);
}

TEST_F(BWindowTest, KeepsItsSettingsAndRegistersWithTheApplication)
{
	// Built directly because the look, feel, flags and workspaces have to be given, and so entered
	// in fWindows by hand.
	BWindow* window = new BWindow(BRect(10, 10, 100, 26), "BubbleWindow", B_NO_BORDER_WINDOW_LOOK,
		B_NORMAL_WINDOW_FEEL, B_NOT_MOVABLE | B_NOT_RESIZABLE | B_AVOID_FOCUS, B_ALL_WORKSPACES);
	fWindows.push_back(window);
	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	EXPECT_STREQ(window->Title(), "BubbleWindow");
	EXPECT_EQ(window->Look(), B_NO_BORDER_WINDOW_LOOK);
	EXPECT_EQ(window->Feel(), B_NORMAL_WINDOW_FEEL);
	// The literal pins the numeric values of the flags: 0x1 for not movable, 0x2 for not resizable
	// and 0x2000 for avoiding focus.
	EXPECT_EQ(window->Flags(), 0x2003u);
	EXPECT_EQ(window->Workspaces(), B_ALL_WORKSPACES);
	// A null title has to read back as an empty string, not as a null pointer.
	window->SetTitle(nullptr);
	EXPECT_STREQ(window->Title(), "");
	window->Unlock();

	// The place in the application's list is left open; the test asks just that the window is
	// somewhere in it.
	bool found = false;
	for (int32 i = 0; i < be_app->CountWindows(); i++)
		found = found || be_app->WindowAt(i) == window;
	EXPECT_TRUE(found);

	// This constructor takes a window type instead of a look and a feel, and the look has to be
	// derived from it.
	BWindow* document = new BWindow(BRect(0, 0, 9, 9), "document", B_DOCUMENT_WINDOW, 0);
	fWindows.push_back(document);
	ASSERT_EQ(document->LockWithTimeout(kTimeout), B_OK);
	EXPECT_EQ(document->Look(), B_DOCUMENT_WINDOW_LOOK);
	document->Unlock();
}

TEST_F(BWindowTest, FrameAndBoundsFollowTheInclusiveCoordinates)
{
	BWindow* window = MakeWindow(BRect(10, 10, 100, 26));
	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	EXPECT_EQ(window->Frame(), BRect(10, 10, 100, 26));
	// Right and bottom belong to the window, so the bounds end at 100 - 10 = 90 and 26 - 10 = 16,
	// while the window is 91 by 17 pixels.
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 90, 16));
	// The fractional width is rounded to 40. Moved to (402, 288), the window then ends at 402 + 40
	// = 442 and 288 + 16 = 304.
	window->ResizeTo(40.4f, 16);
	window->MoveBy(392, 278);
	EXPECT_EQ(window->Frame(), BRect(402, 288, 442, 304));
	// Positions left of and above the screen's origin are kept as they are: -5 + 40 = 35 and -7 +
	// 16 = 9.
	window->MoveTo(BPoint(-5, -7));
	EXPECT_EQ(window->Frame(), BRect(-5, -7, 35, 9));
	window->Unlock();
}

TEST_F(BWindowTest, ShowPutsTheViewColourOnScreenUpToTheInclusiveEdges)
{
	BWindow* window = MakeWindow(BRect(100, 100, 199, 149));
	AddFilledView(window, kRed);
	ShowAndWait(window);

	// Two opposite corners and a point inside, then one pixel past the left, top, right and bottom
	// edge in turn. An edge treated as exclusive would lose (199, 149), and one too wide would
	// colour (200, 149) or (199, 150).
	struct Case {
		int32 x;
		int32 y;
		rgb_color expected;
	} cases[] = {
		{100, 100, kRed},
		{199, 149, kRed},
		{150, 120, kRed},
		{99, 100, kDesktop},
		{100, 99, kDesktop},
		{200, 149, kDesktop},
		{199, 150, kDesktop},
	};
	for (const Case& point : cases) {
		EXPECT_EQ(ScreenAt(point.x, point.y), point.expected)
			<< "at (" << point.x << ", " << point.y << ")";
	}
}

TEST_F(BWindowTest, PartsWithoutViewsShowTheWindowBackground)
{
	BWindow* window = MakeWindow(BRect(100, 100, 199, 149));
	// Covers screen pixels 100 to 109 both ways, so (150, 130) belongs to the window but to no
	// view.
	BView* view = new BView(BRect(0, 0, 9, 9), "corner", B_FOLLOW_NONE, 0);
	view->SetViewColor(kRed);
	window->AddChild(view);
	ShowAndWait(window);

	EXPECT_EQ(ScreenAt(105, 105), kRed);
	EXPECT_EQ(ScreenAt(150, 130), make_color(216, 216, 216));

	// Repainted, the background shows again where the view no longer fills its colour: once
	// the colour is transparent, and where the grown view has left again.
	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	// Grown to 0..99 by 0..49, the view fills the whole window and covers the background at (150,
	// 130).
	view->ResizeTo(99, 49);
	window->Unlock();
	WaitForScreen();
	EXPECT_EQ(ScreenAt(150, 130), kRed);
	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	// The view still covers the point but no longer fills it. The repaint has to lay the
	// background down first, or the red of the last paint would stay.
	view->SetViewColor(B_TRANSPARENT_COLOR);
	view->Invalidate();
	window->Unlock();
	WaitForScreen();
	EXPECT_EQ(ScreenAt(150, 130), make_color(216, 216, 216));
	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	view->SetViewColor(kRed);
	view->Invalidate();
	window->Unlock();
	WaitForScreen();
	EXPECT_EQ(ScreenAt(150, 130), kRed);
	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	// No view covers (150, 130) after this, so the window itself has to repaint what the shrinking
	// view uncovers.
	view->ResizeTo(9, 9);
	window->Unlock();
	WaitForScreen();
	EXPECT_EQ(ScreenAt(105, 105), kRed);
	EXPECT_EQ(ScreenAt(150, 130), make_color(216, 216, 216));
}

TEST_F(BWindowTest, DrawRunsOnTheWindowThreadWithTheUpdateInViewCoordinates)
{
	BWindow* window = MakeWindow(BRect(100, 100, 199, 149));
	// At (10, 10) in the window, the view takes up screen pixels 110 to 129. A nonzero origin is
	// what tells view coordinates from window coordinates in the recorded update.
	RecordingView* view = new RecordingView(BRect(10, 10, 29, 29), "draw", B_FOLLOW_NONE, 0);
	view->SetViewColor(kRed);
	view->SetHighColor(kGreen);
	window->AddChild(view);
	ShowAndWait(window);

	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	// One update, not two: the first Show paints the view once. The rectangle starts at (0, 0)
	// although the view lies at (10, 10) in its window.
	ASSERT_EQ(view->Updates().size(), 1u);
	EXPECT_EQ(view->Updates()[0], BRect(0, 0, 19, 19));
	EXPECT_EQ(view->DrawingThreads()[0], window->Thread());
	// Thread() is compared with the test's own thread as well, which shows that the drawing did
	// not happen on the caller.
	EXPECT_NE(view->DrawingThreads()[0], find_thread(nullptr));
	window->Unlock();
	EXPECT_EQ(ScreenAt(110, 110), kGreen);
	EXPECT_EQ(ScreenAt(129, 129), kGreen);
	EXPECT_EQ(ScreenAt(130, 130), make_color(216, 216, 216));
}

TEST_F(BWindowTest, ViewBitmapLiesOverTheViewColourAndUnderDraw)
{
	// A 4 × 2 picture: blue, except a transparent pixel at (1, 0).
	BBitmap picture(BRect(0, 0, 3, 1), B_RGB32);
	FillBitmap(&picture, kBlue);
	SetPixelAt(&picture, 1, 0, B_TRANSPARENT_COLOR);

	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	RecordingView* view = new RecordingView(BRect(0, 0, 39, 19), "layers", B_FOLLOW_ALL, 0);
	view->SetViewColor(kRed);
	view->SetViewBitmap(&picture, B_FOLLOW_TOP | B_FOLLOW_LEFT, 0);
	// With its filling turned off, the view's Draw leaves the picture and the view colour in sight
	// for the first checks.
	view->SetFills(false);
	window->AddChild(view);
	ShowAndWait(window);

	EXPECT_EQ(ScreenAt(100, 100), kBlue);
	EXPECT_EQ(ScreenAt(101, 100), kRed) << "the transparent pixel shows the view colour";
	// The picture's last pixel, (3, 1). The next two checks step one past its right and bottom
	// edges.
	EXPECT_EQ(ScreenAt(103, 101), kBlue);
	EXPECT_EQ(ScreenAt(104, 100), kRed) << "without tiling the picture is drawn once";
	EXPECT_EQ(ScreenAt(100, 102), kRed);

	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	view->SetHighColor(kGreen);
	view->SetFills(true);
	// Takes in columns 2 to 5 of the first row. Column 0 lies outside it and must keep the picture
	// although Draw now fills.
	view->Invalidate(BRect(2, 0, 5, 0));
	window->Unlock();
	WaitForScreen();
	EXPECT_EQ(ScreenAt(102, 100), kGreen) << "Draw paints over the picture";
	EXPECT_EQ(ScreenAt(100, 100), kBlue);
}

TEST_F(BWindowTest, ViewBitmapTilesAndKeepsItsOwnCopy)
{
	BBitmap* picture = new BBitmap(BRect(0, 0, 1, 1), B_RGBA32);
	FillBitmap(picture, make_color(0, 0, 0, 0));
	// One opaque pixel in a 2 × 2 tile whose other three are transparent, so the view colour shows
	// through between the repeats.
	SetPixelAt(picture, 0, 0, kBlue);

	BWindow* window = MakeWindow(BRect(100, 100, 109, 109));
	BView* view = new BView(BRect(0, 0, 9, 9), "tiles", B_FOLLOW_ALL, 0);
	view->SetViewColor(kRed);
	view->SetViewBitmap(picture, B_FOLLOW_TOP | B_FOLLOW_LEFT, B_TILE_BITMAP);
	// Deleted before the view is attached or painted, so everything on the screen has to come from
	// the view's own copy of the pixels.
	delete picture;
	window->AddChild(view);
	ShowAndWait(window);

	for (int32 y = 0; y < 10; y++) {
		for (int32 x = 0; x < 10; x++) {
			// The tile repeats every two pixels from the view's corner, which puts its blue pixel
			// where both coordinates are even: (0, 0), (2, 0), (0, 2) and so on.
			rgb_color expected = x % 2 == 0 && y % 2 == 0 ? kBlue : kRed;
			EXPECT_EQ(ScreenAt(100 + x, 100 + y), expected) << "at (" << x << ", " << y << ")";
		}
	}
}

TEST_F(BWindowTest, ViewBitmapFollowsTheRightAndBottomEdges)
{
	BBitmap picture(BRect(0, 0, 1, 1), B_RGB32);
	FillBitmap(&picture, kBlue);

	BWindow* window = MakeWindow(BRect(100, 100, 109, 109));
	BView* view = new BView(BRect(0, 0, 9, 9), "corner", B_FOLLOW_ALL, 0);
	view->SetViewColor(kRed);
	// The 2 × 2 picture is set against the view's last pixel, 9, so it covers 8 and 9 both ways,
	// which is 108 and 109 on the screen. Column 107 is the first one left of it.
	view->SetViewBitmap(&picture, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, 0);
	window->AddChild(view);
	ShowAndWait(window);

	EXPECT_EQ(ScreenAt(108, 108), kBlue);
	EXPECT_EQ(ScreenAt(109, 109), kBlue);
	EXPECT_EQ(ScreenAt(107, 109), kRed);
	EXPECT_EQ(ScreenAt(100, 100), kRed);
}

TEST_F(BWindowTest, ChildrenCoverTheirParentsAndAreClippedToThem)
{
	BWindow* window = MakeWindow(BRect(100, 100, 199, 149));
	BView* parent = new BView(BRect(0, 0, 99, 49), "parent", B_FOLLOW_ALL, 0);
	parent->SetViewColor(kRed);
	// Screen pixels 110 to 119. The grandchild starts 5 further in, at 115, and would reach 140 if
	// it were not cut at 119.
	BView* child = new BView(BRect(10, 10, 19, 19), "child", B_FOLLOW_NONE, 0);
	child->SetViewColor(kGreen);
	// Reaches past its parent's right and bottom edges.
	BView* grandchild = new BView(BRect(5, 5, 30, 30), "grandchild", B_FOLLOW_NONE, 0);
	grandchild->SetViewColor(kBlue);
	child->AddChild(grandchild);
	parent->AddChild(child);
	window->AddChild(parent);
	ShowAndWait(window);

	EXPECT_EQ(ScreenAt(105, 105), kRed);
	EXPECT_EQ(ScreenAt(110, 110), kGreen);
	EXPECT_EQ(ScreenAt(115, 115), kBlue);
	EXPECT_EQ(ScreenAt(119, 119), kBlue);
	EXPECT_EQ(ScreenAt(120, 120), kRed) << "the grandchild is cut to its parent";
	// Right of the child but level with it, where the first check past the edge was diagonal: the
	// cut has to hold for the right edge alone.
	EXPECT_EQ(ScreenAt(125, 115), kRed);
}

TEST_F(BWindowTest, ATransparentViewColourLeavesTheParentVisible)
{
	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	BView* parent = new BView(window->Bounds(), "parent", B_FOLLOW_ALL, 0);
	parent->SetViewColor(kRed);
	RecordingView* child = new RecordingView(BRect(0, 0, 19, 19), "child", B_FOLLOW_NONE, 0);
	child->SetViewColor(B_TRANSPARENT_COLOR);
	child->SetDrawingMode(B_OP_ALPHA);
	// Alpha 0 in B_OP_ALPHA makes the child's own Draw change nothing, so the first check sees
	// just what its transparent view colour lets through.
	child->SetHighColor(make_color(0, 0, 0, 0));
	parent->AddChild(child);
	window->AddChild(parent);
	ShowAndWait(window);
	EXPECT_EQ(ScreenAt(105, 105), kRed);

	// Drawn over the parent: half black over red, round(220 · 127 / 255) = 110 and
	// round(30 · 127 / 255) = 15.
	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	child->SetHighColor(make_color(0, 0, 0, 128));
	child->Invalidate();
	window->Unlock();
	WaitForScreen();
	EXPECT_EQ(ScreenAt(105, 105), make_color(110, 15, 15));
	// Outside the child, which ends at 119, the parent keeps its plain red.
	EXPECT_EQ(ScreenAt(125, 105), kRed);
}

TEST_F(BWindowTest, ANewViewBitmapIsPaintedAtOnce)
{
	BWindow* window = MakeWindow(BRect(100, 100, 109, 109));
	BView* view = AddFilledView(window, kRed);
	ShowAndWait(window);

	BBitmap picture(BRect(0, 0, 9, 9), B_RGB32);
	FillBitmap(&picture, kYellow);
	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	// There is no Invalidate here or after ClearViewBitmap below: changing the bitmap has to bring
	// about the repaint by itself.
	view->SetViewBitmap(&picture);
	window->Unlock();
	WaitForScreen();
	EXPECT_EQ(ScreenAt(105, 105), kYellow);

	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	view->ClearViewBitmap();
	window->Unlock();
	WaitForScreen();
	EXPECT_EQ(ScreenAt(105, 105), kRed);
}

TEST_F(BWindowTest, LaterShownWindowsLieInFrontAndHiddenOnesAreNotComposed)
{
	// The windows share the square from 150 to 199. (120, 120) lies in the back one alone, (230,
	// 230) in the front one alone and (175, 175) in both, so that last point tells which is in
	// front.
	BWindow* back = MakeWindow(BRect(100, 100, 199, 199), "back");
	AddFilledView(back, kRed);
	BWindow* front = MakeWindow(BRect(150, 150, 249, 249), "front");
	AddFilledView(front, kGreen);
	ShowAndWait(back);
	ShowAndWait(front);

	EXPECT_EQ(ScreenAt(120, 120), kRed);
	EXPECT_EQ(ScreenAt(175, 175), kGreen);
	EXPECT_EQ(ScreenAt(230, 230), kGreen);

	// The screen is read right after Hide with no wait between. The back window's pixels must be
	// there without its being painted again.
	front->Hide();
	EXPECT_EQ(ScreenAt(175, 175), kRed) << "Hide recomposes at once";
	EXPECT_EQ(ScreenAt(230, 230), kDesktop);

	// Shown again, the back window comes to the front.
	back->Hide();
	// The order of these two calls decides the stacking. The back window is shown last and so wins
	// the shared square, while the front one keeps the part it has to itself.
	front->Show();
	back->Show();
	WaitForScreen();
	EXPECT_EQ(ScreenAt(175, 175), kRed);
	EXPECT_EQ(ScreenAt(230, 230), kGreen);
}

TEST_F(BWindowTest, MovingRecomposesTheOldAndTheNewArea)
{
	BWindow* window = MakeWindow(BRect(100, 100, 149, 149));
	AddFilledView(window, kRed);
	ShowAndWait(window);

	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	// Both coordinates change: 100 + 100 = 200 and 100 + 10 = 110, with the size kept, so the
	// frame ends at (249, 159).
	window->MoveBy(100, 10);
	EXPECT_EQ(window->Frame(), BRect(200, 110, 249, 159));
	window->Unlock();
	// Read without WaitForScreen, as a move has to recompose at once. (120, 120) lies in the old
	// area alone, so a trail left behind would show there.
	EXPECT_EQ(ScreenAt(120, 120), kDesktop);
	EXPECT_EQ(ScreenAt(200, 110), kRed);
	EXPECT_EQ(ScreenAt(249, 159), kRed);
}

TEST_F(BWindowTest, ResizingRepaintsTheExposedPartOrTheWholeViewWithFullUpdate)
{
	// A 20 × 10 view grows to 30 × 15. Without the flag the new parts are a right strip, columns
	// 20 to 29 over the full new height, and a bottom strip, rows 10 to 14 over the full new
	// width; the two overlap in the corner. With the flag the whole view is one update.
	struct Case {
		uint32 flags;
		std::vector<BRect> updates;
	} cases[] = {
		{0, {BRect(20, 0, 29, 14), BRect(0, 10, 29, 14)}},
		{B_FULL_UPDATE_ON_RESIZE, {BRect(0, 0, 29, 14)}},
	};
	for (const Case& test : cases) {
		BWindow* window = MakeWindow(BRect(100, 100, 119, 109));
		RecordingView* view
			= new RecordingView(BRect(0, 0, 19, 9), "resized", B_FOLLOW_ALL, test.flags);
		view->SetHighColor(kGreen);
		window->AddChild(view);
		ShowAndWait(window);

		ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
		// Drops the record of the first paint, which would otherwise satisfy the full-view case
		// without any repaint after the resize.
		view->ClearUpdates();
		window->ResizeTo(29, 14);
		// The view follows within ResizeTo: its frame is already the new one while the lock is
		// still held.
		EXPECT_EQ(view->Frame(), BRect(0, 0, 29, 14));
		window->Unlock();
		WaitForScreen();

		ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
		// Copied under the lock, since the window's thread adds to the original; the copy can then
		// be searched without it.
		std::vector<BRect> updates = view->Updates();
		window->Unlock();
		// Looks for the expected rectangles among the updates, whatever their order and whatever
		// else was repainted.
		for (const BRect& expected : test.updates) {
			EXPECT_NE(std::find(updates.begin(), updates.end(), expected), updates.end())
				<< "flags " << test.flags << ": no update (" << expected.left << ", "
				<< expected.top << ", " << expected.right << ", " << expected.bottom << ")";
		}
		EXPECT_EQ(ScreenAt(129, 114), kGreen);
		EXPECT_EQ(ScreenAt(130, 114), kDesktop);
		// The next case opens a window on the same spot, so this one must be gone or its green
		// could be mistaken for the new window's.
		QuitWindow(window);
	}
}

TEST_F(BWindowTest, TopViewsFollowTheirResizingModes)
{
	// The window grows by 30 across and 10 down. Following the right edge adds 30 to left (10 to
	// 40), following both sides adds it to right alone (19 to 49), and centring adds half, 15 and
	// 5, so (10, 10) becomes (25, 15).
	struct Case {
		uint32 mode;
		BRect expected;
	} cases[] = {
		{B_FOLLOW_NONE, BRect(10, 10, 19, 19)},
		{B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 19, 19)},
		{B_FOLLOW_ALL, BRect(10, 10, 49, 29)},
		{B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(40, 20, 49, 29)},
		{B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 49, 19)},
		{B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT, BRect(40, 10, 49, 29)},
		{B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(25, 15, 34, 24)},
	};
	// Never shown or run: the layout has to follow the resize with no thread and no painting.
	BWindow* window = MakeWindow(BRect(0, 0, 49, 39));
	std::vector<BView*> views;
	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	for (const Case& test : cases) {
		BView* view = new BView(BRect(10, 10, 19, 19), nullptr, test.mode, 0);
		window->AddChild(view);
		views.push_back(view);
	}
	// The frames are read under the same lock, so they must be right as soon as ResizeBy returns.
	window->ResizeBy(30, 10);
	for (size_t i = 0; i < views.size(); i++) {
		BRect frame = views[i]->Frame();
		EXPECT_EQ(frame, cases[i].expected)
			<< "mode 0x" << std::hex << cases[i].mode << std::dec << " gave (" << frame.left << ", "
			<< frame.top << ", " << frame.right << ", " << frame.bottom << ")";
	}
	window->Unlock();
}

TEST_F(BWindowTest, InvalidateIsRepaintedByTheWindowThreadBeforeSyncReturns)
{
	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	RecordingView* view = new RecordingView(BRect(0, 0, 39, 19), "view", B_FOLLOW_ALL, 0);
	view->SetHighColor(kRed);
	window->AddChild(view);
	ShowAndWait(window);

	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	view->ClearUpdates();
	view->SetHighColor(kBlue);
	// The new colour applies to the whole view, but just pixels 5 to 9 are invalid. (110, 110),
	// one past them, has to stay red.
	view->Invalidate(BRect(5, 5, 9, 9));
	window->Unlock();
	// Called without the lock, so the window's thread can take it and paint. FinishesWithin bounds
	// the wait if Sync should never return.
	ASSERT_TRUE(FinishesWithin(kTimeout, [window] { window->Sync(); }));

	EXPECT_EQ(ScreenAt(105, 105), kBlue);
	EXPECT_EQ(ScreenAt(109, 109), kBlue);
	EXPECT_EQ(ScreenAt(110, 110), kRed);
	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	ASSERT_EQ(view->Updates().size(), 1u);
	EXPECT_EQ(view->Updates()[0], BRect(5, 5, 9, 9));
	EXPECT_EQ(view->DrawingThreads()[0], window->Thread());
	window->Unlock();
}

TEST_F(BWindowTest, SyncWithTheLockHeldDoesThePendingUpdateItself)
{
	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	RecordingView* view = new RecordingView(BRect(0, 0, 39, 19), "view", B_FOLLOW_ALL, 0);
	view->SetHighColor(kRed);
	window->AddChild(view);
	ShowAndWait(window);

	thread_id self = -1;
	thread_id drawer = -1;
	rgb_color seen = {};
	// FinishesWithin runs the function on another thread, so the lock has to be taken, used and
	// released inside it. A failed ASSERT in here leaves the function alone, and the checks below
	// then fail on the starting values.
	ASSERT_TRUE(FinishesWithin(kTimeout, [&] {
		self = find_thread(nullptr);
		ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
		view->ClearUpdates();
		view->SetHighColor(kYellow);
		view->Invalidate();
		// The window's thread cannot get the lock now. If Sync waited for that thread, neither
		// would ever go on, so the update has to be drawn by the caller.
		window->Sync();
		seen = ScreenAt(120, 110);
		if (!view->DrawingThreads().empty())
			drawer = view->DrawingThreads()[0];
		window->Unlock();
	}));
	EXPECT_EQ(seen, kYellow) << "the screen shows the update while the lock is still held";
	// The thread id is recorded inside the function because it is the helper's thread, not the
	// test's, that holds the lock. With no drawing at all, drawer stays -1 and differs from it.
	EXPECT_EQ(drawer, self);
}

TEST_F(BWindowTest, SyncOnAWindowThatNeverRanPaintsOnTheCallingThread)
{
	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	RecordingView* view = new RecordingView(BRect(0, 0, 39, 19), "view", B_FOLLOW_ALL, 0);
	window->AddChild(view);
	// No Run and no Show came before, so no window thread exists to paint and the calling thread
	// has to do it.
	ASSERT_TRUE(FinishesWithin(kTimeout, [window] { window->Sync(); }));

	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	EXPECT_LT(window->Thread(), 0);
	// The update did happen, into the window's own contents; the next check shows that this alone
	// does not put a hidden window on the screen.
	EXPECT_EQ(view->Updates().size(), 1u);
	window->Unlock();
	EXPECT_EQ(ScreenAt(120, 110), kDesktop) << "a hidden window is not composed";
}

TEST_F(BWindowTest, DrawingOutsideAnUpdateReachesTheScreenBySync)
{
	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	BView* view = AddFilledView(window, kRed);
	ShowAndWait(window);

	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	view->SetHighColor(kBlue);
	// Drawn straight from the test's thread with no Invalidate, so Draw does not run for it. Sync
	// has to carry these pixels to the screen.
	view->FillRect(BRect(2, 2, 5, 5));
	window->Unlock();
	ASSERT_TRUE(FinishesWithin(kTimeout, [window] { window->Sync(); }));

	EXPECT_EQ(ScreenAt(102, 102), kBlue);
	EXPECT_EQ(ScreenAt(105, 105), kBlue);
	EXPECT_EQ(ScreenAt(106, 106), kRed);
}

// What a thread holding the lock invalidates or draws waits for the lock, then reaches the
// screen without a Sync, every time: the window's thread repaints (or commits) once the last
// level of the lock is let go.
TEST_F(BWindowTest, ALockHoldersUpdatesAndDrawingReachTheScreenEachTimeItUnlocks)
{
	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	RecordingView* view = new RecordingView(BRect(0, 0, 39, 19), "view", B_FOLLOW_ALL, 0);
	view->SetHighColor(kRed);
	window->AddChild(view);
	ShowAndWait(window);

	// No colour equals the one shown before it (red, blue, green, yellow, red), so a round whose
	// change got lost cannot pass on the last round's pixels.
	const rgb_color colors[] = {kBlue, kGreen, kYellow, kRed};
	rgb_color shown = kRed;
	for (int round = 0; round < 4; round++) {
		// Rounds 0 and 2 invalidate and so go through Draw; rounds 1 and 3 paint directly, which
		// must reach the screen without a Draw.
		bool invalidate = round % 2 == 0;
		ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
		// The second level of the lock. The first Unlock below brings the count from 2 to 1, and
		// nothing may reach the screen until it is 0.
		ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
		view->ClearUpdates();
		view->SetHighColor(colors[round]);
		if (invalidate)
			view->Invalidate();
		else
			view->FillRect(view->Bounds());
		window->Unlock();
		EXPECT_EQ(ScreenAt(120, 110), shown) << "round " << round << ": the lock is still held";
		window->Unlock();

		// Polls the screen without Sync or WaitForScreen, since either could bring about the very
		// update that has to come from the unlocking alone.
		EXPECT_TRUE(WaitUntil([&] { return ScreenAt(120, 110) == colors[round]; }))
			<< "round " << round;
		shown = colors[round];
		ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
		if (invalidate) {
			ASSERT_EQ(view->DrawingThreads().size(), 1u) << "round " << round;
			EXPECT_EQ(view->DrawingThreads()[0], window->Thread());
		} else {
			// Direct drawing is passed on as it is. A recorded Draw would mean the window had
			// repainted the view as well.
			EXPECT_TRUE(view->DrawingThreads().empty()) << "round " << round;
		}
		window->Unlock();
	}
}

TEST_F(BWindowTest, FirstShowStartsTheThread)
{
	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	AddFilledView(window, kGreen);
	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	// A negative thread id stands for a window whose thread has not been started.
	EXPECT_LT(window->Thread(), 0);
	window->Unlock();
	ShowAndWait(window);

	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	EXPECT_GE(window->Thread(), 0);
	EXPECT_TRUE(window->IsRunning());
	window->Unlock();
	EXPECT_EQ(ScreenAt(120, 110), kGreen);
}

TEST_F(BWindowTest, ShowAndHideNestAsOnThePlatform)
{
	// Each step, and whether the window is hidden after it.
	struct Step {
		bool show;
		bool hiddenAfter;
	};
	// A new window starts with a hide count of 1, and it is hidden while the count is above 0. The
	// Show that takes it to -1 therefore costs a Hide of its own: the next Hide gives 0 and leaves
	// the window on the screen.
	const std::vector<Step> steps = {
		{false, true}, // hide count 2
		{true, true}, // 1
		{true, false}, // 0
		{true, false}, // −1: showing a shown window counts too
		{false, false}, // 0
		{false, true}, // 1
	};
	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	AddFilledView(window, kGreen);
	// Started by hand because the first step is a Hide, which would leave the window without a
	// thread.
	window->Run();
	for (size_t i = 0; i < steps.size(); i++) {
		if (steps[i].show)
			window->Show();
		else
			window->Hide();
		WaitForScreen();
		ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
		EXPECT_EQ(window->IsHidden(), steps[i].hiddenAfter) << "after step " << i;
		window->Unlock();
		EXPECT_EQ(ScreenAt(120, 110), steps[i].hiddenAfter ? kDesktop : kGreen)
			<< "after step " << i;
	}
}

TEST_F(BWindowTest, LockNestsForOneThreadAndExcludesOthers)
{
	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	window->Run();
	ASSERT_TRUE(window->Lock());
	ASSERT_TRUE(window->Lock());
	EXPECT_TRUE(window->IsLocked());
	EXPECT_EQ(window->CountLocks(), 2);

	// Both start out as the opposite of what is expected, so the checks cannot pass unless the
	// other thread really filled them in.
	status_t other = B_OK;
	bool otherSawLocked = true;
	ASSERT_TRUE(FinishesWithin(kTimeout, [&] {
		otherSawLocked = window->IsLocked();
		// A tenth of a second, in microseconds: long enough to show that the lock is refused, and
		// short enough to end well before the test's own limit.
		other = window->LockWithTimeout(100000);
	}));
	EXPECT_FALSE(otherSawLocked) << "IsLocked answers for the calling thread";
	EXPECT_EQ(other, B_TIMED_OUT);

	window->Unlock();
	EXPECT_TRUE(window->IsLocked()) << "one Unlock of two leaves it locked";
	window->Unlock();
	EXPECT_FALSE(window->IsLocked());

	// A thread other than the first holder gets the lock now, which shows that both levels were
	// really released. It has to unlock on the same thread, as the lock belongs to that one.
	ASSERT_TRUE(FinishesWithin(kTimeout, [&] {
		other = window->LockWithTimeout(kTimeout);
		if (other == B_OK)
			window->Unlock();
	}));
	EXPECT_EQ(other, B_OK);
}

TEST_F(BWindowTest, LockKeepsThreadsOutOfEachOthersWay)
{
	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	BView* view = AddFilledView(window, kRed);
	ShowAndWait(window);

	const int32 kThreads = 4;
	const int32 kRounds = 200;
	std::atomic<int32> inside{0};
	std::atomic<bool> overlapped{false};
	ASSERT_TRUE(FinishesWithin(kTimeout, [&] {
		std::vector<std::thread> threads;
		for (int32 t = 0; t < kThreads; t++) {
			threads.emplace_back([&, t] {
				for (int32 round = 0; round < kRounds; round++) {
					window->Lock();
					// fetch_add returns the count from before the addition, so anything but 0
					// means another thread is between Lock and Unlock as well.
					if (inside.fetch_add(1) != 0)
						overlapped = true;
					view->SetHighColor(t % 2 == 0 ? kBlue : kGreen);
					view->FillRect(BRect(0, 0, 3, 3));
					// Counted down before the Unlock. The other way round, the next holder could
					// still find a 1 and report an overlap that never was.
					inside.fetch_sub(1);
					window->Unlock();
				}
			});
		}
		// The joins are inside the bounded call, so threads that block each other show up as a
		// failed test rather than a hang.
		for (std::thread& thread : threads)
			thread.join();
	}));
	EXPECT_FALSE(overlapped);
}

TEST_F(BWindowTest, ScreenReadsNeverWaitForNorRaceWithADrawingWindow)
{
	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	BView* view = AddFilledView(window, kRed);
	ShowAndWait(window);

	std::atomic<bool> stop{false};
	std::thread drawer([&] {
		// Ends after 300 rounds or as soon as the reader is done, whichever comes first.
		for (int32 round = 0; round < 300 && !stop; round++) {
			window->Lock();
			view->SetViewColor(round % 2 == 0 ? kBlue : kRed);
			view->Invalidate();
			window->Unlock();
		}
	});
	bool onlyKnownColours = true;
	ASSERT_TRUE(FinishesWithin(kTimeout, [&] {
		for (int32 read = 0; read < 300; read++) {
			// Read without the window's lock while repaints are under way. A half-painted picture
			// could give the background or a mixed colour, so anything but red or blue counts as a
			// failure.
			rgb_color color = ScreenAt(120, 110);
			if (color != kRed && color != kBlue)
				onlyKnownColours = false;
		}
	}));
	// Set before the join, which otherwise would have to wait for the remaining rounds.
	stop = true;
	ASSERT_TRUE(FinishesWithin(kTimeout, [&] { drawer.join(); }));
	EXPECT_TRUE(onlyKnownColours);
}

TEST_F(BWindowTest, WaitForRetraceWithAWindowLockedByTheCallerDoesItsWork)
{
	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	AddFilledView(window, kGreen);
	window->Run();

	status_t status = B_ERROR;
	rgb_color seen = {};
	ASSERT_TRUE(FinishesWithin(kTimeout, [&] {
		ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
		// Shown and waited for under the lock, so the window's thread cannot paint. WaitForRetrace
		// has to do that work on this thread or it would run into its timeout.
		window->Show();
		status = BScreen().WaitForRetrace(kTimeout);
		seen = ScreenAt(120, 110);
		window->Unlock();
	}));
	EXPECT_EQ(status, B_OK);
	EXPECT_EQ(seen, kGreen);
}

TEST_F(BWindowTest, WaitForRetraceTimesOutOnAWindowStillDrawing)
{
	class SlowView : public BView {
	public:
		SlowView(std::atomic<bool>* release) :
			BView(BRect(0, 0, 9, 9), "slow", B_FOLLOW_ALL, B_WILL_DRAW),
			fRelease(release)
		{
		}
		// Keeps the window's thread inside an update until the test sets the flag, which makes the
		// slow drawing a matter of order and not of speed.
		void Draw(BRect) override
		{
			WaitUntil([this] { return fRelease->load(); });
		}

	private:
		std::atomic<bool>* fRelease;
	};

	// The view keeps a pointer to this flag and reads it from the window's thread, so the flag has
	// to stay alive as long as Draw can run.
	std::atomic<bool> release{false};
	BWindow* window = MakeWindow(BRect(100, 100, 109, 109));
	window->AddChild(new SlowView(&release));
	// Shown without waiting, as the first Draw cannot end before the flag is set.
	window->Show();
	// 50 milliseconds, given in microseconds. The window is still within Draw, so the call has to
	// give up instead of reporting a finished screen.
	EXPECT_EQ(BScreen().WaitForRetrace(50000), B_TIMED_OUT);
	release = true;
	EXPECT_EQ(BScreen().WaitForRetrace(kTimeout), B_OK);
}

TEST_F(BWindowTest, QuitTakesTheWindowOffTheScreen)
{
	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	AddFilledView(window, kGreen);
	ShowAndWait(window);
	// Makes sure the window was there to begin with; without this, the desktop colour below would
	// prove nothing.
	ASSERT_EQ(ScreenAt(120, 110), kGreen);

	QuitWindow(window);
	EXPECT_EQ(ScreenAt(120, 110), kDesktop);
}

TEST_F(BWindowTest, DeletingTheWindowDetachesItsViewsBeforeDeletingThem)
{
	// Kept outside the views because they are gone by the time the counts are read.
	struct Record {
		int32 detached = 0;
		int32 deleted = 0;
	};
	class CountingView : public BView {
	public:
		CountingView(Record* record) :
			BView(BRect(0, 0, 9, 9), "counted", B_FOLLOW_NONE, 0),
			fRecord(record)
		{
		}
		~CountingView() override { fRecord->deleted++; }
		void DetachedFromWindow() override { fRecord->detached++; }

	private:
		Record* fRecord;
	};

	Record record;
	BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
	CountingView* parent = new CountingView(&record);
	parent->AddChild(new CountingView(&record));
	window->AddChild(parent);
	ShowAndWait(window);
	QuitWindow(window);
	// Both the parent and its nested child count. DetachedFromWindow is virtual and no longer
	// reaches CountingView's version once its destructor has run, so a count of 2 also proves that
	// detaching came before deleting.
	EXPECT_EQ(record.detached, 2);
	EXPECT_EQ(record.deleted, 2);
}

TEST_F(BWindowTest, AHookMayDeleteAnotherTopView)
{
	struct Case {
		const char* what;
		DeletingView::Hook hook;
	} cases[] = {
		{"Draw, in the window's repaint", DeletingView::kDraw},
		{"FrameResized, as the window is resized", DeletingView::kResized},
		{"DetachedFromWindow, as the window is deleted", DeletingView::kDetached},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		int32 deletions = 0;
		BWindow* window = MakeWindow(BRect(100, 100, 139, 119));
		DeletingView* first = new DeletingView(BRect(0, 0, 19, 19), "first", &deletions);
		DeletingView* second = new DeletingView(BRect(20, 0, 39, 19), "second", &deletions);
		// From within the chosen hook, the first view deletes its sibling, the second. The window
		// is then in the middle of going through its views and must not touch the deleted one
		// afterwards.
		first->DeleteFrom(test.hook, second);
		ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
		window->AddChild(first);
		window->AddChild(second);
		// The resize is needed to set off FrameResized; Draw comes with showing the window, and
		// DetachedFromWindow with quitting it.
		if (test.hook == DeletingView::kResized)
			window->ResizeBy(5, 5);
		window->Unlock();
		ShowAndWait(window);
		// In the detaching case nothing is deleted until the window quits, so there is nothing to
		// check yet. In the other two the second view is gone and the first remains.
		if (test.hook != DeletingView::kDetached) {
			ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
			EXPECT_EQ(deletions, 1);
			EXPECT_EQ(window->CountChildren(), 1);
			window->Unlock();
		}
		QuitWindow(window);
		// Two in all three cases: the window deletes the remaining views, but not the one the hook
		// has already deleted.
		EXPECT_EQ(deletions, 2);
	}
}

TEST_F(BWindowTest, AddChildRefusesViewsAttachedElsewhere)
{
	BWindow* first = MakeWindow(BRect(0, 0, 9, 9));
	BWindow* second = MakeWindow(BRect(0, 0, 9, 9));
	BView* view = new BView(BRect(0, 0, 9, 9), "view", B_FOLLOW_ALL, 0);
	ASSERT_EQ(first->LockWithTimeout(kTimeout), B_OK);
	first->AddChild(view);
	// A null child is passed over without harm to the window or to the view added before.
	first->AddChild(nullptr);
	first->Unlock();
	ASSERT_EQ(second->LockWithTimeout(kTimeout), B_OK);
	// The view belongs to the first window, so the second must refuse it without taking it away
	// from there; the checks below find it still attached and findable in the first.
	second->AddChild(view);
	EXPECT_EQ(second->CountChildren(), 0);
	EXPECT_FALSE(second->RemoveChild(view));
	second->Unlock();

	ASSERT_EQ(first->LockWithTimeout(kTimeout), B_OK);
	EXPECT_EQ(view->Window(), first);
	EXPECT_EQ(first->FindView("view"), view);
	EXPECT_TRUE(first->RemoveChild(view));
	EXPECT_EQ(view->Window(), nullptr);
	first->Unlock();
	// RemoveChild hands the view back to the caller, so neither window deletes it any more.
	delete view;
}

TEST_F(BWindowTest, AHugeWindowFailsQuietly)
{
	// 200,000 pixels each way are 40,000,000,000 in all, or 160 GB at four bytes each. Drawing,
	// showing and quitting still have to work without a crash, and the desktop stays in view.
	BWindow* window = MakeWindow(BRect(0, 0, 199999, 199999));
	BView* view = AddFilledView(window, kRed);
	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	view->FillRect(BRect(0, 0, 10, 10));
	window->Unlock();
	ShowAndWait(window);
	EXPECT_EQ(ScreenAt(5, 5), kDesktop);
}

TEST_F(BWindowTest, GetMouseGivesThePointerInViewCoordinates)
{
	BWindow* window = MakeWindow(BRect(10, 10, 100, 26));
	BView* back = new BView(window->Bounds(), "back", B_FOLLOW_ALL, 0);
	BView* inner = new BView(BRect(5, 7, 20, 15), "inner", B_FOLLOW_NONE, 0);
	back->AddChild(inner);
	window->AddChild(back);

	set_mouse_position(400, 300);
	ASSERT_EQ(window->LockWithTimeout(kTimeout), B_OK);
	BPoint where(-1, -1);
	// Any value but 0 will do here, so that the 0 expected below must have been written by
	// GetMouse.
	uint32 buttons = 99;
	back->GetMouse(&where, &buttons, false);
	EXPECT_EQ(where, BPoint(390, 290));
	EXPECT_EQ(buttons, 0u);
	// The buttons may be left out with a null pointer. Each origin is taken off in turn: 400 - 10
	// - 5 = 385 and 300 - 10 - 7 = 283.
	inner->GetMouse(&where, nullptr);
	EXPECT_EQ(where, BPoint(385, 283));
	// The pointer stays while the window moves to (402, 288), so it now lies outside, at 400 - 402
	// = -2 and 300 - 288 = 12. Points outside the view are given as they are and not cut to its
	// bounds.
	window->MoveBy(392, 278);
	back->GetMouse(&where, &buttons, true);
	EXPECT_EQ(where, BPoint(-2, 12));
	window->Unlock();
}

// Two overlapping windows with views of every kind: the composed picture as a whole.
TEST_F(BWindowTest, ComposedSceneMatchesTheGolden)
{
	BScreen().SetDesktopColor(make_color(40, 40, 48));

	BWindow* back = MakeWindow(BRect(20, 20, 139, 99), "back");
	BView* backView = new BView(back->Bounds(), "back", B_FOLLOW_ALL, 0);
	backView->SetViewColor(make_color(200, 60, 60));
	BBitmap tile(BRect(0, 0, 7, 7), B_RGBA32);
	FillBitmap(&tile, make_color(0, 0, 0, 0));
	for (int32 i = 0; i < 8; i++) {
		SetPixelAt(&tile, i, i, make_color(255, 255, 255));
		// The two diagonals never meet, since i = 7 - i has no whole solution, so no white pixel
		// is overwritten by a dark one.
		SetPixelAt(&tile, 7 - i, i, make_color(20, 20, 20));
	}
	// 60 × 40 pixels hold five rows of the 8 × 8 tile but seven and a half columns, so the picture
	// also covers a tile cut off at the right edge.
	BView* tiled = new BView(BRect(10, 10, 69, 49), "tiled", B_FOLLOW_NONE, 0);
	tiled->SetViewColor(make_color(90, 160, 90));
	tiled->SetViewBitmap(&tile, B_FOLLOW_TOP | B_FOLLOW_LEFT, B_TILE_BITMAP);
	backView->AddChild(tiled);
	back->AddChild(backView);

	class ShapesView : public BView {
	public:
		ShapesView(BRect frame) : BView(frame, "shapes", B_FOLLOW_ALL, B_WILL_DRAW) {}
		// Sets its mode and colour before the shapes that use them, so a repeated Draw gives the
		// same picture. The translucent shapes blend with what lies beneath, which makes their
		// order part of the result.
		void Draw(BRect) override
		{
			SetDrawingMode(B_OP_COPY);
			SetHighColor(make_color(30, 30, 120));
			FillRoundRect(BRect(4, 4, 60, 40), 5, 5);
			SetDrawingMode(B_OP_ALPHA);
			SetHighColor(make_color(255, 255, 255, 180));
			FillRoundRect(BRect(20, 20, 100, 60), 4, 3);
			SetHighColor(make_color(0, 0, 0, 150));
			StrokeRoundRect(BRect(20, 20, 100, 60), 4, 3);
			SetHighColor(make_color(255, 200, 0, 100));
			FillRect(BRect(50, 10, 90, 70));
			SetDrawingMode(B_OP_COPY);
			SetHighColor(make_color(250, 250, 250));
			StrokeRect(Bounds());
		}
	};
	// Overlaps the back window from (80, 60) to (139, 99), so the scene also covers the stacking.
	BWindow* front = MakeWindow(BRect(80, 60, 199, 139), "front");
	BView* shapes = new ShapesView(front->Bounds());
	shapes->SetViewColor(make_color(120, 180, 220));
	front->AddChild(shapes);

	// Shown in this order so that the front window really lies in front.
	ShowAndWait(back);
	ShowAndWait(front);

	// 220 × 160 pixels from the screen's origin take in both windows, the farther of which ends at
	// (199, 139), with 20 pixels of desktop around them.
	BBitmap scene(BRect(0, 0, 219, 159), B_RGB32);
	BRect area(0, 0, 219, 159);
	// The false leaves the mouse pointer out of the picture, which would otherwise depend on where
	// an earlier test had put it.
	ASSERT_EQ(BScreen().ReadBitmap(&scene, false, &area), B_OK);
	render_test::ExpectMatchesGolden(PixelsOf(&scene), "WindowScene", 0);
}

} // namespace
