#include <vorn/Bubble.h>

#include <cmath>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Font.h>
#include <InterfaceDefs.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "support/Pixels.h"
#include "support/TestApplication.h"
#include "support/Waiting.h"

namespace {

const ::testing::Environment* const kApplication
	= ::testing::AddGlobalTestEnvironment(new TestApplication);

const rgb_color kDesktop = {60, 90, 120, 255};

// c × a / 255 + old × (1 − a / 255), rounded to the nearest value.
uint8
Blend(uint8 color, uint8 old, uint8 alpha)
{
	// The 255.0 makes the division floating point, so that lround has a fraction to round. White
	// at alpha 180 over 60 gives (45900 + 4500) / 255 = 197.6, stored as 198.
	return uint8(std::lround((color * alpha + old * (255.0 - alpha)) / 255.0));
}

rgb_color
Blend(rgb_color old, uint8 gray, uint8 alpha)
{
	return rgb_color{Blend(gray, old.red, alpha), Blend(gray, old.green, alpha),
		Blend(gray, old.blue, alpha), 255};
}

rgb_color
Shadow(rgb_color old)
{
	return Blend(old, 0, 20);
}
rgb_color
Body(rgb_color old)
{
	return Blend(old, 255, 180);
}
rgb_color
Highlight(rgb_color old)
{
	return Blend(old, 255, 220);
}
rgb_color
Outline(rgb_color old)
{
	return Blend(old, 0, 150);
}

// A bubble with its window, shown with the pointer at a chosen place; the trace line of every
// Show is kept.
class BubbleShowTest : public ::testing::Test {
protected:
	void SetUp() override { BScreen().SetDesktopColor(kDesktop); }

	void TearDown() override
	{
		for (MBubble* bubble : fBubbles) {
			// A bubble deleted while showing leaves its window on screen, where it would spoil the
			// pixels of the next test.
			bubble->Hide();
			delete bubble;
		}
	}

	MBubble* NewBubble(const char* text)
	{
		fBubbles.push_back(new MBubble("test", text));
		fWindow = FindWindow("BubbleWindow");
		return fBubbles.back();
	}

	// Shows the bubble and gives its trace line; the screen shows the bubble afterwards.
	std::string Show(MBubble* bubble)
	{
		testing::internal::CaptureStdout();
		bubble->Show();
		std::string trace = testing::internal::GetCapturedStdout();
		// Without this wait a Picture taken next could still hold the screen from before the
		// bubble was drawn.
		EXPECT_EQ(BScreen().WaitForRetrace(kTimeout), B_OK);
		return trace;
	}

	BRect Frame() const
	{
		fWindow->Lock();
		BRect frame = fWindow->Frame();
		fWindow->Unlock();
		return frame;
	}

	bool IsHidden() const
	{
		fWindow->Lock();
		bool hidden = fWindow->IsHidden();
		fWindow->Unlock();
		return hidden;
	}

