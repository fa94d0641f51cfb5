// The bubble's label painted by vorn and by pixman in one program.
//
//   vorn-bench-label              checks that the painters paint the same picture, times vorn
//                                 against each pixman form in alternating batches, then runs
//                                 the Google benchmarks (their flags apply)
//   vorn-bench-label --check      only the check
//   vorn-bench-label --pairs      the pairs bench/instructions.sh counts, with a count each
//   vorn-bench-label --paint=PAINTER --count=N
//                                 paints N labels in one call, for callgrind; PAINTER is vorn,
//                                 pixman (crisp shapes as boxes) or pixman-aa (antialiased
//                                 trapezoids)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "AlternatingTimer.h"
#include "LabelCheck.h"
#include "LabelScene.h"
#ifdef VORN_HAVE_PIXMAN
#include "PixmanLabel.h"
#endif

namespace {

using namespace label_bench;

#ifndef VORN_HAVE_PIXMAN
// Printed wherever a pixman painter is asked for in a build that has none.
const char* const kPixmanMissing
	= "pixman is missing: install libpixman-1-dev and rebuild to paint beside it";
#endif

// The painters with their own patches, set up once for the whole program.
struct Painters {
	// The pixman images use the pixels of the screen and the patches in place. The buffers are
	// therefore declared before the painters, so that they are destroyed after them.
	LabelScene scene;
	PixelBuffer vornPatch;
#ifdef VORN_HAVE_PIXMAN
	PixelBuffer boxesPatch;
	PixelBuffer trapezoidsPatch;
	std::unique_ptr<PixmanLabel> boxes;
	std::unique_ptr<PixmanLabel> trapezoids;
#endif

	// Stops at the first failure and returns its status. The patches must have their memory before
	// a PixmanLabel is made, because its constructor takes their addresses.
	status_t Init()
	{
		status_t status = scene.InitCheck();
		if (status == B_OK)
			status = scene.MakePatch(&vornPatch);
#ifdef VORN_HAVE_PIXMAN
		if (status == B_OK)
			status = scene.MakePatch(&boxesPatch);
		if (status == B_OK)
			status = scene.MakePatch(&trapezoidsPatch);
		if (status == B_OK) {
			boxes = std::make_unique<PixmanLabel>(scene, boxesPatch, PixmanLabel::kBoxes);
			status = boxes->InitCheck();
		}
		if (status == B_OK) {
			trapezoids
				= std::make_unique<PixmanLabel>(scene, trapezoidsPatch, PixmanLabel::kTrapezoids);
			status = trapezoids->InitCheck();
		}
#endif
		return status;
	}

