#include <View.h>

#include <algorithm>
#include <cstring>

#include <Bitmap.h>
#include <Window.h>

#include "render/ColorSpace.h"
#include "render/Painter.h"
#include "server/Display.h"
#include "ViewPrivate.h"
#include "WindowPrivate.h"

using BPrivate::IntRect;

namespace {

int32
round_value(float value)
{
	int32 pixel = 0;
	BPrivate::round_coordinate(value, &pixel);
	return pixel;
}

// A frame in whole pixels; one that ends before it starts covers nothing (right = left − 1).
IntRect
frame_from_rect(BRect rect)
{
	IntRect frame(round_value(rect.left), round_value(rect.top), round_value(rect.right),
		round_value(rect.bottom));
	frame.right = std::max(frame.right, frame.left - 1);
	frame.bottom = std::max(frame.bottom, frame.top - 1);
	return frame;
}

BRect
to_rect(const IntRect& rect)
{
	return BRect(rect.left, rect.top, rect.right, rect.bottom);
}

IntRect
bounding(const IntRect& a, const IntRect& b)
{
	if (!a.IsValid())
		return b;
	if (!b.IsValid())
		return a;
	return IntRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
		std::max(a.bottom, b.bottom));
}

int32
floor_divide(int64 value, int64 divisor)
{
	return int32(value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor));
}

// How an edge moves when the parent grows by delta, by the edge's rule.
int32
follow_edge(int32 edge, uint32 rule, uint32 farRule, int32 delta)
{
	if (rule == farRule)
		return edge + delta;
	if (rule == _VIEW_CENTER_)
		return edge + delta / 2;
	return edge;
}

// Changes the view's frame (parent pixels) and lets its children follow; adds what must be
// repainted, in parent pixels, to *changed.
void
set_frame(BView* view, const IntRect& newFrame, std::vector<IntRect>* changed)
{
	BView::State& state = *view->PrivateState();
	IntRect oldFrame = state.frame;
	if (newFrame == oldFrame)
		return;
	state.frame = newFrame;

	int32 dw = (newFrame.right - newFrame.left) - (oldFrame.right - oldFrame.left);
	int32 dh = (newFrame.bottom - newFrame.top) - (oldFrame.bottom - oldFrame.top);
	bool moved = newFrame.left != oldFrame.left || newFrame.top != oldFrame.top;
	bool resized = dw != 0 || dh != 0;

	if (moved) {
		changed->push_back(oldFrame);
		changed->push_back(newFrame);
	} else if ((state.flags & B_FULL_UPDATE_ON_RESIZE) != 0) {
		changed->push_back(bounding(oldFrame, newFrame));
	} else {
		// The parts that one of the frames covers and the other does not: the top-left corner
		// stays, so they lie along the right and the bottom.
		int32 right = std::max(oldFrame.right, newFrame.right);
		int32 bottom = std::max(oldFrame.bottom, newFrame.bottom);
		changed->push_back(IntRect(std::min(oldFrame.right, newFrame.right) + 1, newFrame.top,
			right, bottom));
		changed->push_back(IntRect(newFrame.left, std::min(oldFrame.bottom, newFrame.bottom) + 1,
			right, bottom));
	}

	if (resized) {
		std::vector<IntRect> childChanged;
		for (BView* child : std::vector<BView*>(state.children))
			BPrivate::view_follow_parent(child, dw, dh, &childChanged);
		for (const IntRect& rect : childChanged)
			changed->push_back(rect.OffsetByCopy(newFrame.left, newFrame.top));
	}

	if ((state.flags & B_FRAME_EVENTS) != 0) {
		if (moved)
			view->FrameMoved(BPoint(newFrame.left, newFrame.top));
		if (resized)
			view->FrameResized(newFrame.right - newFrame.left, newFrame.bottom - newFrame.top);
	}
}

