/// \file
/// BView: a rectangle of a window (or of an offscreen bitmap) that draws itself, and may hold
/// other views.
///
/// Call a view with its window locked, or with its bitmap locked when it is attached to one; a
/// view attached to nothing may be set up from any one thread. The window's thread calls the
/// hooks (Draw, AttachedToWindow, ...) with the window locked.
///
/// A view's frame is in its parent's coordinates (the window's or bitmap's for a top view), and
/// its bounds are the same rectangle at (0, 0). Drawing follows the inclusive coordinates of
/// BRect and is crisp; text is antialiased. When the window is shown, resized or invalidated,
/// its thread repaints the area in question: each view, parents before children, gets its view
/// colour (unless B_TRANSPARENT_COLOR), then its view bitmap, then, with B_WILL_DRAW, a call to
/// Draw with the area in the view's coordinates; drawing is clipped to that area then. A drawing
/// call outside Draw goes straight into the window's picture (shown on screen at the next Sync,
/// Flush or message of the window's thread), or into the pixels of the bitmap the view is
/// attached to; a view attached to nothing draws nothing. Children are drawn after their parent
/// and cover it, but a parent's drawing outside an update is not clipped by its children.
#ifndef _VIEW_H
#define _VIEW_H

#include <memory>

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>

class BBitmap;
class BWindow;

namespace BPrivate {
class ViewAccess;
}

class B_EXPORT BView : public BHandler {
public:
	/// frame is in the coordinates of the parent-to-be; rounded to whole pixels. The view starts
	/// with high colour black, low colour white, view colour white, B_OP_COPY, be_plain_font,
	/// no view bitmap, and the pen at (0, 0).
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	/// Removes the view from its parent, window or bitmap first, and deletes its children.
	virtual ~BView();

	/// Hooks. AttachedToWindow runs when the view joins a window (or a bitmap; Window() is null
	/// there), after its parent's; DetachedFromWindow when it leaves. The defaults do nothing.
	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	/// Paints the part updateRect (view coordinates) of the view; the window calls it with the
	/// window locked, for views with B_WILL_DRAW. The default does nothing.
	virtual void Draw(BRect updateRect);
	/// Called after the frame moved or resized (on the platform through messages; here at once,
	/// by the call that changed it) for views with B_FRAME_EVENTS.
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	/// The size the view would like, as frame width and height (right − left, bottom − top);
	/// the default gives the current size. Either pointer may be null.
	virtual void GetPreferredSize(float* width, float* height);
	/// Resizes the view to GetPreferredSize.
	virtual void ResizeToPreferred();

	/// The window the view is in, or null (also when it is attached to a bitmap).
	BWindow* Window() const;
	/// The parent view; null for a top view of a window or bitmap, and for a view on its own.
	BView* Parent() const;

	/// Adds child, which must be on its own (no parent, window or bitmap), before the child
	/// before (at the end when before is null or not a child). A null or attached child is
	/// refused and nothing changes.
	void AddChild(BView* child, BView* before = nullptr);
	/// Detaches child with its children; false when child is not a child of this view.
	bool RemoveChild(BView* child);
	/// Detaches the view from its parent, window or bitmap; false when it was on its own.
	bool RemoveSelf();
	int32 CountChildren() const;
	/// The child at index, or null.
	BView* ChildAt(int32 index) const;
	/// The view after this one in its parent's (or window's, or bitmap's) list, or null.
	BView* NextSibling() const;
	/// The first view named name among this view's descendants; null when there is none.
	BView* FindView(const char* name) const;

	/// (0, 0, width, height).
	BRect Bounds() const;
	/// The bounds in the parent's coordinates.
	BRect Frame() const;
	/// Sizes and positions are rounded to whole pixels. Moving or resizing a view in a window
	/// repaints what changed (all of the view with B_FULL_UPDATE_ON_RESIZE); children follow
	/// their resizing modes.
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void MoveBy(float dx, float dy);

	uint32 ResizingMode() const;
	void SetResizingMode(uint32 mode);
	uint32 Flags() const;
	void SetFlags(uint32 flags);