	void PaintVorn()
	{
		paint_vorn_label(scene, vornPatch);
	}
};

// The benchmark functions receive only a State, so they reach the painters through this pointer.
// main sets it to its own local before any benchmark runs, and that local lives until main
// returns.
Painters* gPainters = nullptr;

// What callgrind counts (--toggle-collect): the loop alone, after a first paint outside it has
// filled every cache.
[[gnu::noinline]] void
CountedPaints(const std::function<void()>& paint, long count)
{
	for (long i = 0; i < count; i++)
		paint();
}

void
BM_LabelVorn(benchmark::State& state)
{
	for (auto _ : state) {
		gPainters->PaintVorn();
		// Makes the compiler treat the painted pixels as read, so that it cannot drop the writes.
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_LabelVorn);

#ifdef VORN_HAVE_PIXMAN
// Paints both labels afresh and compares the results. patch must be the buffer that pixman was
// built on, or the comparison reads pixels this call did not paint.
bool
CheckSamePicture(Painters& painters, const char* name, PixmanLabel& pixman,
	const PixelBuffer& patch, bool antialiased)
{
	painters.PaintVorn();
	pixman.Paint();
	LabelComparison comparison
		= compare_labels(painters.scene, painters.vornPatch, patch, antialiased);
	// Without antialiasing the edge pixels are held to the tolerance too, so they join the first
	// count and its largest difference. With it they are reported apart as free.
	std::printf("same picture as %s: %s; %d pixels within %d of vorn%s (largest difference %d), "
				"%d pixels next to a shape's edge%s (largest difference %d)\n",
		name, comparison.same ? "yes" : "NO",
		comparison.otherPixels + (antialiased ? 0 : comparison.edgePixels),
		LabelComparison::kTolerance, antialiased ? " away from the shapes' edges" : "",
		std::max(comparison.otherDifference, antialiased ? 0 : comparison.edgeDifference),
		comparison.edgePixels, antialiased ? " free" : " among them", comparison.edgeDifference);
	if (!comparison.same)
		std::printf("  first pixel off: %s\n", comparison.firstFault.c_str());
	return comparison.same;
}

// vorn is the first work, so its speed sets the batch size and the ratio is vorn's time over
// pixman's: 0.50 means vorn takes half as long. The timer gives nanoseconds, so 1500 prints as
// 1.50 us.
void
TimeAgainst(Painters& painters, const char* name, PixmanLabel& pixman)
{
	bench_support::AlternatingTiming timing
		= bench_support::time_alternating([&] { painters.PaintVorn(); }, [&] { pixman.Paint(); });
	std::printf("label: vorn %.2f us, %s %.2f us (medians of %d alternating batches of %lld); "
				"vorn / %s = %.2f\n",
		timing.first / 1000, name, timing.second / 1000, timing.rounds,
		static_cast<long long>(timing.batch), name, timing.Ratio());
}

void
BM_LabelPixmanBoxes(benchmark::State& state)
{
	for (auto _ : state) {
		gPainters->boxes->Paint();
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_LabelPixmanBoxes);

void
BM_LabelPixmanTrapezoids(benchmark::State& state)
{
	for (auto _ : state) {
		gPainters->trapezoids->Paint();
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_LabelPixmanTrapezoids);
#endif

// Returns the text after "name=", or null when argument is another option or has no equals sign.
// For "--count=200" and "--count" it compares 7 characters, finds '=' at index 7 and returns
// "200".
const char*
OptionValue(const char* argument, const char* name)
{
	size_t length = std::strlen(name);
	if (std::strncmp(argument, name, length) == 0 && argument[length] == '=')
		return argument + length + 1;
	return nullptr;
}

// Returns the exit code of the program: 0 when painted, 2 for a wrong count or painter name, 1
// when the painter is known but pixman was not built in.
int
PaintForCount(Painters& painters, const std::string& paint, long count)
{
	// A missing --count leaves 0, and strtol gives 0 for text that is not a number, so both end
	// here.
	if (count <= 0) {
		std::fprintf(stderr, "vorn-bench-label: --paint needs --count=N, N > 0\n");
		return 2;
	}
	if (paint == "vorn") {
		std::function<void()> work = [&] { painters.PaintVorn(); };
		// The first paint fills the glyph cache outside CountedPaints, so the counted loop does
		// not include that work.
		work();
		CountedPaints(work, count);
		return 0;
	}
	// Checked before the build condition, so that a misspelt name is reported as such with or
	// without pixman.
	if (paint != "pixman" && paint != "pixman-aa") {
		std::fprintf(stderr, "vorn-bench-label: --paint is vorn, pixman or pixman-aa\n");
		return 2;
	}
#ifdef VORN_HAVE_PIXMAN
	PixmanLabel& pixman = paint == "pixman" ? *painters.boxes : *painters.trapezoids;
	std::function<void()> work = [&] { pixman.Paint(); };
	work();
	CountedPaints(work, count);
	return 0;
#else
	std::fprintf(stderr, "vorn-bench-label: %s\n", kPixmanMissing);
	return 1;
#endif
}

} // namespace

int
main(int argc, char** argv)
{
	Painters painters;
	if (status_t status = painters.Init(); status != B_OK) {
		std::fprintf(stderr, "vorn-bench-label: cannot set up the scene: %s\n",
			status == B_NAME_NOT_FOUND ? "no sans font (install fonts-dejavu-core)"
									   : std::strerror(ENOMEM));
		return 1;
	}
	gPainters = &painters;

	std::string paint;
	long count = 0;
	bool checkOnly = false;
	// Arguments that match none of these are passed over here and left in argv for the benchmark
	// library.
	for (int i = 1; i < argc; i++) {
		if (const char* value = OptionValue(argv[i], "--paint"))
			paint = value;
		else if (const char* value = OptionValue(argv[i], "--count"))
			count = std::strtol(value, nullptr, 10);
		else if (std::strcmp(argv[i], "--check") == 0)
			checkOnly = true;
		else if (std::strcmp(argv[i], "--pairs") == 0) {
			// Each line names the two painters to compare and the count to paint with.
			std::printf("vorn pixman 200\nvorn pixman-aa 200\n");
			return 0;
		}
	}
	if (!paint.empty())
		return PaintForCount(painters, paint, count);

#ifdef VORN_HAVE_PIXMAN
	bool same = CheckSamePicture(painters, "pixman", *painters.boxes, painters.boxesPatch, false);
	// The call stands before && so that the second comparison runs and prints even when the first
	// has failed.
	same = CheckSamePicture(painters, "pixman-aa", *painters.trapezoids, painters.trapezoidsPatch,
			   true)
		&& same;
	// No times are given for painters whose pictures differ.
	if (!same)
		return 1;
	if (checkOnly)
		return 0;
	TimeAgainst(painters, "pixman", *painters.boxes);
	TimeAgainst(painters, "pixman-aa", *painters.trapezoids);
#else
	std::printf("%s\n", kPixmanMissing);
	// With nothing to compare against, --check cannot succeed; without it the program goes on to
	// vorn's own benchmark.
	if (checkOnly)
		return 1;
#endif
	// Puts the lines above out before the benchmark library starts printing.
	std::fflush(stdout);

	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
