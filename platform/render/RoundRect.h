// RoundRectShape: which pixels a rectangle with elliptical corners covers, filled or stroked.
//
// A plain value: any thread may use its own.
//
// The shape of frame (l, t, r, b) and radii (rx, ry) is the region [l, r + 1] × [t, b + 1] (the
// frame's pixels, see IntRect) with each corner cut to a quarter ellipse of radii rx, ry whose
// centre lies rx and ry inside the corner. The radii are first clamped to 0..width/2 and
// 0..height/2 (NaN counts as 0); a radius of 0 gives square corners. A pixel is covered when its
// centre (x + 0.5, y + 0.5) lies inside the region, its boundary included. Being built on the
// centres, the shape is symmetric left to right and top to bottom.
//
// The stroke is the one-pixel ring that the shape covers and its inner shape does not: the inner
// shape has the frame (l + 1, t + 1, r − 1, b − 1) and radii (rx − 1, ry − 1), never below 0.
// Its corner ellipses share their centres with the outer ones, so the ring runs one pixel wide all
// round; each of its pixels is covered once. When the frame is at most 2 pixels wide or tall there
// is no inside and the stroke covers the whole shape. With both radii 0 the shape is the frame
// and the stroke its border.
#ifndef VORN_RENDER_ROUND_RECT_H
#define VORN_RENDER_ROUND_RECT_H

#include <algorithm>
#include <vector>

#include "IntRect.h"

namespace BPrivate {

// The pixels left..right of one row; empty when right < left.
struct PixelSpan {
	int32 left;
	int32 right;
};

class RoundRectShape {
public:
	// An invalid frame gives a shape that covers nothing.
	RoundRectShape(const IntRect& frame, float xRadius, float yRadius);

	const IntRect& Frame() const { return fFrame; }
	// The radii after clamping.
	float XRadius() const { return fXRadius; }
	float YRadius() const { return fYRadius; }

	bool Contains(int32 x, int32 y) const;
	// The covered pixels of row y, one span since the shape is convex; false when the row
	// covers none.
	bool RowSpan(int32 y, PixelSpan* span) const;

	// The shape moved in by one pixel on each side, radii less one: what the stroke leaves out.
	RoundRectShape Inner() const;
	// The stroke's pixels in row y as up to two spans, left first; returns how many.
	int32 StrokeSpans(int32 y, PixelSpan spans[2]) const;

private:
	friend class RoundRectRows;

	// The vertical term of corner row rowOffset (from the nearer horizontal edge); only for rows
	// whose centre lies within the y radius.
	double _RowTerm(int32 rowOffset) const;
	bool _CoversColumn(int32 offset, double rowTerm) const;

	IntRect fFrame;
	float fXRadius;
	float fYRadius;
};

// The rows of a shape, or of its stroke, worked out once for a whole drawing: the same spans as
// RowSpan and StrokeSpans give. Each corner row's first covered column is found from the row
// before by exact steps of the same test RowSpan makes (toward the middle rows the covered
// columns only grow), so no row takes a square root.
//
// A plain value: any thread may use its own.
class RoundRectRows {
public:
	RoundRectRows(const RoundRectShape& shape, bool stroke);
	RoundRectRows(const RoundRectRows&) = delete;
	RoundRectRows& operator=(const RoundRectRows&) = delete;

	// The rows that may hold pixels.
	const IntRect& Frame() const { return fOuter.frame; }
	// The last row from y on whose spans are those of row y: the end of the rows between the
	// corners when y lies among them, else y.
	int32 LastRowLike(int32 y) const
	{
		int32 first = fOuter.frame.top + fOuter.cornerRows;
		int32 last = fOuter.frame.bottom - fOuter.cornerRows;
		if (fStroke && fInner.frame.IsValid()) {
			first = std::max(first, fInner.frame.top + fInner.cornerRows);
			last = std::min(last, fInner.frame.bottom - fInner.cornerRows);
		}
		return y >= first && y < last ? last : y;
	}

	// The pixels of row y as up to two spans, left first; returns how many.
	int32 Spans(int32 y, PixelSpan spans[2]) const
	{
		PixelSpan outer;
		if (!fOuter.Span(y, &outer))
			return 0;
		PixelSpan inner;
		if (!fStroke || !fInner.Span(y, &inner)) {
			spans[0] = outer;
			return 1;
		}
		int32 count = 0;
		if (inner.left > outer.left)
			spans[count++] = PixelSpan{outer.left, inner.left - 1};
		if (inner.right < outer.right)
			spans[count++] = PixelSpan{inner.right + 1, outer.right};
		return count;
	}

private:
	// One shape's rows: the first covered column of each corner row (counted from the nearer
	// vertical edge; lastOffset + 1 when the row covers none).
	struct Rows {
		IntRect frame;
		int32 cornerRows = 0;
		int32 lastOffset = 0;
		const int32* offsets = nullptr;

		bool Span(int32 y, PixelSpan* span) const
		{
			if (y < frame.top || y > frame.bottom)
				return false;
			int32 rowOffset = y - frame.top < frame.bottom - y ? y - frame.top : frame.bottom - y;
			int32 offset = rowOffset < cornerRows ? offsets[rowOffset] : 0;
			if (offset > lastOffset)
				return false;
			*span = PixelSpan{frame.left + offset, frame.right - offset};
			return true;
		}
	};

	static constexpr int32 kInlineRows = 32;

	void _Build(const RoundRectShape& shape, Rows* rows, int32* inlineOffsets,
		std::vector<int32>* moreOffsets);

	Rows fOuter;
	Rows fInner;
	bool fStroke;
	int32 fOuterOffsets[kInlineRows];
	int32 fInnerOffsets[kInlineRows];
	std::vector<int32> fMoreOuterOffsets;
	std::vector<int32> fMoreInnerOffsets;
};

} // namespace BPrivate

#endif
