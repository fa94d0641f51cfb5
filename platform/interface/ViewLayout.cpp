// A view's frame: moving and resizing it, its children following their resizing modes, and
// repainting what that changed.
#include <View.h>

#include <algorithm>

#include "ViewHost.h"
#include "ViewPrivate.h"

using BPrivate::IntRect;
using BPrivate::round_to_pixel;
using BPrivate::view_state;

namespace {

// A rectangle that is not valid covers nothing, so its edges must not stretch the result. (0, 0,
// 9, 9) and (20, 0, 29, 9) give (0, 0, 29, 9).
IntRect
Bounding(const IntRect& a, const IntRect& b)
{
	if (!a.IsValid())
		return b;
	if (!b.IsValid())
		return a;
	return IntRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
		std::max(a.bottom, b.bottom));
}

// How an edge moves when the parent grows by delta, by the edge's rule.
int32
FollowEdge(int32 edge, uint32 rule, uint32 farRule, int32 delta)
{
	// For an edge at 50 and a delta of 10, the far rule gives 60, the centre rule 55 and any other
	// 50. The half is cut towards zero, so a delta of 5 moves a centred edge by 2. Two centred
	// edges move alike, which keeps the size.
	if (rule == farRule)
		return edge + delta;
	if (rule == _VIEW_CENTER_)
		return edge + delta / 2;
	return edge;
}

// Changes the view's frame (parent pixels) and lets its children follow; adds what must be
// repainted, in parent pixels, to *changed.
void
SetFrame(BView* view, const IntRect& newFrame, std::vector<IntRect>* changed)
{
	BView::State& state = view_state(view);
	IntRect oldFrame = state.frame;
	// An unchanged frame stops here: no repaint, no hooks and no visit to the children.
	if (newFrame == oldFrame)
		return;
	// Stored before the children and hooks run, so that they see the new frame.
	state.frame = newFrame;

	int32 dw = (newFrame.right - newFrame.left) - (oldFrame.right - oldFrame.left);
	int32 dh = (newFrame.bottom - newFrame.top) - (oldFrame.bottom - oldFrame.top);
	bool moved = newFrame.left != oldFrame.left || newFrame.top != oldFrame.top;
	bool resized = dw != 0 || dh != 0;

	// A move shifts the whole content, so both the place left and the place taken need painting.
	if (moved) {
		changed->push_back(oldFrame);
		changed->push_back(newFrame);
	} else if ((state.flags & B_FULL_UPDATE_ON_RESIZE) != 0) {
		changed->push_back(Bounding(oldFrame, newFrame));
	} else {
		// The parts that one of the frames covers and the other does not: the top-left corner
		// stays, so they lie along the right and the bottom.
		int32 right = std::max(oldFrame.right, newFrame.right);
		int32 bottom = std::max(oldFrame.bottom, newFrame.bottom);
		// Growing from (0, 0, 9, 9) to (0, 0, 14, 9) gives (10, 0, 14, 9) on the right; the bottom
		// strip would run from 10 to 9 and is empty. Shrinking back gives the same strip, now
		// uncovered.
		changed->push_back(
			IntRect(std::min(oldFrame.right, newFrame.right) + 1, newFrame.top, right, bottom));
		changed->push_back(
			IntRect(newFrame.left, std::min(oldFrame.bottom, newFrame.bottom) + 1, right, bottom));
	}

	if (resized) {
		// The children report in this view's pixels, so they fill a list of their own, which is
		// then shifted into the parent's. After a pure move they need no visit, as their frames
		// are relative to this view.
		std::vector<IntRect> childChanged;
		BPrivate::for_each_remaining(state.children,
			[&](BView* child) { BPrivate::view_follow_parent(child, dw, dh, &childChanged); });
		for (const IntRect& rect : childChanged)
			changed->push_back(rect.OffsetByCopy(newFrame.left, newFrame.top));
	}

	// The hooks come last, when the view and its children are in place. The view is still used
	// after a hook returns, so a hook must not delete it.
	if ((state.flags & B_FRAME_EVENTS) != 0) {
		if (moved)
			view->FrameMoved(BPoint(newFrame.left, newFrame.top));
		if (resized)
			view->FrameResized(newFrame.right - newFrame.left, newFrame.bottom - newFrame.top);
	}
}

