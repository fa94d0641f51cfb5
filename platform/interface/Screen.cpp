#include <Screen.h>

#include <Bitmap.h>
#include <OS.h>

#include "render/IntRect.h"
#include "server/Display.h"
#include "BitmapPrivate.h"
#include "WindowPrivate.h"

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

} // namespace

BScreen::BScreen(screen_id id) : fValid(id.id == B_MAIN_SCREEN_ID.id)
{
}

BScreen::BScreen(BWindow* window) : fValid(true)
{
	(void)window;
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
	return fValid ? Display::Default().ColorSpace() : B_NO_COLOR_SPACE;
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
	return Display::Default().ReadScreen(pixels,
		whole ? BPrivate::BitmapAccess::PixelsToOverwrite(bitmap)
			  : BPrivate::bitmap_pixels(bitmap));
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
