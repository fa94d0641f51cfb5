#include "SpanBlend.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Blend.h"

namespace BPrivate {

namespace {

// (value + 128) / 255 rounded down, for value + 128 < 65536: round(value / 255).
constexpr uint32
finish(uint32 sum)
{
	return (sum * 257) >> 16;
}

void
store_pixel(uint8* pixel, uint32 value)
{
	std::memcpy(pixel, &value, 4);
}

void
blend_alpha_pixel(uint8* pixel, const AlphaSpan& span)
{
	for (int32 i = 0; i < 4; i++)
		pixel[i] = uint8(finish(span.source[i] + uint32(pixel[i]) * span.keep[i]));
}

void
blend_coverage_pixel(uint8* pixel, uint8 coverage, const CoverageSpan& span)
{
	if (coverage == 0)
		return;
	uint32 alpha = span.alphaScale == 255 ? coverage
		: finish(uint32(span.alphaScale) * coverage + 128);
	for (int32 i = 0; i < 4; i++) {
		pixel[i] = uint8(finish(span.color[i] * alpha + uint32(pixel[i]) * (255 - alpha)
			+ 128));
	}
	if (span.opaque)
		pixel[kAlphaByte] = 255;
}

} // namespace

AlphaSpan
make_alpha_span(rgb_color color, bool destinationHasAlpha)
{
	uint32 alpha = color.alpha;
	AlphaSpan span;
	span.source[kBlueByte] = uint16(color.blue * alpha + 128);
	span.source[kGreenByte] = uint16(color.green * alpha + 128);
	span.source[kRedByte] = uint16(color.red * alpha + 128);
	span.keep[kBlueByte] = span.keep[kGreenByte] = span.keep[kRedByte] = uint16(255 - alpha);
	if (destinationHasAlpha) {
		span.source[kAlphaByte] = uint16(255 * alpha + 128);
		span.keep[kAlphaByte] = uint16(255 - alpha);
	} else {
		// 255 whatever the old byte: (255 · 255 + 128) · 257 >> 16 = 255.
		span.source[kAlphaByte] = uint16(255 * 255 + 128);
		span.keep[kAlphaByte] = 0;
	}
	return span;
}

void
blend_alpha_span_plain(uint8* pixels, int32 count, const AlphaSpan& span)
{
	for (int32 i = 0; i < count; i++)
		blend_alpha_pixel(pixels + i * 4, span);
}

void
fill_span_plain(uint8* pixels, int32 count, uint32 value)
{
	for (int32 i = 0; i < count; i++)
		store_pixel(pixels + i * 4, value);
}

CoverageSpan
make_coverage_span(rgb_color color, uint8 alphaScale, bool destinationHasAlpha)
{
	CoverageSpan span;
	span.color[kBlueByte] = color.blue;
	span.color[kGreenByte] = color.green;
	span.color[kRedByte] = color.red;
	span.color[kAlphaByte] = color.alpha;
	span.alphaScale = alphaScale;
	span.opaque = !destinationHasAlpha;
	if (span.opaque)
		color.alpha = 255;
	span.solid = pixel_value(color);
	return span;
}

void
blend_coverage_span_plain(uint8* pixels, const uint8* coverage, int32 count,
	const CoverageSpan& span)
{
	for (int32 i = 0; i < count; i++)
		blend_coverage_pixel(pixels + i * 4, coverage[i], span);
}

#if defined(__SSE2__)

namespace {

// Two pixels' worth of the four 16-bit values, lane i holding byte i % 4.
__m128i
lanes(const uint16 values[4])
{
	return _mm_setr_epi16(short(values[0]), short(values[1]), short(values[2]),
		short(values[3]), short(values[0]), short(values[1]), short(values[2]),
		short(values[3]));
}

// ((source + old · keep) · 257) >> 16 on two pixels widened to 16 bits a byte.
inline __m128i
blend_lanes(__m128i old, __m128i source, __m128i keep, __m128i scale)
{
	return _mm_mulhi_epu16(_mm_add_epi16(source, _mm_mullo_epi16(old, keep)), scale);
}

} // namespace

void
blend_alpha_span_vector(uint8* pixels, int32 count, const AlphaSpan& span)
{
	const __m128i source = lanes(span.source);
	const __m128i keep = lanes(span.keep);
	const __m128i scale = _mm_set1_epi16(257);
	const __m128i zero = _mm_setzero_si128();
	int32 i = 0;
	for (; i + 8 <= count; i += 8) {
		__m128i* first = reinterpret_cast<__m128i*>(pixels + i * 4);
		__m128i* second = reinterpret_cast<__m128i*>(pixels + i * 4 + 16);
		__m128i a = _mm_loadu_si128(first);
		__m128i b = _mm_loadu_si128(second);
		__m128i a0 = blend_lanes(_mm_unpacklo_epi8(a, zero), source, keep, scale);
		__m128i a1 = blend_lanes(_mm_unpackhi_epi8(a, zero), source, keep, scale);
		__m128i b0 = blend_lanes(_mm_unpacklo_epi8(b, zero), source, keep, scale);
		__m128i b1 = blend_lanes(_mm_unpackhi_epi8(b, zero), source, keep, scale);
		_mm_storeu_si128(first, _mm_packus_epi16(a0, a1));
		_mm_storeu_si128(second, _mm_packus_epi16(b0, b1));
	}
	if (i + 4 <= count) {
		__m128i* block = reinterpret_cast<__m128i*>(pixels + i * 4);
		__m128i a = _mm_loadu_si128(block);
		__m128i a0 = blend_lanes(_mm_unpacklo_epi8(a, zero), source, keep, scale);
		__m128i a1 = blend_lanes(_mm_unpackhi_epi8(a, zero), source, keep, scale);
		_mm_storeu_si128(block, _mm_packus_epi16(a0, a1));
		i += 4;
	}
	if (i + 2 <= count) {
		uint8* pair = pixels + i * 4;
		__m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair));
		__m128i a0 = blend_lanes(_mm_unpacklo_epi8(a, zero), source, keep, scale);
		_mm_storel_epi64(reinterpret_cast<__m128i*>(pair), _mm_packus_epi16(a0, zero));
		i += 2;
	}
	if (i < count)
		blend_alpha_pixel(pixels + i * 4, span);
}