	std::vector<MBubble*> fBubbles;
	BWindow* fWindow = nullptr;
};

// The pixels of a window-sized area of the screen, by window coordinates.
class Picture {
public:
	explicit Picture(BRect frame) : fFrame(frame), fPixels(frame) {}
	rgb_color At(int32 x, int32 y) const
	{
		return fPixels.At(int32(fFrame.left) + x, int32(fFrame.top) + y);
	}
	bool operator==(const Picture& other) const
	{
		// IntegerHeight is the difference of the edges, hence the <=. The loop runs over this
		// picture's size and reads the other at the same window coordinates, so both should cover
		// areas of one size.
		for (int32 y = 0; y <= fFrame.IntegerHeight(); y++)
			for (int32 x = 0; x <= fFrame.IntegerWidth(); x++)
				if (!SameRGB(At(x, y), other.At(x, y)))
					return false;
		return true;
	}

private:
	BRect fFrame;
	ScreenPixels fPixels;
};

TEST_F(BubbleShowTest, TraceLineGivesThePointerInTheWindowAtItsFirstPlace)
{
	MBubble* bubble = NewBubble("Help");
	set_mouse_position(400, 300);
	// The trace is the pointer relative to the window before it moves: a new window lies at (10,
	// 10), so 400 - 10 = 390 and 300 - 10 = 290. The window then goes 2 right of the pointer and
	// 12 above it, to (402, 288).
	EXPECT_EQ(Show(bubble), "390 - 290\n");
	EXPECT_FALSE(IsHidden());
	EXPECT_EQ(Frame().LeftTop(), BPoint(402, 288));

	// On a showing bubble: the same line, nothing moved.
	set_mouse_position(100, 100);
	EXPECT_EQ(Show(bubble), "390 - 290\n");
	EXPECT_EQ(Frame().LeftTop(), BPoint(402, 288));

	MBubble* near = NewBubble("Near");
	// A second bubble has a window of its own, again starting at (10, 10), so 22 - 10 = 12.
	set_mouse_position(22, 22);
	EXPECT_EQ(Show(near), "12 - 12\n");
}

TEST_F(BubbleShowTest, EmptyTextStaysHiddenAndTracesTheOrigin)
{
	MBubble* bubble = NewBubble("");
	set_mouse_position(400, 300);
	EXPECT_EQ(Show(bubble), "0 - 0\n");
	EXPECT_TRUE(IsHidden());
	// These are the bounds the window was constructed with: an empty text neither moves nor
	// resizes it.
	EXPECT_EQ(Frame(), BRect(10, 10, 100, 26));
}

TEST_F(BubbleShowTest, WidthIsTheFirstLinePlusTen)
{
	struct Case {
		const char* text;
		const char* measured;
	} cases[] = {
		{"Help", "Help"},
		{"Two\nlines here", "Two"},
		{"Tab\there", "Tabhere"},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.text);
		MBubble* bubble = NewBubble(testCase.text);
		set_mouse_position(400, 300);
		Show(bubble);
		// The text width loses its fraction before 10 is added, so a width of 24.7 gives 34.
		// Measuring stops at the newline and counts a tab as nothing.
		float expected = std::trunc(be_plain_font->StringWidth(testCase.measured)) + 10;
		EXPECT_EQ(Frame().Width(), expected);
		EXPECT_EQ(Frame().Height(), 16);
	}
}

