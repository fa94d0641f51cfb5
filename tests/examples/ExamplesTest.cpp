// The small examples beside the demo, run as the programs they are.
#include <string>

#include <gtest/gtest.h>

#include "render/Blend.h"
#include "render/PixelBuffer.h"
#include "render/PngCodec.h"
#include "support/Pixels.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace {

TEST(SettingsExampleTest, StartsFromDefaultsAndKeepsTheThemeGiven)
{
	TempDirectory directory;
	std::string settings = directory.File("settings");
	// The runs share one directory and their order matters: the second saves dark, and the third,
	// given no theme, prints the saved dark where the first printed the default light.
	struct Run {
		std::vector<std::string> arguments;
		const char* output;
	} runs[] = {
		{{settings}, "volume 0.8, sound on, theme light\n"},
		{{settings, "dark"}, "volume 0.8, sound on, theme dark\n"},
		{{settings}, "volume 0.8, sound on, theme dark\n"},
	};
	for (const Run& run : runs) {
		ProgramResult result = RunProgram(VORN_EXAMPLE_SETTINGS, run.arguments);
		// A failed run ends the test, since later rows build on what earlier ones saved.
		ASSERT_EQ(result.exitCode, 0) << result.errors;
		EXPECT_EQ(result.output, run.output);
	}
}

TEST(SettingsExampleTest, ReportsAFileItCannotUse)
{
	TempDirectory directory;
	std::string settings = directory.File("settings");
	// A good run first creates the settings file, so that a real one is then replaced by ten bytes
	// that are no message.
	ASSERT_EQ(RunProgram(VORN_EXAMPLE_SETTINGS, {settings}).exitCode, 0);
	std::vector<unsigned char> damaged = {'n', 'o', 't', ' ', 'a', ' ', 'm', 'e', 's', 's'};
	WriteFileBytes(settings + "/example.settings", damaged);

	// The theme gives the program something to save, yet it must leave the damaged bytes as they
	// are.
	ProgramResult result = RunProgram(VORN_EXAMPLE_SETTINGS, {settings, "dark"});
	EXPECT_EQ(result.exitCode, 1);
	EXPECT_NE(result.errors.find(settings + "/example.settings: "), std::string::npos)
		<< result.errors;
	EXPECT_EQ(ReadFileBytes(settings + "/example.settings"), damaged);
	EXPECT_EQ(RunProgram(VORN_EXAMPLE_SETTINGS, {}).exitCode, 2);
}

rgb_color
PixelOf(const BPrivate::PixelBuffer& picture, int32 x, int32 y)
{
	return BPrivate::read_pixel(picture.View().PixelAt(x, y));
}

// The window at (100, 100) shows the striped picture; the bubble ends beside the pointer's last
// place, the window's bottom-right corner (419, 339), and once per step a trace line is written.
TEST(PointerExampleTest, ShowsThePictureAndTheBubbleFollowsThePointer)
{
	TempDirectory directory;
	std::string screen = directory.File("screen.png");
	ProgramResult result = RunProgram(VORN_EXAMPLE_POINTER, {screen});
	ASSERT_EQ(result.exitCode, 0) << result.errors;
	int lines = 0;
	for (char character : result.output)
		lines += character == '\n';
	EXPECT_EQ(lines, 5) << result.output;

	BPrivate::PixelBuffer picture;
	ASSERT_EQ(BPrivate::read_png(screen.c_str(), &picture), B_OK);
	// The window's origin shows the picture's top-left pixel, and 40 pixels to the right lies a
	// stripe of another green.
	rgb_color firstStripe = PixelOf(picture, 100, 100);
	EXPECT_EQ(firstStripe.red, 0);
	EXPECT_EQ(firstStripe.green, 200);
	EXPECT_EQ(firstStripe.blue, 0);
	EXPECT_EQ(PixelOf(picture, 140, 100).green, 120);
	// Both points lie outside the window, one far below it to the right and one above it, so the
	// plain screen colour must show.
	EXPECT_TRUE(SameRGB(PixelOf(picture, 900, 700), make_color(51, 102, 152)));
	EXPECT_TRUE(SameRGB(PixelOf(picture, 200, 50), make_color(51, 102, 152)));
	// This point is 61 pixels right of the corner (419, 339) and 5 above it, outside the window,
	// so a colour other than the screen's means the bubble is there.
	EXPECT_FALSE(SameRGB(PixelOf(picture, 480, 334), make_color(51, 102, 152)))
		<< "no bubble beside the pointer's last place";
}

} // namespace
