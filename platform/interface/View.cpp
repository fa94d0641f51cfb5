// BView's construction, hooks and properties (colours, mode, font, pen), and passing its
// wishes on to its host.
#include <View.h>

#include "render/DrawingModes.h"

#include "ViewHost.h"
#include "ViewPrivate.h"

using BPrivate::IntRect;

// A view starts with no parent and no host, so until it is added somewhere its drawing calls reach
// no pixels and Invalidate does nothing.
BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags) :
	BHandler(name),
	fState(new State)
{
	// The frame is kept in whole pixels from here on, so Frame() and Bounds() can differ slightly
	// from the rect passed in.
	fState->frame = BPrivate::view_frame_from_rect(frame);
	fState->resizingMode = resizingMode;
	fState->flags = flags;
	// be_plain_font must point to a font before the first view is built.
	fState->font = *be_plain_font;
}

BView::~BView()
{
	// Leaving the parent or host comes first, while the state is still whole. Inside this
	// destructor the virtual call to DetachedFromWindow reaches only BView's own version; a
	// subclass that needs its hook must be detached before it is deleted.
	RemoveSelf();
	State& state = *fState;
	// Each child leaves the list and loses its parent link before it is deleted, so that its own
	// RemoveSelf finds nothing to leave and does not reach back into this view. The list is read
	// anew each time round because a child's destructor may delete siblings.
	while (!state.children.empty()) {
		BView* child = state.children.back();
		state.children.pop_back();
		child->fState->parent = nullptr;
		delete child;
	}
}

void
BView::AttachedToWindow()
{
}

void
BView::DetachedFromWindow()
{
}

void
BView::Draw(BRect updateRect)
{
	(void)updateRect;
}

void
BView::FrameMoved(BPoint newPosition)
{
	(void)newPosition;
}

void
BView::FrameResized(float newWidth, float newHeight)
{
	(void)newWidth;
	(void)newHeight;
}

// The default preference is the current size, so ResizeToPreferred leaves such a view as it is.
// Either pointer may be null.
void
BView::GetPreferredSize(float* width, float* height)
{
	BRect bounds = Bounds();
	if (width != nullptr)
		*width = bounds.Width();
	if (height != nullptr)
		*height = bounds.Height();
}

BWindow*
BView::Window() const
{
	return fState->host != nullptr ? fState->host->Window() : nullptr;
}

uint32
BView::Flags() const
{
	return fState->flags;
}

void
BView::SetFlags(uint32 flags)
{
	// The flags are only stored. SetFrame reads them at the next change of frame, so setting them
	// repaints nothing.
	fState->flags = flags;
}

void
BView::SetHighColor(rgb_color color)
{
	// Read by SetUp at each drawing call, so a change affects later drawing and not pixels already
	// drawn.
	fState->highColor = color;
}

void
BView::SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetHighColor(make_color(red, green, blue, alpha));
}

rgb_color
BView::HighColor() const
{
	return fState->highColor;
}

void
BView::SetLowColor(rgb_color color)
{
	fState->lowColor = color;
}

void
BView::SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetLowColor(make_color(red, green, blue, alpha));
}

rgb_color
BView::LowColor() const
{
	return fState->lowColor;
}

void
BView::SetViewColor(rgb_color color)
{
	// This asks for no repaint: the new colour shows when the view is next painted, or after a
	// call to Invalidate().
	fState->viewColor = color;
}

void
BView::SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetViewColor(make_color(red, green, blue, alpha));
}

rgb_color
BView::ViewColor() const
{
	return fState->viewColor;
}

void
BView::SetDrawingMode(drawing_mode mode)
{
	// A value that is no drawing mode leaves the current mode in force.
	if (BPrivate::is_drawing_mode(mode))
		fState->drawingMode = mode;
}

drawing_mode
BView::DrawingMode() const
{
	return fState->drawingMode;
}

void
BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == nullptr)
		return;
	State& state = *fState;
	// The mask picks what is taken from font; the rest stays. With B_FONT_SIZE alone, a bold 14
	// point font changes the size to 14 and keeps the view's present face.
	BFont::Face face
		= (mask & B_FONT_FAMILY_AND_STYLE) != 0 ? font->FaceKind() : state.font.FaceKind();
	float size = (mask & B_FONT_SIZE) != 0 ? font->Size() : state.font.Size();
	state.font = BFont(face, size);
}

void
BView::GetFont(BFont* font) const
{
	if (font != nullptr)
		*font = fState->font;
}

void
BView::SetFontSize(float size)
{
	fState->font.SetSize(size);
}

void
BView::GetFontHeight(font_height* height) const
{
	fState->font.GetHeight(height);
}

float
BView::StringWidth(const char* text) const
{
	return fState->font.StringWidth(text);
}

float
BView::StringWidth(const char* text, int32 length) const
{
	return fState->font.StringWidth(text, length);
}

void
BView::MovePenTo(BPoint point)
{
	fState->penLocation = point;
}

void
BView::MovePenTo(float x, float y)
{
	MovePenTo(BPoint(x, y));
}

void
BView::MovePenBy(float dx, float dy)
{
	fState->penLocation += BPoint(dx, dy);
}

BPoint
BView::PenLocation() const
{
	return fState->penLocation;
}

void
BView::Invalidate(BRect rect)
{
	BPrivate::ViewHost* host = fState->host;
	if (host == nullptr)
		return;
	IntRect area;
	// A rect that cannot be turned into pixels asks for nothing. Otherwise it is shifted into host
	// pixels and cut to what shows: (0, 0, 4, 4) in a view at (10, 20) becomes (10, 20, 14, 24).
	if (!BPrivate::round_rect(rect, &area))
		return;
	IntRect frame = BPrivate::view_frame_in_target(this);
	host->Invalidate(
		area.OffsetByCopy(frame.left, frame.top) & BPrivate::view_visible_in_target(this));
}

void
BView::Invalidate()
{
	Invalidate(Bounds());
}

void
BView::Flush() const
{
	if (fState->host != nullptr)
		fState->host->Flush();
}

void
BView::Sync() const
{
	if (fState->host != nullptr)
		fState->host->Sync();
}