TEST_F(BubbleShowTest, LabelBlendsOverWhatTheScreenShowedAtChosenPoints)
{
	// A patterned window under the bubble, so that every pixel of the copy differs.
	BBitmap* pattern = new BBitmap(BRect(0, 0, 199, 59), B_RGB32);
	uint8* bits = static_cast<uint8*>(pattern->Bits());
	for (int32 y = 0; y < 60; y++) {
		for (int32 x = 0; x < 200; x++) {
			// B_RGB32 stores blue, green, red and an unused byte. Rows are BytesPerRow apart,
			// which may be more than 200 * 4. The blue value wraps, as x = 52 gives 260, stored as
			// 4, but neighbouring pixels still differ.
			uint8* pixel = bits + y * pattern->BytesPerRow() + x * 4;
			pixel[0] = uint8(x * 5);
			pixel[1] = uint8(y * 9);
			pixel[2] = uint8((x + y) % 2 == 0 ? 200 : 40);
			pixel[3] = 255;
		}
	}
	BWindow* under = new BWindow(BRect(380, 270, 579, 329), "under", B_NO_BORDER_WINDOW_LOOK,
		B_NORMAL_WINDOW_FEEL, 0, B_ALL_WORKSPACES);
	BView* view = new BView(under->Bounds(), "pattern", B_FOLLOW_ALL, 0);
	view->SetViewBitmap(pattern);
	// The view keeps showing the pattern without this object, so the test frees it at once.
	delete pattern;
	under->Lock();
	under->AddChild(view);
	under->Unlock();
	under->Show();
	under->Sync();

	MBubble* bubble = NewBubble("Help");
	set_mouse_position(400, 300);
	float width = std::trunc(be_plain_font->StringWidth("Help")) + 10;
	// The frame is worked out beforehand because the old pixels must be read before the bubble
	// covers them. The assertion after Show confirms that both pictures cover the same place.
	BRect frame(402, 288, 402 + width, 288 + 16);
	Picture before(frame);
	Show(bubble);
	ASSERT_EQ(Frame(), frame);
	Picture after(frame);

	int32 w = int32(width);
	int32 middle = w / 2;
	// The innermost function is the lowest layer. The shadow lies one pixel right of and below the
	// label: row 0 and column 0 miss it, while column w - 1 and row 15 show it alone. Column w and
	// row 16, the window's last, keep the old screen, as do the corners listed.
	struct Point {
		int32 x;
		int32 y;
		rgb_color (*expected)(rgb_color);
	} points[] = {
		{0, 0, [](rgb_color old) { return old; }},
		{w, 8, [](rgb_color old) { return old; }},
		{w, 16, [](rgb_color old) { return old; }},
		{0, 16, [](rgb_color old) { return old; }},
		{w - 1, 8, Shadow},
		{middle, 15, Shadow},
		{middle, 0, [](rgb_color old) { return Outline(Body(old)); }},
		{0, 8, [](rgb_color old) { return Outline(Body(old)); }},
		{middle, 14, [](rgb_color old) { return Outline(Highlight(Body(Shadow(old)))); }},
		{w - 2, 8, [](rgb_color old) { return Outline(Highlight(Body(Shadow(old)))); }},
		{1, 8, [](rgb_color old) { return Highlight(Body(Shadow(old))); }},
		{middle, 1, [](rgb_color old) { return Highlight(Body(Shadow(old))); }},
		{2, 8, [](rgb_color old) { return Body(Shadow(old)); }},
	};
	for (const Point& point : points) {
		SCOPED_TRACE(testing::Message() << "at (" << point.x << ", " << point.y << ")");
		EXPECT_RGB(after.At(point.x, point.y), point.expected(before.At(point.x, point.y)));
	}

	under->Lock();
	under->Quit();
}

// Two texts of the same glyphs in another order have the same width, so their pictures can
// differ only where the text is drawn.
TEST_F(BubbleShowTest, TextIsDrawnInTheFirstLinesBoxOnly)
{
	set_mouse_position(400, 300);
	MBubble* forward = NewBubble("Help");
	Show(forward);
	BRect frame = Frame();
	Picture help(frame);
	// The label is translucent, so the first bubble has to be gone before the second is shown in
	// the same place, or it would shine through.
	forward->Hide();

	MBubble* backward = NewBubble("pleH");
	Show(backward);
	ASSERT_EQ(Frame(), frame);
	Picture reversed(frame);

	font_height height;
	be_plain_font->GetHeight(&height);
	float textWidth = be_plain_font->StringWidth("Help");
	// The text starts at x = 5 with its baseline at 2 + ascent. The box allows one pixel more on
	// each side, so its left edge is 4 and its top 1.
	BRect box(4, 2 + height.ascent - height.ascent - 1, 5 + textWidth + 1,
		2 + height.ascent + height.descent + 1);

	bool differsInBox = false;
	for (int32 y = 0; y <= frame.IntegerHeight(); y++) {
		for (int32 x = 0; x <= frame.IntegerWidth(); x++) {
			bool same = SameRGB(help.At(x, y), reversed.At(x, y));
			if (box.Contains(BPoint(x, y)))
				differsInBox |= !same;
			else
				EXPECT_TRUE(same) << "text outside its box at (" << x << ", " << y << ")";
		}
	}
	// Without this, two bubbles with no text drawn at all would pass as well.
	EXPECT_TRUE(differsInBox);
	backward->Hide();

	// A second line changes nothing.
	MBubble* twoLines = NewBubble("Help\nllll llll");
	Show(twoLines);
	ASSERT_EQ(Frame(), frame);
	EXPECT_TRUE(Picture(frame) == help);
}

