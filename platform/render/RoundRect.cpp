#include "RoundRect.h"

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

float
clamp_radius(float radius, int32 size)
{
	if (!(radius > 0))
		return 0;
	return std::min(radius, float(size) / 2);
}

} // namespace

RoundRectShape::RoundRectShape(const IntRect& frame, float xRadius, float yRadius)
	:
	fFrame(frame),
	fXRadius(0),
	fYRadius(0)
{
	if (!frame.IsValid())
		return;
	fXRadius = clamp_radius(xRadius, frame.Width());
	fYRadius = clamp_radius(yRadius, frame.Height());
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

	double dy = ry - fy;
	double rowTerm = dy * dy * rx * rx;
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

} // namespace BPrivate
