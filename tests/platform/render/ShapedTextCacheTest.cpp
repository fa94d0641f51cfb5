/*
 * Checks the cache of shaped lines through its counters and through pointer identity: a hit
 * returns the same ShapedLine and leaves ShapingCount() alone, a miss raises it. Most tests build
 * a cache of their own, so their counts start at zero. The last one goes through layout_text and
 * the process-wide Default() cache instead, which it clears before each seed's threads start.
 */
#include "render/ShapedTextCache.h"

#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "render/Text.h"
#include "support/TestSeeds.h"
#include "support/Waiting.h"

namespace {

using namespace BPrivate;

class ShapedTextCacheTest : public testing::Test {
protected:
	void SetUp() override
	{
		fFace = render_test::TestFace();
		ASSERT_NE(fFace, nullptr);
	}

	// A failed lookup is recorded but does not stop the test, so callers that dereference the
	// result check it first or rely on an earlier success.
	std::shared_ptr<const ShapedLine> Lookup(ShapedTextCache& cache, const std::string& text)
	{
		std::shared_ptr<const ShapedLine> line;
		EXPECT_EQ(cache.Lookup(*fFace, text.data(), text.size(), &line), B_OK);
		return line;
	}

	std::shared_ptr<FontFace> fFace;
};

TEST_F(ShapedTextCacheTest, ATextIsShapedOncePerFace)
{
	ShapedTextCache cache;
	std::shared_ptr<const ShapedLine> first = Lookup(cache, "Help me");
	EXPECT_EQ(cache.ShapingCount(), 1u);
	EXPECT_EQ(Lookup(cache, "Help me"), first);
	EXPECT_EQ(cache.ShapingCount(), 1u);
	// A prefix, or the same text in another face, is another line.
	EXPECT_NE(Lookup(cache, "Help"), first);
	std::shared_ptr<FontFace> other;
	// Opening the same path again gives a second face object with the same glyphs, so a new line
	// here shows that the face itself is part of the key, not its file.
	ASSERT_EQ(FontFace::Open(fFace->Path().c_str(), &other), B_OK);
	std::shared_ptr<const ShapedLine> line;
	ASSERT_EQ(cache.Lookup(*other, "Help me", 7, &line), B_OK);
	EXPECT_NE(line, first);
	// Three shapings: "Help me" and "Help" in the first face, "Help me" in the second. The
	// repeated lookup added none.
	EXPECT_EQ(cache.ShapingCount(), 3u);
	EXPECT_EQ(cache.EntryCount(), 3u);
}

TEST_F(ShapedTextCacheTest, MemoryStaysWithinTheLimitDroppingTheLeastRecentlyUsed)
{
	ShapedTextCache cache(4096);
	std::shared_ptr<const ShapedLine> kept = Lookup(cache, "kept line");
	for (int i = 0; i < 200; i++) {
		Lookup(cache, "line number " + std::to_string(i));
		// Touching this line after each new one keeps it recently used, so eviction falls on the
		// numbered lines.
		Lookup(cache, "kept line");
		EXPECT_LE(cache.ByteSize(), 4096u);
	}
	// Holding kept means its address cannot be reused, so an equal pointer proves the line was
	// never dropped and shaped again.
	EXPECT_EQ(Lookup(cache, "kept line"), kept);
	EXPECT_LT(cache.EntryCount(), 100u);
	uint64 count = cache.ShapingCount();
	Lookup(cache, "line number 0");
	EXPECT_EQ(cache.ShapingCount(), count + 1);
	// A line still held stays whole after the cache drops it.
	cache.Clear();
	EXPECT_EQ(cache.EntryCount(), 0u);
	EXPECT_EQ(cache.ByteSize(), 0u);
	EXPECT_EQ(kept->glyphs.size(), 9u);
}

TEST_F(ShapedTextCacheTest, ALongTextIsShapedButNotKept)
{
	ShapedTextCache cache;
	// One byte over the limit, the shortest text the cache must not keep.
	std::string text(ShapedTextCache::kMaxCachedTextLength + 1, 'x');
	std::shared_ptr<const ShapedLine> line = Lookup(cache, text);
	ASSERT_NE(line, nullptr);
	EXPECT_EQ(line->glyphs.size(), text.size());
	EXPECT_EQ(cache.EntryCount(), 0u);
	Lookup(cache, text);
	EXPECT_EQ(cache.ShapingCount(), 2u);
}

TEST_F(ShapedTextCacheTest, BadInputIsRefused)
{
	ShapedTextCache cache;
	std::shared_ptr<const ShapedLine> line;
	EXPECT_EQ(cache.Lookup(*fFace, nullptr, 3, &line), B_BAD_VALUE);
	EXPECT_EQ(line, nullptr);
	// No bytes at a null pointer is a valid empty text; only null with a length is refused.
	ASSERT_EQ(cache.Lookup(*fFace, nullptr, 0, &line), B_OK);
	EXPECT_TRUE(line->glyphs.empty());
	EXPECT_EQ(line->advance, 0);
}

// Window threads measure and draw at once through the shared caches: every thread sees the
// widths one thread alone sees.
TEST_F(ShapedTextCacheTest, ThreadsMeasuringAtOnceAgreeWithOneThread)
{
	const std::vector<std::string> texts
		= {"Open the settings", "Gr\u00FC\u00DFe", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
			"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc", "AV To"};
	std::vector<float> expected;
	{
		GlyphCache glyphs;
		for (const std::string& text : texts)
			expected.push_back(string_width(*fFace, 12, text.data(), text.size(), &glyphs));
	}
	for (uint32 seed : TestSeeds()) {
		SeedTrace trace(seed);
		// The widths measured above went through this cache too; clearing it makes the threads
		// race to shape the lines again.
		ShapedTextCache::Default().Clear();
		GlyphCache glyphs;
		const int kThreads = 8;
		std::vector<std::future<bool>> results;
		std::vector<std::thread> threads;
		for (int i = 0; i < kThreads; i++) {
			// i is captured by value because the loop changes it while the threads run.
			std::packaged_task<bool()> task([&, i]() {
				std::mt19937 random(seed + unsigned(i));
				for (int round = 0; round < 200; round++) {
					size_t which = random() % texts.size();
					const std::string& text = texts[which];
					std::vector<PlacedGlyph> placed;
					float width = 0;
					if (layout_text(*fFace, 12, text.data(), text.size(), &glyphs, &placed, &width)
							!= B_OK
						|| width != expected[which] || placed.empty()) {
						return false;
					}
				}
				return true;
			});
			results.push_back(task.get_future());
			threads.emplace_back(std::move(task));
		}
		for (std::future<bool>& result : results) {
			// A stuck thread cannot be left behind: it works on what the test deletes.
			if (!IsReady(result, 60 * 1000000))
				ExitForStuckThread("a thread did not finish within 60 s");
			// A fatal assertion would return here and destroy threads not yet joined, which
			// terminates the process.
			EXPECT_TRUE(result.get());
		}
		for (std::thread& thread : threads)
			thread.join();
	}
}

} // namespace
