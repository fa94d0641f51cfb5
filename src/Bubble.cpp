#include "Bubble.h"

#include <cmath>
#include <iostream>

#include <Application.h>
#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <OS.h>
#include <Screen.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>

namespace {

const uint32 kBubbleWhat = 0x4275626C;
const bigtime_t kApplicationPollInterval = 200000;

// The label, painted over the copy of the screen in this order.
const rgb_color kShadowColor = {0, 0, 0, 20};
const rgb_color kBodyColor = {255, 255, 255, 180};
const rgb_color kHighlightColor = {255, 255, 255, 220};
const rgb_color kOutlineColor = {0, 0, 0, 150};
const rgb_color kTextColor = {0, 0, 0, 255};

} // namespace

MBubble::MBubble(const char*, const char* text) : BMessage(kBubbleWhat), fFrame(0, 0, -1, -1)
{
	while (!be_app_messenger.IsValid())
		snooze(kApplicationPollInterval);

	fLeft = 10;
	fTop = 10;
	fRight = 100;
	fBottom = 26;
	fWidth = fRight - fLeft;
	fHeight = fBottom - fTop;
	fHighColor = make_color(100, 0, 0);
	fTextViewColor = make_color(241, 209, 89, 170);
	fLowColor = make_color(100, 100, 100);
	fDrawViewColor = make_color(0, 0, 0);
	fMouse = BPoint(0, 0);

	be_plain_font->GetHeight(&fFontHeight);

	fFrame = BRect(fLeft, fTop, fRight, fBottom);
	fWindow = new BWindow(fFrame, "BubbleWindow", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
		B_NOT_MOVABLE | B_NOT_RESIZABLE | B_AVOID_FOCUS, B_ALL_WORKSPACES);

	fDrawView = new BView(fWindow->Bounds(), nullptr, B_FOLLOW_ALL, 0);
	fDrawView->SetHighColor(fHighColor);
	fDrawView->SetLowColor(fLowColor);
	fDrawView->SetDrawingMode(B_OP_ALPHA);

	fBackView = new BView(fWindow->Bounds(), nullptr, B_FOLLOW_ALL, 0);
	fBackView->SetHighColor(fHighColor);
	fBackView->SetLowColor(fLowColor);
	fBackView->SetDrawingMode(B_OP_ALPHA);

	fDrawView->SetViewColor(fDrawViewColor);

	fTextView = new BTextView(fWindow->Bounds().InsetByCopy(1, 1), "",
		BRect(2, 0, 1600, fBottom - fTop), B_FOLLOW_ALL, B_WILL_DRAW);
	fTextView->MakeEditable(false);
	fTextView->MakeSelectable(false);
	fTextView->SetWordWrap(false);
	fTextView->SetHighColor(fHighColor);
	fTextView->SetLowColor(fLowColor);
	fTextView->SetViewColor(fTextViewColor);
	fTextView->SetText(text);
	fTextView->SetFontSize(12);
	fTextView->SetDrawingMode(B_OP_ALPHA);

	fWindow->Lock();
	fWindow->AddChild(fBackView);
	fWindow->Unlock();

	fWindow->Run();
}

// The window, with the view inside it, stays in the application; the two views that no window
// holds go with the bubble.
MBubble::~MBubble()
{
	delete fTextView;
	delete fDrawView;
}

void
MBubble::Show()
{
	fWindow->Lock();

	fText = fTextView->Text();
	if (fText.Length() > 0 && fWindow->IsHidden()) {
		fMouse = BPoint(0, 0);
		BScreen screen(fWindow);

		fWidth = std::trunc(fTextView->LineWidth(0)) + 10;
		fWindow->ResizeTo(fWidth, fHeight);
		fBackView->ResizeTo(fWidth, fHeight);

		uint32 buttons = 0;
		fBackView->GetMouse(&fMouse, &buttons, false);
		fWindow->MoveBy(fMouse.x + 2, fMouse.y - 12);

		BRect frame = fWindow->Frame();
		BBitmap* bitmap = new BBitmap(frame.OffsetToCopy(0, 0), screen.ColorSpace(), true, false);
		screen.ReadBitmap(bitmap, false, &frame);

		bitmap->Lock();
		bitmap->AddChild(fDrawView);
		fDrawView->ResizeTo(fWidth, fHeight);
		_Paint(frame);
		bitmap->RemoveChild(fDrawView);
		bitmap->Unlock();

		fBackView->SetViewBitmap(bitmap, B_FOLLOW_TOP | B_FOLLOW_LEFT, B_TILE_BITMAP);
		delete bitmap;
		fWindow->Show();
	}

	std::cout << fMouse.x << " - " << fMouse.y << std::endl;

	fWindow->Unlock();
}

// Paints the label and the first line of the text into the bitmap fDrawView is attached to;
// frame is the window's frame on screen.
void
MBubble::_Paint(BRect frame)
{
	float width = frame.right - frame.left;
	float height = frame.bottom - frame.top;
	BRect label(0, 0, width - 2, height - 2);

	fDrawView->SetDrawingMode(B_OP_ALPHA);

	fDrawView->SetHighColor(kShadowColor);
	fDrawView->FillRoundRect(label.OffsetByCopy(1, 1), 5, 5, B_SOLID_HIGH);

	fDrawView->SetHighColor(kBodyColor);
	fDrawView->FillRoundRect(label, 4, 3, B_SOLID_HIGH);

	fDrawView->SetHighColor(kHighlightColor);
	fDrawView->StrokeRoundRect(label.InsetByCopy(0.5, 0.5).OffsetToCopy(1, 1), 4, 3, B_SOLID_HIGH);

	fDrawView->SetHighColor(kOutlineColor);
	fDrawView->StrokeRoundRect(label, 4, 3, B_SOLID_HIGH);

	// Only the first line is drawn, tabs as three spaces, in the plain font.
	fDrawView->SetHighColor(kTextColor);
	BString text(fTextView->Text());
	text.ReplaceAll("\t", "   ");
	int32 lineEnd = text.FindFirst('\n');
	if (lineEnd < 0)
		lineEnd = text.Length();
	fDrawView->DrawString(text.String(), lineEnd, BPoint(5, fFontHeight.ascent + 2));
}

void
MBubble::Hide()
{
	fWindow->Lock();
	// BWindow counts its Hide calls; a second one would need a second Show to undo.
	if (!fWindow->IsHidden())
		fWindow->Hide();
	fWindow->Unlock();
}

const char*
MBubble::Text()
{
	// The returned pointer belongs to fText, refreshed here from the text view.
	fText = fTextView->Text();
	return fText.String();
}

void
MBubble::SetText(const char* text)
{
	fWindow->Lock();
	fTextView->SetText(text);
	fText = text;
	fWindow->Unlock();
}
