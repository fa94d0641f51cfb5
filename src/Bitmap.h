/// \file
/// BitmapView: a view that owns a bitmap and draws it at its natural size, taking on its
/// parent's background colour.
///
/// The view owns the bitmap it holds (none is fine) and deletes it when it is replaced or the
/// view is destroyed. Like every view, it is called with its window locked; the window's thread
/// calls its hooks. An application that changes the bitmap of a visible view asks for the
/// redraw itself (Invalidate).
#ifndef VORN_BITMAP_H
#define VORN_BITMAP_H

#include <Bitmap.h>
#include <Rect.h>
#include <View.h>

#include <vorn/Export.h>

class VORN_EXPORT BitmapView : public BView {
public:
	/// Takes ownership of bitmap, which may be null.
	BitmapView(BBitmap* bitmap, BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	virtual ~BitmapView();

	/// Deletes the bitmap held and takes bitmap (null allowed); given the bitmap it already
	/// holds, it keeps it. The view is not redrawn.
	void SetBitmap(BBitmap* bitmap);
	/// The bitmap held; it stays the view's.
	BBitmap* Bitmap() const;

	/// Takes the parent view's view colour; a view directly in a window keeps its own.
	void AttachedToWindow() override;
	/// Draws the bitmap's part of updateRect at 1:1, its (0, 0) at the view's (0, 0), in
	/// B_OP_OVER: transparent pixels leave the view's background visible.
	void Draw(BRect updateRect) override;
	/// The bitmap's width and height (right - left, bottom - top), or 0 and 0 without one.
	void GetPreferredSize(float* width, float* height) override;
	/// Resizes the view to what GetPreferredSize gives.
	void ResizeToPreferred() override;

private:
	BBitmap* fBitmap;
};

#endif
