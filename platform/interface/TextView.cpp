/*
 * Shows a block of text, broken into lines that are measured once and kept. Setting the text, the
 * text rectangle or the wrapping runs _Layout, which rebuilds the whole line list, and then
 * invalidates the view; Draw and the line queries read that list. Lines hold byte offsets into the
 * text, so the list must be rebuilt whenever the text changes.
 */
#include <TextView.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FontPrivate.h"

class B_HIDDEN BTextView::TextState {
public:
	struct Line {
		size_t start;
		size_t length;
		float width;
	};

	std::string text;
	BRect textRect;
	bool editable = true;
	bool selectable = true;
	bool wordWrap = true;
	// The font the layout was measured with: the view's when the text was set.
	BFont layoutFont;
	// Never empty after a layout: even empty text has one line of length 0.
	std::vector<Line> lines;

	float Measure(size_t start, size_t length) const
	{
		return layoutFont.StringWidth(text.data() + start,
			int32(std::min(length, size_t(INT32_MAX))));
	}
	void AddLine(size_t start, size_t end)
	{
		lines.push_back(Line{start, end - start, Measure(start, end - start)});
	}
	void WrapParagraph(size_t start, size_t end, float maxWidth);
};

// Breaks text[start, end) greedily after the spaces that follow a word; a word wider than the
// line keeps a line of its own. A wrapped line's width leaves out the spaces it ends with.
void
BTextView::TextState::WrapParagraph(size_t start, size_t end, float maxWidth)
{
	auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
	size_t lineStart = start;
	size_t lineEnd = start;
	while (lineEnd < end) {
		// The next word is taken together with the spaces before it, so the measured stretch is
		// the line as it would be drawn with that word.
		size_t wordEnd = lineEnd;
		while (wordEnd < end && isSpace(text[wordEnd]))
			wordEnd++;
		while (wordEnd < end && !isSpace(text[wordEnd]))
			wordEnd++;
		// The first test lets a line's first word through whatever its width, without which a word
		// wider than maxWidth would never be placed. When only "one two" of "one two three" fits,
		// the line is bytes 0 to 7 and the next starts at 8; the space between belongs to neither.
		if (lineEnd > lineStart && Measure(lineStart, wordEnd - lineStart) > maxWidth) {
			size_t trimmed = lineEnd;
			while (trimmed > lineStart && isSpace(text[trimmed - 1]))
				trimmed--;
			lines.push_back(
				Line{lineStart, lineEnd - lineStart, Measure(lineStart, trimmed - lineStart)});
			lineStart = lineEnd;
			while (lineStart < end && isSpace(text[lineStart]))
				lineStart++;
			lineEnd = lineStart;
			// lineEnd has not passed the word that did not fit; the next round takes it as the
			// first of the new line.
			continue;
		}
		lineEnd = wordEnd;
	}
	// Added even when nothing is left, so an empty paragraph still takes up a line.
	AddLine(lineStart, end);
}

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
	uint32 flags) :
	BView(frame, name, resizingMode, flags),
	fTextState(new TextState)
{
	// The rectangle and the font come before _Layout, which wraps to the one and measures with the
	// other.
	fTextState->textRect = textRect;
	GetFont(&fTextState->layoutFont);
	_Layout();
}

BTextView::~BTextView()
{
}

void
BTextView::Draw(BRect updateRect)
{
	const TextState& state = *fTextState;
	font_height height;
	GetFontHeight(&height);
	float lineHeight = height.ascent + height.descent + height.leading;
	// DrawString places text by its baseline. With a top of 5, ascent 10, descent 2 and leading 1,
	// the baselines are 15, 28, 41.
	float baseline = state.textRect.top + height.ascent;
	for (const TextState::Line& line : state.lines) {
		if (baseline + height.descent >= updateRect.top
			&& baseline - height.ascent <= updateRect.bottom) {
			DrawString(state.text.data() + line.start, int32(line.length),
				BPoint(state.textRect.left, baseline));
		}
		// Moves on for skipped lines too, or the lines after them would be drawn too high.
		baseline += lineHeight;
	}
}

void
BTextView::SetText(const char* text)
{
	SetText(text, text != nullptr ? int32(std::min(std::strlen(text), size_t(INT32_MAX))) : 0);
}

void
BTextView::SetText(const char* text, int32 length)
{
	TextState& state = *fTextState;
	// Copies the text, so the caller's buffer may go afterwards; null text becomes empty.
	state.text.assign(text != nullptr ? text : "", BPrivate::text_length(text, length));
	GetFont(&state.layoutFont);
	_Layout();
	Invalidate();
}

const char*
BTextView::Text() const
{
	// The pointer is good only until the text is set again or the view is deleted.
	return fTextState->text.c_str();
}

int32
BTextView::TextLength() const
{
	return int32(fTextState->text.size());
}

int32
BTextView::CountLines() const
{
	return int32(fTextState->lines.size());
}

float
BTextView::LineWidth(int32 index) const
{
	if (index < 0 || index >= CountLines())
		return 0;
	return fTextState->lines[index].width;
}

float
BTextView::LineHeight(int32 index) const
{
	if (index < 0 || index >= CountLines())
		return 0;
	font_height height;
	fTextState->layoutFont.GetHeight(&height);
	return height.ascent + height.descent + height.leading;
}

float
BTextView::TextHeight(int32 startLine, int32 endLine) const
{
	startLine = std::max(startLine, int32(0));
	endLine = std::min(endLine, CountLines() - 1);
	float height = 0;
	for (int32 line = startLine; line <= endLine; line++)
		height += LineHeight(line);
	return height;
}

BRect
BTextView::TextRect() const
{
	return fTextState->textRect;
}

void
BTextView::SetTextRect(BRect rect)
{
	fTextState->textRect = rect;
	_Layout();
	Invalidate();
}

void
BTextView::MakeEditable(bool editable)
{
	fTextState->editable = editable;
}

bool
BTextView::IsEditable() const
{
	return fTextState->editable;
}

void
BTextView::MakeSelectable(bool selectable)
{
	fTextState->selectable = selectable;
}

bool
BTextView::IsSelectable() const
{
	return fTextState->selectable;
}

void
BTextView::SetWordWrap(bool wrap)
{
	// Setting the current value costs no layout or repaint.
	if (wrap == fTextState->wordWrap)
		return;
	fTextState->wordWrap = wrap;
	_Layout();
	Invalidate();
}

bool
BTextView::DoesWordWrap() const
{
	return fTextState->wordWrap;
}

void
BTextView::_Layout()
{
	TextState& state = *fTextState;
	state.lines.clear();
	float maxWidth = state.textRect.Width();
	// A rectangle without a positive width turns wrapping off; otherwise each word would land on a
	// line of its own.
	bool wrap = state.wordWrap && maxWidth > 0;
	size_t start = 0;
	for (;;) {
		size_t end = state.text.find('\n', start);
		// The newline belongs to no line. One at the very end opens another, empty paragraph, so
		// "a\n" has two lines.
		size_t paragraphEnd = end == std::string::npos ? state.text.size() : end;
		if (wrap)
			state.WrapParagraph(start, paragraphEnd, maxWidth);
		else
			state.AddLine(start, paragraphEnd);
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
}
