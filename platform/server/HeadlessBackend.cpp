#include "HeadlessBackend.h"

#include <algorithm>
#include <cstdio>

#include <Rect.h>

#include "render/Blend.h"
#include "render/Painter.h"

namespace BPrivate {

// The frame is in screen pixels, the picture in window coordinates. Style and title are not kept,
// as this backend makes no use of them.
struct HeadlessBackend::HeadlessWindow : DisplayBackend::Window {
	IntRect frame;
	rgb_color background;
	bool shown = false;
	// The window's picture as last committed; empty (InitCheck() not B_OK) when its size could
	// not be had.
	PixelBuffer picture;
};

namespace {

constexpr int32 kFallbackWidth = 1024;
constexpr int32 kFallbackHeight = 768;

// Copies the pixels of area (source coordinates) of source to the same place in destination.
void
CopyPixels(const PixelBufferView& source, const PixelBufferView& destination, IntRect area)
{
	// Limits the copy to pixels the source has. Source and destination rectangles are then equal,
	// so nothing is scaled.
	area = area & source.Bounds();
	if (!area.IsValid())
		return;
	Painter painter(destination);
	painter.DrawBitmap(source, to_rect(area), to_rect(area));
}

} // namespace

HeadlessBackend::HeadlessBackend(int32 width, int32 height) :
	fDesktopColor(kDefaultDesktopColor),
	fPresentCount(0)
{
	width = std::clamp(width, int32(1), kMaxSide);
	height = std::clamp(height, int32(1), kMaxSide);
	fScreen = make_picture(width, height, fDesktopColor);
	if (fScreen.InitCheck() != B_OK) {
		std::fprintf(stderr, "vorn: no memory for a %dx%d screen; the screen is %dx%d\n",
			int(width), int(height), int(kFallbackWidth), int(kFallbackHeight));
		fScreen = make_picture(kFallbackWidth, kFallbackHeight, fDesktopColor);
	}
	fPointerX = fScreen.Width() / 2;
	fPointerY = fScreen.Height() / 2;
}

HeadlessBackend::~HeadlessBackend()
{
	// The list owns its windows; those not deleted by then are freed here.
	for (HeadlessWindow* window : fWindows)
		delete window;
}

const char*
HeadlessBackend::Name() const
{
	return "headless";
}

IntRect
HeadlessBackend::Frame() const
{
	return fScreen.View().Bounds();
}

rgb_color
HeadlessBackend::DesktopColor() const
{
	std::lock_guard<std::mutex> locker(fLock);
	return fDesktopColor;
}

void
HeadlessBackend::SetDesktopColor(rgb_color color)
{
	std::lock_guard<std::mutex> locker(fLock);
	if (color == fDesktopColor)
		return;
	fDesktopColor = color;
	// The desktop may show through anywhere, so the whole screen is repainted.
	_Compose(Frame());
}

void
HeadlessBackend::GetPointer(int32* x, int32* y)
{
	std::lock_guard<std::mutex> locker(fLock);
	*x = fPointerX;
	*y = fPointerY;
}

void
HeadlessBackend::SetPointer(int32 x, int32 y)
{
	std::lock_guard<std::mutex> locker(fLock);
	fPointerX = x;
	fPointerY = y;
}

DisplayBackend::Window*
HeadlessBackend::CreateWindow(const IntRect& frame, rgb_color background, const WindowStyle& style)
{
	(void)style;
	HeadlessWindow* window = new HeadlessWindow;
	window->frame = frame;
	window->background = background;
	window->picture = make_picture(frame.Width(), frame.Height(), background);

	std::lock_guard<std::mutex> locker(fLock);
	fWindows.insert(fWindows.begin(), window);
	return window;
}

void
HeadlessBackend::DeleteWindow(Window* base)
{
	std::lock_guard<std::mutex> locker(fLock);
	auto found = _Find(base);
	if (found == fWindows.end())
		return;
	HeadlessWindow* window = *found;
	// Out of the list before composing, so the area shows what lay behind; freed last, because its
	// frame is still needed.
	fWindows.erase(found);
	if (window->shown)
		_Compose(window->frame);
	delete window;
}

void
HeadlessBackend::SetWindowFrame(Window* base, const IntRect& frame)
{
	std::lock_guard<std::mutex> locker(fLock);
	HeadlessWindow* window = static_cast<HeadlessWindow*>(base);
	IntRect oldFrame = window->frame;
	if (frame == oldFrame)
		return;
	// A mere move keeps the picture. From 100 × 50 to 80 × 60, columns 0 to 79 of rows 0 to 49
	// survive and rows 50 to 59 keep the background that make_picture filled in.
	if (frame.Width() != oldFrame.Width() || frame.Height() != oldFrame.Height()) {
		PixelBuffer picture = make_picture(frame.Width(), frame.Height(), window->background);
		if (picture.InitCheck() == B_OK && window->picture.InitCheck() == B_OK)
			CopyPixels(window->picture.View(), picture.View(), window->picture.View().Bounds());
		window->picture = std::move(picture);
	}
	window->frame = frame;
	if (window->shown) {
		// The new frame is already set, so this pass uncovers the old place and the next draws the
		// window at the new one.
		_Compose(oldFrame);
		_Compose(frame);
	}
}

void
HeadlessBackend::SetWindowTitle(Window* window, const char* title)
{
	(void)window;
	(void)title;
}

void
HeadlessBackend::Commit(Window* base, const PixelBufferView& picture, const IntRect& area,
	bool show)
{
	std::lock_guard<std::mutex> locker(fLock);
	HeadlessWindow* window = static_cast<HeadlessWindow*>(base);
	// The frame is shifted to the window's own origin to clip area. For frame (100, 50, 299, 149),
	// area (-5, 0, 250, 20) becomes (0, 0, 199, 20).
	IntRect changed = area & window->frame.OffsetByCopy(-window->frame.left, -window->frame.top);
	if (window->picture.InitCheck() == B_OK && changed.IsValid())
		CopyPixels(picture, window->picture.View(), changed);

	// Commits made while hidden changed only the picture, so the first showing composes the whole
	// frame; later ones need only the changed part, moved back to screen coordinates.
	if (show && !window->shown) {
		window->shown = true;
		_Compose(window->frame);
	} else if (window->shown && changed.IsValid()) {
		_Compose(changed.OffsetByCopy(window->frame.left, window->frame.top));
	}
}

void
HeadlessBackend::BringToFront(Window* base)
{
	std::lock_guard<std::mutex> locker(fLock);
	auto found = _Find(base);
	if (found == fWindows.end() || found == fWindows.begin())
		return;
	HeadlessWindow* window = *found;
	fWindows.erase(found);
	fWindows.insert(fWindows.begin(), window);
	if (window->shown)
		_Compose(window->frame);
}

void
HeadlessBackend::HideWindow(Window* base)
{
	std::lock_guard<std::mutex> locker(fLock);
	HeadlessWindow* window = static_cast<HeadlessWindow*>(base);
	if (!window->shown)
		return;
	// Cleared before composing, or the window would be painted again.
	window->shown = false;
	_Compose(window->frame);
}

status_t
HeadlessBackend::ReadScreen(const IntRect& area, const PixelBufferView& destination)
{
	Painter painter(destination);
	std::lock_guard<std::mutex> locker(fLock);
	painter.DrawBitmap(fScreen.View(), to_rect(area),
		to_rect(area.OffsetByCopy(-area.left, -area.top)));
	return B_OK;
}

status_t
HeadlessBackend::Sync(bigtime_t timeout)
{
	(void)timeout;
	// Each change is composed before its call returns, so there is nothing to wait for.
	return B_OK;
}

IntRect
HeadlessBackend::WindowFrame(const Window* window) const
{
	std::lock_guard<std::mutex> locker(fLock);
	return static_cast<const HeadlessWindow*>(window)->frame;
}

bool
HeadlessBackend::IsWindowShown(const Window* window) const
{
	std::lock_guard<std::mutex> locker(fLock);
	return static_cast<const HeadlessWindow*>(window)->shown;
}

// Frames come out front to back, in list order.
std::vector<IntRect>
HeadlessBackend::ShownWindowFrames() const
{
	std::lock_guard<std::mutex> locker(fLock);
	std::vector<IntRect> frames;
	for (const HeadlessWindow* window : fWindows) {
		if (window->shown)
			frames.push_back(window->frame);
	}
	return frames;
}

rgb_color
HeadlessBackend::PixelAt(int32 x, int32 y) const
{
	std::lock_guard<std::mutex> locker(fLock);
	if (!Frame().Contains(x, y))
		return make_color(0, 0, 0, 255);
	rgb_color color = read_pixel(fScreen.View().PixelAt(x, y));
	color.alpha = 255;
	return color;
}

uint64
HeadlessBackend::PresentCount() const
{
	// Counts compose passes that reached the screen; an area wholly outside it adds nothing.
	std::lock_guard<std::mutex> locker(fLock);
	return fPresentCount;
}

IntRect
HeadlessBackend::LastArea() const
{
	std::lock_guard<std::mutex> locker(fLock);
	return fLastArea;
}

// Paints area of the screen anew: the desktop, then the shown windows from back to front.
// Called with the backend locked.
void
HeadlessBackend::_Compose(const IntRect& dirty)
{
	IntRect area = dirty & Frame();
	if (!area.IsValid())
		return;

	// Pictures are opaque and copied: what lies behind a window that covers the whole area
	// would only be painted over.
	auto composed = [](const HeadlessWindow* window) {
		// A window without a picture is passed over, so it neither paints nor counts as covering
		// what lies behind.
		return window->shown && window->picture.InitCheck() == B_OK;
	};
	// Searching from the front finds the frontmost window that covers the area, which leaves the
	// fewest windows to paint.
	auto bottom = std::find_if(fWindows.begin(), fWindows.end(), [&](const HeadlessWindow* window) {
		return composed(window) && window->frame.Contains(area);
	});

	Painter painter(fScreen.View());
	painter.SetClipRect(area);
	if (bottom == fWindows.end()) {
		painter.SetHighColor(fDesktopColor);
		painter.FillRect(to_rect(area));
	} else {
		// A reverse iterator yields the element before its base, so stepping on makes the covering
		// window the first painted. With three windows and the second covering, the loop paints
		// the second, then the first; with none covering, it paints all three over the desktop.
		++bottom;
	}
	for (auto window = std::make_reverse_iterator(bottom); window != fWindows.rend(); ++window) {
		if (!composed(*window))
			continue;
		const IntRect& frame = (*window)->frame;
		IntRect part = area & frame;
		if (!part.IsValid())
			continue;
		// The part is shifted into the window's coordinates to pick the matching pixels of its
		// picture.
		painter.DrawBitmap((*window)->picture.View(),
			to_rect(part.OffsetByCopy(-frame.left, -frame.top)), to_rect(part));
	}
	fPresentCount++;
	fLastArea = area;
}

// Compares addresses without touching the window, so an unknown pointer just gives end(). The
// caller holds fLock, and the iterator is good only until the list changes.
std::vector<HeadlessBackend::HeadlessWindow*>::iterator
HeadlessBackend::_Find(const Window* window)
{
	return std::find(fWindows.begin(), fWindows.end(), window);
}

std::unique_ptr<DisplayBackend>
make_headless_backend(int32 width, int32 height)
{
	return std::make_unique<HeadlessBackend>(width, height);
}

} // namespace BPrivate