void
fill_span_vector(uint8* pixels, int32 count, uint32 value)
{
	const __m128i block = _mm_set1_epi32(int(value));
	int32 i = 0;
	for (; i + 4 <= count; i += 4)
		_mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i * 4), block);
	for (; i < count; i++)
		store_pixel(pixels + i * 4, value);
}

void
blend_coverage_span_vector(uint8* pixels, const uint8* coverage, int32 count,
	const CoverageSpan& span)
{
	const __m128i color = lanes(span.color);
	const __m128i alphaScale = _mm_set1_epi16(short(span.alphaScale));
	const bool scaled = span.alphaScale != 255;
	const __m128i full = _mm_set1_epi16(255);
	const __m128i half = _mm_set1_epi16(128);
	const __m128i scale = _mm_set1_epi16(257);
	const __m128i zero = _mm_setzero_si128();
	const __m128i opaque = span.opaque ? _mm_set1_epi32(int(0xFF000000)) : zero;
	const uint32 solid = span.solid;
	int32 i = 0;
	for (; i + 4 <= count; i += 4) {
		uint32 four;
		std::memcpy(&four, coverage + i, 4);
		if (four == 0)
			continue;
		uint8* block = pixels + i * 4;
		if (four == 0xFFFFFFFF && !scaled) {
			fill_span_vector(block, 4, solid);
			continue;
		}
		// Each pixel's coverage in the four bytes of its pixel, then widened to 16 bits.
		__m128i k = _mm_cvtsi32_si128(int(four));
		k = _mm_unpacklo_epi8(k, k);
		k = _mm_unpacklo_epi16(k, k);
		__m128i alpha0 = _mm_unpacklo_epi8(k, zero);
		__m128i alpha1 = _mm_unpackhi_epi8(k, zero);
		if (scaled) {
			alpha0 = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(alpha0, alphaScale), half),
				scale);
			alpha1 = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(alpha1, alphaScale), half),
				scale);
		}
		__m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
		__m128i old0 = _mm_unpacklo_epi8(old, zero);
		__m128i old1 = _mm_unpackhi_epi8(old, zero);
		__m128i sum0 = _mm_add_epi16(_mm_mullo_epi16(color, alpha0),
			_mm_mullo_epi16(old0, _mm_sub_epi16(full, alpha0)));
		__m128i sum1 = _mm_add_epi16(_mm_mullo_epi16(color, alpha1),
			_mm_mullo_epi16(old1, _mm_sub_epi16(full, alpha1)));
		__m128i result = _mm_packus_epi16(
			_mm_mulhi_epu16(_mm_add_epi16(sum0, half), scale),
			_mm_mulhi_epu16(_mm_add_epi16(sum1, half), scale));
		// The alpha byte of a written B_RGB32 pixel is 255; uncovered pixels keep theirs.
		__m128i written = _mm_andnot_si128(_mm_cmpeq_epi32(k, zero), opaque);
		_mm_storeu_si128(reinterpret_cast<__m128i*>(block), _mm_or_si128(result, written));
	}
	for (; i < count; i++)
		blend_coverage_pixel(pixels + i * 4, coverage[i], span);
}

#else

void
blend_alpha_span_vector(uint8* pixels, int32 count, const AlphaSpan& span)
{
	blend_alpha_span_plain(pixels, count, span);
}

void
fill_span_vector(uint8* pixels, int32 count, uint32 value)
{
	fill_span_plain(pixels, count, value);
}

void
blend_coverage_span_vector(uint8* pixels, const uint8* coverage, int32 count,
	const CoverageSpan& span)
{
	blend_coverage_span_plain(pixels, coverage, count, span);
}

#endif

} // namespace BPrivate
