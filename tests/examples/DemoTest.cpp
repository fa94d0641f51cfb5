/*
 * Runs the demo as a separate program and judges it from outside: by its exit code, its two output
 * streams and the files it leaves. State passes from one run to the next only through the settings
 * directory, so a test that needs history runs the demo again on the same directory. The display
 * tests steer the demo through DISPLAY and VORN_DISPLAY in this process's own environment, which
 * later tests in the process see too. Exit code 1 stands for a run that failed, 2 for arguments
 * that were refused.
 */
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/FontFace.h"
#include "render/FontFallback.h"
#include "render/PixelBuffer.h"
#include "render/PngCodec.h"
#include "support/Golden.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"
#include "support/XvfbServer.h"

namespace {

// "Grüße 日本語": Latin with kerning, and Japanese from a fallback font.
const std::string kGoldenText = "Gr\u00FC\u00DFe \u65E5\u672C\u8A9E";

TEST(DemoTest, KeepsItsSettingsShowsTheBubbleAndWritesTheScreen)
{
	TempDirectory directory;
	std::string settings = directory.File("settings");
	std::string screen = directory.File("screen.png");

	ProgramResult first
		= RunProgram(VORN_DEMO_PROGRAM, {"--settings", settings, "--output", screen, kGoldenText});
	ASSERT_EQ(first.exitCode, 0) << first.errors;
	// The whole output is compared, so the order of the lines counts as well. The "532 - 400" line
	// is the pointer position that MBubble::Show writes when the bubble appears.
	std::string expected = "settings: " + settings + "/demo.settings\n";
	expected += "launch 1; last text \"\", now \"" + kGoldenText + "\"\n";
	expected += "532 - 400\nscreen: " + screen + " (1024x768)\n";
	EXPECT_EQ(first.output, expected);

	// The picture shows Japanese from the fallback font.
	std::shared_ptr<BPrivate::FontFace> sans;
	// The fonts are checked before the picture, so a machine without them fails with the package
	// to install rather than with an unexplained picture mismatch.
	ASSERT_EQ(BPrivate::FontFace::Find("sans", nullptr, &sans), B_OK)
		<< "install fonts-dejavu-core";
	// 0x65E5 is the first Japanese character of kGoldenText.
	ASSERT_TRUE(BPrivate::fallback_face(*sans, 0x65E5).HasCharacter(0x65E5))
		<< "no font has Japanese: install fonts-droid-fallback";
	BPrivate::PixelBuffer picture;
	ASSERT_EQ(BPrivate::read_png(screen.c_str(), &picture), B_OK);
	ExpectMatchesGolden(picture.View(), "DemoScene", 0);

	// The same settings directory makes this launch 2, and the first run's text must come back
	// from the file with its non-ASCII characters intact.
	ProgramResult second = RunProgram(VORN_DEMO_PROGRAM,
		{"--settings", settings, "--output", screen, "Second text"});
	ASSERT_EQ(second.exitCode, 0) << second.errors;
	std::string launch = "launch 2; last text \"" + kGoldenText + "\", now \"Second text\"";
	EXPECT_NE(second.output.find(launch), std::string::npos) << second.output;
}

TEST(DemoTest, ReportsAnUnusableSettingsDirectory)
{
	TempDirectory directory;
	std::string blocker = directory.File("file");
	// A path that goes through an ordinary file can't be created by any user, root included,
	// whereas a directory without write permission would not stop root.
	WriteFileBytes(blocker, {'x'});
	ProgramResult result = RunProgram(VORN_DEMO_PROGRAM,
		{"--settings", blocker + "/settings", "--output", directory.File("screen.png")});
	EXPECT_EQ(result.exitCode, 1);
	EXPECT_NE(result.errors.find("settings directory"), std::string::npos) << result.errors;
}

// The display the demo gets when no X server can be had: the headless one, the same screen,
// and a word on stderr only when X11 was asked for by name.
TEST(DemoTest, FallsBackToTheHeadlessDisplay)
{
	// A null choice or display means the variable is unset, which differs from set but empty. The
	// errors field is the demo's entire stderr: with VORN_DISPLAY unset or empty, an X display
	// that cannot be opened is passed over in silence.
	struct Case {
		const char* choice;
		const char* display;
		const char* errors;
	} cases[] = {
		{"x11", ":bogus",
			"vorn: VORN_DISPLAY=x11, but the X display \":bogus\" cannot be "
			"opened; using the headless display\n"},
		{"x11", nullptr,
			"vorn: VORN_DISPLAY=x11, but DISPLAY is not set; using the headless "
			"display\n"},
		{nullptr, ":bogus", ""},
		{"", ":bogus", ""},
		{"svga", nullptr,
			"vorn: VORN_DISPLAY=\"svga\" is neither \"headless\" nor \"x11\"; "
			"choosing by $DISPLAY\n"},
	};
	// The value is copied because setenv and unsetenv may invalidate the pointer getenv returned.
	// The flag keeps an unset DISPLAY apart from an empty one, which the string alone cannot do.
	const char* oldDisplay = std::getenv("DISPLAY");
	std::string display = oldDisplay != nullptr ? oldDisplay : "";
	bool hadDisplay = oldDisplay != nullptr;
	for (const Case& test : cases) {
		SCOPED_TRACE(::testing::Message() << "VORN_DISPLAY=" << (test.choice ? test.choice : "-")
										  << " DISPLAY=" << (test.display ? test.display : "-"));
		test.choice != nullptr ? setenv("VORN_DISPLAY", test.choice, 1) : unsetenv("VORN_DISPLAY");
		test.display != nullptr ? setenv("DISPLAY", test.display, 1) : unsetenv("DISPLAY");
		// A fresh directory for each case makes every run a first launch and keeps an earlier
		// case's screen.png from passing for this one's.
		TempDirectory directory;
		std::string screen = directory.File("screen.png");
		ProgramResult result = RunProgram(VORN_DEMO_PROGRAM,
			{"--settings", directory.File("settings"), "--output", screen, kGoldenText});
		EXPECT_EQ(result.exitCode, 0) << result.errors;
		EXPECT_EQ(result.errors, test.errors);
		BPrivate::PixelBuffer picture;
		ASSERT_EQ(BPrivate::read_png(screen.c_str(), &picture), B_OK);
		ExpectMatchesGolden(picture.View(), "DemoScene", 0);
	}
	hadDisplay ? setenv("DISPLAY", display.c_str(), 1) : unsetenv("DISPLAY");
	// Later runs from this process then use the headless display whatever DISPLAY holds.
	setenv("VORN_DISPLAY", "headless", 1);
}

// An X server whose screen vorn cannot draw on is named once, with the reason, whether X11 was
// asked for or chosen by DISPLAY; the demo goes on headless.
TEST(DemoTest, SaysWhyA16BitScreenIsNotUsed)
{
	XvfbServer server(1024, 768, 16);
	ASSERT_TRUE(server.IsRunning()) << server.Error();
	const std::string reason = "the X screen of \"" + server.Name()
		+ "\" is not 24-bit true colour (depth 16, 16 bits a pixel); using the headless display\n";
	const char* oldDisplay = std::getenv("DISPLAY");
	std::string display = oldDisplay != nullptr ? oldDisplay : "";
	bool hadDisplay = oldDisplay != nullptr;
	setenv("DISPLAY", server.Name().c_str(), 1);
	// The cast gives both list elements the type const char*; with a bare nullptr the list's
	// element type could not be deduced.
	for (const char* choice : {"x11", static_cast<const char*>(nullptr)}) {
		SCOPED_TRACE(choice != nullptr ? choice : "chosen by DISPLAY");
		choice != nullptr ? setenv("VORN_DISPLAY", choice, 1) : unsetenv("VORN_DISPLAY");
		TempDirectory directory;
		ProgramResult result = RunProgram(VORN_DEMO_PROGRAM,
			{"--settings", directory.File("settings"), "--output", directory.File("screen.png"),
				kGoldenText});
		EXPECT_EQ(result.exitCode, 0) << result.errors;
		// Only the prefix depends on how X11 was chosen. Comparing all of stderr also proves that
		// the reason is printed once.
		EXPECT_EQ(result.errors,
			std::string(choice != nullptr ? "vorn: VORN_DISPLAY=x11, but " : "vorn: ") + reason);
	}
	hadDisplay ? setenv("DISPLAY", display.c_str(), 1) : unsetenv("DISPLAY");
	setenv("VORN_DISPLAY", "headless", 1);
}

TEST(DemoTest, CountsOnlyTheLaunchesThatFinished)
{
	TempDirectory directory;
	std::string settings = directory.File("settings");

	// The directory "missing" does not exist, so the run fails at writing the picture.
	ProgramResult failed = RunProgram(VORN_DEMO_PROGRAM,
		{"--settings", settings, "--output", directory.File("missing/screen.png"), "Lost"});
	ASSERT_EQ(failed.exitCode, 1);
	EXPECT_NE(failed.errors.find("cannot write"), std::string::npos) << failed.errors;

	// Still launch 1 with an empty last text: the failed run stored neither its count nor "Lost".
	// This run also covers the --name=value form, and "--", after which "-Kept" is text and not an
	// option.
	ProgramResult finished = RunProgram(VORN_DEMO_PROGRAM,
		{"--settings=" + settings, "--output=" + directory.File("screen.png"), "--", "-Kept"});
	ASSERT_EQ(finished.exitCode, 0) << finished.errors;
	EXPECT_NE(finished.output.find("launch 1; last text \"\", now \"-Kept\""), std::string::npos)
		<< finished.output;

	// Three runs, but launch 2, since only the finished one before it counts.
	ProgramResult next = RunProgram(VORN_DEMO_PROGRAM,
		{"--settings", settings, "--output", directory.File("screen.png")});
	ASSERT_EQ(next.exitCode, 0) << next.errors;
	EXPECT_NE(next.output.find("launch 2; last text \"-Kept\""), std::string::npos) << next.output;
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The message is the text expected right after "vorn-demo: ".
struct UsageErrorCase {
	const char* name;
	std::vector<std::string> arguments;
	const char* message;
};

class DemoUsageTest : public testing::TestWithParam<UsageErrorCase> {};

// Wrong usage is refused before anything is read, written or shown.
TEST_P(DemoUsageTest, IsRefusedWithTheReason)
{
	TempDirectory directory;
	// Valid options come first, so a refusal can only be due to the case's own arguments. Those
	// stand last, which is what leaves "--output" or "--hold" without a value.
	std::vector<std::string> arguments
		= {"--settings", directory.File("settings"), "--output", directory.File("screen.png")};
	arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
	ProgramResult result = RunProgram(VORN_DEMO_PROGRAM, arguments);
	EXPECT_EQ(result.exitCode, 2);
	EXPECT_EQ(result.output, "");
	EXPECT_NE(result.errors.find(std::string("vorn-demo: ") + GetParam().message),
		std::string::npos)
		<< result.errors;
	EXPECT_NE(result.errors.find("Try 'vorn-demo --help'."), std::string::npos);
	// The settings and output paths given were usable, so their absence shows that the refusal
	// came before either was created.
	EXPECT_FALSE(std::filesystem::exists(directory.File("settings")));
	EXPECT_FALSE(std::filesystem::exists(directory.File("screen.png")));
}

// After "--", "--two" is a second text and thus an extra argument, not an unknown option. "-1" is
// taken as the value of --hold and refused as such; "1e9" is a number, but beyond the range
// allowed.
INSTANTIATE_TEST_SUITE_P(Demo, DemoUsageTest,
	testing::Values(UsageErrorCase{"UnknownShortOption", {"-x"}, "unknown option -x"},
		UsageErrorCase{"UnknownOptionWithValue", {"--bogus=1", "text"}, "unknown option --bogus"},
		UsageErrorCase{"ExtraArgument", {"one", "two"}, "extra argument \"two\""},
		UsageErrorCase{"ExtraArgumentAfterEnd", {"--", "one", "--two"}, "extra argument \"--two\""},
		UsageErrorCase{"MissingValue", {"--output"}, "option --output needs a value"},
		UsageErrorCase{"EmptyValue", {"--settings="}, "invalid value \"\" for --settings"},
		UsageErrorCase{"NegativeHold", {"--hold", "-1"}, "invalid value \"-1\" for --hold"},
		UsageErrorCase{"HoldNotANumber", {"--hold=2s"}, "invalid value \"2s\" for --hold"},
		UsageErrorCase{"HoldTooLong", {"--hold", "1e9"}, "invalid value \"1e9\" for --hold"},
		UsageErrorCase{"HoldNotFinite", {"--hold=nan"}, "invalid value \"nan\" for --hold"},
		UsageErrorCase{"MissingHold", {"--hold"}, "option --hold needs a value"}),
	[](const testing::TestParamInfo<UsageErrorCase>& info) { return info.param.name; });

TEST(DemoTest, TellsItsUsageAndVersion)
{
	ProgramResult help = RunProgram(VORN_DEMO_PROGRAM, {"--help"});
	EXPECT_EQ(help.exitCode, 0);
	// With position 0, rfind can match only at the very start, so this tests that the help begins
	// with the usage line.
	EXPECT_EQ(help.output.rfind("usage: vorn-demo", 0), 0u) << help.output;
	for (const char* option :
		{"--settings DIRECTORY", "--output FILE", "--hold SECONDS", "--version"})
		EXPECT_NE(help.output.find(option), std::string::npos) << option;

	// The extra argument must change nothing: the output is the version line alone.
	ProgramResult version = RunProgram(VORN_DEMO_PROGRAM, {"--version", "ignored"});
	EXPECT_EQ(version.exitCode, 0);
	EXPECT_EQ(version.output, std::string("vorn-demo ") + VORN_VERSION + "\n");
}

} // namespace
