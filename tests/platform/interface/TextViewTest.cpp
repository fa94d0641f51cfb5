// The text holder: its text, its lines, and their widths measured with the real font.
#include <TextView.h>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Font.h>

#include "support/Pixels.h"

namespace {

// As the help bubble makes its text holder.
class BTextViewTest : public ::testing::Test {
protected:
	// Each test starts with a new, empty holder. Word wrap is off, so lines break only at newlines
	// until a test turns it on.
	void SetUp() override
	{
		// The text rectangle is about 1600 wide against a frame of 89 pixels, so the two can't be
		// mistaken for each other in the results.
		fTextView = new BTextView(BRect(1, 1, 89, 15), "", BRect(2, 0, 1600, 16), B_FOLLOW_ALL,
			B_WILL_DRAW);
		fTextView->MakeEditable(false);
		fTextView->MakeSelectable(false);
		fTextView->SetWordWrap(false);
	}
	// No test adds this view to a parent, so the fixture remains its owner and has to delete it.
	void TearDown() override { delete fTextView; }

	BTextView* fTextView = nullptr;
};

// Measures with the plain font itself. It agrees with the holder only while the holder's text was
// set in that font at that size.
float
PlainWidth(const char* text)
{
	return be_plain_font->StringWidth(text);
}

TEST_F(BTextViewTest, StartsEmptyWithATextThatIsNeverNull)
{
	ASSERT_NE(fTextView->Text(), nullptr);
	EXPECT_STREQ(fTextView->Text(), "");
	EXPECT_EQ(fTextView->TextLength(), 0);
	EXPECT_EQ(fTextView->CountLines(), 1);
	EXPECT_EQ(fTextView->LineWidth(0), 0);
	// Null is taken as empty text, and Text() must go on returning a readable string afterwards.
	fTextView->SetText(nullptr);
	ASSERT_NE(fTextView->Text(), nullptr);
	EXPECT_STREQ(fTextView->Text(), "");
}

TEST_F(BTextViewTest, LineWidthIsTheStringWidthOfEachLine)
{
	// The lines are what each line should measure as, not the text split up: "a\tb" is compared
	// with the width of "ab". A trailing newline opens one more, empty line, so "one\n\nthree\n"
	// has four.
	struct Case {
		const char* text;
		std::vector<const char*> lines;
	} cases[] = {
		{"Hello", {"Hello"}},
		{"Hello\nWorld, wide", {"Hello", "World, wide"}},
		{"one\n\nthree\n", {"one", "", "three", ""}},
		// A tab has no width of its own.
		{"a\tb", {"ab"}},
		{"Save\tCtrl+S\nQuit", {"SaveCtrl+S", "Quit"}},
	};
	for (const Case& test : cases) {
		fTextView->SetText(test.text);
		EXPECT_STREQ(fTextView->Text(), test.text);
		EXPECT_EQ(fTextView->TextLength(), int32(strlen(test.text)));
		// Stops the test on a wrong count, because the loop below asks for each expected line by
		// its index.
		ASSERT_EQ(fTextView->CountLines(), int32(test.lines.size())) << test.text;
		for (size_t i = 0; i < test.lines.size(); i++) {
			EXPECT_FLOAT_EQ(fTextView->LineWidth(int32(i)), PlainWidth(test.lines[i]))
				<< "line " << i << " of \"" << test.text << "\"";
		}
		// The indexes just outside the range, -1 and the line count itself, give width 0.
		EXPECT_EQ(fTextView->LineWidth(-1), 0);
		EXPECT_EQ(fTextView->LineWidth(int32(test.lines.size())), 0);
	}
	// If no font were loaded, both sides of the comparisons above could be 0 and still agree. This
	// rules that out.
	EXPECT_GT(PlainWidth("Hello"), 20) << "measured with a real font";
}

// The bubble sizes itself by LineWidth(0) and draws with DrawString: in every script both come
// from the same shaped line.
TEST_F(BTextViewTest, TheFirstLinesWidthIsItsStringWidthInEveryScript)
{
	struct Case {
		const char* script;
		const char* text;
		const char* firstLine;
		// Wider than the plain font's missing-glyph boxes would make it.
		float atLeast;
	} cases[] = {
		{"Latin", "Gr\u00FC\u00DFe AV\nnext", "Gr\u00FC\u00DFe AV", 30},
		{"CJK", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\nnext",
			"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 29},
		{"Arabic", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7\nnext",
			"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", 15},
		{"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\nnext", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
			15},
		{"mixed", "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE6\x97\xA5\nnext",
			"abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE6\x97\xA5", 40},
		{"combining", "q\u0301e\u0308\nnext", "q\u0301e\u0308", 10},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.script);
		fTextView->SetText(test.text);
		ASSERT_EQ(fTextView->CountLines(), 2);
		// Compared exactly, with no tolerance: two separate ways of adding up the advances could
		// differ in the last bit.
		EXPECT_EQ(fTextView->LineWidth(0), PlainWidth(test.firstLine));
		// Equal widths prove nothing if both sides measured missing-glyph boxes, so each script
		// also has a lower bound.
		EXPECT_GT(fTextView->LineWidth(0), test.atLeast)
			<< "drawn as missing glyphs: install fonts-dejavu-core and fonts-droid-fallback";
	}
}

TEST_F(BTextViewTest, TheTextIsMeasuredInTheFontItWasSetWith)
{
	fTextView->SetText("Measured at ten");
	// The size changes after SetText, and the order matters: the width must stay that of the old
	// size until the text is set again.
	fTextView->SetFontSize(12);
	EXPECT_FLOAT_EQ(fTextView->LineWidth(0), PlainWidth("Measured at ten"))
		<< "a later font size does not change the layout of the text already there";

	// A copy carries the new size, so the shared plain font keeps its own for the other
	// measurements.
	BFont twelve(be_plain_font);
	twelve.SetSize(12);
	fTextView->SetText("Measured at ten");
	EXPECT_FLOAT_EQ(fTextView->LineWidth(0), twelve.StringWidth("Measured at ten"));
	EXPECT_GT(fTextView->LineWidth(0), PlainWidth("Measured at ten"));

	font_height height;
	twelve.GetHeight(&height);
	EXPECT_FLOAT_EQ(fTextView->LineHeight(0), height.ascent + height.descent + height.leading);
}

TEST_F(BTextViewTest, LengthStopsAtANul)
{
	// The length 7 reaches past the NUL at index 3, and the text must end there, as "abc".
	fTextView->SetText("abc\0def", 7);
	EXPECT_STREQ(fTextView->Text(), "abc");
	fTextView->SetText("abcdef", 2);
	EXPECT_STREQ(fTextView->Text(), "ab");
	// A negative length counts as no text at all.
	fTextView->SetText("abcdef", -3);
	EXPECT_STREQ(fTextView->Text(), "");
}

TEST_F(BTextViewTest, SetTextTakesItsOwnTextOrAPartOfIt)
{
	fTextView->SetText("own text");
	// The argument points into the holder's own text, so SetText must not lose that text before it
	// has taken the new one.
	fTextView->SetText(fTextView->Text());
	EXPECT_STREQ(fTextView->Text(), "own text");
	// Here the source starts inside the old text: four characters from offset 4 of "own text" are
	// "text".
	fTextView->SetText(fTextView->Text() + 4, 4);
	EXPECT_STREQ(fTextView->Text(), "text");
}

TEST_F(BTextViewTest, WordWrapBreaksAtTheTextRectangle)
{
	// One unit wider than "alpha beta", so those two words fit whatever the rounding and "gamma"
	// does not.
	fTextView->SetTextRect(BRect(0, 0, PlainWidth("alpha beta") + 1, 100));
	fTextView->SetText("alpha beta gamma");
	EXPECT_EQ(fTextView->CountLines(), 1) << "word wrap off: one line however long";

	// No SetText follows, so switching word wrap on must lay out the present text again.
	fTextView->SetWordWrap(true);
	EXPECT_TRUE(fTextView->DoesWordWrap());
	ASSERT_EQ(fTextView->CountLines(), 2);
	// The space at the break does not count towards the width of the line it ends.
	EXPECT_FLOAT_EQ(fTextView->LineWidth(0), PlainWidth("alpha beta"));
	EXPECT_FLOAT_EQ(fTextView->LineWidth(1), PlainWidth("gamma"));

	// A word wider than the rectangle is not split: it overflows on a line of its own and "x" goes
	// to the next.
	fTextView->SetText("unbreakablewordthatistoolong x");
	ASSERT_EQ(fTextView->CountLines(), 2);
	EXPECT_FLOAT_EQ(fTextView->LineWidth(0), PlainWidth("unbreakablewordthatistoolong"));
}

TEST_F(BTextViewTest, KeepsItsSettings)
{
	EXPECT_FALSE(fTextView->IsEditable());
	EXPECT_FALSE(fTextView->IsSelectable());
	EXPECT_FALSE(fTextView->DoesWordWrap());
	EXPECT_EQ(fTextView->TextRect(), BRect(2, 0, 1600, 16));
	fTextView->MakeEditable();
	EXPECT_TRUE(fTextView->IsEditable());

	// A new holder has all three settings on, the reverse of what SetUp chose.
	BTextView fresh(BRect(0, 0, 9, 9), "fresh", BRect(0, 0, 9, 9), B_FOLLOW_ALL, 0);
	EXPECT_TRUE(fresh.IsEditable());
	EXPECT_TRUE(fresh.IsSelectable());
	EXPECT_TRUE(fresh.DoesWordWrap());
}

TEST_F(BTextViewTest, DrawPaintsTheLinesFromTheTextRectangle)
{
	BBitmap bitmap(BRect(0, 0, 99, 39), B_RGB32, true);
	FillBitmap(&bitmap, make_color(255, 255, 255));
	// The bitmap owns this view once it is added, so the test does not delete it.
	BTextView* view
		= new BTextView(bitmap.Bounds(), "drawn", BRect(4, 2, 95, 37), B_FOLLOW_ALL, B_WILL_DRAW);
	view->SetText("Top\nBottom");
	bitmap.Lock();
	bitmap.AddChild(view);
	view->Draw(view->Bounds());
	bitmap.Unlock();

	font_height height;
	be_plain_font->GetHeight(&height);
	// The baseline lies one ascent below the rectangle's top at 2. Adding 0.5 before the cut
	// rounds to the nearest row: an ascent of 9.3 gives 11.8, so row 11.
	int32 firstBaseline = int32(2 + height.ascent + 0.5f);
	int32 secondBaseline
		= int32(2 + height.ascent + height.ascent + height.descent + height.leading + 0.5f);
	bool inkAboveFirst = false;
	bool inkInSecond = false;
	bool inkLeftOfRectangle = false;
	for (int32 y = 0; y < 40; y++) {
		for (int32 x = 0; x < 100; x++) {
			// The background is white, so a red value below 255 is enough to count the pixel as
			// ink, faint edges included.
			if (PixelAt(&bitmap, x, y).red == 255)
				continue;
			if (y < firstBaseline)
				inkAboveFirst = true;
			if (y > firstBaseline && y < secondBaseline)
				inkInSecond = true;
			// Antialiasing may reach one column left of the pen.
			if (x < 3)
				inkLeftOfRectangle = true;
		}
	}
	EXPECT_TRUE(inkAboveFirst);
	EXPECT_TRUE(inkInSecond);
	EXPECT_FALSE(inkLeftOfRectangle);
}

} // namespace