// Repaints what set_frame found changed, given in the pixels of view's parent.
void
invalidate_in_parent(BView* view, const std::vector<IntRect>& changed)
{
	BView::State& state = *view->PrivateState();
	if (state.window == nullptr || changed.empty())
		return;
	int32 dx = 0;
	int32 dy = 0;
	IntRect clip = BPrivate::window_picture(state.window).Bounds();
	if (state.parent != nullptr) {
		IntRect parentFrame = BPrivate::view_frame_in_target(state.parent);
		dx = parentFrame.left;
		dy = parentFrame.top;
		clip = BPrivate::view_visible_in_target(state.parent);
	}
	for (const IntRect& rect : changed)
		BPrivate::window_invalidate(state.window, rect.OffsetByCopy(dx, dy) & clip);
}

// The list the view is in: its parent's children; null for a view on its own or in a window or
// bitmap (whose lists are theirs).
const std::vector<BView*>*
sibling_list(const BView* view)
{
	BView* parent = view->PrivateState()->parent;
	return parent != nullptr ? &parent->PrivateState()->children : nullptr;
}

bool
is_child(const BView* view, const BView* child)
{
	const std::vector<BView*>& children = view->PrivateState()->children;
	return std::find(children.begin(), children.end(), child) != children.end();
}

BPoint
target_origin_on_screen(const BView* view)
{
	BWindow* window = view->PrivateState()->window;
	if (window == nullptr)
		return BPoint(0, 0);
	return window->Frame().LeftTop();
}

} // namespace

