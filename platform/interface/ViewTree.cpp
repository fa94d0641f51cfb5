// The tree of views: parents, children, siblings, the list of top views a host keeps, and
// attaching a tree to its host.
#include <View.h>

#include <algorithm>
#include <cstring>

#include "ViewHost.h"
#include "ViewPrivate.h"

using BPrivate::view_state;

namespace BPrivate {

// A child counts as attached even when its whole tree has no host. AddChild relies on this to keep
// a view from ending up in two lists.
bool
view_is_attached(const BView* view)
{
	const BView::State& state = view_state(view);
	return state.parent != nullptr || state.host != nullptr;
}

void
view_attach(BView* view, ViewHost* host)
{
	BView::State& state = view_state(view);
	// The host is set before the hook, so AttachedToWindow can already use Window() and draw.
	state.host = host;
	view->AttachedToWindow();
	for_each_remaining(state.children, [host](BView* child) { view_attach(child, host); });
}

void
view_detach(BView* view)
{
	BView::State& state = view_state(view);
	// A tree that never had a host gets no hook. The host is taken away only after the hooks of
	// the view and its descendants, which can therefore still reach the window.
	if (state.host != nullptr)
		view->DetachedFromWindow();
	for_each_remaining(state.children, view_detach);
	state.host = nullptr;
	// Without this, a view removed during a repaint would go on having its drawing cut to an old
	// update area.
	state.inUpdate = false;
}

BView*
view_find(const std::vector<BView*>& views, const char* name)
{
	if (name == nullptr)
		return nullptr;
	// Goes depth first: a view, then everything below it, then its next sibling. An unnamed view
	// cannot match, but its children are still searched.
	for (BView* view : views) {
		if (view->Name() != nullptr && std::strcmp(view->Name(), name) == 0)
			return view;
		if (BView* found = view_find(view_state(view).children, name))
			return found;
	}
	return nullptr;
}

void
ViewHost::AddChild(BView* view, BView* before)
{
	if (view == nullptr || view_is_attached(view))
		return;
	// When before is not in the list, find returns the end, and inserting there appends the view.
	auto position = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(position, view);
	view_attach(view, this);
	// Asked for after attaching, so a frame changed by AttachedToWindow is the one repainted.
	Invalidate(view_visible_in_target(view));
}

bool
ViewHost::RemoveChild(BView* view)
{
	auto found = std::find(fChildren.begin(), fChildren.end(), view);
	if (view == nullptr || found == fChildren.end())
		return false;
	// Asked for before the detach hooks run, while the frame still says where the view was shown.
	Invalidate(view_visible_in_target(view));
	// Off the list before the hooks run, so a DetachedFromWindow that calls RemoveSelf finds
	// nothing to remove and gets false.
	fChildren.erase(found);
	view_detach(view);
	return true;
}

void
ViewHost::DeleteChildren()
{
	// Each is detached before it is deleted, so that its hooks run on a whole object. A hook may
	// delete other top views, which leave the list as they go.
	while (!fChildren.empty()) {
		BView* view = fChildren.front();
		RemoveChild(view);
		// The destructor calls RemoveSelf again, which finds neither parent nor host by now, and
		// then deletes the view's children.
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
	// The test itself steps to the next view, so the last view gives null just as an unknown one
	// does.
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
		// Only the root of a tree without a host can get this far, since other ancestors count as
		// attached. Letting it in would close a loop, and the walks up the parent links would
		// never end.
		if (ancestor == child)
			return;
	}

	State& state = *fState;
	auto position = std::find(state.children.begin(), state.children.end(), before);
	state.children.insert(position, child);
	// The parent link is set before attaching, so hooks can convert coordinates. Without a host
	// the child waits until view_attach comes down from the root.
	child->fState->parent = this;
	if (state.host != nullptr) {
		BPrivate::view_attach(child, state.host);
		state.host->Invalidate(BPrivate::view_visible_in_target(child));
	}
}

bool
BView::RemoveChild(BView* child)
{
	// Takes direct children only. The removed view is not deleted; it is the caller's to delete or
	// add again.
	if (child == nullptr || child->fState->parent != this)
		return false;

	State& state = *fState;
	if (state.host != nullptr)
		state.host->Invalidate(BPrivate::view_visible_in_target(child));
	BPrivate::view_detach(child);
	state.children.erase(std::find(state.children.begin(), state.children.end(), child));
	child->fState->parent = nullptr;
	return true;
}

bool
BView::RemoveSelf()
{
	State& state = *fState;
	// The parent is asked first because a child in an attached tree has a host as well, yet only
	// top views are in the host's list.
	if (state.parent != nullptr)
		return state.parent->RemoveChild(this);
	if (state.host != nullptr)
		return state.host->RemoveChild(this);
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
	const State& state = *fState;
	if (state.parent != nullptr) {
		// Siblings are kept in the parent's list, or in the host's for a top view; a view with
		// neither has none.
		const std::vector<BView*>& siblings = state.parent->fState->children;
		auto found = std::find(siblings.begin(), siblings.end(), this);
		if (found != siblings.end() && ++found != siblings.end())
			return *found;
		return nullptr;
	}
	if (state.host != nullptr)
		return state.host->ChildAfter(this);
	return nullptr;
}

BView*
BView::FindView(const char* name) const
{
	// Searches below this view only; its own name is not compared.
	return BPrivate::view_find(fState->children, name);
}
