// The tree of views: parents, children, siblings, and attaching a tree to its host.
#include <View.h>

#include <algorithm>
#include <cstring>

#include "ViewHost.h"
#include "ViewPrivate.h"

using BPrivate::view_state;

namespace {

bool
IsChild(const BView* view, const BView* child)
{
	const std::vector<BView*>& children = view_state(view).children;
	return std::find(children.begin(), children.end(), child) != children.end();
}

} // namespace

namespace BPrivate {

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
	state.host = host;
	view->AttachedToWindow();
	for (BView* child : std::vector<BView*>(state.children)) {
		// A hook may have removed (or deleted) a child meanwhile.
		if (IsChild(view, child))
			view_attach(child, host);
	}
}

void
view_detach(BView* view)
{
	BView::State& state = view_state(view);
	if (state.host != nullptr)
		view->DetachedFromWindow();
	for (BView* child : std::vector<BView*>(state.children)) {
		if (IsChild(view, child))
			view_detach(child);
	}
	state.host = nullptr;
	state.inUpdate = false;
}

BView*
view_find(const std::vector<BView*>& views, const char* name)
{
	if (name == nullptr)
		return nullptr;
	for (BView* view : views) {
		if (view->Name() != nullptr && std::strcmp(view->Name(), name) == 0)
			return view;
		if (BView* found = view_find(view_state(view).children, name))
			return found;
	}
	return nullptr;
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
		if (ancestor == child)
			return;
	}

	State& state = *fState;
	auto position = std::find(state.children.begin(), state.children.end(), before);
	state.children.insert(position, child);
	child->fState->parent = this;
	if (state.host != nullptr) {
		BPrivate::view_attach(child, state.host);
		state.host->Invalidate(BPrivate::view_visible_in_target(child));
	}
}

bool
BView::RemoveChild(BView* child)
{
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
	return BPrivate::view_find(fState->children, name);
}