namespace BPrivate {

bool
view_is_attached(const BView* view)
{
	const BView::State& state = *view->PrivateState();
	return state.parent != nullptr || state.window != nullptr || state.bitmap != nullptr;
}

void
view_attach(BView* view, BWindow* window, BBitmap* bitmap)
{
	BView::State& state = *view->PrivateState();
	state.window = window;
	state.bitmap = bitmap;
	view->AttachedToWindow();
	for (BView* child : std::vector<BView*>(state.children)) {
		// A hook may have removed (or deleted) a child meanwhile.
		if (is_child(view, child))
			view_attach(child, window, bitmap);
	}
}

void
view_detach(BView* view)
{
	BView::State& state = *view->PrivateState();
	if (state.window != nullptr || state.bitmap != nullptr)
		view->DetachedFromWindow();
	for (BView* child : std::vector<BView*>(state.children)) {
		if (is_child(view, child))
			view_detach(child);
	}
	state.window = nullptr;
	state.bitmap = nullptr;
	state.inUpdate = false;
}

IntRect
view_frame_in_target(const BView* view)
{
	IntRect frame = view->PrivateState()->frame;
	for (const BView* parent = view->PrivateState()->parent; parent != nullptr;
		parent = parent->PrivateState()->parent) {
		frame = frame.OffsetByCopy(parent->PrivateState()->frame.left,
			parent->PrivateState()->frame.top);
	}
	return frame;
}

IntRect
view_visible_in_target(const BView* view)
{
	IntRect visible = view_frame_in_target(view);
	for (const BView* parent = view->PrivateState()->parent; parent != nullptr;
		parent = parent->PrivateState()->parent) {
		visible = visible & view_frame_in_target(parent);
	}
	return visible;
}

bool
view_drawing_target(const BView* view, DrawingTarget* target)
{
	const BView::State& state = *view->PrivateState();
	PixelBufferView pixels;
	if (state.window != nullptr) {
		pixels = window_picture(state.window);
	} else if (state.bitmap != nullptr) {
		const BBitmap* bitmap = state.bitmap;
		if (bitmap->InitCheck() != B_OK || !is_drawable(bitmap->ColorSpace()))
			return false;
		pixels.bits = static_cast<uint8*>(bitmap->Bits());
		pixels.width = bitmap->Bounds().IntegerWidth() + 1;
		pixels.height = bitmap->Bounds().IntegerHeight() + 1;
		pixels.bytesPerRow = bitmap->BytesPerRow();
		pixels.colorSpace = bitmap->ColorSpace();
	} else {
		return false;
	}
	if (!pixels.IsValid() || pixels.IsEmpty())
		return false;

	IntRect frame = view_frame_in_target(view);
	IntRect clip = view_visible_in_target(view) & pixels.Bounds();
	if (state.inUpdate)
		clip = clip & state.updateClip;
	if (!clip.IsValid())
		return false;

	target->pixels = pixels;
	target->clip = clip;
	target->originX = frame.left;
	target->originY = frame.top;
	target->window = state.window;
	return true;
}

void
view_paint(BView* view, const PixelBufferView& target, const IntRect& area, int32 parentOriginX,
	int32 parentOriginY, const IntRect& parentClip)
{
	BView::State& state = *view->PrivateState();
	IntRect frame = state.frame.OffsetByCopy(parentOriginX, parentOriginY);
	IntRect clip = frame & parentClip & area & target.Bounds();
	if (!clip.IsValid())
		return;

	Painter painter(target);
	painter.SetClipRect(clip);
	if (state.viewColor != B_TRANSPARENT_COLOR) {
		painter.SetHighColor(state.viewColor);
		painter.FillRect(to_rect(clip));
	}

	if (state.viewBitmap.InitCheck() == B_OK && state.viewBitmap.Width() > 0
		&& state.viewBitmap.Height() > 0) {
		int32 bitmapWidth = state.viewBitmap.Width();
		int32 bitmapHeight = state.viewBitmap.Height();
		int32 viewWidth = frame.Width();
		int32 viewHeight = frame.Height();
		uint32 follow = state.viewBitmapFollow;
		uint32 leftRule = (follow >> 12) & 0xF;
		uint32 rightRule = (follow >> 4) & 0xF;
		uint32 topRule = (follow >> 8) & 0xF;
		uint32 bottomRule = follow & 0xF;

		int32 x = frame.left;
		if (leftRule == _VIEW_RIGHT_ && rightRule == _VIEW_RIGHT_)
			x += viewWidth - bitmapWidth;
		else if (leftRule == _VIEW_CENTER_ && rightRule == _VIEW_CENTER_)
			x += (viewWidth - bitmapWidth) / 2;
		int32 y = frame.top;
		if (topRule == _VIEW_BOTTOM_ && bottomRule == _VIEW_BOTTOM_)
			y += viewHeight - bitmapHeight;
		else if (topRule == _VIEW_CENTER_ && bottomRule == _VIEW_CENTER_)
			y += (viewHeight - bitmapHeight) / 2;

		// The tiles that meet the clip: just the one at (x, y) without tiling.
		auto tiles = [](int32 start, int32 size, int32 low, int32 high, bool tile, int32* first,
			int32* last) {
			*first = tile ? floor_divide(int64(low) - start, size) : 0;
			*last = tile ? floor_divide(int64(high) - start, size) : 0;
		};
		int32 firstColumn, lastColumn, firstRow, lastRow;
		tiles(x, bitmapWidth, clip.left, clip.right,
			(state.viewBitmapOptions & B_TILE_BITMAP_X) != 0, &firstColumn, &lastColumn);
		tiles(y, bitmapHeight, clip.top, clip.bottom,
			(state.viewBitmapOptions & B_TILE_BITMAP_Y) != 0, &firstRow, &lastRow);

		painter.SetDrawingMode(B_OP_OVER);
		BRect source(0, 0, bitmapWidth - 1, bitmapHeight - 1);
		for (int32 row = firstRow; row <= lastRow; row++) {
			for (int32 column = firstColumn; column <= lastColumn; column++) {
				float left = float(int64(x) + int64(column) * bitmapWidth);
				float top = float(int64(y) + int64(row) * bitmapHeight);
				painter.DrawBitmap(state.viewBitmap.View(), source,
					BRect(left, top, left + bitmapWidth - 1, top + bitmapHeight - 1));
			}
		}
	}

	if ((state.flags & B_WILL_DRAW) != 0) {
		state.inUpdate = true;
		state.updateClip = clip;
		view->Draw(to_rect(clip.OffsetByCopy(-frame.left, -frame.top)));
		state.inUpdate = false;
	}

	for (BView* child : std::vector<BView*>(state.children)) {
		// Draw may have removed (or deleted) a child meanwhile.
		if (is_child(view, child))
			view_paint(child, target, area, frame.left, frame.top, clip);
	}
}

void
view_follow_parent(BView* view, int32 dx, int32 dy, std::vector<IntRect>* changed)
{
	BView::State& state = *view->PrivateState();
	uint32 mode = state.resizingMode;
	IntRect frame = state.frame;
	frame.left = follow_edge(frame.left, (mode >> 12) & 0xF, _VIEW_RIGHT_, dx);
	frame.right = follow_edge(frame.right, (mode >> 4) & 0xF, _VIEW_RIGHT_, dx);
	frame.top = follow_edge(frame.top, (mode >> 8) & 0xF, _VIEW_BOTTOM_, dy);
	frame.bottom = follow_edge(frame.bottom, mode & 0xF, _VIEW_BOTTOM_, dy);
	frame.right = std::max(frame.right, frame.left - 1);
	frame.bottom = std::max(frame.bottom, frame.top - 1);
	set_frame(view, frame, changed);
}

} // namespace BPrivate

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	:
	BHandler(name),
	fState(new State)
{
	fState->frame = frame_from_rect(frame);
	fState->resizingMode = resizingMode;
	fState->flags = flags;
	fState->font = *be_plain_font;
}

