#include "RoundRect.h"

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

float
ClampRadius(float radius, int32 size)
{
	if (!(radius > 0))
		return 0;
	return std::min(radius, float(size) / 2);
}

} // namespace

RoundRectShape::RoundRectShape(const IntRect& frame, float xRadius, float yRadius) :
	fFrame(frame),
	fXRadius(0),
	fYRadius(0)
{
	if (!frame.IsValid())
		return;
	fXRadius = ClampRadius(xRadius, frame.Width());
	fYRadius = ClampRadius(yRadius, frame.Height());
	if (fXRadius == 0 || fYRadius == 0)
		fXRadius = fYRadius = 0;
}

// Whether column offset (from the nearer vertical edge) is covered in a corner row whose
// vertical term (ry − fy)² · rx² is rowTerm. All values are small multiples of 1/4 times the
// radii, so the products are exact in double.
bool
RoundRectShape::_CoversColumn(int32 offset, double rowTerm) const
{
	double rx = fXRadius;
	double ry = fYRadius;
	double fx = offset + 0.5;
	if (fx >= rx)
		return true;
	double dx = rx - fx;
	return dx * dx * ry * ry + rowTerm <= rx * rx * ry * ry;
}

double
RoundRectShape::_RowTerm(int32 rowOffset) const
{
	double dy = double(fYRadius) - (rowOffset + 0.5);
	return dy * dy * double(fXRadius) * double(fXRadius);
}

bool
RoundRectShape::Contains(int32 x, int32 y) const
{
	PixelSpan span;
	return RowSpan(y, &span) && x >= span.left && x <= span.right;
}

bool
RoundRectShape::RowSpan(int32 y, PixelSpan* span) const
{
	if (!fFrame.IsValid() || y < fFrame.top || y > fFrame.bottom)
		return false;
	// Rows fold onto the top half: the distance of the row's centre from the nearer edge.
	int32 rowOffset = std::min(y - fFrame.top, fFrame.bottom - y);
	double fy = rowOffset + 0.5;
	double rx = fXRadius;
	double ry = fYRadius;
	if (ry == 0 || fy >= ry) {
		*span = PixelSpan{fFrame.left, fFrame.right};
		return true;
	}

	double rowTerm = _RowTerm(rowOffset);
	int32 lastOffset = (fFrame.Width() - 1) / 2;

	// A first guess from the ellipse, then exact steps to the first covered column.
	double budget = rx * rx * ry * ry - rowTerm;
	double guess = std::ceil(rx - std::sqrt(std::max(budget, 0.0)) / ry - 0.5);
	int32 offset = int32(std::clamp(guess, 0.0, double(lastOffset)));
	while (offset > 0 && _CoversColumn(offset - 1, rowTerm))
		offset--;
	while (offset <= lastOffset && !_CoversColumn(offset, rowTerm))
		offset++;
	if (offset > lastOffset)
		return false;
	*span = PixelSpan{fFrame.left + offset, fFrame.right - offset};
	return true;
}

RoundRectShape
RoundRectShape::Inner() const
{
	return RoundRectShape(fFrame.InsetByCopy(1, 1), std::max(0.0f, fXRadius - 1),
		std::max(0.0f, fYRadius - 1));
}

int32
RoundRectShape::StrokeSpans(int32 y, PixelSpan spans[2]) const
{
	PixelSpan outer;
	if (!RowSpan(y, &outer))
		return 0;
	PixelSpan inner;
	if (!Inner().RowSpan(y, &inner)) {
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

RoundRectRows::RoundRectRows(const RoundRectShape& shape, bool stroke) : fStroke(stroke)
{
	_Build(shape, &fOuter, fOuterOffsets, &fMoreOuterOffsets);
	if (stroke)
		_Build(shape.Inner(), &fInner, fInnerOffsets, &fMoreInnerOffsets);
}

void
RoundRectRows::_Build(const RoundRectShape& shape, Rows* rows, int32* inlineOffsets,
	std::vector<int32>* moreOffsets)
{
	// An empty frame stays the empty IntRect(), whose rows hold nothing.
	if (!shape.Frame().IsValid())
		return;
	rows->frame = shape.Frame();
	double ry = shape.YRadius();
	rows->lastOffset = (rows->frame.Width() - 1) / 2;
	// The rows whose centre lies above the corner ellipses' centres, in the top half.
	int32 cornerRows = 0;
	while (cornerRows < (rows->frame.Height() + 1) / 2 && cornerRows + 0.5 < ry)
		cornerRows++;
	rows->cornerRows = cornerRows;
	if (cornerRows == 0)
		return;
	int32* offsets = inlineOffsets;
	if (cornerRows > kInlineRows) {
		moreOffsets->resize(size_t(cornerRows));
		offsets = moreOffsets->data();
	}
	rows->offsets = offsets;

	// A column whose centre lies at or beyond the x radius is covered in every row, so the walk
	// starts at the first such column (or past the last one when there is none) and, row by
	// row, moves left while the next column is covered too: the covered columns of a row are
	// those from its first one on, and they only grow from row to row.
	double rx = shape.XRadius();
	int32 offset = 0;
	while (offset <= rows->lastOffset && offset + 0.5 < rx)
		offset++;
	for (int32 row = 0; row < cornerRows; row++) {
		double rowTerm = shape._RowTerm(row);
		while (offset > 0 && shape._CoversColumn(offset - 1, rowTerm))
			offset--;
		offsets[row] = offset;
	}
}

} // namespace BPrivate
