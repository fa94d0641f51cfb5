/*
 * Rounds float edges to whole pixels; round_rect collects them in a local first, so a bad edge or
 * an empty result leaves the caller's rectangle untouched.
 */
#include "IntRect.h"

#include <cmath>

namespace BPrivate {

bool
round_coordinate(float value, int32* pixel)
{
	if (std::isnan(value))
		return false;
	// In double: in float, 0.49999997f + 0.5f would round up to 1.
	double rounded = std::floor(double(value) + 0.5);
	// Clamped before the cast, since converting a double outside int32's range is undefined;
	// infinities end at the limits too.
	rounded = std::clamp(rounded, double(-kMaxCoordinate), double(kMaxCoordinate));
	*pixel = int32(rounded);
	return true;
}

int32
round_to_pixel(float value)
{
	int32 pixel = 0;
	round_coordinate(value, &pixel);
	return pixel;
}

bool
round_rect(const BRect& rect, IntRect* pixels)
{
	IntRect result;
	if (!round_coordinate(rect.left, &result.left) || !round_coordinate(rect.top, &result.top)
		|| !round_coordinate(rect.right, &result.right)
		|| !round_coordinate(rect.bottom, &result.bottom)) {
		return false;
	}
	if (!result.IsValid())
		return false;
	*pixels = result;
	return true;
}

} // namespace BPrivate
