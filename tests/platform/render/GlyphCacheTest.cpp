/*
 * Checks glyph caching through what the cache reports about itself: a test looks glyphs up, then
 * reads the rasterization count, the entry count and the byte size to learn whether a glyph was
 * reused, added, dropped or refused. Apart from the default cache at the end, the caches are
 * locals, so their counters start fresh and depend on the test's own lookups. The order of lookups
 * matters in the eviction test, since a lookup also marks its glyph as recently used. The threaded
 * test shares one cache between workers and counts only after joining them.
 */
#include "render/GlyphCache.h"

#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "support/Waiting.h"

namespace {

using namespace BPrivate;

class GlyphCacheTest : public testing::Test {
protected:
	// A fatal failure here makes the framework skip the test body, so the tests may dereference
	// fFace without checking it again.
	void SetUp() override
	{
		fFace = render_test::TestFace();
		ASSERT_NE(fFace, nullptr);
	}

	// Uses EXPECT because ASSERT needs a function returning void. A failed lookup is recorded and
	// the test goes on with the pointer as the cache left it. The cast to uint8 keeps a negative
	// char from turning into a huge code point.
	std::shared_ptr<const Glyph> Lookup(GlyphCache& cache, char character, float size = 12)
	{
		std::shared_ptr<const Glyph> glyph;
		EXPECT_EQ(cache.Lookup(*fFace, size, fFace->GlyphIndex(uint8(character)), &glyph), B_OK);
		return glyph;
	}

