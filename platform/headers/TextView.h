/// \file
/// BTextView: a view that holds a text, lays it out in lines and draws it; usable as a text
/// holder in no window at all.
///
/// Call it as any view: with its window locked, or from one thread at a time when it is in no
/// window.
///
/// Lines end at each "\n" and, with word wrap on, where a word would pass the text rectangle's
/// right edge. The layout is measured with the view's font as it is when the text is set: a
/// later SetFont or SetFontSize changes the font the view draws in and measures later texts
/// with, not the layout of the text it already holds. Control characters (a tab) have no width.
#ifndef _TEXT_VIEW_H
#define _TEXT_VIEW_H

#include <memory>

#include <View.h>

class B_EXPORT BTextView : public BView {
public:
	/// textRect, in the view's coordinates, is where the text is laid out and drawn. The view
	/// starts editable, selectable, with word wrap on, and with no text.
	BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
	virtual ~BTextView();

	/// Draws the lines that meet updateRect, in the high colour, their first baseline at the
	/// text rectangle's top plus the font's ascent.
	void Draw(BRect updateRect) override;

	/// Replaces the text with a copy of text (null counts as empty) and lays it out again;
	/// length counts bytes and stops early at a NUL.
	void SetText(const char* text);
	void SetText(const char* text, int32 length);
	/// The text; never null (an empty string when there is none). Valid until the text changes.
	const char* Text() const;
	int32 TextLength() const;

	int32 CountLines() const;
	/// The width in pixels of line index as laid out; 0 for an index with no line.
	float LineWidth(int32 index = 0) const;
	/// The height of line index (ascent + descent + leading of the layout's font); 0 for an index
	/// with no line.
	float LineHeight(int32 index = 0) const;
	/// The height of the lines startLine to endLine, both included.
	float TextHeight(int32 startLine, int32 endLine) const;

	BRect TextRect() const;
	/// Lays the text out again for the new rectangle.
	void SetTextRect(BRect rect);

	void MakeEditable(bool editable = true);
	bool IsEditable() const;
	void MakeSelectable(bool selectable = true);
	bool IsSelectable() const;
	/// Lays the text out again when the setting changes.
	void SetWordWrap(bool wrap);
	bool DoesWordWrap() const;

	/// The text view's state; private to the platform.
	class TextState;

private:
	void _Layout();

	std::unique_ptr<TextState> fTextState;
};

#endif
