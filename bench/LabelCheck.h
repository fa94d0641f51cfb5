// Whether two paintings of the label scene are the same picture.
//
// Every pixel must be within kTolerance in each of red, green and blue: premultiplied and
// exact rounding differ by a step or two. When the other painter antialiases its shapes and
// vorn does not, the pixels next to an edge of one of the four shapes (a pixel whose coverage
// by some shape differs from one of its eight neighbours') may differ by anything.
#ifndef VORN_BENCH_LABEL_CHECK_H
#define VORN_BENCH_LABEL_CHECK_H

#include <string>

#include "LabelScene.h"

namespace label_bench {

struct LabelComparison {
	static constexpr int32 kTolerance = 2;

	bool same = false;
	int32 edgePixels = 0;
	int32 otherPixels = 0;
	// The largest difference of a channel at the edges and elsewhere.
	int32 edgeDifference = 0;
	int32 otherDifference = 0;
	// The first pixel off beyond the tolerance, when not the same.
	std::string firstFault;
};

LabelComparison compare_labels(const LabelScene& scene, const PixelBuffer& vorn,
	const PixelBuffer& other, bool antialiased);

} // namespace label_bench

#endif
