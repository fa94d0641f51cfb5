/*
 * Blends, fills and copies rows of four-byte pixels, either pixel by pixel (the plain functions)
 * or several at a time with SSE2 (the vector ones). A caller first turns a colour into an
 * AlphaSpan or CoverageSpan, which holds the products and flags that stay the same along the row,
 * then passes it with the pixels. Blends add 128 to a weighted sum and let Finish divide by 255,
 * so the weights must add up to 255 for the sum to fit in 16 bits. Without SSE2 the vector
 * functions forward to the plain ones. Nothing is kept between calls.
 */
#include "SpanBlend.h"

#include <cstring>

#include "Blend.h"

namespace BPrivate {

namespace {

// (sum · 257) >> 16 = round((sum − 128) / 255) for sum < 65536.
constexpr uint32
Finish(uint32 sum)
{
	// The 128 must already be in the sum. The largest blend, 255 · 255 + 128 = 65153, gives 255,
	// so the result fits a byte.
	return (sum * 257) >> 16;
}

// Copies through memcpy because pixel is a byte pointer with no promise of 32-bit alignment.
void
StorePixel(uint8* pixel, uint32 value)
{
	std::memcpy(pixel, &value, 4);
}

// The source term already holds colour · alpha + 128, so one multiplication per byte is left. With
// colour 200, alpha 128 and an old byte of 100: 25728 + 100 · 127 = 38428, which Finish turns into
// 150.
void
BlendAlphaPixel(uint8* pixel, const AlphaSpan& span)
{
	for (int32 i = 0; i < 4; i++)
		pixel[i] = uint8(Finish(span.source[i] + uint32(pixel[i]) * span.keep[i]));
}

void
BlendCoveragePixel(uint8* pixel, uint8 coverage, const CoverageSpan& span)
{
	// Returning here, before the alpha byte is set below, leaves an uncovered pixel wholly
	// unchanged. CoverageBlender keeps the same rule.
	if (coverage == 0)
		return;
	// Scaling by 255 would give the coverage back exactly, so the shortcut changes no result. With
	// alphaScale 128, coverage 255 becomes 32768 · 257 >> 16 = 128.
	uint32 alpha
		= span.alphaScale == 255 ? coverage : Finish(uint32(span.alphaScale) * coverage + 128);
	// The alpha byte is mixed like the colours, moving from the old alpha towards the span's; on
	// an opaque target the line after the loop overrides it.
	for (int32 i = 0; i < 4; i++) {
		pixel[i] = uint8(Finish(span.color[i] * alpha + uint32(pixel[i]) * (255 - alpha) + 128));
	}
	if (span.opaque)
		pixel[kAlphaByte] = 255;
}

} // namespace

// Works out the parts of a source-over blend that don't depend on the old pixel. The rounding 128
// goes into source here, so whoever uses the span must not add it again. Each entry is at most
// 65153 and fits a uint16.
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
		// The source's alpha counts as 255 weighted by alpha, so the target's alpha grows towards
		// 255: alpha 128 over an old 128 gives 192.
		span.source[kAlphaByte] = uint16(255 * alpha + 128);
		span.keep[kAlphaByte] = uint16(255 - alpha);
	} else {
		// 255 whatever the old byte: (255 · 255 + 128) · 257 >> 16 = 255.
		span.source[kAlphaByte] = uint16(255 * 255 + 128);
		span.keep[kAlphaByte] = 0;
	}
	// The second four entries repeat the first, giving eight 16-bit values, which is two pixels'
	// worth; BlendAlphaPixel reads just the first four.
	for (int32 i = 4; i < 8; i++) {
		span.source[i] = span.source[i - 4];
		span.keep[i] = span.keep[i - 4];
	}
	return span;
}

void
blend_alpha_span_plain(uint8* pixels, int32 count, const AlphaSpan& span)
{
	for (int32 i = 0; i < count; i++)
		BlendAlphaPixel(pixels + i * 4, span);
}

void
fill_span_plain(uint8* pixels, int32 count, uint32 value)
{
	for (int32 i = 0; i < count; i++)
		StorePixel(pixels + i * 4, value);
}