	/// Between the view's, its window's (or bitmap's) and the screen's coordinates. A view on
	/// its own takes its frame's origin as (0, 0) of its target; a view in no window takes the
	/// target's origin as the screen's.
	BPoint ConvertToParent(BPoint point) const;
	BPoint ConvertFromParent(BPoint point) const;
	BRect ConvertToParent(BRect rect) const;
	BRect ConvertFromParent(BRect rect) const;
	BPoint ConvertToScreen(BPoint point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	BRect ConvertToScreen(BRect rect) const;
	BRect ConvertFromScreen(BRect rect) const;

	/// Colours. The view colour fills the view before it draws; B_TRANSPARENT_COLOR leaves it
	/// unfilled.
	virtual void SetHighColor(rgb_color color);
	void SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color HighColor() const;
	virtual void SetLowColor(rgb_color color);
	void SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color LowColor() const;
	/// Takes effect at the next update of the view, as on the platform.
	virtual void SetViewColor(rgb_color color);
	void SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color ViewColor() const;

	/// How drawn pixels combine with those under them. B_OP_COPY writes the colour as it is;
	/// B_OP_OVER does too but skips transparent source pixels (the pattern's clear bits, a
	/// bitmap's transparent pixels); B_OP_ALPHA blends by the source's alpha a, each of red,
	/// green and blue becoming c × a / 255 + old × (1 − a / 255) rounded to the nearest integer
	/// (never a tie, 255 being odd), and a B_RGBA32 pixel's alpha a + old × (1 − a / 255). Text
	/// scales the alpha by its coverage. A value outside drawing_mode is ignored.
	virtual void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const;

	/// The view's background picture, drawn over the view colour (its transparent pixels, as
	/// B_OP_OVER skips them, leave the colour visible) and under what Draw paints. The view keeps
	/// a copy of the pixels, so bitmap may be deleted right after. followFlags places the
	/// picture against the view's edges: B_FOLLOW_RIGHT at the right, B_FOLLOW_H_CENTER
	/// centred, anything else (B_FOLLOW_LEFT, _LEFT_RIGHT, _NONE) at the left; likewise
	/// B_FOLLOW_BOTTOM, _V_CENTER and the rest vertically. The picture is never scaled; options
	/// B_TILE_BITMAP_X and _Y repeat it from there. A null or failed bitmap, or one neither
	/// B_RGB32 nor B_RGBA32, clears it. Repaints the view when it is in a window. The picture
	/// is drawn over the view's colour, its transparent pixels skipped; in a window the display
	/// shows with alpha (see BScreen(BWindow*)) it is copied, alpha and all.
	void SetViewBitmap(const BBitmap* bitmap, uint32 followFlags = B_FOLLOW_TOP | B_FOLLOW_LEFT,
		uint32 options = B_TILE_BITMAP);
	void ClearViewBitmap();

	/// The font of DrawString and StringWidth. mask says which properties to take from font
	/// (B_FONT_FAMILY_AND_STYLE, B_FONT_SIZE); a null font changes nothing.
	virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	void GetFont(BFont* font) const;
	void SetFontSize(float size);
	void GetFontHeight(font_height* height) const;
	float StringWidth(const char* text) const;
	float StringWidth(const char* text, int32 length) const;

	/// The pen: where DrawString without a point starts, and where every DrawString leaves it
	/// (at the end of the text).
	void MovePenTo(BPoint point);
	void MovePenTo(float x, float y);
	void MovePenBy(float dx, float dy);
	BPoint PenLocation() const;

	/// Shapes, in the high colour where the pattern's bit is set and the low colour where it is
	/// clear, combined with the pixels under them by the drawing mode. A rectangle covers
	/// right − left + 1 by bottom − top + 1 pixels; stroking draws its one-pixel border. Round
	/// rectangles cut their corners to quarter ellipses of radii xRadius, yRadius.
	void FillRect(BRect rect, const pattern& fill = B_SOLID_HIGH);
	void StrokeRect(BRect rect, const pattern& stroke = B_SOLID_HIGH);
	void FillRoundRect(BRect rect, float xRadius, float yRadius,
		const pattern& fill = B_SOLID_HIGH);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius,
		const pattern& stroke = B_SOLID_HIGH);

	/// Text in the high colour and the view's font, its baseline starting at point (the pen
	/// location when there is none); length counts bytes of UTF-8. The pen ends after the text.
	/// Control characters draw nothing and advance nothing.
	void DrawString(const char* text, BPoint point);
	void DrawString(const char* text, int32 length, BPoint point);
	void DrawString(const char* text);

	/// Draws the part source (bitmap coordinates) of bitmap into destination (view
	/// coordinates): at 1:1 when the two have the same size, else scaled to the nearest pixel.
	/// Only the part of source inside the bitmap is drawn; the rest of destination stays as it
	/// was. A transparent pixel (the B_TRANSPARENT_COLOR of a B_RGB32 bitmap, alpha 0 of a
	/// B_RGBA32 one) is skipped in B_OP_OVER and B_OP_ALPHA; B_OP_ALPHA blends the others by
	/// their alpha. Bitmaps of colour spaces other than B_RGB32 and B_RGBA32 draw nothing.
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
	/// The whole bitmap with its top-left at point (the view's origin for the short form).
	void DrawBitmap(const BBitmap* bitmap, BPoint point);
	void DrawBitmap(const BBitmap* bitmap);

	/// Asks for the rectangle (all of the view without one) to be repainted by the window's
	/// thread; no effect outside a window.
	void Invalidate(BRect rect);
	void Invalidate();
	/// Flush returns at once after passing the view's drawing on to the window; Sync returns once
	/// it is on screen (see BWindow::Sync). Nothing to do outside a window.
	void Flush() const;
	void Sync() const;

	/// The pointer's position in the view's coordinates: the display's pointer less the
	/// window's screen position and the view's offset in the window. For a view in no window
	/// (in a bitmap, or on its own) the bitmap's or its own top view's origin counts as the
	/// screen's (0, 0). buttons, when not null, receives
	/// the buttons held: always 0, since the display has no mouse. checkQueue is accepted and
	/// ignored: the display queues no mouse messages.
	void GetMouse(BPoint* location, uint32* buttons, bool checkQueue = true);

	/// The view's state; private to the platform.
	class State;

private:
	friend class BPrivate::ViewAccess;

	std::unique_ptr<State> fState;
};

#endif
