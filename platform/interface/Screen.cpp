// BScreen: the display's screen as the kits see it, and the screen of a window shown with alpha,
// which is that window's own transparent surface.
#include <Screen.h>

#include <cstring>

#include <Bitmap.h>
#include <OS.h>

#include "render/IntRect.h"
#include "server/Display.h"
#include "BitmapPrivate.h"
#include "WindowPrivate.h"
#include "WindowState.h"

using BPrivate::Display;
using BPrivate::IntRect;

namespace {

// The area in screen pixels: the whole screen for null; false for an invalid one.
bool
ScreenArea(const BRect* area, IntRect* pixels)
{
	if (area == nullptr) {
		*pixels = Display::Default().Frame();
		return true;
	}
	return BPrivate::round_rect(*area, pixels);
}

// What a window shown with alpha lies over, to itself: nothing. The pixels of destination that
// area (screen pixels, its top-left at destination's (0, 0)) reaches become (0, 0, 0, 0).
void
ClearToTransparent(const BPrivate::PixelBufferView& destination, const IntRect& area)
{
	if (!area.IsValid())
		return;
	IntRect target = IntRect(0, 0, area.Width() - 1, area.Height() - 1) & destination.Bounds();
	if (!target.IsValid())
		return;
	for (int32 y = target.top; y <= target.bottom; y++)
		std::memset(destination.PixelAt(target.left, y), 0, size_t(target.Width()) * 4);
}

} // namespace

BScreen::BScreen(screen_id id) : fValid(id.id == B_MAIN_SCREEN_ID.id), fTranslucent(false)
{
}

// How the window is shown is fixed when it is made, so it is read once here.
BScreen::BScreen(BWindow* window) :
	fValid(true),
	fTranslucent(window != nullptr && window->fWindowState->presentsAlpha)
{
}

BScreen::~BScreen()
{
}

bool
BScreen::IsValid() const
{
	return fValid;
}

status_t
BScreen::InitCheck() const
{
	return fValid ? B_OK : B_BAD_VALUE;
}

BRect
BScreen::Frame() const
{
	if (!fValid)
		return BRect();
	IntRect frame = Display::Default().Frame();
	return BRect(frame.left, frame.top, frame.right, frame.bottom);
}

color_space
BScreen::ColorSpace() const
{
	if (!fValid)
		return B_NO_COLOR_SPACE;
	return fTranslucent ? B_RGBA32 : Display::Default().ColorSpace();
}

status_t
BScreen::ReadBitmap(BBitmap* bitmap, bool drawCursor, BRect* area)
{
	(void)drawCursor;
	IntRect pixels;
	if (!fValid || bitmap == nullptr || bitmap->InitCheck() != B_OK || !ScreenArea(area, &pixels)) {
		return B_BAD_VALUE;
	}
	color_space space = bitmap->ColorSpace();
	if (space != B_RGB32 && space != B_RGBA32)
		return B_BAD_VALUE;

	// The display writes every pixel of the bitmap that the area reaches; when it reaches them
	// all, a new bitmap need not be cleared first.
	BRect bounds = bitmap->Bounds();
	bool whole = pixels.IsValid() && pixels.Width() >= bounds.IntegerWidth() + 1
		&& pixels.Height() >= bounds.IntegerHeight() + 1;
	BPrivate::PixelBufferView destination = whole
		? BPrivate::BitmapAccess::PixelsToOverwrite(bitmap)
		: BPrivate::bitmap_pixels(bitmap);
	if (fTranslucent && space == B_RGBA32) {
		ClearToTransparent(destination, pixels);
		return B_OK;
	}
	return Display::Default().ReadScreen(pixels, destination);
}

status_t
BScreen::GetBitmap(BBitmap** bitmap, bool drawCursor, BRect* area)
{
	IntRect pixels;
	if (!fValid || bitmap == nullptr || !ScreenArea(area, &pixels))
		return B_BAD_VALUE;
	BBitmap* result
		= new BBitmap(BRect(0, 0, pixels.Width() - 1, pixels.Height() - 1), ColorSpace());
	status_t status = result->InitCheck();
	if (status == B_OK)
		status = ReadBitmap(result, drawCursor, area);
	if (status != B_OK) {
		delete result;
		return status;
	}
	*bitmap = result;
	return B_OK;
}

void
BScreen::SetDesktopColor(rgb_color color, bool makeDefault)
{
	(void)makeDefault;
	if (fValid)
		Display::Default().SetDesktopColor(color);
}

rgb_color
BScreen::DesktopColor() const
{
	return Display::Default().DesktopColor();
}

status_t
BScreen::WaitForRetrace()
{
	return WaitForRetrace(B_INFINITE_TIMEOUT);
}

status_t
BScreen::WaitForRetrace(bigtime_t timeout)
{
	return BPrivate::wait_for_all_windows(timeout);
}