	std::shared_ptr<FontFace> fFace;
};

TEST_F(GlyphCacheTest, ASecondLookupRasterizesNothing)
{
	GlyphCache cache;
	std::shared_ptr<const Glyph> first = Lookup(cache, 'A');
	EXPECT_EQ(cache.RasterizationCount(), 1u);
	std::shared_ptr<const Glyph> second = Lookup(cache, 'A');
	EXPECT_EQ(cache.RasterizationCount(), 1u);
	// Compares pointers, not pixels: both callers must hold the very same glyph object.
	EXPECT_EQ(first, second);
	EXPECT_EQ(cache.EntryCount(), 1u);
}

TEST_F(GlyphCacheTest, FaceSizeAndGlyphEachMakeTheirOwnEntry)
{
	GlyphCache cache;
	Lookup(cache, 'A', 12);
	Lookup(cache, 'A', 13);
	Lookup(cache, 'A', 12.5f);
	Lookup(cache, 'B', 12);
	std::shared_ptr<FontFace> other;
	// Opening the same path again gives a second face object. Its 'A' at size 12 must not be
	// answered from the first face's entry.
	ASSERT_EQ(FontFace::Open(fFace->Path().c_str(), &other), B_OK);
	std::shared_ptr<const Glyph> glyph;
	ASSERT_EQ(cache.Lookup(*other, 12, other->GlyphIndex('A'), &glyph), B_OK);
	// Three sizes of 'A', one 'B' and the second face's 'A' make five.
	EXPECT_EQ(cache.RasterizationCount(), 5u);
	EXPECT_EQ(cache.EntryCount(), 5u);
	// Sizes equal to 1/64 pixel share their glyphs.
	Lookup(cache, 'A', 12.001f);
	// 12.001 · 64 is 768.064 and 12 · 64 is 768, so both sizes fall on the same 1/64 step, while
	// 12.5 gives 800.
	EXPECT_EQ(cache.RasterizationCount(), 5u);
}

TEST_F(GlyphCacheTest, AnInvalidSizeIsRefused)
{
	GlyphCache cache;
	std::shared_ptr<const Glyph> glyph;
	EXPECT_EQ(cache.Lookup(*fFace, 0, 36, &glyph), B_BAD_VALUE);
	EXPECT_EQ(cache.Lookup(*fFace, 100000, 36, &glyph), B_BAD_VALUE);
	EXPECT_EQ(glyph, nullptr);
	EXPECT_EQ(cache.RasterizationCount(), 0u);
}

TEST_F(GlyphCacheTest, MemoryStaysWithinTheLimitDroppingTheLeastRecentlyUsed)
{
	// What each glyph costs, measured in a cache of its own.
	auto cost = [this](char character) {
		// A new cache for each measurement makes ByteSize the cost of exactly one entry.
		GlyphCache probe;
		Lookup(probe, character, 64);
		return probe.ByteSize();
	};
	size_t m = cost('M');
	size_t w = cost('W');
	size_t n = cost('N');
	size_t o = cost('O');
	ASSERT_GT(w, 0u);

	// Room for M, W and N, and for M, N and O, but not for all four.
	GlyphCache cache(std::max(m + w + n, m + n + o));
	// Keeps a reference across the later evictions, for the check at the end of the test.
	std::shared_ptr<const Glyph> held = Lookup(cache, 'M', 64);
	Lookup(cache, 'W', 64);
	Lookup(cache, 'N', 64);
	EXPECT_EQ(cache.EntryCount(), 3u);
	// Using M again makes W the oldest, so O pushes W out.
	Lookup(cache, 'M', 64);
	uint64 before = cache.RasterizationCount();
	Lookup(cache, 'O', 64);
	// These two lookups must be hits; a miss on M or N would add to the count. W is asked for last
	// because fetching it puts it back and may push out another glyph.
	Lookup(cache, 'M', 64);
	Lookup(cache, 'N', 64);
	EXPECT_EQ(cache.RasterizationCount(), before + 1) << "M or N was dropped before W";
	Lookup(cache, 'W', 64);
	EXPECT_EQ(cache.RasterizationCount(), before + 2) << "W should have been dropped";

	for (char character = 'a'; character <= 'z'; character++) {
		Lookup(cache, character, 64);
		EXPECT_LE(cache.ByteSize(), cache.ByteLimit());
	}
	EXPECT_LT(cache.EntryCount(), 10u);
	// A dropped glyph stays usable for its holder.
	EXPECT_FALSE(held->coverage.empty());
}

TEST_F(GlyphCacheTest, ClearDropsEverythingAndZeroesTheCount)
{
	GlyphCache cache;
	Lookup(cache, 'A');
	// The counter restarts too, so the lookup after it counts 1, not 2.
	cache.Clear();
	EXPECT_EQ(cache.EntryCount(), 0u);
	EXPECT_EQ(cache.ByteSize(), 0u);
	EXPECT_EQ(cache.RasterizationCount(), 0u);
	Lookup(cache, 'A');
	EXPECT_EQ(cache.RasterizationCount(), 1u);
}

TEST_F(GlyphCacheTest, ThreadsShareOneRasterizationPerGlyph)
{
	GlyphCache cache;
	const std::string text = "The quick brown fox";
	const int kThreads = 8;
	std::vector<std::future<bool>> results;
	std::vector<std::thread> threads;
	for (int i = 0; i < kThreads; i++) {
		// Capturing by reference works because the threads are joined before the locals go out of
		// scope. The result travels through the future, so the test's own thread does the
		// reporting.
		std::packaged_task<bool()> task([&]() {
			for (int round = 0; round < 20; round++) {
				for (char character : text) {
					std::shared_ptr<const Glyph> glyph;
					if (cache.Lookup(*fFace, 12, fFace->GlyphIndex(uint8(character)), &glyph)
						!= B_OK) {
						return false;
					}
				}
			}
			return true;
		});
		results.push_back(task.get_future());
		threads.emplace_back(std::move(task));
	}
	// Waits on the futures before joining, since join() has no timeout and would hang on a stuck
	// thread.
	for (std::future<bool>& result : results) {
		// A stuck thread cannot be left behind: it works on what the test deletes.
		if (!IsReady(result, 60 * 1000000))
			ExitForStuckThread("a thread did not finish within 60 s");
		EXPECT_TRUE(result.get());
	}
	for (std::thread& thread : threads)
		thread.join();

	// The text has 19 characters, but the space occurs three times and 'o' twice, which leaves 16
	// glyphs to rasterize whatever the number of threads and rounds.
	std::string distinct;
	for (char character : text) {
		if (distinct.find(character) == std::string::npos)
			distinct += character;
	}
	EXPECT_EQ(cache.RasterizationCount(), distinct.size());
}

TEST_F(GlyphCacheTest, TheDefaultCacheIsOneObject)
{
	EXPECT_EQ(&GlyphCache::Default(), &GlyphCache::Default());
	EXPECT_EQ(GlyphCache::Default().ByteLimit(), GlyphCache::kDefaultByteLimit);
}

} // namespace
