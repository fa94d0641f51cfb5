// IntRect: a rectangle of whole pixels, inclusive like BRect, and the one rule by which the pixel
// core turns float coordinates into pixels.
//
// Plain values: any thread may use them.
#ifndef VORN_RENDER_INT_RECT_H
#define VORN_RENDER_INT_RECT_H

#include <algorithm>

#include <Rect.h>
#include <SupportDefs.h>

namespace BPrivate {

// Coordinates are clamped to ±kMaxCoordinate, far beyond any buffer, so that sums of two of them
// stay inside int32.
inline constexpr int32 kMaxCoordinate = 1 << 24;

// Pixel (x, y) is the unit square [x, x + 1] × [y, y + 1]. IntRect(l, t, r, b) covers the pixels
// l..r × t..b, that is the square region [l, r + 1] × [t, b + 1]; it is empty when r < l or b < t.
struct IntRect {
	int32 left = 0;
	int32 top = 0;
	int32 right = -1;
	int32 bottom = -1;

	constexpr IntRect() = default;
	constexpr IntRect(int32 left, int32 top, int32 right, int32 bottom) :
		left(left),
		top(top),
		right(right),
		bottom(bottom)
	{
	}

	constexpr bool IsValid() const { return left <= right && top <= bottom; }
	// Pixel counts; 0 for an empty rectangle.
	constexpr int32 Width() const { return IsValid() ? right - left + 1 : 0; }
	constexpr int32 Height() const { return IsValid() ? bottom - top + 1 : 0; }
	constexpr bool Contains(int32 x, int32 y) const
	{
		return x >= left && x <= right && y >= top && y <= bottom;
	}
	// Every pixel of other (a valid rectangle) lies inside.
	constexpr bool Contains(const IntRect& other) const
	{
		return other.left >= left && other.right <= right && other.top >= top
			&& other.bottom <= bottom;
	}
	constexpr IntRect operator&(const IntRect& other) const
	{
		return IntRect(std::max(left, other.left), std::max(top, other.top),
			std::min(right, other.right), std::min(bottom, other.bottom));
	}
	constexpr IntRect OffsetByCopy(int32 dx, int32 dy) const
	{
		return IntRect(left + dx, top + dy, right + dx, bottom + dy);
	}
	constexpr IntRect InsetByCopy(int32 dx, int32 dy) const
	{
		return IntRect(left + dx, top + dy, right - dx, bottom - dy);
	}
	constexpr bool operator==(const IntRect& other) const
	{
		return left == other.left && top == other.top && right == other.right
			&& bottom == other.bottom;
	}
	constexpr bool operator!=(const IntRect& other) const { return !(*this == other); }
};

// A float coordinate as a whole pixel: the nearest integer, halves rounding up (floor(v + 0.5)),
// clamped to ±kMaxCoordinate. Both edges of a rectangle round the same way, so a rectangle at a
// 0.5 offset keeps its size: (0.5, 0.5, 9.5, 9.5) covers the pixels 1..10, ten like (0, 0, 9, 9).
// Returns false, leaving *pixel alone, for NaN.
bool round_coordinate(float value, int32* pixel);
// round_coordinate, NaN taken as 0.
int32 round_to_pixel(float value);

// The pixels of rect by round_coordinate on each edge; false when an edge is NaN or the rounded
// rectangle is empty.
bool round_rect(const BRect& rect, IntRect* pixels);

// The same pixels as a BRect, whose edges are inclusive too.
inline BRect
to_rect(const IntRect& rect)
{
	return BRect(rect.left, rect.top, rect.right, rect.bottom);
}

} // namespace BPrivate

#endif
