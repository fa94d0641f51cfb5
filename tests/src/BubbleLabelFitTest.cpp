// The bubble's text stays inside its label on a desktop whose sans-serif family is taller than
// the label has room for at the plain size: Noto Sans, with Noto's fonts for the other scripts
// and its colour emoji, and no DejaVu. This program draws with those fonts only.
#include <vorn/Bubble.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <Font.h>
#include <Screen.h>
#include <Window.h>

#include "support/Pixels.h"
#include "support/TestApplication.h"
#include "support/Waiting.h"

namespace {

// Before the application and the first font: every font of this program is Noto's.
class NotoFonts : public ::testing::Environment {
public:
	void SetUp() override { setenv("FONTCONFIG_FILE", VORN_TEST_NOTO_FONTCONFIG_FILE, 1); }
};

const ::testing::Environment* const kFonts = ::testing::AddGlobalTestEnvironment(new NotoFonts);
const ::testing::Environment* const kApplication
	= ::testing::AddGlobalTestEnvironment(new TestApplication);

const rgb_color kDesktop = {60, 90, 120, 255};

rgb_color
Blend(rgb_color old, uint8 gray, uint8 alpha)
{
	auto channel = [&](uint8 value) {
		return uint8(std::lround((gray * alpha + value * (255.0 - alpha)) / 255.0));
	};
	return rgb_color{channel(old.red), channel(old.green), channel(old.blue), 255};
}

struct LabelCase {
	const char* name;
	const char* text;
};

TEST(BubbleLabelFitTest, TextOfEveryScriptStaysInsideTheLabel)
{
	font_family family;
	be_plain_font->GetFamilyAndStyle(&family, nullptr);
	ASSERT_STREQ(family, "Noto Sans");
	BScreen().SetDesktopColor(kDesktop);
	set_mouse_position(400, 300);

	// What the label leaves on the rows below its text, away from its corners: the outline's
	// bottom row over the highlight, body and shadow; the shadow alone; the desktop.
	const rgb_color shadow = Blend(kDesktop, 0, 20);
	const rgb_color below[3]
		= {Blend(Blend(Blend(shadow, 255, 180), 255, 220), 0, 150), shadow, kDesktop};
	const rgb_color top = Blend(Blend(kDesktop, 255, 180), 0, 150);

	const LabelCase cases[] = {
		{"Latin descenders and capitals with accents",
			"Typography: gjpqy \xC3\x85\xC3\x89\xC3\x8E"},
		{"Devanagari", "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80"},
		{"Thai",
			"\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8"
			"\xA2"},
		{"colour emoji", "\xF0\x9F\x9A\xA7 construction"},
		{"Greek",
			"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC "
			"\xCE\xB3\xCE\xBB\xCF\x8E"
			"\xCF\x83\xCF\x83\xCE\xB1"},
		{"Cyrillic",
			"\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9 "
			"\xD1\x89\xD1\x83\xD0\xBA\xD1\x83"},
		{"Arabic",
			"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "
			"\xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84"
			"\xD9\x85"},
		{"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D"},
		{"Bengali", "\xE0\xA6\xAC\xE0\xA6\xBE\xE0\xA6\x82\xE0\xA6\xB2\xE0\xA6\xBE"},
		{"Tamil", "\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D"},
	};
	for (const LabelCase& test : cases) {
		SCOPED_TRACE(test.name);
		MBubble* bubble = new MBubble("test", test.text);
		BWindow* window = FindWindow("BubbleWindow");
		testing::internal::CaptureStdout();
		bubble->Show();
		testing::internal::GetCapturedStdout();
		ASSERT_EQ(BScreen().WaitForRetrace(kTimeout), B_OK);
		window->Lock();
		BRect frame = window->Frame();
		window->Unlock();
		ASSERT_EQ(frame.IntegerHeight(), 16);
		ScreenPixels pixels(frame);
		int32 left = int32(frame.left);
		int32 topRow = int32(frame.top);
		int32 inked = 0;
		for (int32 x = 5; x <= frame.IntegerWidth() - 5; x++) {
			EXPECT_RGB(pixels.At(left + x, topRow), top) << "row 0, column " << x;
			for (int32 row = 14; row <= 16; row++) {
				EXPECT_RGB(pixels.At(left + x, topRow + row), below[row - 14])
					<< "row " << row << ", column " << x;
			}
			for (int32 row = 1; row <= 13; row++) {
				rgb_color color = pixels.At(left + x, topRow + row);
				inked += color.red < 100;
			}
		}
		EXPECT_GT(inked, 10) << "the text is drawn";
		bubble->Hide();
		delete bubble;
	}
}

} // namespace
