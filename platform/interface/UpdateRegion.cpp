/*
 * Keeps the area to repaint as a short list of rectangles that may overlap. Include keeps the list
 * small by dropping what is already covered and, past kMaxRects, by falling back to one bounding
 * rectangle, so the region may cover more than was included but never less.
 */
#include "UpdateRegion.h"

#include <algorithm>

namespace BPrivate {

namespace {

bool
Contains(const IntRect& outer, const IntRect& inner)
{
	// Edges are inclusive, so a rectangle contains an equal one and including a duplicate changes
	// nothing.
	return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top
		&& inner.bottom <= outer.bottom;
}

IntRect
Bounding(const IntRect& a, const IntRect& b)
{
	return IntRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
		std::max(a.bottom, b.bottom));
}

} // namespace

IntRect
UpdateRegion::Bounds() const
{
	if (fRects.empty())
		return IntRect();
	IntRect result = fRects.front();
	for (const IntRect& rect : fRects)
		result = Bounding(result, rect);
	return result;
}

void
UpdateRegion::Include(const IntRect& rect)
{
	if (!rect.IsValid())
		return;
	for (const IntRect& existing : fRects) {
		if (Contains(existing, rect))
			return;
	}
	// The reverse case: rectangles the new one covers go before it is added.
	auto inside = [&](const IntRect& existing) { return Contains(rect, existing); };
	fRects.erase(std::remove_if(fRects.begin(), fRects.end(), inside), fRects.end());
	fRects.push_back(rect);
	if (fRects.size() > kMaxRects) {
		// Taken before assign, which replaces the rectangles it is computed from.
		IntRect all = Bounds();
		fRects.assign(1, all);
	}
}

void
UpdateRegion::Include(const UpdateRegion& region)
{
	for (const IntRect& rect : region.fRects)
		Include(rect);
}

void
UpdateRegion::IntersectWith(const IntRect& clip)
{
	for (IntRect& rect : fRects)
		rect = rect & clip;
	// Rectangles wholly outside the clip are now invalid and must go, as Bounds would count them
	// in.
	fRects.erase(std::remove_if(fRects.begin(), fRects.end(),
					 [](const IntRect& rect) { return !rect.IsValid(); }),
		fRects.end());
}

void
UpdateRegion::OffsetBy(int32 dx, int32 dy)
{
	for (IntRect& rect : fRects)
		rect = rect.OffsetByCopy(dx, dy);
}

} // namespace BPrivate
