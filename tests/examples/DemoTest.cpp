#include <string>

#include <gtest/gtest.h>

#include "render/PixelBuffer.h"
#include "render/PngCodec.h"
#include "support/Golden.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace {

TEST(Demo, KeepsItsSettingsShowsTheBubbleAndWritesTheScreen)
{
	TempDirectory directory;
	std::string settings = directory.File("settings");
	std::string screen = directory.File("screen.png");

	ProgramResult first = RunProgram(VORN_DEMO_PROGRAM,
		{"--settings", settings, "--output", screen, "Golden text"});
	ASSERT_EQ(first.exitCode, 0) << first.errors;
	EXPECT_EQ(first.output,
		"settings: " + settings + "/demo.settings\n"
		"launch 1; last text \"\", now \"Golden text\"\n"
		"532 - 400\n"
		"screen: " + screen + " (1024x768)\n");

	BPrivate::PixelBuffer picture;
	ASSERT_EQ(BPrivate::read_png(screen.c_str(), &picture), B_OK);
	ExpectMatchesGolden(picture.View(), "DemoScene", 0);

	ProgramResult second = RunProgram(VORN_DEMO_PROGRAM,
		{"--settings", settings, "--output", screen, "Second text"});
	ASSERT_EQ(second.exitCode, 0) << second.errors;
	EXPECT_NE(second.output.find("launch 2; last text \"Golden text\", now \"Second text\""),
		std::string::npos) << second.output;
}

TEST(Demo, ReportsAnUnusableSettingsDirectory)
{
	TempDirectory directory;
	std::string blocker = directory.File("file");
	WriteFileBytes(blocker, {'x'});
	ProgramResult result = RunProgram(VORN_DEMO_PROGRAM,
		{"--settings", blocker + "/settings", "--output", directory.File("screen.png")});
	EXPECT_EQ(result.exitCode, 1);
	EXPECT_NE(result.errors.find("settings directory"), std::string::npos) << result.errors;
}

TEST(Demo, RefusesUnknownOptions)
{
	EXPECT_EQ(RunProgram(VORN_DEMO_PROGRAM, {"--bogus"}).exitCode, 2);
	ProgramResult help = RunProgram(VORN_DEMO_PROGRAM, {"--help"});
	EXPECT_EQ(help.exitCode, 0);
	EXPECT_NE(help.output.find("usage: vorn-demo"), std::string::npos);
}

} // namespace
