// Full-screen painting by vorn and by pixman in one program: a 1024 × 768 B_RGB32 screen filled
// in B_OP_ALPHA, and a 1024 × 768 B_RGBA32 bitmap drawn onto it in B_OP_COPY and in B_OP_ALPHA,
// the work of vorn-bench-render's BM_BlendFill1024x768 and BM_DrawBitmap1024x768.
//
//   vorn-bench-screen            checks that both paint the same pictures (every pixel within 2
//                                in red, green and blue), then times each pair in alternating
//                                batches
//   vorn-bench-screen --pairs    the pairs bench/instructions.sh counts, with a count each
//   vorn-bench-screen --paint=NAME --count=N
//                                paints N times in one call, for callgrind
//
// pixman gets what suits it: the fill as PIXMAN_OP_OVER of a solid colour, the copy as
// PIXMAN_OP_SRC, and the blend as PIXMAN_OP_OVER of a premultiplied copy of the bitmap made once
// (vorn blends the bitmap as it is, by each pixel's own alpha). Built only where pixman is
// installed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AlternatingTimer.h"
#include "render/Painter.h"
#include "render/PixelBuffer.h"
#include <pixman.h>

namespace {

using namespace BPrivate;

constexpr int32 kWidth = 1024;
constexpr int32 kHeight = 768;
constexpr int32 kTolerance = 2;

void
FillScreen(PixelBuffer& screen)
{
	for (int32 y = 0; y < kHeight; y++) {
		uint8* row = screen.View().RowAt(y);
		for (int32 x = 0; x < kWidth; x++) {
			row[x * 4 + 0] = uint8(152 + (x ^ y) % 64);
			row[x * 4 + 1] = uint8(x * 255 / (kWidth - 1));
			row[x * 4 + 2] = uint8(y * 255 / (kHeight - 1));
			row[x * 4 + 3] = 255;
		}
	}
}

struct Scene {
	std::string name;
	std::function<void()> vorn;
	std::function<void()> pixman;
};

// The largest difference of red, green or blue between two screens.
int32
LargestDifference(const PixelBuffer& a, const PixelBuffer& b)
{
	int32 largest = 0;
	for (int32 y = 0; y < kHeight; y++) {
		const uint8* rowA = a.View().RowAt(y);
		const uint8* rowB = b.View().RowAt(y);
		for (int32 x = 0; x < kWidth; x++) {
			for (int32 channel = 0; channel < 3; channel++)
				largest
					= std::max(largest, std::abs(rowA[x * 4 + channel] - rowB[x * 4 + channel]));
		}
	}
	return largest;
}

[[gnu::noinline]] void
CountedPaints(const std::function<void()>& paint, long count)
{
	for (long i = 0; i < count; i++)
		paint();
}

const char*
OptionValue(const char* argument, const char* name)
{
	size_t length = std::strlen(name);
	if (std::strncmp(argument, name, length) == 0 && argument[length] == '=')
		return argument + length + 1;
	return nullptr;
}

} // namespace