BView::~BView()
{
	RemoveSelf();
	State& state = *fState;
	while (!state.children.empty()) {
		BView* child = state.children.back();
		state.children.pop_back();
		child->fState->parent = nullptr;
		delete child;
	}
}

void
BView::AttachedToWindow()
{
}

void
BView::DetachedFromWindow()
{
}

void
BView::Draw(BRect updateRect)
{
	(void)updateRect;
}

void
BView::FrameMoved(BPoint newPosition)
{
	(void)newPosition;
}

void
BView::FrameResized(float newWidth, float newHeight)
{
	(void)newWidth;
	(void)newHeight;
}

void
BView::GetPreferredSize(float* width, float* height)
{
	BRect bounds = Bounds();
	if (width != nullptr)
		*width = bounds.Width();
	if (height != nullptr)
		*height = bounds.Height();
}

void
BView::ResizeToPreferred()
{
	float width = 0;
	float height = 0;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

BWindow*
BView::Window() const
{
	return fState->window;
}

BView*
BView::Parent() const
{
	return fState->parent;
}

void
BView::AddChild(BView* child, BView* before)
{
	if (child == nullptr || child == this || BPrivate::view_is_attached(child))
		return;
	// A view cannot hold one of its own ancestors.
	for (const BView* ancestor = fState->parent; ancestor != nullptr;
		ancestor = ancestor->fState->parent) {
		if (ancestor == child)
			return;
	}

	State& state = *fState;
	auto position = std::find(state.children.begin(), state.children.end(), before);
	state.children.insert(position, child);
	child->fState->parent = this;
	if (state.window != nullptr || state.bitmap != nullptr)
		BPrivate::view_attach(child, state.window, state.bitmap);
	if (state.window != nullptr)
		BPrivate::window_invalidate(state.window, BPrivate::view_visible_in_target(child));
}

bool
BView::RemoveChild(BView* child)
{
	if (child == nullptr || child->fState->parent != this)
		return false;

	State& state = *fState;
	if (state.window != nullptr)
		BPrivate::window_invalidate(state.window, BPrivate::view_visible_in_target(child));
	BPrivate::view_detach(child);
	state.children.erase(std::find(state.children.begin(), state.children.end(), child));
	child->fState->parent = nullptr;
	return true;
}

bool
BView::RemoveSelf()
{
	State& state = *fState;
	if (state.parent != nullptr)
		return state.parent->RemoveChild(this);
	if (state.window != nullptr)
		return state.window->RemoveChild(this);
	if (state.bitmap != nullptr)
		return state.bitmap->RemoveChild(this);
	return false;
}

int32
BView::CountChildren() const
{
	return int32(fState->children.size());
}

BView*
BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return nullptr;
	return fState->children[index];
}

BView*
BView::NextSibling() const
{
	if (const std::vector<BView*>* siblings = sibling_list(this)) {
		auto found = std::find(siblings->begin(), siblings->end(), this);
		if (found != siblings->end() && ++found != siblings->end())
			return *found;
		return nullptr;
	}

	if (fState->window != nullptr) {
		int32 count = fState->window->CountChildren();
		for (int32 i = 0; i + 1 < count; i++) {
			if (fState->window->ChildAt(i) == this)
				return fState->window->ChildAt(i + 1);
		}
	} else if (fState->bitmap != nullptr) {
		int32 count = fState->bitmap->CountChildren();
		for (int32 i = 0; i + 1 < count; i++) {
			if (fState->bitmap->ChildAt(i) == this)
				return fState->bitmap->ChildAt(i + 1);
		}
	}
	return nullptr;
}

