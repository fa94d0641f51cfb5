/*
 * Keeps a host's ordered list of top views in step with their being attached. AddChild lists the
 * view before attaching it and then asks for its area to be painted. RemoveChild asks for the
 * repaint while the view is still in place, then unlists and detaches it. Ownership stays with the
 * caller after RemoveChild.
 */
#include "ViewHost.h"

#include <algorithm>

#include <View.h>

#include "ViewPrivate.h"

namespace BPrivate {

void
ViewHost::AddChild(BView* view, BView* before)
{
	if (view == nullptr || view_is_attached(view))
		return;
	// When before is not found, find returns the end, and inserting there appends.
	auto position = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(position, view);
	view_attach(view, this);
	Invalidate(view_visible_in_target(view));
}

bool
ViewHost::RemoveChild(BView* view)
{
	auto found = std::find(fChildren.begin(), fChildren.end(), view);
	if (view == nullptr || found == fChildren.end())
		return false;
	Invalidate(view_visible_in_target(view));
	fChildren.erase(found);
	view_detach(view);
	return true;
}

void
ViewHost::DeleteChildren()
{
	// Detached first, so that their hooks run on whole objects.
	for (BView* view : std::vector<BView*>(fChildren)) {
		RemoveChild(view);
		delete view;
	}
}

BView*
ViewHost::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return nullptr;
	return fChildren[size_t(index)];
}

bool
ViewHost::HasChild(const BView* view) const
{
	return std::find(fChildren.begin(), fChildren.end(), view) != fChildren.end();
}

BView*
ViewHost::ChildAfter(const BView* view) const
{
	auto found = std::find(fChildren.begin(), fChildren.end(), view);
	// The end test must come before the increment, as an end iterator may not be advanced.
	if (found == fChildren.end() || ++found == fChildren.end())
		return nullptr;
	return *found;
}

BView*
ViewHost::FindView(const char* name) const
{
	return view_find(fChildren, name);
}

} // namespace BPrivate
