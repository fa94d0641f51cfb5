// What hosts (windows and bitmaps) need of their views beyond BView's public face: attaching a
// tree of views to a host, repainting it, and making it follow a resize; and the view's state
// itself, which the view's own files share.
//
// Every function is called with the view's host locked, or on a view attached to nothing by the
// one thread that uses it.
#ifndef VORN_INTERFACE_VIEW_PRIVATE_H
#define VORN_INTERFACE_VIEW_PRIVATE_H

#include <algorithm>
#include <vector>

#include <Font.h>
#include <GraphicsDefs.h>
#include <Point.h>
#include <View.h>

#include "render/IntRect.h"
#include "render/PixelBuffer.h"
#include "render/PixelBufferView.h"

namespace BPrivate {
class Painter;
class ViewHost;
} // namespace BPrivate

class B_HIDDEN BView::State {
public:
	// In the parent's pixels.
	BPrivate::IntRect frame;
	uint32 resizingMode = 0;
	uint32 flags = 0;

	BView* parent = nullptr;
	// Set on every view of a tree attached to a window or a bitmap.
	BPrivate::ViewHost* host = nullptr;
	std::vector<BView*> children;

	rgb_color highColor = {0, 0, 0, 255};
	rgb_color lowColor = {255, 255, 255, 255};
	rgb_color viewColor = {255, 255, 255, 255};
	drawing_mode drawingMode = B_OP_COPY;
	BFont font;
	BPoint penLocation;

	// The view's own copy of its view bitmap; InitCheck() not B_OK when it has none.
	BPrivate::PixelBuffer viewBitmap;
	uint32 viewBitmapFollow = 0;
	uint32 viewBitmapOptions = 0;

	// While the window repaints the view: drawing is cut to updateClip (window pixels).
	bool inUpdate = false;
	BPrivate::IntRect updateClip;
};

namespace BPrivate {

class ViewAccess {
public:
	static BView::State& StateOf(const BView* view) { return *view->fState; }
};

inline BView::State&
view_state(const BView* view)
{
	return ViewAccess::StateOf(view);
}

// Calls function(view) for each view of views as they stand now, passing over one that an
// earlier call took out of views: the hooks a call runs may remove or delete views. views must
// outlive the calls.
template<typename Function>
void
for_each_remaining(const std::vector<BView*>& views, Function function)
{
	for (BView* view : std::vector<BView*>(views)) {
		if (std::find(views.begin(), views.end(), view) != views.end())
			function(view);
	}
}

// True when the view has a parent or belongs to a host.
bool view_is_attached(const BView* view);

// Gives view and its descendants their host and calls AttachedToWindow on each, parents before
// children.
void view_attach(BView* view, ViewHost* host);
// Calls DetachedFromWindow on view and its descendants, parents first, and takes their host
// away. The view's parent link (or its place in the host's list) is the caller's to cut.
void view_detach(BView* view);

// The first view named name among views and their descendants, or null.
BView* view_find(const std::vector<BView*>& views, const char* name);

// Repaints the part area (target pixels) of view and its descendants into target: view colour,
// view bitmap, Draw, then the children. parentOrigin is where the parent's (0, 0) lies in the
// target, parentClip the part of the target that the parent shows.
void view_paint(BView* view, const PixelBufferView& target, const IntRect& area,
	int32 parentOriginX, int32 parentOriginY, const IntRect& parentClip);
// Whether view_paint of view fills all of area (in the parent's pixels) with its view colour
// first, so that nothing painted there before shows.
bool view_paint_hides(const BView* view, const IntRect& area);
// Paints the view bitmap of the view whose frame (target pixels) is frame with painter, whose
// clip is clip.
void view_paint_bitmap(const BView::State& state, const IntRect& frame, const IntRect& clip,
	Painter* painter);

// A frame in whole pixels; one that ends before it starts covers nothing (right = left − 1).
IntRect view_frame_from_rect(BRect rect);
// The parent's size changed by dx, dy: moves and resizes view as its resizing mode says. Adds
// to *changed, in the parent's pixels, what must be repainted for it.
void view_follow_parent(BView* view, int32 dx, int32 dy, std::vector<IntRect>* changed);

// The view's frame in its host's pixels, and the part of it that its ancestors let show (the
// frame's left-top as origin when the view is on its own).
IntRect view_frame_in_target(const BView* view);
IntRect view_visible_in_target(const BView* view);

// Where a drawing call of the view goes.
struct DrawingTarget {
	PixelBufferView pixels;
	// What the call may change, in target pixels: the visible part of the view, cut to the area
	// being repainted during an update.
	IntRect clip;
	// Where the view's (0, 0) lies in the target.
	int32 originX = 0;
	int32 originY = 0;
	// The host whose picture the call changes, to pass the change on.
	ViewHost* host = nullptr;
};
// false when the view draws nowhere: attached to nothing, to a failed bitmap or window picture,
// or with nothing of it visible.
bool view_drawing_target(const BView* view, DrawingTarget* target);

} // namespace BPrivate

#endif
