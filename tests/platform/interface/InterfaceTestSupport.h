// Helpers for the interface kit's tests: pixels of bitmaps and of the screen, an application
// object for the windows, windows that are quit after the test, and waits that fail instead of
// hanging.
#ifndef VORN_TESTS_INTERFACE_TEST_SUPPORT_H
#define VORN_TESTS_INTERFACE_TEST_SUPPORT_H

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Application.h>
#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "platform/render/RenderTestSupport.h"
#include "render/Blend.h"
#include "render/PixelBufferView.h"

namespace interface_test {

// How long any wait on another thread may take before the test fails.
inline constexpr bigtime_t kTimeout = 10 * 1000000;

inline BPrivate::PixelBufferView
PixelsOf(const BBitmap* bitmap)
{
	BPrivate::PixelBufferView pixels;
	pixels.bits = static_cast<uint8*>(bitmap->Bits());
	pixels.width = bitmap->Bounds().IntegerWidth() + 1;
	pixels.height = bitmap->Bounds().IntegerHeight() + 1;
	pixels.bytesPerRow = bitmap->BytesPerRow();
	pixels.colorSpace = bitmap->ColorSpace();
	return pixels;
}

// The pixel as stored (a B_RGB32 pixel's alpha byte included).
inline rgb_color
PixelAt(const BBitmap* bitmap, int32 x, int32 y)
{
	return BPrivate::read_pixel(PixelsOf(bitmap).PixelAt(x, y));
}

inline void
SetPixelAt(BBitmap* bitmap, int32 x, int32 y, rgb_color color)
{
	BPrivate::write_pixel(PixelsOf(bitmap).PixelAt(x, y), color);
}

inline void
FillBitmap(BBitmap* bitmap, rgb_color color)
{
	render_test::Fill(PixelsOf(bitmap), color);
}

// '#' where the bitmap's pixel differs from background, '.' elsewhere, one string a row.
inline std::vector<std::string>
MaskOf(const BBitmap* bitmap, rgb_color background)
{
	return render_test::Mask(PixelsOf(bitmap), background);
}

inline std::string
ColorString(rgb_color color)
{
	return render_test::ColorString(color);
}

// The screen's pixel at (x, y), read through BScreen.
inline rgb_color
ScreenAt(int32 x, int32 y)
{
	BBitmap pixel(BRect(0, 0, 0, 0), B_RGB32);
	BRect area(x, y, x, y);
	EXPECT_EQ(BScreen().ReadBitmap(&pixel, false, &area), B_OK);
	rgb_color color = PixelAt(&pixel, 0, 0);
	color.alpha = 255;
	return color;
}

// Runs work on a thread of its own: true when it finished within timeout. A thread that did not
// finish is left behind, blocked, and the test fails.
inline bool
FinishesWithin(bigtime_t timeout, std::function<void()> work)
{
	auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
	std::future<void> done = task->get_future();
	std::thread thread([task] { (*task)(); });
	if (done.wait_for(std::chrono::microseconds(timeout)) != std::future_status::ready) {
		thread.detach();
		ADD_FAILURE() << "did not finish within " << timeout / 1000 << " ms";
		return false;
	}
	thread.join();
	return true;
}

// The application object that windows expect, made once for the test program.
class ApplicationEnvironment : public ::testing::Environment {
public:
	void SetUp() override { fApplication = new BApplication("application/x-vnd.vorn-test"); }
	void TearDown() override
	{
		fApplication->Quit();
		delete fApplication;
	}

private:
	BApplication* fApplication = nullptr;
};

// A view that records its Draw calls and fills the update rectangle with its high colour.
class RecordingView : public BView {
public:
	RecordingView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
		:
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

// Windows made for a test and quit after it, each within the timeout.
class WindowFixture : public ::testing::Test {
protected:
	void TearDown() override
	{
		for (BWindow* window : fWindows) {
			FinishesWithin(kTimeout, [window] {
				if (window->Lock())
					window->Quit();
			});
		}
		fWindows.clear();
		BScreen().SetDesktopColor(kDesktop);
		set_mouse_position(0, 0);
	}

	BWindow* MakeWindow(BRect frame, const char* title = "test window")
	{
		BWindow* window = new BWindow(frame, title, B_NO_BORDER_WINDOW_LOOK,
			B_NORMAL_WINDOW_FEEL, 0);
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
		FinishesWithin(kTimeout, [window] {
			if (window->Lock())
				window->Quit();
		});
	}

	static constexpr rgb_color kDesktop = {51, 102, 152, 255};

	std::vector<BWindow*> fWindows;
};

} // namespace interface_test

#endif