// The source colours are not premultiplied: they are multiplied by their own alpha here. A source
// pixel with alpha 0 is skipped, so the target keeps even its alpha byte, also when targetHasAlpha
// is false.
void
blend_bitmap_span_plain(uint8* target, const uint8* source, int32 count, bool targetHasAlpha)
{
	for (int32 i = 0; i < count; i++) {
		const uint8* from = source + i * 4;
		uint8* to = target + i * 4;
		uint32 alpha = from[kAlphaByte];
		if (alpha == 0)
			continue;
		for (int32 channel = 0; channel < 3; channel++) {
			to[channel]
				= uint8(Finish(from[channel] * alpha + uint32(to[channel]) * (255 - alpha) + 128));
		}
		to[kAlphaByte] = targetHasAlpha
			? uint8(Finish(255 * alpha + uint32(to[kAlphaByte]) * (255 - alpha) + 128))
			: uint8(255);
	}
}

// Copies the colours as they are and sets alpha to 255 whatever the source's top byte holds.
void
copy_opaque_span_plain(uint8* target, const uint8* source, int32 count)
{
	for (int32 i = 0; i < count; i++) {
		uint32 value;
		std::memcpy(&value, source + i * 4, 4);
		StorePixel(target + i * 4, value | 0xFF000000);
	}
}

namespace {

constexpr uint32 kAlphaMask = 0xFF000000;
constexpr uint32 kColorMask = 0x00FFFFFF;
// The top byte is masked off because this colour is compared with pixels whose source has no
// alpha, where that byte tells nothing.
constexpr uint32 kTransparentColor = B_TRANSPARENT_MAGIC_RGBA32 & kColorMask;

} // namespace

// Copies or skips whole pixels and mixes none: with source alpha, a pixel of alpha 1 replaces the
// target just as one of alpha 255 does. Without source alpha, the pixels skipped are those in the
// transparent colour.
void
over_span_plain(uint8* target, const uint8* source, int32 count, bool sourceHasAlpha,
	bool targetHasAlpha)
{
	// The source's alpha is carried over only when both sides have one; otherwise each copied
	// pixel gets 255.
	const uint32 opaque = sourceHasAlpha && targetHasAlpha ? 0 : kAlphaMask;
	for (int32 i = 0; i < count; i++) {
		uint32 value;
		std::memcpy(&value, source + i * 4, 4);
		if (sourceHasAlpha ? (value & kAlphaMask) == 0
						   : (value & kColorMask) == kTransparentColor) {
			continue;
		}
		StorePixel(target + i * 4, value | opaque);
	}
}

// The colour's own alpha does not weaken the blend: only the coverage and alphaScale do. It is the
// value the target's alpha byte moves towards.
CoverageSpan
make_coverage_span(rgb_color color, uint8 alphaScale, bool destinationHasAlpha)
{
	CoverageSpan span;
	for (int32 i = 0; i < 8; i += 4) {
		span.color[i + kBlueByte] = color.blue;
		span.color[i + kGreenByte] = color.green;
		span.color[i + kRedByte] = color.red;
		span.color[i + kAlphaByte] = color.alpha;
	}
	span.alphaScale = alphaScale;
	span.opaque = !destinationHasAlpha;
	// The alpha is set to 255 before solid is packed, so that storing solid gives the same pixel
	// as blending at full coverage and then forcing the alpha byte.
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
		BlendCoveragePixel(pixels + i * 4, coverage[i], span);
}

void
blend_coverage_rect_plain(uint8* pixels, int32 bytesPerRow, const uint8* coverage,
	int32 coverageStride, int32 width, int32 height, const CoverageSpan& span)
{
	// The row offset is widened to ptrdiff_t before multiplying, since row times stride can exceed
	// 32 bits in a large buffer.
	for (int32 y = 0; y < height; y++) {
		blend_coverage_span_plain(pixels + ptrdiff_t(y) * bytesPerRow,
			coverage + ptrdiff_t(y) * coverageStride, width, span);
	}
}

#if defined(__SSE2__)

namespace {

using namespace sse2;

// Up to four pixels of coverage: the four coverage bytes in one word, pixel 0 lowest.
// kScaled: the alpha is the coverage scaled by the span's alphaScale, not the coverage itself;
// kOpaque: a B_RGB32 target, whose written pixels get alpha 255.
template<bool kScaled, bool kOpaque>
class CoverageBlender {
public:
	explicit CoverageBlender(const CoverageSpan& span) :
		fColor(_mm_loadu_si128(reinterpret_cast<const __m128i*>(span.color))),
		fAlphaScale(_mm_set1_epi16(short(span.alphaScale))),
		fFull(_mm_set1_epi16(255)),
		fHalf(_mm_set1_epi16(128)),
		fScale(_mm_set1_epi16(257)),
		fZero(_mm_setzero_si128()),
		fOpaque(_mm_set1_epi32(int(0xFF000000)))
	{
	}

