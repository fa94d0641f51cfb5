#include "Display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <Rect.h>

#include "render/Blend.h"
#include "render/Painter.h"
#include "server/HeadlessBackend.h"

namespace BPrivate {

struct Display::Window {
	IntRect frame;
	rgb_color background;
	bool shown = false;
	// The window's picture as last committed; empty (InitCheck() not B_OK) when its size could
	// not be had.
	PixelBuffer picture;
};

namespace {

BRect
to_rect(const IntRect& rect)
{
	return BRect(rect.left, rect.top, rect.right, rect.bottom);
}

IntRect
normalized_frame(const IntRect& frame)
{
	IntRect result = frame;
	if (result.right < result.left)
		result.right = result.left;
	if (result.bottom < result.top)
		result.bottom = result.top;
	return result;
}

// A picture of size filled with color; a failed buffer when it is too large.
PixelBuffer
make_picture(int32 width, int32 height, rgb_color color)
{
	PixelBuffer picture;
	if (picture.SetTo(width, height, B_RGB32) == B_OK) {
		Painter painter(picture.View());
		painter.SetHighColor(color);
		painter.FillRect(to_rect(picture.View().Bounds()));
	}
	return picture;
}

// Copies the pixels of area (source coordinates) of source to the same place in destination.
void
copy_pixels(const PixelBufferView& source, const PixelBufferView& destination, IntRect area,
	int32 dx, int32 dy)
{
	area = area & source.Bounds();
	if (!area.IsValid())
		return;
	Painter painter(destination);
	painter.DrawBitmap(source, to_rect(area), to_rect(area.OffsetByCopy(dx, dy)));
}

} // namespace

Display&
Display::Default()
{
	// Never deleted: windows may outlive static destruction at the end of the process.
	static Display* sDisplay = [] {
		int32 width = kDefaultWidth;
		int32 height = kDefaultHeight;
		const char* size = std::getenv("VORN_SCREEN");
		if (size != nullptr && !ParseScreenSize(size, &width, &height)) {
			std::fprintf(stderr, "vorn: VORN_SCREEN=\"%s\" is not WIDTHxHEIGHT with sides of "
				"1 to %d pixels; the screen is %dx%d\n", size, int(kMaxSide),
				int(kDefaultWidth), int(kDefaultHeight));
		}
		return new Display(width, height, make_headless_backend());
	}();
	return *sDisplay;
}

bool
Display::ParseScreenSize(const char* text, int32* width, int32* height)
{
	if (text == nullptr)
		return false;
	int32 sides[2];
	const char* cursor = text;
	for (int32 i = 0; i < 2; i++) {
		if (i == 1) {
			if (*cursor != 'x' && *cursor != 'X')
				return false;
			cursor++;
		}
		int64 value = 0;
		const char* start = cursor;
		while (*cursor >= '0' && *cursor <= '9') {
			value = value * 10 + (*cursor - '0');
			if (value > kMaxSide)
				return false;
			cursor++;
		}
		if (cursor == start || value < 1)
			return false;
		sides[i] = int32(value);
	}
	if (*cursor != '\0')
		return false;
	*width = sides[0];
	*height = sides[1];
	return true;
}

Display::Display(int32 width, int32 height, std::unique_ptr<ScreenBackend> backend)
	:
	fBackend(std::move(backend)),
	fDesktopColor(kDefaultDesktopColor)
{
	if (fBackend == nullptr)
		fBackend = make_headless_backend();
	width = std::clamp(width, int32(1), kMaxSide);
	height = std::clamp(height, int32(1), kMaxSide);
	fScreen = make_picture(width, height, fDesktopColor);
	if (fScreen.InitCheck() != B_OK) {
		std::fprintf(stderr, "vorn: no memory for a %dx%d screen; the screen is %dx%d\n",
			int(width), int(height), int(kDefaultWidth), int(kDefaultHeight));
		fScreen = make_picture(kDefaultWidth, kDefaultHeight, fDesktopColor);
	}
	fPointerX = fScreen.Width() / 2;
	fPointerY = fScreen.Height() / 2;
}

Display::~Display()
{
	for (Window* window : fWindows)
		delete window;
}

IntRect
Display::Frame() const
{
	return fScreen.View().Bounds();
}

rgb_color
Display::DesktopColor() const
{
	std::lock_guard<std::mutex> locker(fLock);
	return fDesktopColor;
}

void
Display::SetDesktopColor(rgb_color color)
{
	std::lock_guard<std::mutex> locker(fLock);
	color.alpha = 255;
	if (color == fDesktopColor)
		return;
	fDesktopColor = color;
	_Compose(Frame());
}

void
Display::GetPointer(int32* x, int32* y) const
{
	std::lock_guard<std::mutex> locker(fLock);
	if (x != nullptr)
		*x = fPointerX;
	if (y != nullptr)
		*y = fPointerY;
}

void
Display::SetPointer(int32 x, int32 y)
{
	std::lock_guard<std::mutex> locker(fLock);
	fPointerX = std::clamp(x, int32(0), fScreen.Width() - 1);
	fPointerY = std::clamp(y, int32(0), fScreen.Height() - 1);
}

Display::Window*
Display::CreateWindow(const IntRect& frame, rgb_color background)
{
	Window* window = new Window;
	window->frame = normalized_frame(frame);
	window->background = background;
	window->picture = make_picture(window->frame.Width(), window->frame.Height(), background);

	std::lock_guard<std::mutex> locker(fLock);
	fWindows.insert(fWindows.begin(), window);
	return window;
}

void
Display::DeleteWindow(Window* window)
{
	if (window == nullptr)
		return;
	std::lock_guard<std::mutex> locker(fLock);
	auto found = _Find(window);
	if (found != fWindows.end())
		fWindows.erase(found);
	if (window->shown)
		_Compose(window->frame);
	delete window;
}

IntRect
Display::WindowFrame(const Window* window) const
{
	std::lock_guard<std::mutex> locker(fLock);
	return window->frame;
}

void
Display::SetWindowFrame(Window* window, const IntRect& newFrame)
{
	IntRect frame = normalized_frame(newFrame);
	std::lock_guard<std::mutex> locker(fLock);
	IntRect oldFrame = window->frame;
	if (frame == oldFrame)
		return;
	if (frame.Width() != oldFrame.Width() || frame.Height() != oldFrame.Height()) {
		PixelBuffer picture = make_picture(frame.Width(), frame.Height(), window->background);
		if (picture.InitCheck() == B_OK && window->picture.InitCheck() == B_OK)
			copy_pixels(window->picture.View(), picture.View(), window->picture.View().Bounds(),
				0, 0);
		window->picture = std::move(picture);
	}
	window->frame = frame;
	if (window->shown) {
		_Compose(oldFrame);
		_Compose(frame);
	}
}

void
Display::Commit(Window* window, const PixelBufferView& picture, const IntRect& area, bool show)
{
	std::lock_guard<std::mutex> locker(fLock);
	IntRect changed = area & window->frame.OffsetByCopy(-window->frame.left, -window->frame.top);
	if (window->picture.InitCheck() == B_OK && changed.IsValid())
		copy_pixels(picture, window->picture.View(), changed, 0, 0);

	if (show && !window->shown) {
		window->shown = true;
		_Compose(window->frame);
	} else if (window->shown && changed.IsValid()) {
		_Compose(changed.OffsetByCopy(window->frame.left, window->frame.top));
	}
}

void
Display::BringToFront(Window* window)
{
	std::lock_guard<std::mutex> locker(fLock);
	auto found = _Find(window);
	if (found == fWindows.end() || found == fWindows.begin())
		return;
	fWindows.erase(found);
	fWindows.insert(fWindows.begin(), window);
	if (window->shown)
		_Compose(window->frame);
}

void
Display::HideWindow(Window* window)
{
	std::lock_guard<std::mutex> locker(fLock);
	if (!window->shown)
		return;
	window->shown = false;
	_Compose(window->frame);
}

bool
Display::IsWindowShown(const Window* window) const
{
	std::lock_guard<std::mutex> locker(fLock);
	return window->shown;
}

std::vector<IntRect>
Display::ShownWindowFrames() const
{
	std::lock_guard<std::mutex> locker(fLock);
	std::vector<IntRect> frames;
	for (const Window* window : fWindows) {
		if (window->shown)
			frames.push_back(window->frame);
	}
	return frames;
}

status_t
Display::ReadScreen(const IntRect& area, const PixelBufferView& destination) const
{
	if (!area.IsValid() || !destination.IsValid()
		|| (destination.colorSpace != B_RGB32 && destination.colorSpace != B_RGBA32)) {
		return B_BAD_VALUE;
	}
	// The part of the destination that the area reaches.
	IntRect target = IntRect(0, 0, area.Width() - 1, area.Height() - 1) & destination.Bounds();
	if (!target.IsValid())
		return B_OK;

	Painter painter(destination);
	painter.SetClipRect(target);
	painter.SetHighColor(make_color(0, 0, 0, 255));
	painter.FillRect(to_rect(target));

	std::lock_guard<std::mutex> locker(fLock);
	IntRect onScreen = area & Frame();
	if (onScreen.IsValid()) {
		painter.DrawBitmap(fScreen.View(), to_rect(onScreen),
			to_rect(onScreen.OffsetByCopy(-area.left, -area.top)));
	}
	return B_OK;
}

status_t
Display::CopyScreen(PixelBuffer* copy) const
{
	std::lock_guard<std::mutex> locker(fLock);
	return fScreen.Copy(copy);
}

rgb_color
Display::PixelAt(int32 x, int32 y) const
{
	std::lock_guard<std::mutex> locker(fLock);
	if (!Frame().Contains(x, y))
		return make_color(0, 0, 0, 255);
	rgb_color color = read_pixel(fScreen.View().PixelAt(x, y));
	color.alpha = 255;
	return color;
}

// Paints area of the screen anew: the desktop, then the shown windows from back to front.
// Called with the display locked.
void
Display::_Compose(const IntRect& dirty)
{
	IntRect area = dirty & Frame();
	if (!area.IsValid())
		return;

	Painter painter(fScreen.View());
	painter.SetClipRect(area);
	painter.SetHighColor(fDesktopColor);
	painter.FillRect(to_rect(area));
	for (auto window = fWindows.rbegin(); window != fWindows.rend(); ++window) {
		if (!(*window)->shown || (*window)->picture.InitCheck() != B_OK)
			continue;
		const IntRect& frame = (*window)->frame;
		IntRect part = area & frame;
		if (!part.IsValid())
			continue;
		painter.DrawBitmap((*window)->picture.View(),
			to_rect(part.OffsetByCopy(-frame.left, -frame.top)), to_rect(part));
	}
	fBackend->Present(fScreen.View(), area);
}

std::vector<Display::Window*>::iterator
Display::_Find(const Window* window)
{
	return std::find(fWindows.begin(), fWindows.end(), window);
}

} // namespace BPrivate
