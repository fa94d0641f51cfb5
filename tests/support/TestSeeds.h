// The one source of seeds for the random tests, so that every failure can be replayed.
//
// A random test runs once for each seed of TestSeeds(), builds its generator from the seed, and
// keeps a SeedTrace for the run: the seed is printed, and named in every failure, and
// VORN_TEST_SEED=seed runs that one again.
#ifndef VORN_TESTS_TEST_SEEDS_H
#define VORN_TESTS_TEST_SEEDS_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The seed in VORN_TEST_SEED when it is set (decimal, or hexadecimal after "0x"), else a fixed
// set, so that two runs test the same cases.
inline std::vector<uint32_t>
TestSeeds()
{
	if (const char* seed = std::getenv("VORN_TEST_SEED"))
		return {uint32_t(std::strtoul(seed, nullptr, 0))};
	return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
}

// Prints the seed of one random run and names it in every failure while it lives.
class SeedTrace {
public:
	explicit SeedTrace(uint32_t seed) : fTrace(__FILE__, __LINE__, Text(seed))
	{
		std::printf("%s\n", Text(seed).c_str());
	}

private:
	static std::string Text(uint32_t seed)
	{
		return "seed " + std::to_string(seed) + " (VORN_TEST_SEED=" + std::to_string(seed)
			+ " runs it alone)";
	}

	testing::ScopedTrace fTrace;
};

#endif
