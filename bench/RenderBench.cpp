// The pixel core's costs: text cached and uncached, rounded rectangles, and blending a screen.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "render/FontFace.h"
#include "render/GlyphCache.h"
#include "render/Painter.h"
#include "render/PixelBuffer.h"
#include "render/ShapedTextCache.h"
#include "render/Text.h"

namespace {

using namespace BPrivate;

std::shared_ptr<FontFace>
BenchFace()
{
	// Shared by the benchmarks here, so the font search is not repeated once it has succeeded.
	// While the face is null, the next call searches again.
	static std::shared_ptr<FontFace> sFace;
	if (sFace == nullptr)
		FontFace::Find("sans", nullptr, &sFace);
	return sFace;
}

PixelBuffer
Screen(int32 width, int32 height)
{
	PixelBuffer buffer;
	buffer.SetTo(width, height, B_RGB32);
	// A repeating byte pattern, so that blending meets varied pixels and not one flat colour. The
	// cast keeps the low eight bits: byte 36 is 252, byte 37 is 259 - 256 = 3.
	for (size_t i = 0; i < buffer.BitsLength(); i++)
		buffer.Bits()[i] = uint8(i * 7);
	return buffer;
}

const std::string kLabel = "Open the settings of this window";
// Latin, Japanese from the fallback font, Hebrew and Arabic right to left.
const std::string kScripts = "Gr\u00FC\u00DFe \u65E5\u672C\u8A9E \u05E9\u05DC\u05D5\u05DD "
							 "\u0645\u0631\u062D\u0628\u0627";

void
BM_DrawStringCached(benchmark::State& state)
{
	std::shared_ptr<FontFace> face = BenchFace();
	if (face == nullptr) {
		state.SkipWithError("no sans font");
		// SkipWithError only marks the run as failed and comes back, so the return is what keeps
		// the null face from being dereferenced below.
		return;
	}
	PixelBuffer buffer = Screen(300, 20);
	Painter painter(buffer.View());
	painter.SetDrawingMode(B_OP_ALPHA);
	GlyphCache cache;
	// An untimed draw fills the cache, so that the loop times drawing from it and not the first
	// rasterization.
	painter.DrawString(*face, 12, kLabel.data(), kLabel.size(), BPoint(5, 14), &cache);
	for (auto _ : state)
		painter.DrawString(*face, 12, kLabel.data(), kLabel.size(), BPoint(5, 14), &cache);
	// Read after the loop, so the warm-up draw is included. A figure that grows with the
	// iterations would mean that glyphs are being rasterized again.
	state.counters["rasterized"] = double(cache.RasterizationCount());
}
BENCHMARK(BM_DrawStringCached);

void
BM_DrawStringUncached(benchmark::State& state)
{
	std::shared_ptr<FontFace> face = BenchFace();
	if (face == nullptr) {
		state.SkipWithError("no sans font");
		return;
	}
	PixelBuffer buffer = Screen(300, 20);
	Painter painter(buffer.View());
	painter.SetDrawingMode(B_OP_ALPHA);
	GlyphCache cache;
	for (auto _ : state) {
		// Clearing lies inside the timed loop, so its cost is part of the figure.
		// ShapedTextCache::Default() is not cleared here, as it is in BM_StringWidthUnshaped.
		cache.Clear();
		painter.DrawString(*face, 12, kLabel.data(), kLabel.size(), BPoint(5, 14), &cache);
	}
}
BENCHMARK(BM_DrawStringUncached);

// Two colour emoji at the plain size: drawn from the emoji font's 109-pixel strike and scaled,
// each time (the cache cleared) or from the cache.
const std::string kEmoji = "\xF0\x9F\x9A\xA7\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";

void
BM_DrawEmoji(benchmark::State& state)
{
	std::shared_ptr<FontFace> face = BenchFace();
	if (face == nullptr) {
		state.SkipWithError("no sans font");
		return;
	}
	bool cached = state.range(0) != 0;
	PixelBuffer buffer = Screen(100, 20);
	Painter painter(buffer.View());
	painter.SetDrawingMode(B_OP_ALPHA);
	GlyphCache cache;
	painter.DrawString(*face, 10, kEmoji.data(), kEmoji.size(), BPoint(5, 14), &cache);
	for (auto _ : state) {
		// With the argument 0 the warm-up draw above is thrown away on the first pass, and every
		// pass starts from an empty cache; with 1 the glyphs of the warm-up stay.
		if (!cached)
			cache.Clear();
		painter.DrawString(*face, 10, kEmoji.data(), kEmoji.size(), BPoint(5, 14), &cache);
	}
	state.counters["bytes"] = double(cache.ByteSize());
}
BENCHMARK(BM_DrawEmoji)->ArgName("cached")->Arg(0)->Arg(1);

void
BM_StringWidthCached(benchmark::State& state)
{
	std::shared_ptr<FontFace> face = BenchFace();
	if (face == nullptr) {
		state.SkipWithError("no sans font");
		return;
	}
	GlyphCache cache;
	float width = 0;
	for (auto _ : state) {
		// There is no warm-up here: whatever the first call has to prepare is timed too, and
		// spread over all the iterations.
		width = string_width(*face, 12, kLabel.data(), kLabel.size(), &cache);
		benchmark::DoNotOptimize(width);
	}
}
BENCHMARK(BM_StringWidthCached);

// What a bubble's Show does with its text: measure the line, then draw it.
void
BM_MeasureAndDrawCached(benchmark::State& state, const std::string& text)
{
	std::shared_ptr<FontFace> face = BenchFace();
	if (face == nullptr) {
		state.SkipWithError("no sans font");
		return;
	}
	PixelBuffer buffer = Screen(300, 20);
	Painter painter(buffer.View());
	painter.SetDrawingMode(B_OP_ALPHA);
	GlyphCache cache;
	painter.DrawString(*face, 10, text.data(), text.size(), BPoint(5, 14), &cache);
	for (auto _ : state) {
		float width = string_width(*face, 10, text.data(), text.size(), &cache);
		benchmark::DoNotOptimize(width);
		painter.DrawString(*face, 10, text.data(), text.size(), BPoint(5, 14), &cache);
	}
}
BENCHMARK_CAPTURE(BM_MeasureAndDrawCached, latin, kLabel);

BENCHMARK_CAPTURE(BM_MeasureAndDrawCached, scripts, kScripts);

// Shaping a line anew each time: what a text never seen before costs to measure.
void
BM_StringWidthUnshaped(benchmark::State& state, const std::string& text)
{
	std::shared_ptr<FontFace> face = BenchFace();
	if (face == nullptr) {
		state.SkipWithError("no sans font");
		return;
	}
	GlyphCache cache;
	for (auto _ : state) {
		// This cache is shared by the whole process, unlike the local GlyphCache, so it has to be
		// emptied on each pass or only the first would shape the text.
		ShapedTextCache::Default().Clear();
		float width = string_width(*face, 12, text.data(), text.size(), &cache);
		benchmark::DoNotOptimize(width);
	}
}
BENCHMARK_CAPTURE(BM_StringWidthUnshaped, latin, kLabel);
BENCHMARK_CAPTURE(BM_StringWidthUnshaped, scripts, kScripts);

// The bubble's label: two fills and two strokes in B_OP_ALPHA.
void
BM_BubbleShapes(benchmark::State& state)
{
	// BRect edges are inclusive, so coordinates 0 to w need w + 1 columns: an argument of 60 makes
	// a buffer 61 pixels wide, and the shadow's right edge falls on column 59.
	PixelBuffer buffer = Screen(int32(state.range(0)) + 1, 17);
	Painter painter(buffer.View());
	painter.SetDrawingMode(B_OP_ALPHA);
	float w = float(state.range(0));
	for (auto _ : state) {
		// Shadow, body, highlight and outline, in that order: each blends over what lies beneath,
		// so another order would give another picture. The buffer is not refilled, so a pass
		// paints over the one before.
		painter.SetHighColor(make_color(0, 0, 0, 20));
		painter.FillRoundRect(BRect(1, 1, w - 1, 15), 5, 5);
		painter.SetHighColor(make_color(255, 255, 255, 180));
		painter.FillRoundRect(BRect(0, 0, w - 2, 14), 4, 3);
		painter.SetHighColor(make_color(255, 255, 255, 220));
		painter.StrokeRoundRect(BRect(1, 1, w - 2, 14), 4, 3);
		painter.SetHighColor(make_color(0, 0, 0, 150));
		painter.StrokeRoundRect(BRect(0, 0, w - 2, 14), 4, 3);
		// Makes the compiler treat the pixels as read, so that the painting cannot be dropped as
		// unused work.
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_BubbleShapes)->Arg(60)->Arg(400);

void
BM_FillRoundRectLarge(benchmark::State& state)
{
	PixelBuffer buffer = Screen(1024, 768);
	Painter painter(buffer.View());
	painter.SetDrawingMode(B_OP_ALPHA);
	painter.SetHighColor(make_color(255, 255, 255, 180));
	for (auto _ : state) {
		painter.FillRoundRect(BRect(10, 10, 1013, 757), 40, 30);
		benchmark::ClobberMemory();
	}
	// An item is a pixel of the bounding rectangle, with inclusive edges: 1013 - 10 + 1 = 1004 by
	// 757 - 10 + 1 = 748. The cut-off corners are counted too.
	state.SetItemsProcessed(state.iterations() * 1004 * 748);
}
BENCHMARK(BM_FillRoundRectLarge);

void
BM_BlendFill1024x768(benchmark::State& state)
{
	PixelBuffer buffer = Screen(1024, 768);
	Painter painter(buffer.View());
	painter.SetDrawingMode(drawing_mode(state.range(0)));
	painter.SetHighColor(make_color(30, 60, 90, 128));
	for (auto _ : state) {
		painter.FillRect(BRect(0, 0, 1023, 767));
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * 1024 * 768);
	// Four bytes a pixel in B_RGB32, so one pass counts 1024 * 768 * 4 = 3145728 bytes of the
	// target.
	state.SetBytesProcessed(state.iterations() * 1024 * 768 * 4);
}
BENCHMARK(BM_BlendFill1024x768)->Arg(B_OP_COPY)->Arg(B_OP_ALPHA);

void
BM_DrawBitmap1024x768(benchmark::State& state)
{
	PixelBuffer target = Screen(1024, 768);
	PixelBuffer source;
	source.SetTo(1024, 768, B_RGBA32);
	// The pattern also varies the alpha, the fourth byte of each pixel: 3 * 13 = 39 for the first,
	// 7 * 13 = 91 for the second. It reaches 255 but never 0, so no source pixel is fully
	// transparent.
	for (size_t i = 0; i < source.BitsLength(); i++)
		source.Bits()[i] = uint8(i * 13);
	Painter painter(target.View());
	painter.SetDrawingMode(drawing_mode(state.range(0)));
	for (auto _ : state) {
		// Source and destination rectangles are equal, so the bitmap is drawn pixel for pixel and
		// no scaling enters the figure.
		painter.DrawBitmap(source.View(), BRect(0, 0, 1023, 767), BRect(0, 0, 1023, 767));
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_DrawBitmap1024x768)->Arg(B_OP_COPY)->Arg(B_OP_OVER)->Arg(B_OP_ALPHA);

} // namespace
