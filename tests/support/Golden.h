// Golden pictures: a whole picture compared with a PNG under tests/data/golden/.
//
// With VORN_REBASE_GOLDEN=1 in the environment the comparison writes the picture as the new
// golden instead (tests/rebase-golden.sh does that for every test). On a mismatch it writes
// name.actual.png and name.diff.png (red where pixels differ, brighter for larger differences,
// the golden dimmed elsewhere) in the test's working directory.
#ifndef VORN_TESTS_GOLDEN_H
#define VORN_TESTS_GOLDEN_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "render/Blend.h"
#include "render/PixelBuffer.h"
#include "render/PngCodec.h"
#include "support/TempDirectory.h"

inline void
ExpectMatchesGolden(const BPrivate::PixelBufferView& actual, const std::string& name, int tolerance)
{
	using BPrivate::PixelBuffer;
	std::string goldenPath = TestDataPath("golden/" + name + ".png");
	const char* rebase = std::getenv("VORN_REBASE_GOLDEN");
	if (rebase != nullptr && std::string(rebase) == "1") {
		ASSERT_EQ(BPrivate::write_png(actual, goldenPath.c_str()), B_OK) << goldenPath;
		std::printf("rebased %s\n", goldenPath.c_str());
		return;
	}

	PixelBuffer golden;
	ASSERT_EQ(BPrivate::read_png(goldenPath.c_str(), &golden), B_OK)
		<< "cannot read " << goldenPath << " (VORN_REBASE_GOLDEN=1 writes it)";
	ASSERT_EQ(golden.Width(), actual.width);
	ASSERT_EQ(golden.Height(), actual.height);

	PixelBuffer diff;
	ASSERT_EQ(diff.SetTo(actual.width, actual.height, B_RGB32), B_OK);
	int32 wrong = 0;
	int worst = 0;
	for (int32 y = 0; y < actual.height; y++) {
		for (int32 x = 0; x < actual.width; x++) {
			rgb_color want = BPrivate::read_pixel(golden.View().PixelAt(x, y));
			rgb_color got = BPrivate::read_pixel(actual.PixelAt(x, y));
			if (actual.colorSpace != B_RGBA32)
				got.alpha = want.alpha = 255;
			int difference
				= std::max({std::abs(want.red - got.red), std::abs(want.green - got.green),
					std::abs(want.blue - got.blue), std::abs(want.alpha - got.alpha)});
			worst = std::max(worst, difference);
			rgb_color marked = difference > tolerance
				? make_color(uint8(std::min(255, 128 + difference)), 0, 0)
				: make_color(want.red / 4, want.green / 4, want.blue / 4);
			wrong += difference > tolerance ? 1 : 0;
			BPrivate::write_pixel(diff.View().PixelAt(x, y), marked);
		}
	}
	if (wrong > 0) {
		std::string actualPath = name + ".actual.png";
		std::string diffPath = name + ".diff.png";
		BPrivate::write_png(actual, actualPath.c_str());
		BPrivate::write_png(diff.View(), diffPath.c_str());
		ADD_FAILURE() << wrong << " pixels differ from " << goldenPath << " by more than "
					  << tolerance << " (worst " << worst << "); wrote " << actualPath << " and "
					  << diffPath << " in the working directory";
	}
}

#endif