	// Blends up to four pixels and returns them without storing. A pixel of coverage 0 comes back
	// exactly as it was, since old · 255 + 128 finishes to old; callers with fewer than four
	// pixels leave the upper coverage bytes 0.
	__m128i Four(__m128i old, uint32 four) const
	{
		// Each pixel's coverage in the four bytes of its pixel.
		__m128i k = _mm_cvtsi32_si128(int(four));
		// The two unpacks turn coverage bytes a b c d into aaaa bbbb cccc dddd, so each channel
		// has its pixel's coverage beside it.
		k = _mm_unpacklo_epi8(k, k);
		k = _mm_unpacklo_epi16(k, k);
		__m128i result
			= _mm_packus_epi16(_Two(_mm_unpacklo_epi8(old, fZero), _mm_unpacklo_epi8(k, fZero)),
				_Two(_mm_unpackhi_epi8(old, fZero), _mm_unpackhi_epi8(k, fZero)));
		// The alpha byte of a written B_RGB32 pixel is 255; uncovered pixels keep theirs.
		if (kOpaque)
			result = _mm_or_si128(result, _mm_andnot_si128(_mm_cmpeq_epi32(k, fZero), fOpaque));
		return result;
	}

private:
	// Does BlendCoveragePixel's arithmetic on two pixels widened to 16 bits a channel. Taking the
	// high half of a product with 257 is Finish's multiply and shift. It must be the unsigned
	// multiply, as sums reach 65153 and would count as negative if signed.
	__m128i _Two(__m128i old, __m128i alpha) const
	{
		if (kScaled) {
			alpha = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(alpha, fAlphaScale), fHalf),
				fScale);
		}
		__m128i sum = _mm_add_epi16(_mm_mullo_epi16(fColor, alpha),
			_mm_mullo_epi16(old, _mm_sub_epi16(fFull, alpha)));
		return _mm_mulhi_epu16(_mm_add_epi16(sum, fHalf), fScale);
	}

	__m128i fColor;
	__m128i fAlphaScale;
	__m128i fFull;
	__m128i fHalf;
	__m128i fScale;
	__m128i fZero;
	__m128i fOpaque;
};

template<typename Blender>
inline void
BlendCoverageRow(uint8* pixels, const uint8* coverage, int32 count, const Blender& blender,
	const CoverageSpan& span)
{
	// Full coverage may skip the blend only when alphaScale is 255; with a smaller scale the old
	// pixel still shows through.
	const bool solid = span.alphaScale == 255;
	int32 i = 0;
	for (; i + 4 <= count; i += 4) {
		uint32 four;
		std::memcpy(&four, coverage + i, 4);
		if (four == 0)
			continue;
		uint8* block = pixels + i * 4;
		if (four == 0xFFFFFFFF && solid)
			store_four(block, _mm_set1_epi32(int(span.solid)));
		else
			store_four(block, blender.Four(load_four(block), four));
	}
	// At most three pixels remain, taken as a pair and then a single: a count of 7 goes 4, 2, 1.
	// The coverage is read byte by byte so that nothing past the row's end is touched.
	if (i + 2 <= count) {
		uint32 two = uint32(coverage[i]) | uint32(coverage[i + 1]) << 8;
		if (two != 0) {
			uint8* block = pixels + i * 4;
			store_two(block, blender.Four(load_two(block), two));
		}
		i += 2;
	}
	if (i < count && coverage[i] != 0) {
		uint8* block = pixels + i * 4;
		store_one(block, blender.Four(load_one(block), coverage[i]));
	}
}

} // namespace

void
blend_alpha_span_vector(uint8* pixels, int32 count, const AlphaSpan& span)
{
	AlphaSpanRuns(span).Draw(pixels, count);
}

