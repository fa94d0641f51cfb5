/// \file
/// BRect: a rectangle in pixel coordinates that include both edges, so it covers
/// right - left + 1 by bottom - top + 1 pixels. It is valid while left <= right and
/// top <= bottom; the default rectangle (0, 0, -1, -1) is invalid.
#ifndef _RECT_H
#define _RECT_H

#include <algorithm>

#include <Point.h>

// Keeps four edges as plain floats and derives sizes, corners and set operations from them. No
// constructor or setter orders or rounds the edges, so an operation may leave an invalid
// rectangle, and callers test IsValid where that matters. OffsetBy, OffsetTo and InsetBy change
// the object and return it for chaining, while the Copy forms and operators return a new one.
class B_EXPORT BRect {
public:
	float left;
	float top;
	float right;
	float bottom;

	constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
	constexpr BRect(float newLeft, float newTop, float newRight, float newBottom) :
		left(newLeft),
		top(newTop),
		right(newRight),
		bottom(newBottom)
	{
	}
	constexpr BRect(BPoint leftTop, BPoint rightBottom) :
		left(leftTop.x),
		top(leftTop.y),
		right(rightBottom.x),
		bottom(rightBottom.y)
	{
	}

	void Set(float newLeft, float newTop, float newRight, float newBottom)
	{
		left = newLeft;
		top = newTop;
		right = newRight;
		bottom = newBottom;
	}

	// One less than the pixels covered: edges 0 and 9 give 9 for 10 pixels.
	constexpr float Width() const { return right - left; }
	constexpr float Height() const { return bottom - top; }
	// The cast drops the fraction toward zero, so 9.9 gives 9; the difference must fit in int32.
	constexpr int32 IntegerWidth() const { return int32(right - left); }
	constexpr int32 IntegerHeight() const { return int32(bottom - top); }
	constexpr bool IsValid() const { return left <= right && top <= bottom; }

	constexpr BPoint LeftTop() const { return BPoint(left, top); }
	constexpr BPoint RightBottom() const { return BPoint(right, bottom); }
	constexpr BPoint LeftBottom() const { return BPoint(left, bottom); }
	constexpr BPoint RightTop() const { return BPoint(right, top); }

	BRect& OffsetBy(float dx, float dy)
	{
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
		return *this;
	}
	BRect& OffsetBy(BPoint delta) { return OffsetBy(delta.x, delta.y); }
	BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
	BRect& OffsetTo(BPoint point) { return OffsetTo(point.x, point.y); }
	// Negative amounts grow the rectangle. Too large an inset crosses the edges: (0, 0, 9, 9)
	// inset by 5 becomes (5, 5, 4, 4), which is invalid.
	BRect& InsetBy(float dx, float dy)
	{
		left += dx;
		right -= dx;
		top += dy;
		bottom -= dy;
		return *this;
	}
	constexpr BRect OffsetByCopy(float dx, float dy) const
	{
		return BRect(left + dx, top + dy, right + dx, bottom + dy);
	}
	constexpr BRect OffsetToCopy(float x, float y) const
	{
		return BRect(x, y, x + right - left, y + bottom - top);
	}
	constexpr BRect InsetByCopy(float dx, float dy) const
	{
		return BRect(left + dx, top + dy, right - dx, bottom - dy);
	}

	constexpr bool Contains(BPoint point) const
	{
		return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
	}
	// Compares edges without testing rect's validity, so (0, 0, 9, 9) contains the default
	// rectangle.
	constexpr bool Contains(BRect rect) const
	{
		return rect.left >= left && rect.right <= right && rect.top >= top && rect.bottom <= bottom;
	}
	// Sharing an edge counts: (0, 0, 9, 9) meets a rectangle starting at (9, 9), but not one
	// starting at (10, 10).
	constexpr bool Intersects(BRect rect) const
	{
		return IsValid() && rect.IsValid()
			&& std::max(left, rect.left) <= std::min(right, rect.right)
			&& std::max(top, rect.top) <= std::min(bottom, rect.bottom);
	}

	/// The intersection (invalid when the two do not meet) and the bounding union.
	constexpr BRect operator&(BRect rect) const
	{
		return BRect(std::max(left, rect.left), std::max(top, rect.top),
			std::min(right, rect.right), std::min(bottom, rect.bottom));
	}
	// An invalid operand is not ignored: the default rectangle united with (10, 10, 20, 20) gives
	// (0, 0, 20, 20).
	constexpr BRect operator|(BRect rect) const
	{
		return BRect(std::min(left, rect.left), std::min(top, rect.top),
			std::max(right, rect.right), std::max(bottom, rect.bottom));
	}
	constexpr bool operator==(BRect rect) const
	{
		return left == rect.left && top == rect.top && right == rect.right && bottom == rect.bottom;
	}
	constexpr bool operator!=(BRect rect) const { return !(*this == rect); }

	void PrintToStream() const;
};

#endif
