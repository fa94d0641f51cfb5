/*
 * Clamps a point into a rectangle and prints it in whole numbers.
 */
#include <Point.h>

#include <algorithm>
#include <cstdio>

#include <Rect.h>

void
BPoint::ConstrainTo(BRect rect)
{
	// std::clamp needs its low bound not above its high one, so an inverted rectangle collapses to
	// its left or top edge: 10 to 5 gives 10.
	x = std::clamp(x, rect.left, std::max(rect.left, rect.right));
	y = std::clamp(y, rect.top, std::max(rect.top, rect.bottom));
}

void
BPoint::PrintToStream() const
{
	std::printf("BPoint(x:%.0f, y:%.0f)\n", x, y);
}