void
fill_span_vector(uint8* pixels, int32 count, uint32 value)
{
	const __m128i block = _mm_set1_epi32(int(value));
	int32 i = 0;
	for (; i + 4 <= count; i += 4)
		store_four(pixels + i * 4, block);
	if (i + 2 <= count) {
		store_two(pixels + i * 4, block);
		i += 2;
	}
	if (i < count)
		StorePixel(pixels + i * 4, value);
}

void
blend_bitmap_span_vector(uint8* target, const uint8* source, int32 count, bool targetHasAlpha)
{
	const __m128i zero = _mm_setzero_si128();
	const __m128i ones = _mm_set1_epi8(-1);
	const __m128i full = _mm_set1_epi16(255);
	const __m128i half = _mm_set1_epi16(128);
	const __m128i scale = _mm_set1_epi16(257);
	// 255 in the alpha lanes of two widened pixels: the alpha blends source-over.
	const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255);
	const __m128i opaque = targetHasAlpha ? zero : _mm_set1_epi32(int(0xFF000000));
	// The alpha bytes' bits in _mm_movemask_epi8.
	constexpr int kAlphaBits = 0x8888;
	// Blends two widened pixels. The shuffles copy each pixel's alpha into its four lanes, and the
	// OR turns the alpha lane itself into 255, so one formula serves both colour and alpha.
	auto blendTwo = [&](__m128i from, __m128i old) {
		__m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(from, 0xFF), 0xFF);
		__m128i sum = _mm_add_epi16(_mm_mullo_epi16(_mm_or_si128(from, alphaLanes), alpha),
			_mm_mullo_epi16(old, _mm_sub_epi16(full, alpha)));
		return _mm_mulhi_epu16(_mm_add_epi16(sum, half), scale);
	};
	int32 i = 0;
	for (; i + 4 <= count; i += 4) {
		__m128i from = load_four(source + i * 4);
		// Only the four alpha bytes count here: zero colour bytes also match the comparison, and
		// kAlphaBits drops them.
		int clear = _mm_movemask_epi8(_mm_cmpeq_epi8(from, zero)) & kAlphaBits;
		if (clear == kAlphaBits)
			continue;
		uint8* to = target + i * 4;
		// Four opaque pixels replace the target without reading it. Their alpha is already 255,
		// which suits either kind of target.
		if ((_mm_movemask_epi8(_mm_cmpeq_epi8(from, ones)) & kAlphaBits) == kAlphaBits) {
			store_four(to, from);
			continue;
		}
		__m128i old = load_four(to);
		__m128i result = _mm_packus_epi16(blendTwo(_mm_unpacklo_epi8(from, zero),
											  _mm_unpacklo_epi8(old, zero)),
			blendTwo(_mm_unpackhi_epi8(from, zero), _mm_unpackhi_epi8(old, zero)));
		// Transparent pixels stay as they were, alpha byte and all.
		__m128i transparent = _mm_cmpeq_epi32(_mm_srli_epi32(from, 24), zero);
		store_four(to, _mm_or_si128(result, _mm_andnot_si128(transparent, opaque)));
	}
	// The plain version finishes the last 0 to 3 pixels with the same rounding, so a pixel's
	// result doesn't depend on its place in the row.
	blend_bitmap_span_plain(target + i * 4, source + i * 4, count - i, targetHasAlpha);
}

void
copy_opaque_span_vector(uint8* target, const uint8* source, int32 count)
{
	const __m128i alphaByte = _mm_set1_epi32(int(0xFF000000));
	int32 i = 0;
	// Sixteen pixels, 64 bytes, go in each pass; the next loop takes the remaining fours and the
	// plain copy the last 0 to 3.
	for (; i + 16 <= count; i += 16) {
		__m128i a = load_four(source + i * 4);
		__m128i b = load_four(source + i * 4 + 16);
		__m128i c = load_four(source + i * 4 + 32);
		__m128i d = load_four(source + i * 4 + 48);
		store_four(target + i * 4, _mm_or_si128(a, alphaByte));
		store_four(target + i * 4 + 16, _mm_or_si128(b, alphaByte));
		store_four(target + i * 4 + 32, _mm_or_si128(c, alphaByte));
		store_four(target + i * 4 + 48, _mm_or_si128(d, alphaByte));
	}
	for (; i + 4 <= count; i += 4)
		store_four(target + i * 4, _mm_or_si128(load_four(source + i * 4), alphaByte));
	copy_opaque_span_plain(target + i * 4, source + i * 4, count - i);
}