BView*
BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (BView* child : fState->children) {
		if (child->Name() != nullptr && std::strcmp(child->Name(), name) == 0)
			return child;
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

BRect
BView::Bounds() const
{
	const IntRect& frame = fState->frame;
	return BRect(0, 0, frame.right - frame.left, frame.bottom - frame.top);
}

BRect
BView::Frame() const
{
	return to_rect(fState->frame);
}

void
BView::ResizeTo(float width, float height)
{
	IntRect frame = fState->frame;
	frame.right = frame.left + std::max(round_value(width), int32(-1));
	frame.bottom = frame.top + std::max(round_value(height), int32(-1));
	std::vector<IntRect> changed;
	set_frame(this, frame, &changed);
	invalidate_in_parent(this, changed);
}

void
BView::ResizeBy(float dx, float dy)
{
	BRect bounds = Bounds();
	ResizeTo(bounds.Width() + dx, bounds.Height() + dy);
}

void
BView::MoveTo(BPoint where)
{
	MoveTo(where.x, where.y);
}

void
BView::MoveTo(float x, float y)
{
	IntRect frame = fState->frame;
	frame = frame.OffsetByCopy(round_value(x) - frame.left, round_value(y) - frame.top);
	std::vector<IntRect> changed;
	set_frame(this, frame, &changed);
	invalidate_in_parent(this, changed);
}

void
BView::MoveBy(float dx, float dy)
{
	MoveTo(fState->frame.left + dx, fState->frame.top + dy);
}

uint32
BView::ResizingMode() const
{
	return fState->resizingMode;
}

void
BView::SetResizingMode(uint32 mode)
{
	fState->resizingMode = mode;
}

uint32
BView::Flags() const
{
	return fState->flags;
}

void
BView::SetFlags(uint32 flags)
{
	fState->flags = flags;
}

BPoint
BView::ConvertToParent(BPoint point) const
{
	return BPoint(point.x + fState->frame.left, point.y + fState->frame.top);
}

BPoint
BView::ConvertFromParent(BPoint point) const
{
	return BPoint(point.x - fState->frame.left, point.y - fState->frame.top);
}

BRect
BView::ConvertToParent(BRect rect) const
{
	return rect.OffsetByCopy(fState->frame.left, fState->frame.top);
}

BRect
BView::ConvertFromParent(BRect rect) const
{
	return rect.OffsetByCopy(-fState->frame.left, -fState->frame.top);
}

BPoint
BView::ConvertToScreen(BPoint point) const
{
	IntRect frame = BPrivate::view_frame_in_target(this);
	BPoint origin = target_origin_on_screen(this);
	return BPoint(point.x + frame.left + origin.x, point.y + frame.top + origin.y);
}

BPoint
BView::ConvertFromScreen(BPoint point) const
{
	IntRect frame = BPrivate::view_frame_in_target(this);
	BPoint origin = target_origin_on_screen(this);
	return BPoint(point.x - frame.left - origin.x, point.y - frame.top - origin.y);
}

BRect
BView::ConvertToScreen(BRect rect) const
{
	BPoint leftTop = ConvertToScreen(rect.LeftTop());
	return rect.OffsetToCopy(leftTop.x, leftTop.y);
}

BRect
BView::ConvertFromScreen(BRect rect) const
{
	BPoint leftTop = ConvertFromScreen(rect.LeftTop());
	return rect.OffsetToCopy(leftTop.x, leftTop.y);
}

void
BView::SetHighColor(rgb_color color)
{
	fState->highColor = color;
}

void
BView::SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetHighColor(make_color(red, green, blue, alpha));
}

rgb_color
BView::HighColor() const
{
	return fState->highColor;
}

void
BView::SetLowColor(rgb_color color)
{
	fState->lowColor = color;
}

void
BView::SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetLowColor(make_color(red, green, blue, alpha));
}

