// Repainting a tree of views into its host's picture, and where a view's drawing calls go.
#include <View.h>

#include "render/Painter.h"
#include "ViewHost.h"
#include "ViewPrivate.h"

using BPrivate::IntRect;
using BPrivate::view_state;

namespace BPrivate {

// Fills *target only when it returns true; false means that there is nothing to draw into or
// nothing visible.
bool
view_drawing_target(const BView* view, DrawingTarget* target)
{
	const BView::State& state = view_state(view);
	if (state.host == nullptr)
		return false;
	PixelBufferView pixels = state.host->Picture();
	if (!pixels.IsValid() || pixels.IsEmpty())
		return false;

	IntRect frame = view_frame_in_target(view);
	IntRect clip = view_visible_in_target(view) & pixels.Bounds();
	// While Draw runs for a repaint, drawing is also held to the part being repainted.
	if (state.inUpdate)
		clip = clip & state.updateClip;
	if (!clip.IsValid())
		return false;

	target->pixels = pixels;
	target->clip = clip;
	target->originX = frame.left;
	target->originY = frame.top;
	target->host = state.host;
	return true;
}

// area and parentClip are in target pixels, and the parent's origin turns the frame into them.
// Paints background, bitmap, Draw and then children, so that later layers lie on top.
void
view_paint(BView* view, const PixelBufferView& target, const IntRect& area, int32 parentOriginX,
	int32 parentOriginY, const IntRect& parentClip)
{
	BView::State& state = view_state(view);
	IntRect frame = state.frame.OffsetByCopy(parentOriginX, parentOriginY);
	// An empty clip ends the whole branch, as children are cut to it too.
	IntRect clip = frame & parentClip & area & target.Bounds();
	if (!clip.IsValid())
		return;

	Painter painter(target);
	painter.SetClipRect(clip);
	if (state.viewColor != B_TRANSPARENT_COLOR) {
		painter.SetHighColor(state.viewColor);
		painter.FillRect(to_rect(clip));
	}
	view_paint_bitmap(state, frame, clip, &painter);

	if ((state.flags & B_WILL_DRAW) != 0) {
		state.inUpdate = true;
		state.updateClip = clip;
		// Draw gets view coordinates: with the frame at 20, a clip from 25 to 40 is passed as 5 to
		// 20.
		view->Draw(to_rect(clip.OffsetByCopy(-frame.left, -frame.top)));
		state.inUpdate = false;
	}

	for_each_remaining(state.children,
		[&](BView* child) { view_paint(child, target, area, frame.left, frame.top, clip); });
}

// True when the view's background fill alone covers area, which is in the parent's pixels like the
// frame.
bool
view_paint_hides(const BView* view, const IntRect& area)
{
	const BView::State& state = view_state(view);
	return state.viewColor != B_TRANSPARENT_COLOR && state.frame.Contains(area);
}

} // namespace BPrivate
