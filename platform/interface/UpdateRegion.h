// UpdateRegion: a few rectangles of pixels that need repainting or passing on to the screen.
//
// A plain value, guarded by its owner's lock. The rectangles may overlap: each is repainted from
// the bottom up, so painting a pixel twice gives what painting it once does. Past kMaxRects the
// region becomes the one rectangle that bounds it, which repaints more but never less.
#ifndef VORN_INTERFACE_UPDATE_REGION_H
#define VORN_INTERFACE_UPDATE_REGION_H

#include <vector>

#include "render/IntRect.h"

namespace BPrivate {

class UpdateRegion {
public:
	static constexpr size_t kMaxRects = 8;

	bool IsEmpty() const { return fRects.empty(); }
	const std::vector<IntRect>& Rects() const { return fRects; }
	// The rectangle that bounds the region; empty for an empty region.
	IntRect Bounds() const;

	// Adds rect (nothing for an empty one).
	void Include(const IntRect& rect);
	void Include(const UpdateRegion& region);
	// Cuts every rectangle to clip, dropping those left empty.
	void IntersectWith(const IntRect& clip);
	void OffsetBy(int32 dx, int32 dy);
	void MakeEmpty() { fRects.clear(); }

private:
	std::vector<IntRect> fRects;
};

} // namespace BPrivate

#endif
