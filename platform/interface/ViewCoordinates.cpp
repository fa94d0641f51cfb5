// Between a view's coordinates and its parent's, its host's and the screen's.
#include <View.h>

#include "server/Display.h"
#include "ViewHost.h"
#include "ViewPrivate.h"

using BPrivate::IntRect;
using BPrivate::view_state;

namespace {

// A view without a host is taken to lie at the screen's origin, so the screen conversions still
// give a result for it.
BPoint
TargetOriginOnScreen(const BView* view)
{
	BPrivate::ViewHost* host = view_state(view).host;
	return host != nullptr ? host->ScreenOrigin() : BPoint(0, 0);
}

} // namespace

namespace BPrivate {

IntRect
view_frame_in_target(const BView* view)
{
	IntRect frame = view_state(view).frame;
	// Each frame is relative to the parent, so the left-top of each ancestor is added on the way
	// up. A view at 5 in a parent at 10, in a top view at 100, lies at 115.
	for (const BView* parent = view_state(view).parent; parent != nullptr;
		 parent = view_state(parent).parent) {
		frame = frame.OffsetByCopy(view_state(parent).frame.left, view_state(parent).frame.top);
	}
	return frame;
}

IntRect
view_visible_in_target(const BView* view)
{
	IntRect visible = view_frame_in_target(view);
	for (const BView* parent = view_state(view).parent; parent != nullptr;
		 parent = view_state(parent).parent) {
		// Cutting by every ancestor, not just the parent, matters because a parent may itself
		// stick out of its own parent. Siblings lying on top and the size of the host's picture
		// are not considered here.
		visible = visible & view_frame_in_target(parent);
	}
	return visible;
}

} // namespace BPrivate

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
	// Adds the view's place in the host, then the host's place on the screen: x = 3 in a view at
	// 10 in a window at 200 gives 213. ConvertFromScreen subtracts the same two, so the pair must
	// change together.
	IntRect frame = BPrivate::view_frame_in_target(this);
	BPoint origin = TargetOriginOnScreen(this);
	return BPoint(point.x + frame.left + origin.x, point.y + frame.top + origin.y);
}

BPoint
BView::ConvertFromScreen(BPoint point) const
{
	IntRect frame = BPrivate::view_frame_in_target(this);
	BPoint origin = TargetOriginOnScreen(this);
	return BPoint(point.x - frame.left - origin.x, point.y - frame.top - origin.y);
}

BRect
BView::ConvertToScreen(BRect rect) const
{
	// Only the left-top corner is converted; the size carries over, as views are shifted and never
	// scaled.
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
BView::GetMouse(BPoint* location, uint32* buttons, bool checkQueue)
{
	(void)checkQueue;
	int32 x = 0;
	int32 y = 0;
	// The pointer comes in screen coordinates, and the result may lie outside the view.
	BPrivate::Display::Default().GetPointer(&x, &y);
	if (location != nullptr)
		*location = ConvertFromScreen(BPoint(x, y));
	if (buttons != nullptr)
		*buttons = 0;
}
