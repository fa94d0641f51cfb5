#include "GlyphScale.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "FontFace.h"

namespace BPrivate {

namespace {

// The source pixels one target pixel takes, and by how much.
struct Tap {
	int32 source;
	float weight;
};

struct AxisFilter {
	// Target pixels first .. first + count − 1, measured from the pen (or the baseline).
	int32 first = 0;
	int32 count = 0;
	// Each target pixel's taps, from tapStart[i] to tapStart[i + 1].
	std::vector<int32> tapStart;
	std::vector<Tap> taps;
};

// The filter along one axis for a source of length pixels that starts offset pixels from the
// origin, scaled by scale.
AxisFilter
MakeFilter(int32 length, int32 offset, double scale)
{
	AxisFilter filter;
	double start = offset * scale;
	double end = (double(offset) + length) * scale;
	filter.first = int32(std::floor(start));
	filter.count = std::max(int32(0), int32(std::ceil(end)) - filter.first);
	filter.tapStart.reserve(size_t(filter.count) + 1);
	for (int32 i = 0; i < filter.count; i++) {
		filter.tapStart.push_back(int32(filter.taps.size()));
		int32 target = filter.first + i;
		// The target pixel [target, target + 1] in source pixels.
		double from = target / scale - offset;
		double to = (target + 1) / scale - offset;
		if (scale < 1) {
			int32 lowest = std::max(int32(0), int32(std::floor(from)));
			int32 highest = std::min(length - 1, int32(std::ceil(to)) - 1);
			for (int32 s = lowest; s <= highest; s++) {
				double overlap = std::min(to, double(s) + 1) - std::max(from, double(s));
				if (overlap > 0)
					filter.taps.push_back(Tap{s, float(overlap * scale)});
			}
		} else {
			double centre = (from + to) / 2 - 0.5;
			int32 below = int32(std::floor(centre));
			float fraction = float(centre - below);
			if (below >= 0 && below < length)
				filter.taps.push_back(Tap{below, 1 - fraction});
			if (below + 1 >= 0 && below + 1 < length && fraction > 0)
				filter.taps.push_back(Tap{below + 1, fraction});
		}
	}
	filter.tapStart.push_back(int32(filter.taps.size()));
	return filter;
}

uint8
ToByte(float value)
{
	return uint8(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

void
scale_color_bitmap(const ColorBitmap& source, double scale, Glyph* glyph)
{
	// Rows count downwards from the baseline, so the first row lies at −top.
	AxisFilter columns = MakeFilter(source.width, source.left, scale);
	AxisFilter rows = MakeFilter(source.height, -source.top, scale);

	// Across first: every source row at the target's width.
	std::vector<float> across(size_t(columns.count) * size_t(source.height) * 4, 0.0f);
	for (int32 y = 0; y < source.height; y++) {
		const uint8* row = source.pitch >= 0
			? source.pixels + ptrdiff_t(y) * source.pitch
			: source.pixels + ptrdiff_t(source.height - 1 - y) * -source.pitch;
		float* out = across.data() + size_t(y) * columns.count * 4;
		for (int32 x = 0; x < columns.count; x++) {
			for (int32 t = columns.tapStart[x]; t < columns.tapStart[x + 1]; t++) {
				const uint8* pixel = row + size_t(columns.taps[t].source) * 4;
				for (int32 channel = 0; channel < 4; channel++)
					out[x * 4 + channel] += pixel[channel] * columns.taps[t].weight;
			}
		}
	}

	glyph->left = columns.first;
	glyph->top = -rows.first;
	glyph->width = columns.count;
	glyph->height = rows.count;
	glyph->coverage.clear();
	glyph->colors.assign(size_t(columns.count) * size_t(rows.count) * 4, 0);
	std::vector<float> sum(size_t(columns.count) * 4);
	for (int32 y = 0; y < rows.count; y++) {
		std::fill(sum.begin(), sum.end(), 0.0f);
		for (int32 t = rows.tapStart[y]; t < rows.tapStart[y + 1]; t++) {
			const float* in = across.data() + size_t(rows.taps[t].source) * columns.count * 4;
			for (size_t i = 0; i < sum.size(); i++)
				sum[i] += in[i] * rows.taps[t].weight;
		}
		uint8* out = glyph->colors.data() + size_t(y) * columns.count * 4;
		for (int32 x = 0; x < columns.count; x++) {
			const float* pixel = sum.data() + size_t(x) * 4;
			uint8 alpha = ToByte(pixel[3]);
			out[x * 4 + 3] = alpha;
			if (alpha == 0)
				continue;
			for (int32 channel = 0; channel < 3; channel++)
				out[x * 4 + channel] = ToByte(pixel[channel] * 255.0f / pixel[3]);
		}
	}
}

} // namespace BPrivate
