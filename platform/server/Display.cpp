/*
 * Stands between callers and the display backend: it repairs arguments such as inverted frames, a
 * null title or a pointer position off the screen, then forwards the call. The screen's frame is
 * read from the backend once, at construction, and pointer clamping and screen reads work from
 * that copy. CopyScreen and PixelAt both go through ReadScreen, which clips the request, blackens
 * what lies off the screen and lets the backend write the rest straight into the destination.
 */
#include "Display.h"

#include <algorithm>

#include "render/Painter.h"

namespace BPrivate {

namespace {

// Edges are inclusive, so right equal to left is one pixel wide. Each axis is mended alone: (10,
// 20, 5, 40) becomes (10, 20, 10, 40), keeping its height.
IntRect
NormalizedFrame(const IntRect& frame)
{
	IntRect result = frame;
	if (result.right < result.left)
		result.right = result.left;
	if (result.bottom < result.top)
		result.bottom = result.top;
	return result;
}

// The part of view inside area (view coordinates, inside the view).
PixelBufferView
SubView(const PixelBufferView& view, const IntRect& area)
{
	// The copy keeps the row stride and colour space of view and points into the same pixels, so
	// writing to the part writes to view.
	PixelBufferView part = view;
	part.bits = view.PixelAt(area.left, area.top);
	part.width = area.Width();
	part.height = area.Height();
	return part;
}

void
FillBlack(const PixelBufferView& view, const IntRect& area)
{
	Painter painter(view);
	painter.SetHighColor(make_color(0, 0, 0, 255));
	painter.FillRect(BRect(area.left, area.top, area.right, area.bottom));
}

// Fills the parts of area outside inside (a part of area, or invalid for none).
void
FillBlackAround(const PixelBufferView& view, const IntRect& area, const IntRect& inside)
{
	if (!inside.IsValid()) {
		FillBlack(view, area);
		return;
	}
	// The bands above and below span the whole width; those at the sides cover only the rows of
	// inside, so no pixel is filled twice. For area (0, 0, 9, 9) and inside (2, 3, 9, 9), the top
	// band is (0, 0, 9, 2), the left one (0, 3, 1, 9), and the other two come out invalid and are
	// skipped.
	IntRect bands[] = {
		IntRect(area.left, area.top, area.right, inside.top - 1),
		IntRect(area.left, inside.bottom + 1, area.right, area.bottom),
		IntRect(area.left, inside.top, inside.left - 1, inside.bottom),
		IntRect(inside.right + 1, inside.top, area.right, inside.bottom),
	};
	for (const IntRect& band : bands) {
		if (band.IsValid())
			FillBlack(view, band);
	}
}

} // namespace

Display::Display(std::unique_ptr<DisplayBackend> backend) : fBackend(std::move(backend))
{
	if (fBackend == nullptr)
		fBackend = make_headless_backend(kDefaultWidth, kDefaultHeight);
	fFrame = fBackend->Frame();
}

rgb_color
Display::DesktopColor() const
{
	return fBackend->DesktopColor();
}

void
Display::SetDesktopColor(rgb_color color)
{
	color.alpha = 255;
	fBackend->SetDesktopColor(color);
}

void
Display::GetPointer(int32* x, int32* y) const
{
	int32 pointerX = 0;
	int32 pointerY = 0;
	fBackend->GetPointer(&pointerX, &pointerY);
	if (x != nullptr)
		*x = std::clamp(pointerX, fFrame.left, fFrame.right);
	if (y != nullptr)
		*y = std::clamp(pointerY, fFrame.top, fFrame.bottom);
}

void
Display::SetPointer(int32 x, int32 y)
{
	fBackend->SetPointer(std::clamp(x, fFrame.left, fFrame.right),
		std::clamp(y, fFrame.top, fFrame.bottom));
}

Display::Window*
Display::CreateWindow(const IntRect& frame, rgb_color background, const WindowStyle& style)
{
	return fBackend->CreateWindow(NormalizedFrame(frame), background, style);
}

void
Display::DeleteWindow(Window* window)
{
	if (window != nullptr)
		fBackend->DeleteWindow(window);
}

void
Display::SetWindowFrame(Window* window, const IntRect& frame)
{
	fBackend->SetWindowFrame(window, NormalizedFrame(frame));
}

IntRect
Display::WindowFrame(const Window* window) const
{
	return fBackend->WindowFrame(window);
}

void
Display::SetWindowTitle(Window* window, const char* title)
{
	fBackend->SetWindowTitle(window, title != nullptr ? title : "");
}

bool
Display::PresentsAlpha(const Window* window) const
{
	return window != nullptr && fBackend->PresentsAlpha(window);
}

void
Display::Commit(Window* window, const PixelBufferView& picture, const IntRect& area, bool show)
{
	fBackend->Commit(window, picture, area, show);
}

void
Display::BringToFront(Window* window)
{
	fBackend->BringToFront(window);
}

void
Display::HideWindow(Window* window)
{
	fBackend->HideWindow(window);
}

status_t
Display::ReadScreen(const IntRect& area, const PixelBufferView& destination) const
{
	if (!area.IsValid() || !destination.IsValid()
		|| (destination.colorSpace != B_RGB32 && destination.colorSpace != B_RGBA32)) {
		return B_BAD_VALUE;
	}
	// The part of the destination that the area reaches, and of that what lies on the screen.
	IntRect target = IntRect(0, 0, area.Width() - 1, area.Height() - 1) & destination.Bounds();
	if (!target.IsValid())
		return B_OK;
	// Every pixel of the target is written once: black off the screen, the screen's on it.
	IntRect onScreen = target.OffsetByCopy(area.left, area.top) & fFrame;
	// Back to destination coordinates. On a 1024 × 768 screen, area (-10, 0, 9, 9) with a
	// destination of 20 × 10 gives onScreen (0, 0, 9, 9) and part (10, 0, 19, 9); columns 0 to 9
	// turn black.
	IntRect part = onScreen.OffsetByCopy(-area.left, -area.top);
	FillBlackAround(destination, target, part);
	if (!onScreen.IsValid())
		return B_OK;
	status_t status = fBackend->ReadScreen(onScreen, SubView(destination, part));
	if (status != B_OK && status != B_NOT_SUPPORTED)
		FillBlack(destination, part);
	return status;
}

status_t
Display::CopyScreen(PixelBuffer* copy) const
{
	// ReadScreen writes every pixel, or fails and the buffer goes.
	PixelBuffer screen;
	status_t status = screen.SetToUncleared(fFrame.Width(), fFrame.Height(), B_RGB32);
	// B_NOT_SUPPORTED counts as failure here too, so whatever pixels the backend did supply are
	// dropped with the buffer.
	if (status == B_OK)
		status = ReadScreen(fFrame, screen.View());
	if (status == B_OK)
		*copy = std::move(screen);
	return status;
}

rgb_color
Display::PixelAt(int32 x, int32 y) const
{
	// The status of the read is not looked at; starting from 0 makes the answer black if nothing
	// gets written.
	uint32 pixel = 0;
	PixelBufferView view;
	view.bits = reinterpret_cast<uint8*>(&pixel);
	view.width = 1;
	view.height = 1;
	view.bytesPerRow = 4;
	view.colorSpace = B_RGB32;
	ReadScreen(IntRect(x, y, x, y), view);
	// Blue is the lowest byte: 0xFF336698 gives (51, 102, 152).
	return make_color(uint8(pixel >> 16), uint8(pixel >> 8), uint8(pixel), 255);
}

status_t
Display::Sync(bigtime_t timeout) const
{
	return fBackend->Sync(timeout);
}

} // namespace BPrivate
