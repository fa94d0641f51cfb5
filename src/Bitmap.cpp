#include "Bitmap.h"

BitmapView::BitmapView(BBitmap* bitmap, BRect frame, const char* name, uint32 resizingMode,
	uint32 flags) :
	BView(frame, name, resizingMode, flags),
	fBitmap(bitmap)
{
}

BitmapView::~BitmapView()
{
	delete fBitmap;
}

void
BitmapView::SetBitmap(BBitmap* bitmap)
{
	// Deleting first and then keeping the same pointer would leave fBitmap dangling.
	if (bitmap == fBitmap)
		return;
	delete fBitmap;
	fBitmap = bitmap;
}

BBitmap*
BitmapView::Bitmap() const
{
	return fBitmap;
}

void
BitmapView::AttachedToWindow()
{
	if (BView* parent = Parent())
		SetViewColor(parent->ViewColor());
}

void
BitmapView::Draw(BRect updateRect)
{
	if (fBitmap == nullptr)
		return;
	SetDrawingMode(B_OP_OVER);
	DrawBitmap(fBitmap, updateRect, updateRect);
}

void
BitmapView::GetPreferredSize(float* width, float* height)
{
	float preferredWidth = 0;
	float preferredHeight = 0;
	if (fBitmap != nullptr) {
		BRect bounds = fBitmap->Bounds();
		// Sizes follow BRect: a bitmap 32 pixels wide has bounds 0 to 31 and gives 31, which is
		// what ResizeTo expects.
		preferredWidth = bounds.right - bounds.left;
		preferredHeight = bounds.bottom - bounds.top;
	}
	if (width != nullptr)
		*width = preferredWidth;
	if (height != nullptr)
		*height = preferredHeight;
}

void
BitmapView::ResizeToPreferred()
{
	float width = 0;
	float height = 0;
	GetPreferredSize(&width, &height);
	BView::ResizeTo(width, height);
}