// Japanese, which the plain font lacks, comes from the fallback font both in the width and in
// the picture: each character's box has ink in its middle, where the missing-glyph box the
// plain font would draw is hollow.
TEST_F(BubbleShowTest, JapaneseIsMeasuredAndDrawnInTheFallbackFont)
{
	font_height height;
	be_plain_font->GetHeight(&height);
	auto inkInTheMiddles = [&](const char* text, int32 characters) {
		MBubble* bubble = NewBubble(text);
		set_mouse_position(400, 300);
		Show(bubble);
		float width = be_plain_font->StringWidth(text);
		EXPECT_EQ(Frame().Width(), std::trunc(width) + 10) << text;
		Picture picture(Frame());
		// Assumes characters of equal width. With a width of 36 for three characters the advance
		// is 12, and the middles lie at 11, 23 and 35.
		float advance = width / float(characters);
		int32 boxesWithInk = 0;
		for (int32 i = 0; i < characters; i++) {
			bool ink = false;
			float middle = 5 + advance * (float(i) + 0.5f);
			// The rows around half the height of a capital above the baseline.
			int32 baseline = int32(std::lround(2 + height.ascent));
			// With an ascent of 10 the baseline is row 12, and the rows searched are 12 - 5 = 7 to
			// 12 - 3 = 9.
			for (int32 y = baseline - int32(height.ascent * 0.55f);
				 y <= baseline - int32(height.ascent * 0.3f); y++) {
				// The bare label over this desktop has a red of about 196, so a value below 120
				// can only come from dark text.
				ink |= picture.At(int32(middle), y).red < 120;
			}
			boxesWithInk += ink ? 1 : 0;
		}
		bubble->Hide();
		return boxesWithInk;
	};

	const char* japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"; // 日本語
	// Three characters of a font's em square each, not three narrow boxes.
	EXPECT_GT(be_plain_font->StringWidth(japanese), 2.9f * be_plain_font->Size())
		<< "no font has Japanese: install fonts-droid-fallback";
	EXPECT_EQ(inkInTheMiddles(japanese, 3), 3);
	// What the test tells apart: characters no font has show as hollow boxes.
	EXPECT_EQ(inkInTheMiddles("\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD", 3), 0);
}

TEST_F(BubbleShowTest, TabWidensTheDrawingButNotTheMeasurement)
{
	set_mouse_position(400, 300);
	MBubble* plain = NewBubble("HH");
	Show(plain);
	BRect frame = Frame();
	Picture withoutTab(frame);
	plain->Hide();

	MBubble* tabbed = NewBubble("H\tH");
	Show(tabbed);
	// The equal frames show that the tab added no width, so the difference found next lies in the
	// drawing.
	ASSERT_EQ(Frame(), frame);
	EXPECT_FALSE(Picture(frame) == withoutTab);
}

TEST_F(BubbleShowTest, SetTextOnAShowingBubbleRepaintsOnlyAfterHideAndShow)
{
	set_mouse_position(400, 300);
	MBubble* bubble = NewBubble("Before");
	Show(bubble);
	BRect frame = Frame();
	Picture shown(frame);

	bubble->SetText("After!");
	EXPECT_STREQ(bubble->Text(), "After!");
	// Gives an unwanted repaint time to reach the screen before the pictures are compared.
	EXPECT_EQ(BScreen().WaitForRetrace(kTimeout), B_OK);
	EXPECT_TRUE(Picture(frame) == shown);

	bubble->Hide();
	Show(bubble);
	EXPECT_FALSE(Picture(Frame()) == shown);
}

TEST_F(BubbleShowTest, PointerNearTheTopPutsPartOfTheWindowAboveTheScreen)
{
	MBubble* bubble = NewBubble("Top");
	set_mouse_position(400, 5);
	// The pointer is above the window's first place: 5 - 10 = -5. The top edge then becomes 5 - 12
	// = -7, and it is not pulled back onto the screen.
	EXPECT_EQ(Show(bubble), "390 - -5\n");
	EXPECT_EQ(Frame().top, -7);
	EXPECT_FALSE(IsHidden());
}

