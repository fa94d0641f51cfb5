/*
 * Compares two painted patches pixel by pixel and sorts the pixels into those at a shape's edge
 * and the rest. It first works out which shapes cover each pixel, from the geometry alone, then
 * finds edges by comparing neighbours in that map. The edge pixels are left out of the verdict
 * only when the other painter antialiases.
 */
#include "LabelCheck.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "render/RoundRect.h"

namespace label_bench {

namespace {

// A stroked shape covers only the ring between its outline and its inner shape; a rectangle that
// round_rect refuses covers nothing.
bool
Covers(const LabelShape& shape, int32 x, int32 y)
{
	IntRect frame;
	if (!round_rect(shape.rect, &frame))
		return false;
	RoundRectShape round(frame, shape.xRadius, shape.yRadius);
	if (!round.Contains(x, y))
		return false;
	return !shape.stroke || !round.Inner().Contains(x, y);
}

} // namespace

LabelComparison
compare_labels(const LabelScene& scene, const PixelBuffer& vorn, const PixelBuffer& other,
	bool antialiased)
{
	int32 width = vorn.Width();
	int32 height = vorn.Height();
	// Coverage of the shapes with a ring of outside around the patch, one bit a shape.
	std::vector<uint32> coverage(size_t(width + 2) * size_t(height + 2), 0);
	for (int32 y = -1; y <= height; y++) {
		for (int32 x = -1; x <= width; x++) {
			uint32 bits = 0;
			for (int32 i = 0; i < LabelScene::kShapeCount; i++) {
				if (Covers(scene.Shape(i), x, y))
					bits |= 1u << i;
			}
			// The ring shifts each index by one: at width 91 a row holds 93 entries, so pixel (0,
			// 0) is entry 94. Border pixels can then look up all eight neighbours without bounds
			// checks.
			coverage[size_t(y + 1) * size_t(width + 2) + size_t(x + 1)] = bits;
		}
	}
	auto coverageAt = [&](int32 x, int32 y) {
		return coverage[size_t(y + 1) * size_t(width + 2) + size_t(x + 1)];
	};

	LabelComparison result;
	result.same = true;
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			bool edge = false;
			for (int32 dy = -1; dy <= 1; dy++) {
				for (int32 dx = -1; dx <= 1; dx++)
					edge = edge || coverageAt(x + dx, y + dy) != coverageAt(x, y);
			}
			const uint8* a = vorn.View().PixelAt(x, y);
			const uint8* b = other.View().PixelAt(x, y);
			int32 difference = 0;
			// The fourth byte is not compared.
			for (int32 channel = 0; channel < 3; channel++)
				difference = std::max(difference, std::abs(int32(a[channel]) - b[channel]));
			if (edge) {
				result.edgePixels++;
				result.edgeDifference = std::max(result.edgeDifference, difference);
			} else {
				result.otherPixels++;
				result.otherDifference = std::max(result.otherDifference, difference);
			}
			// The pixel has been counted already; only the verdict skips it.
			if (edge && antialiased)
				continue;
			if (difference > LabelComparison::kTolerance && result.same) {
				result.same = false;
				std::ostringstream fault;
				fault << "pixel (" << x << ", " << y << "): vorn " << int(a[2]) << "/" << int(a[1])
					  << "/" << int(a[0]) << ", other " << int(b[2]) << "/" << int(b[1]) << "/"
					  << int(b[0]) << " (red/green/blue)";
				result.firstFault = fault.str();
			}
		}
	}
	return result;
}

} // namespace label_bench
