// Blending whole runs of pixels: a run of one colour at one alpha (a shape's row in
// B_OP_ALPHA), a run of one pixel value (B_OP_COPY, B_OP_OVER), and a run of one colour under
// varying coverage (a glyph's row). What stays the same along the run is worked out once, in
// the make_ functions, so that the loops do only what changes from pixel to pixel.
//
// Pure functions on the caller's pixels: any thread may call them on pixels of its own.
//
// Each blend has a plain C++ form and, on x86-64, an SSE2 form (part of every x86-64
// processor) that writes the same bytes; the unsuffixed function picks the SSE2 form where it is
// built. The forms are exact: for the blend of Blend.h,
//   round((c·a + old·(255 − a)) / 255) = ((c·a + 128) + old·(255 − a)) · 257 >> 16
// for every c, old, a in 0..255, since (v + (v >> 8)) >> 8 = v · 257 >> 16 for v < 65536 and no
// sum exceeds 255·255 + 128. The source term c·a + 128 is the same along a run of one colour.
#ifndef VORN_RENDER_SPAN_BLEND_H
#define VORN_RENDER_SPAN_BLEND_H

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <GraphicsDefs.h>

namespace BPrivate {

#if defined(__SSE2__)
inline constexpr bool kHaveVectorBlend = true;
#else
inline constexpr bool kHaveVectorBlend = false;
#endif

// One colour blended by its alpha a over a run (B_OP_ALPHA): each channel becomes
// round((c·a + old·(255 − a)) / 255); alpha becomes source-over in a B_RGBA32 destination and 255
// in B_RGB32. Per byte of two pixels (blue, green, red, alpha, twice), as the SSE2 form loads
// them.
struct AlphaSpan {
	uint16 source[8];
	uint16 keep[8];
};

AlphaSpan make_alpha_span(rgb_color color, bool destinationHasAlpha);

void blend_alpha_span(uint8* pixels, int32 count, const AlphaSpan& span);
void blend_alpha_span_plain(uint8* pixels, int32 count, const AlphaSpan& span);
void blend_alpha_span_vector(uint8* pixels, int32 count, const AlphaSpan& span);

// Writes value (0xAARRGGBB) to count pixels.
void fill_span(uint8* pixels, int32 count, uint32 value);
void fill_span_plain(uint8* pixels, int32 count, uint32 value);
void fill_span_vector(uint8* pixels, int32 count, uint32 value);

// A row of a B_RGBA32 bitmap blended by each pixel's own alpha a (B_OP_ALPHA): a pixel with
// a = 0 leaves the target as it is; any other becomes round((c·a + old·(255 − a)) / 255) in
// each channel, its alpha source-over in a B_RGBA32 target and 255 in B_RGB32. Source and
// target must not overlap.
void blend_bitmap_span(uint8* target, const uint8* source, int32 count, bool targetHasAlpha);
void blend_bitmap_span_plain(uint8* target, const uint8* source, int32 count, bool targetHasAlpha);
void blend_bitmap_span_vector(uint8* target, const uint8* source, int32 count, bool targetHasAlpha);

// A row of pixels copied with their alpha bytes set to 255 (B_OP_COPY into B_RGB32, or from
// B_RGB32). Source and target must not overlap.
void copy_opaque_span(uint8* target, const uint8* source, int32 count);
void copy_opaque_span_plain(uint8* target, const uint8* source, int32 count);
void copy_opaque_span_vector(uint8* target, const uint8* source, int32 count);

// A row of a bitmap drawn in B_OP_OVER: transparent source pixels (alpha 0 in B_RGBA32, the
// colour of B_TRANSPARENT_32_BIT in B_RGB32) leave the target as it is; the others are copied,
// with alpha 255 unless both are B_RGBA32. Source and target must not overlap.
void over_span(uint8* target, const uint8* source, int32 count, bool sourceHasAlpha,
	bool targetHasAlpha);
void over_span_plain(uint8* target, const uint8* source, int32 count, bool sourceHasAlpha,
	bool targetHasAlpha);
void over_span_vector(uint8* target, const uint8* source, int32 count, bool sourceHasAlpha,
	bool targetHasAlpha);

// One colour drawn through 8-bit coverage k: each byte of a pixel with k > 0 becomes
// round((c·α + old·(255 − α)) / 255) with α = round(alphaScale · k / 255), and in a B_RGB32
// destination its alpha byte 255; pixels with k = 0 stay as they are. That is the text of
// B_OP_ALPHA (c the high colour with alpha byte 255, alphaScale the high alpha: the alpha blends
// source-over) and of B_OP_COPY and B_OP_OVER (c the high colour with its alpha, alphaScale
// 255: every byte moves toward c by k / 255).
struct CoverageSpan {
	// Per byte of two pixels, as for AlphaSpan.
	uint16 color[8];
	uint16 alphaScale;
	bool opaque;
	// What full coverage writes when alphaScale is 255.
	uint32 solid;
};

CoverageSpan make_coverage_span(rgb_color color, uint8 alphaScale, bool destinationHasAlpha);

void blend_coverage_span(uint8* pixels, const uint8* coverage, int32 count,
	const CoverageSpan& span);
void blend_coverage_span_plain(uint8* pixels, const uint8* coverage, int32 count,
	const CoverageSpan& span);
void blend_coverage_span_vector(uint8* pixels, const uint8* coverage, int32 count,
	const CoverageSpan& span);

// The coverage blend over height rows of width pixels: a glyph's box, its rows bytesPerRow
// apart in the pixels and coverageStride apart in the coverage.
void blend_coverage_rect(uint8* pixels, int32 bytesPerRow, const uint8* coverage,
	int32 coverageStride, int32 width, int32 height, const CoverageSpan& span);
void blend_coverage_rect_plain(uint8* pixels, int32 bytesPerRow, const uint8* coverage,
	int32 coverageStride, int32 width, int32 height, const CoverageSpan& span);
void blend_coverage_rect_vector(uint8* pixels, int32 bytesPerRow, const uint8* coverage,
	int32 coverageStride, int32 width, int32 height, const CoverageSpan& span);

inline void
blend_alpha_span(uint8* pixels, int32 count, const AlphaSpan& span)
{
	if constexpr (kHaveVectorBlend)
		blend_alpha_span_vector(pixels, count, span);
	else
		blend_alpha_span_plain(pixels, count, span);
}

inline void
fill_span(uint8* pixels, int32 count, uint32 value)
{
	if constexpr (kHaveVectorBlend)
		fill_span_vector(pixels, count, value);
	else
		fill_span_plain(pixels, count, value);
}

inline void
blend_bitmap_span(uint8* target, const uint8* source, int32 count, bool targetHasAlpha)
{
	if constexpr (kHaveVectorBlend)
		blend_bitmap_span_vector(target, source, count, targetHasAlpha);
	else
		blend_bitmap_span_plain(target, source, count, targetHasAlpha);
}

inline void
copy_opaque_span(uint8* target, const uint8* source, int32 count)
{
	if constexpr (kHaveVectorBlend)
		copy_opaque_span_vector(target, source, count);
	else
		copy_opaque_span_plain(target, source, count);
}

inline void
over_span(uint8* target, const uint8* source, int32 count, bool sourceHasAlpha, bool targetHasAlpha)
{
	if constexpr (kHaveVectorBlend)
		over_span_vector(target, source, count, sourceHasAlpha, targetHasAlpha);
	else
		over_span_plain(target, source, count, sourceHasAlpha, targetHasAlpha);
}

inline void
blend_coverage_span(uint8* pixels, const uint8* coverage, int32 count, const CoverageSpan& span)
{
	if constexpr (kHaveVectorBlend)
		blend_coverage_span_vector(pixels, coverage, count, span);
	else
		blend_coverage_span_plain(pixels, coverage, count, span);
}

inline void
blend_coverage_rect(uint8* pixels, int32 bytesPerRow, const uint8* coverage, int32 coverageStride,
	int32 width, int32 height, const CoverageSpan& span)
{
	if constexpr (kHaveVectorBlend) {
		blend_coverage_rect_vector(pixels, bytesPerRow, coverage, coverageStride, width, height,
			span);
	} else {
		blend_coverage_rect_plain(pixels, bytesPerRow, coverage, coverageStride, width, height,
			span);
	}
}

#if defined(__SSE2__)

// The SSE2 forms' building blocks, unaligned loads and stores of one, two and four pixels.
namespace sse2 {

inline __m128i
load_one(const uint8* pixel)
{
	int32 value;
	std::memcpy(&value, pixel, 4);
	return _mm_cvtsi32_si128(value);
}

inline void
store_one(uint8* pixel, __m128i value)
{
	int32 bits = _mm_cvtsi128_si32(value);
	std::memcpy(pixel, &bits, 4);
}

inline __m128i
load_two(const uint8* pixels)
{
	return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels));
}

