// Helpers for the interface kit's tests: a view that records its drawing and windows that are
// quit after the test, with the shared pixel and waiting helpers they are used with. A fixture's
// windows are made and quit by the test's thread.
#ifndef VORN_TESTS_INTERFACE_TEST_SUPPORT_H
#define VORN_TESTS_INTERFACE_TEST_SUPPORT_H

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <OS.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "support/Pixels.h"
#include "support/Waiting.h"

namespace interface_test {

// A view that records its Draw calls and fills the update rectangle with its high colour.
class RecordingView : public BView {
public:
	RecordingView(BRect frame, const char* name, uint32 resizingMode, uint32 flags) :
		BView(frame, name, resizingMode, flags | B_WILL_DRAW)
	{
	}

	void Draw(BRect updateRect) override
	{
		fUpdates.push_back(updateRect);
		fDrawingThreads.push_back(find_thread(nullptr));
		if (fFills)
			FillRect(updateRect);
	}

	void SetFills(bool fills) { fFills = fills; }
	const std::vector<BRect>& Updates() const { return fUpdates; }
	const std::vector<thread_id>& DrawingThreads() const { return fDrawingThreads; }
	void ClearUpdates()
	{
		fUpdates.clear();
		fDrawingThreads.clear();
	}

private:
	bool fFills = true;
	std::vector<BRect> fUpdates;
	std::vector<thread_id> fDrawingThreads;
};

// A view that deletes another view from one of its hooks, once, and counts how many views of its
// kind were deleted: each must be deleted once whatever the hooks do.
class DeletingView : public BView {
public:
	enum Hook { kAttached, kDetached, kResized, kDraw };

	DeletingView(BRect frame, const char* name, int32* deletions) :
		BView(frame, name, B_FOLLOW_ALL, B_FRAME_EVENTS | B_WILL_DRAW),
		fDeletions(deletions)
	{
	}
	~DeletingView() override { (*fDeletions)++; }

	// The next call of hook deletes victim.
	void DeleteFrom(Hook hook, BView* victim)
	{
		fHook = hook;
		fVictim = victim;
	}

	void AttachedToWindow() override { _Run(kAttached); }
	void DetachedFromWindow() override { _Run(kDetached); }
	void FrameResized(float, float) override { _Run(kResized); }
	void Draw(BRect) override { _Run(kDraw); }

private:
	void _Run(Hook hook)
	{
		if (hook != fHook || fVictim == nullptr)
			return;
		BView* victim = fVictim;
		fVictim = nullptr;
		delete victim;
	}

	int32* fDeletions;
	Hook fHook = kAttached;
	BView* fVictim = nullptr;
};

// Windows made for a test and quit after it, each within the timeout.
class WindowFixture : public ::testing::Test {
protected:
	void TearDown() override
	{
		for (BWindow* window : fWindows)
			_Quit(window);
		fWindows.clear();
		BScreen().SetDesktopColor(kDesktop);
		set_mouse_position(0, 0);
	}

	BWindow* MakeWindow(BRect frame, const char* title = "test window")
	{
		BWindow* window
			= new BWindow(frame, title, B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
		fWindows.push_back(window);
		return window;
	}

	// A view that fills the window, in color.
	BView* AddFilledView(BWindow* window, rgb_color color)
	{
		BView* view = new BView(window->Bounds(), "fill", B_FOLLOW_ALL, 0);
		view->SetViewColor(color);
		EXPECT_EQ(window->LockWithTimeout(kTimeout), B_OK);
		window->AddChild(view);
		window->Unlock();
		return view;
	}

	// Shows window and waits until the screen shows it.
	void ShowAndWait(BWindow* window)
	{
		window->Show();
		ASSERT_EQ(BScreen().WaitForRetrace(kTimeout), B_OK);
	}

	void WaitForScreen() { ASSERT_EQ(BScreen().WaitForRetrace(kTimeout), B_OK); }

	// Quits window now rather than after the test.
	void QuitWindow(BWindow* window)
	{
		fWindows.erase(std::find(fWindows.begin(), fWindows.end(), window));
		_Quit(window);
	}

	static constexpr rgb_color kDesktop = {51, 102, 152, 255};

	std::vector<BWindow*> fWindows;

private:
	// Quits window from a thread of its own, failing the test when that does not return.
	static void _Quit(BWindow* window)
	{
		FinishesWithin(kTimeout, [window] {
			if (window->Lock())
				window->Quit();
		});
	}
};

} // namespace interface_test

#endif
