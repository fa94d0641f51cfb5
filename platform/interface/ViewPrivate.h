// What windows and bitmaps need of their views beyond BView's public face: attaching a tree of
// views to them, repainting it, and making it follow a resize; and the view's state itself.
//
// Every function is called with the view's window (or bitmap) locked, or on a view attached to
// nothing by the one thread that uses it.
#ifndef VORN_INTERFACE_VIEW_PRIVATE_H
#define VORN_INTERFACE_VIEW_PRIVATE_H

#include <vector>

#include <Font.h>
#include <GraphicsDefs.h>
#include <Point.h>
#include <View.h>

#include "render/IntRect.h"
#include "render/PixelBuffer.h"
#include "render/PixelBufferView.h"

class BView::State {
public:
	// In the parent's pixels.
	BPrivate::IntRect frame;
	uint32 resizingMode = 0;
	uint32 flags = 0;

	BView* parent = nullptr;
	// Set on every view of a tree attached to a window or a bitmap.
	BWindow* window = nullptr;
	BBitmap* bitmap = nullptr;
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

// True when the view has a parent or belongs to a window or a bitmap.
bool view_is_attached(const BView* view);

// Gives view and its descendants their window (or bitmap) and calls AttachedToWindow on each,
// parents before children.
void view_attach(BView* view, BWindow* window, BBitmap* bitmap);
// Calls DetachedFromWindow on view and its descendants, parents first, and takes their window
// and bitmap away. The view's parent link is the caller's to cut.
void view_detach(BView* view);

// Repaints the part area (target pixels) of view and its descendants into target: view colour,
// view bitmap, Draw, then the children. parentOrigin is where the parent's (0, 0) lies in the
// target, parentClip the part of the target that the parent shows.
void view_paint(BView* view, const PixelBufferView& target, const IntRect& area,
	int32 parentOriginX, int32 parentOriginY, const IntRect& parentClip);

// The parent's size changed by dx, dy: moves and resizes view as its resizing mode says. Adds
// to *changed, in the parent's pixels, what must be repainted for it.
void view_follow_parent(BView* view, int32 dx, int32 dy, std::vector<IntRect>* changed);

// The view's frame in its window's (or bitmap's) pixels, and the part of it that its ancestors
// let show (the frame's left-top as origin when the view is on its own).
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
	// The window whose picture the call changes, to pass the change on; null for a bitmap.
	BWindow* window = nullptr;
};
// false when the view draws nowhere: attached to nothing, to a failed bitmap or window picture,
// or with nothing of it visible.
bool view_drawing_target(const BView* view, DrawingTarget* target);

} // namespace BPrivate

#endif