rgb_color
BView::LowColor() const
{
	return fState->lowColor;
}

void
BView::SetViewColor(rgb_color color)
{
	fState->viewColor = color;
}

void
BView::SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetViewColor(make_color(red, green, blue, alpha));
}

rgb_color
BView::ViewColor() const
{
	return fState->viewColor;
}

void
BView::SetDrawingMode(drawing_mode mode)
{
	if (mode <= B_OP_ALPHA)
		fState->drawingMode = mode;
}

drawing_mode
BView::DrawingMode() const
{
	return fState->drawingMode;
}

void
BView::SetViewBitmap(const BBitmap* bitmap, uint32 followFlags, uint32 options)
{
	State& state = *fState;
	state.viewBitmap.Unset();
	if (bitmap != nullptr && bitmap->InitCheck() == B_OK
		&& BPrivate::is_drawable(bitmap->ColorSpace())) {
		int32 width = bitmap->Bounds().IntegerWidth() + 1;
		int32 height = bitmap->Bounds().IntegerHeight() + 1;
		if (state.viewBitmap.SetTo(width, height, bitmap->ColorSpace()) == B_OK) {
			const uint8* source = static_cast<const uint8*>(bitmap->Bits());
			size_t rowBytes = size_t(width) * 4;
			for (int32 y = 0; y < height; y++) {
				std::memcpy(state.viewBitmap.View().RowAt(y),
					source + size_t(y) * size_t(bitmap->BytesPerRow()), rowBytes);
			}
		}
	}
	state.viewBitmapFollow = followFlags;
	state.viewBitmapOptions = options;
	if (state.window != nullptr)
		BPrivate::window_invalidate(state.window, BPrivate::view_visible_in_target(this));
}

void
BView::ClearViewBitmap()
{
	SetViewBitmap(nullptr);
}

void
BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == nullptr)
		return;
	State& state = *fState;
	BFont::Face face = (mask & B_FONT_FAMILY_AND_STYLE) != 0
		? font->FaceKind() : state.font.FaceKind();
	float size = (mask & B_FONT_SIZE) != 0 ? font->Size() : state.font.Size();
	state.font = BFont(face, size);
}

void
BView::GetFont(BFont* font) const
{
	if (font != nullptr)
		*font = fState->font;
}

void
BView::SetFontSize(float size)
{
	fState->font.SetSize(size);
}

void
BView::GetFontHeight(font_height* height) const
{
	fState->font.GetHeight(height);
}

float
BView::StringWidth(const char* text) const
{
	return fState->font.StringWidth(text);
}

float
BView::StringWidth(const char* text, int32 length) const
{
	return fState->font.StringWidth(text, length);
}

void
BView::MovePenTo(BPoint point)
{
	fState->penLocation = point;
}

void
BView::MovePenTo(float x, float y)
{
	MovePenTo(BPoint(x, y));
}

void
BView::MovePenBy(float dx, float dy)
{
	fState->penLocation += BPoint(dx, dy);
}

BPoint
BView::PenLocation() const
{
	return fState->penLocation;
}

void
BView::Invalidate(BRect rect)
{
	State& state = *fState;
	if (state.window == nullptr)
		return;
	IntRect area;
	if (!BPrivate::round_rect(rect, &area))
		return;
	IntRect frame = BPrivate::view_frame_in_target(this);
	BPrivate::window_invalidate(state.window,
		area.OffsetByCopy(frame.left, frame.top) & BPrivate::view_visible_in_target(this));
}

void
BView::Invalidate()
{
	Invalidate(Bounds());
}

void
BView::Flush() const
{
	if (fState->window != nullptr)
		fState->window->Flush();
}

void
BView::Sync() const
{
	if (fState->window != nullptr)
		fState->window->Sync();
}

void
BView::GetMouse(BPoint* location, uint32* buttons, bool checkQueue)
{
	(void)checkQueue;
	int32 x = 0;
	int32 y = 0;
	BPrivate::Display::Default().GetPointer(&x, &y);
	if (location != nullptr)
		*location = ConvertFromScreen(BPoint(x, y));
	if (buttons != nullptr)
		*buttons = 0;
}
