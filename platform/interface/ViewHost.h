// ViewHost: what a tree of views is attached to, a window or a bitmap. The host keeps the list
// of its top views and gives the views what they need of it: the picture they draw into, a way
// to have an area repainted, and word of what was drawn.
//
// The views call only the virtual calls; the window's and the bitmap's state implement them.
// The list of top views belongs to the tree of views (ViewTree.cpp): the host holds it and
// calls it, so that attaching and detaching is written once for both kinds of host. Every call
// is made with the host locked (the window's or the bitmap's lock).
#ifndef VORN_INTERFACE_VIEW_HOST_H
#define VORN_INTERFACE_VIEW_HOST_H

#include <vector>

#include <Point.h>

#include "render/IntRect.h"
#include "render/PixelBufferView.h"

class BView;
class BWindow;

namespace BPrivate {

class ViewHost {
public:
	// The pixels the views draw into, in host pixels; an empty view when there are none to
	// draw into (a failed picture or bitmap, a colour space views cannot draw in).
	virtual PixelBufferView Picture() const = 0;
	// Asks for area (host pixels) to be repainted soon; a host without an update cycle ignores
	// it.
	virtual void Invalidate(const IntRect& area) = 0;
	// area (host pixels) was drawn outside an update; a host that shows nothing ignores it.
	virtual void Drawn(const IntRect& area) = 0;
	// The window that is the host, or null.
	virtual BWindow* Window() const = 0;
	// Flush passes what was drawn on to the screen without waiting; Sync returns once the
	// screen shows all the host was told (BWindow::Flush and Sync). A host that shows nothing
	// has nothing to do.
	virtual void Flush() {}
	virtual void Sync() {}
	// Where the host's (0, 0) lies on the screen; a host that is not on the screen counts as
	// lying at the screen's origin.
	virtual BPoint ScreenOrigin() const { return BPoint(0, 0); }
	// Whether the host's picture is shown with its alpha (a window a compositor blends over what
	// lies behind it): a view bitmap is then copied in as it is, alpha and all, not drawn over
	// the view's colour.
	virtual bool KeepsAlpha() const { return false; }

	// Attaches view, which must be attached to nothing, as a top view before the top view
	// before (at the end when before is null or not one), and has it painted. A null or
	// attached view is refused and nothing changes.
	void AddChild(BView* view, BView* before);
	// Takes a top view off the list and detaches it with its children; false when view is not
	// a top view.
	bool RemoveChild(BView* view);
	// Detaches every top view and deletes it, the ones a hook adds meanwhile too; a view that a
	// hook deletes is not deleted again.
	void DeleteChildren();

	int32 CountChildren() const { return int32(fChildren.size()); }
	// The top view at index, or null.
	BView* ChildAt(int32 index) const;
	bool HasChild(const BView* view) const;
	// The top view after view, or null.
	BView* ChildAfter(const BView* view) const;
	// The first view named name among the top views and their descendants, or null.
	BView* FindView(const char* name) const;
	const std::vector<BView*>& Children() const { return fChildren; }

protected:
	~ViewHost() = default;

private:
	std::vector<BView*> fChildren;
};

} // namespace BPrivate

#endif