TEST_F(BubbleShowTest, TextTooWideForAnyBitmapIsShownWithoutPainting)
{
	// About a million characters. The test asks only that Show returns, the text survives and Hide
	// still works; it does not look at the pixels.
	std::string huge(1 << 20, 'W');
	MBubble* bubble = NewBubble(huge.c_str());
	set_mouse_position(400, 300);
	Show(bubble);
	EXPECT_EQ(std::string(bubble->Text()).size(), huge.size());
	bubble->Hide();
	EXPECT_TRUE(IsHidden());
}

TEST_F(BubbleShowTest, ShowHideAndSetTextFromSeveralThreads)
{
	const std::string kTexts[] = {"Busy", "Still busy"};
	MBubble* bubble = NewBubble("Busy");
	set_mouse_position(300, 300);
	testing::internal::CaptureStdout();
	std::vector<std::future<void>> workers;
	int shows = 0;
	for (int thread = 0; thread < 4; thread++) {
		for (int i = 0; i < 50; i++)
			shows += (i + thread) % 3 == 0 ? 1 : 0;
		workers.push_back(RunOnThread([bubble, thread, &kTexts] {
			for (int i = 0; i < 50; i++) {
				switch ((i + thread) % 3) {
					case 0:
						bubble->Show();
						break;
					case 1:
						bubble->Hide();
						break;
					default:
						bubble->SetText(kTexts[i % 2 == 0 ? 0 : 1].c_str());
						break;
				}
			}
		}));
	}
	bool finished = true;
	for (std::future<void>& worker : workers)
		finished &= IsReady(worker, 60 * 1000000);
	std::string traces = testing::internal::GetCapturedStdout();
	// A stuck worker cannot be left behind: the bubble it uses is deleted after the test.
	if (!finished)
		ExitForStuckThread("the bubble deadlocked");

	// One whole trace line for each Show: the pointer at the window's first place until a Show
	// on the hidden bubble moved it beside the pointer, then the pointer beside it.
	std::vector<std::string> lines;
	std::istringstream stream(traces);
	for (std::string line; std::getline(stream, line);)
		lines.push_back(line);
	EXPECT_EQ(lines.size(), size_t(shows));
	ASSERT_FALSE(lines.empty());
	size_t moved = 0;
	while (moved < lines.size() && lines[moved] == "290 - 290")
		moved++;
	EXPECT_GT(moved, 0u);
	for (size_t i = moved; i < lines.size(); i++)
		EXPECT_EQ(lines[i], "-2 - 12") << "line " << i;

	// The text is one of those set, whole; the screen shows the bubble as the last Show on the
	// hidden bubble painted it, with a text that was set, beside the pointer; or, hidden, only
	// the desktop.
	std::string text = bubble->Text();
	EXPECT_TRUE(text == kTexts[0] || text == kTexts[1]) << text;
	BRect frame = Frame();
	Picture screen(frame);
	if (IsHidden()) {
		int32 notDesktop = 0;
		for (int32 y = 0; y <= frame.IntegerHeight(); y++) {
			for (int32 x = 0; x <= frame.IntegerWidth(); x++)
				notDesktop += SameRGB(screen.At(x, y), kDesktop) ? 0 : 1;
		}
		EXPECT_EQ(notDesktop, 0);
		return;
	}
	EXPECT_EQ(frame.LeftTop(), BPoint(302, 288));
	bool painted = false;
	for (const std::string& candidate : kTexts) {
		bubble->Hide();
		bubble->SetText(candidate.c_str());
		EXPECT_EQ(Show(bubble), "-2 - 12\n");
		painted = painted || (Frame() == frame && Picture(frame) == screen);
	}
	EXPECT_TRUE(painted) << "the screen shows neither text's bubble at " << frame.left << ", "
						 << frame.top << ", " << frame.Width() << " wide";
}

} // namespace