int
main(int argc, char** argv)
{
	PixelBuffer vornScreen;
	PixelBuffer pixmanScreen;
	PixelBuffer bitmap;
	PixelBuffer premultiplied;
	if (vornScreen.SetTo(kWidth, kHeight, B_RGB32) != B_OK
		|| pixmanScreen.SetTo(kWidth, kHeight, B_RGB32) != B_OK
		|| bitmap.SetTo(kWidth, kHeight, B_RGBA32) != B_OK
		|| premultiplied.SetTo(kWidth, kHeight, B_RGBA32) != B_OK) {
		std::fprintf(stderr, "vorn-bench-screen: out of memory\n");
		return 1;
	}
	for (size_t i = 0; i < bitmap.BitsLength(); i++)
		bitmap.Bits()[i] = uint8(i * 13);
	for (size_t i = 0; i < bitmap.BitsLength(); i += 4) {
		uint32 alpha = bitmap.Bits()[i + 3];
		for (size_t channel = 0; channel < 3; channel++) {
			premultiplied.Bits()[i + channel]
				= uint8((bitmap.Bits()[i + channel] * alpha + 127) / 255);
		}
		premultiplied.Bits()[i + 3] = uint8(alpha);
	}

	auto image = [](const PixelBuffer& buffer, pixman_format_code_t format) {
		return pixman_image_create_bits(format, buffer.Width(), buffer.Height(),
			reinterpret_cast<uint32_t*>(buffer.Bits()), buffer.BytesPerRow());
	};
	pixman_image_t* target = image(pixmanScreen, PIXMAN_x8r8g8b8);
	pixman_image_t* source = image(bitmap, PIXMAN_a8r8g8b8);
	pixman_image_t* premultipliedSource = image(premultiplied, PIXMAN_a8r8g8b8);
	const rgb_color fillColor = make_color(30, 60, 90, 128);
	auto premultiply
		= [&](uint8 channel) { return uint16(((channel * fillColor.alpha + 127) / 255) * 257); };
	pixman_color_t pixmanFill = {premultiply(fillColor.red), premultiply(fillColor.green),
		premultiply(fillColor.blue), uint16(fillColor.alpha * 257)};
	pixman_image_t* solid = pixman_image_create_solid_fill(&pixmanFill);
	if (target == nullptr || source == nullptr || premultipliedSource == nullptr
		|| solid == nullptr) {
		std::fprintf(stderr, "vorn-bench-screen: pixman could not make its images\n");
		return 1;
	}

	Painter painter(vornScreen.View());
	const BRect whole(0, 0, kWidth - 1, kHeight - 1);
	std::vector<Scene> scenes = {
		{"fill-alpha",
			[&] {
				painter.SetDrawingMode(B_OP_ALPHA);
				painter.SetHighColor(fillColor);
				painter.FillRect(whole);
			},
			[&] {
				pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, target, 0, 0, 0, 0, 0, 0,
					kWidth, kHeight);
			}},
		{"bitmap-copy",
			[&] {
				painter.SetDrawingMode(B_OP_COPY);
				painter.DrawBitmap(bitmap.View(), whole, whole);
			},
			[&] {
				pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0,
					kWidth, kHeight);
			}},
		{"bitmap-alpha",
			[&] {
				painter.SetDrawingMode(B_OP_ALPHA);
				painter.DrawBitmap(bitmap.View(), whole, whole);
			},
			[&] {
				pixman_image_composite32(PIXMAN_OP_OVER, premultipliedSource, nullptr, target, 0, 0,
					0, 0, 0, 0, kWidth, kHeight);
			}},
	};

	std::string paint;
	long count = 0;
	for (int i = 1; i < argc; i++) {
		if (const char* value = OptionValue(argv[i], "--paint"))
			paint = value;
		else if (const char* value = OptionValue(argv[i], "--count"))
			count = std::strtol(value, nullptr, 10);
		else if (std::strcmp(argv[i], "--pairs") == 0) {
			for (const Scene& scene : scenes)
				std::printf("vorn-%s pixman-%s 5\n", scene.name.c_str(), scene.name.c_str());
			return 0;
		}
	}
	if (!paint.empty()) {
		for (const Scene& scene : scenes) {
			for (bool vorn : {true, false}) {
				if (paint != (vorn ? "vorn-" : "pixman-") + scene.name)
					continue;
				if (count <= 0) {
					std::fprintf(stderr, "vorn-bench-screen: --paint needs --count=N, N > 0\n");
					return 2;
				}
				const std::function<void()>& work = vorn ? scene.vorn : scene.pixman;
				work();
				CountedPaints(work, count);
				return 0;
			}
		}
		std::fprintf(stderr, "vorn-bench-screen: no painting named %s\n", paint.c_str());
		return 2;
	}

	bool same = true;
	for (const Scene& scene : scenes) {
		FillScreen(vornScreen);
		FillScreen(pixmanScreen);
		scene.vorn();
		scene.pixman();
		int32 difference = LargestDifference(vornScreen, pixmanScreen);
		std::printf("%s: same picture: %s (largest difference %d, at most %d allowed)\n",
			scene.name.c_str(), difference <= kTolerance ? "yes" : "NO", difference, kTolerance);
		same = same && difference <= kTolerance;
	}
	if (!same)
		return 1;
	for (const Scene& scene : scenes) {
		bench_support::AlternatingTiming timing
			= bench_support::time_alternating(scene.vorn, scene.pixman, 15, 2e7);
		std::printf("%s: vorn %.0f us, pixman %.0f us (medians of %d alternating batches of "
					"%lld); vorn / pixman = %.2f\n",
			scene.name.c_str(), timing.first / 1000, timing.second / 1000, timing.rounds,
			static_cast<long long>(timing.batch), timing.Ratio());
	}
	for (pixman_image_t* image : {target, source, premultipliedSource, solid})
		pixman_image_unref(image);
	return 0;
}