inline void
store_two(uint8* pixels, __m128i value)
{
	_mm_storel_epi64(reinterpret_cast<__m128i*>(pixels), value);
}

inline __m128i
load_four(const uint8* pixels)
{
	return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
}

inline void
store_four(uint8* pixels, __m128i value)
{
	_mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), value);
}

} // namespace sse2

#endif

// blend_alpha_span for many runs of one AlphaSpan, a shape's rows: inline, so that the
// constants are loaded once for all the runs.
class AlphaSpanRuns {
public:
	explicit AlphaSpanRuns(const AlphaSpan& span)
#if defined(__SSE2__)
		:
		fSource(_mm_loadu_si128(reinterpret_cast<const __m128i*>(span.source))),
		fKeep(_mm_loadu_si128(reinterpret_cast<const __m128i*>(span.keep))),
		fScale(_mm_set1_epi16(257)),
		fZero(_mm_setzero_si128())
#else
		:
		fSpan(span)
#endif
	{
	}

	void Draw(uint8* pixels, int32 count) const
	{
#if defined(__SSE2__)
		using namespace sse2;
		int32 i = 0;
		for (; i + 16 <= count; i += 16) {
			uint8* block = pixels + i * 4;
			__m128i first = load_four(block);
			__m128i second = load_four(block + 16);
			__m128i third = load_four(block + 32);
			__m128i fourth = load_four(block + 48);
			store_four(block, _Four(first));
			store_four(block + 16, _Four(second));
			store_four(block + 32, _Four(third));
			store_four(block + 48, _Four(fourth));
		}
		if (i + 8 <= count) {
			uint8* block = pixels + i * 4;
			__m128i first = load_four(block);
			__m128i second = load_four(block + 16);
			store_four(block, _Four(first));
			store_four(block + 16, _Four(second));
			i += 8;
		}
		if (i + 4 <= count) {
			store_four(pixels + i * 4, _Four(load_four(pixels + i * 4)));
			i += 4;
		}
		if (i + 2 <= count) {
			store_two(pixels + i * 4, _Two(load_two(pixels + i * 4)));
			i += 2;
		}
		if (i < count)
			store_one(pixels + i * 4, _Two(load_one(pixels + i * 4)));
#else
		blend_alpha_span_plain(pixels, count, fSpan);
#endif
	}

private:
#if defined(__SSE2__)
	// ((source + old · keep) · 257) >> 16 on two pixels widened to 16 bits a byte.
	__m128i _Lanes(__m128i old) const
	{
		return _mm_mulhi_epu16(_mm_add_epi16(fSource, _mm_mullo_epi16(old, fKeep)), fScale);
	}

	__m128i _Four(__m128i pixels) const
	{
		return _mm_packus_epi16(_Lanes(_mm_unpacklo_epi8(pixels, fZero)),
			_Lanes(_mm_unpackhi_epi8(pixels, fZero)));
	}

	// The low two pixels; the rest of the result is 0.
	__m128i _Two(__m128i pixels) const
	{
		return _mm_packus_epi16(_Lanes(_mm_unpacklo_epi8(pixels, fZero)), fZero);
	}

	__m128i fSource;
	__m128i fKeep;
	__m128i fScale;
	__m128i fZero;
#else
	const AlphaSpan& fSpan;
#endif
};

} // namespace BPrivate

#endif
