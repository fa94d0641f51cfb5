/// \file
/// MBubble: a help bubble, a small borderless window that shows one line of text beside the
/// mouse pointer, painted as a translucent rounded label over a copy of the screen behind it.
///
/// The constructor waits until the application object exists, so it must run on a thread other
/// than the one that still has to create it. Show, Hide and SetText lock the bubble's window
/// first and unlock it last, so any of the application's threads may call them; Text takes no
/// lock and must not run at the same time as SetText or Show on the same bubble.
///
/// The window stays in the application when the bubble is destroyed, in whatever state it was,
/// until the application quits its windows.
#ifndef VORN_BUBBLE_H
#define VORN_BUBBLE_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <Point.h>
#include <Rect.h>
#include <String.h>

#include <vorn/Export.h>

class BTextView;
class BView;
class BWindow;

class VORN_EXPORT MBubble : public BMessage {
public:
	/// The name is not used; text is the bubble's text.
	MBubble(const char* name, const char* text);
	virtual ~MBubble();

	/// Shows the bubble beside the pointer, when it has a text and is hidden, and writes the
	/// pointer position of the latest showing to standard output as "x - y".
	void Show();
	/// Hides the bubble; its picture and position stay for the next Show.
	void Hide();

	/// The current text, valid until the next Text, SetText or Show.
	const char* Text();
	/// Changes the text; a showing bubble paints it at its next Show after a Hide.
	void SetText(const char* text);

private:
	VORN_HIDDEN void _Paint(BRect frame);

	rgb_color fHighColor;
	rgb_color fTextViewColor;
	rgb_color fLowColor;
	rgb_color fDrawViewColor;
	BRect fFrame;
	BString fText;
	float fLeft;
	float fTop;
	float fRight;
	float fBottom;
	float fWidth;
	float fHeight;
	BWindow* fWindow;
	BTextView* fTextView;
	BView* fDrawView;
	BView* fBackView;
	BPoint fMouse;
	font_height fFontHeight;
};

#endif