// Repaints what SetFrame found changed, given in the pixels of view's parent.
void
InvalidateInParent(BView* view, const std::vector<IntRect>& changed)
{
	BView::State& state = view_state(view);
	if (state.host == nullptr || changed.empty())
		return;
	int32 dx = 0;
	int32 dy = 0;
	// A top view's frame is already in host pixels and is cut to the picture. For a child, the
	// block below switches to the parent's offset and visible part.
	IntRect clip = state.host->Picture().Bounds();
	if (state.parent != nullptr) {
		IntRect parentFrame = BPrivate::view_frame_in_target(state.parent);
		dx = parentFrame.left;
		dy = parentFrame.top;
		clip = BPrivate::view_visible_in_target(state.parent);
	}
	for (const IntRect& rect : changed)
		state.host->Invalidate(rect.OffsetByCopy(dx, dy) & clip);
}

} // namespace

namespace BPrivate {

IntRect
view_frame_from_rect(BRect rect)
{
	IntRect frame(round_to_pixel(rect.left), round_to_pixel(rect.top), round_to_pixel(rect.right),
		round_to_pixel(rect.bottom));
	// Edges in the wrong order collapse to zero pixels: 10 to 4 becomes 10 to 9.
	frame.right = std::max(frame.right, frame.left - 1);
	frame.bottom = std::max(frame.bottom, frame.top - 1);
	return frame;
}

void
view_follow_parent(BView* view, int32 dx, int32 dy, std::vector<IntRect>* changed)
{
	BView::State& state = view_state(view);
	uint32 mode = state.resizingMode;
	IntRect frame = state.frame;
	// Each edge follows its own rule. With the left edge fixed and the right one following, a view
	// from 10 to 49 becomes 10 to 69 when dx is 20; with both following it moves to 30 to 69.
	frame.left = FollowEdge(frame.left, (mode >> 12) & 0xF, _VIEW_RIGHT_, dx);
	frame.right = FollowEdge(frame.right, (mode >> 4) & 0xF, _VIEW_RIGHT_, dx);
	frame.top = FollowEdge(frame.top, (mode >> 8) & 0xF, _VIEW_BOTTOM_, dy);
	frame.bottom = FollowEdge(frame.bottom, mode & 0xF, _VIEW_BOTTOM_, dy);
	// A shrinking parent can push the right edge past the left: 10 to 49 with dx = −60 would end
	// at −11, and is held at 9.
	frame.right = std::max(frame.right, frame.left - 1);
	frame.bottom = std::max(frame.bottom, frame.top - 1);
	SetFrame(view, frame, changed);
}

} // namespace BPrivate

BRect
BView::Bounds() const
{
	const IntRect& frame = fState->frame;
	// Width is right minus left, one less than the number of pixels: a frame from 10 to 19 has
	// width 9, and an empty one −1.
	return BRect(0, 0, frame.right - frame.left, frame.bottom - frame.top);
}

BRect
BView::Frame() const
{
	return BPrivate::to_rect(fState->frame);
}

void
BView::ResizeTo(float width, float height)
{
	IntRect frame = fState->frame;
	// Uses the same measure as Bounds(), so a width of 9 covers ten pixels and −1, the least
	// allowed, covers none.
	frame.right = frame.left + std::max(round_to_pixel(width), int32(-1));
	frame.bottom = frame.top + std::max(round_to_pixel(height), int32(-1));
	std::vector<IntRect> changed;
	SetFrame(this, frame, &changed);
	// Comes after SetFrame, which fills the list; an unchanged frame leaves it empty and nothing
	// is repainted.
	InvalidateInParent(this, changed);
}

void
BView::ResizeBy(float dx, float dy)
{
	BRect bounds = Bounds();
	// The sum is rounded in ResizeTo, so a fraction is not carried over to the next call.
	ResizeTo(bounds.Width() + dx, bounds.Height() + dy);
}

void
BView::ResizeToPreferred()
{
	float width = 0;
	float height = 0;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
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
	// Both edges shift by the same whole number of pixels, which keeps the size exact; rounding
	// each edge by itself might not.
	frame = frame.OffsetByCopy(round_to_pixel(x) - frame.left, round_to_pixel(y) - frame.top);
	std::vector<IntRect> changed;
	SetFrame(this, frame, &changed);
	InvalidateInParent(this, changed);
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
	// Takes effect the next time the parent changes size; the frame stays as it is now.
	fState->resizingMode = mode;
}