void
over_span_vector(uint8* target, const uint8* source, int32 count, bool sourceHasAlpha,
	bool targetHasAlpha)
{
	// Which bits tell a transparent pixel, and what they hold in one.
	const __m128i mask = _mm_set1_epi32(int(sourceHasAlpha ? kAlphaMask : kColorMask));
	const __m128i transparent = _mm_set1_epi32(int(sourceHasAlpha ? 0 : kTransparentColor));
	const __m128i opaque = _mm_set1_epi32(int(sourceHasAlpha && targetHasAlpha ? 0 : kAlphaMask));
	int32 i = 0;
	for (; i + 4 <= count; i += 4) {
		__m128i value = load_four(source + i * 4);
		__m128i skip = _mm_cmpeq_epi32(_mm_and_si128(value, mask), transparent);
		int skipped = _mm_movemask_epi8(skip);
		if (skipped == 0xFFFF)
			continue;
		uint8* to = target + i * 4;
		// The alpha is set before old pixels are merged in, so skipped pixels keep their own alpha
		// byte. The target is read only when the four are mixed.
		value = _mm_or_si128(value, opaque);
		if (skipped != 0)
			value = _mm_or_si128(_mm_and_si128(skip, load_four(to)), _mm_andnot_si128(skip, value));
		store_four(to, value);
	}
	over_span_plain(target + i * 4, source + i * 4, count - i, sourceHasAlpha, targetHasAlpha);
}

namespace {

template<bool kScaled, bool kOpaque>
void
BlendCoverageRows(uint8* pixels, int32 bytesPerRow, const uint8* coverage, int32 coverageStride,
	int32 width, int32 height, const CoverageSpan& span)
{
	// One blender serves all the rows, so its constants are loaded once for each rectangle.
	const CoverageBlender<kScaled, kOpaque> blender(span);
	for (int32 y = 0; y < height; y++) {
		BlendCoverageRow(pixels + ptrdiff_t(y) * bytesPerRow,
			coverage + ptrdiff_t(y) * coverageStride, width, blender, span);
	}
}

} // namespace

void
blend_coverage_span_vector(uint8* pixels, const uint8* coverage, int32 count,
	const CoverageSpan& span)
{
	// With a height of 1 only row 0 is drawn, so the strides of 0 are never stepped by.
	blend_coverage_rect_vector(pixels, 0, coverage, 0, count, 1, span);
}

void
blend_coverage_rect_vector(uint8* pixels, int32 bytesPerRow, const uint8* coverage,
	int32 coverageStride, int32 width, int32 height, const CoverageSpan& span)
{
	// The two choices made once for the whole box, so that no pixel tests them.
	auto rows = span.alphaScale != 255
		? (span.opaque ? BlendCoverageRows<true, true> : BlendCoverageRows<true, false>)
		: (span.opaque ? BlendCoverageRows<false, true> : BlendCoverageRows<false, false>);
	rows(pixels, bytesPerRow, coverage, coverageStride, width, height, span);
}

#else

// Without SSE2 the vector functions still exist under the same names, so callers need no test of
// their own.
void
blend_alpha_span_vector(uint8* pixels, int32 count, const AlphaSpan& span)
{
	blend_alpha_span_plain(pixels, count, span);
}

void
over_span_vector(uint8* target, const uint8* source, int32 count, bool sourceHasAlpha,
	bool targetHasAlpha)
{
	over_span_plain(target, source, count, sourceHasAlpha, targetHasAlpha);
}

void
blend_bitmap_span_vector(uint8* target, const uint8* source, int32 count, bool targetHasAlpha)
{
	blend_bitmap_span_plain(target, source, count, targetHasAlpha);
}

void
copy_opaque_span_vector(uint8* target, const uint8* source, int32 count)
{
	copy_opaque_span_plain(target, source, count);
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

// Here the scale and opacity are tested again for each covered pixel, in BlendCoveragePixel, not
// chosen once for the rectangle.
void
blend_coverage_rect_vector(uint8* pixels, int32 bytesPerRow, const uint8* coverage,
	int32 coverageStride, int32 width, int32 height, const CoverageSpan& span)
{
	blend_coverage_rect_plain(pixels, bytesPerRow, coverage, coverageStride, width, height, span);
}

#endif

} // namespace BPrivate
