// BView's drawing calls: each finds where the view draws, sets a painter up with the view's
// colours, mode and pattern, draws, and tells the host what changed.
#include <View.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <Bitmap.h>

#include "render/ColorSpace.h"
#include "render/Painter.h"
#include "BitmapPrivate.h"
#include "FontPrivate.h"
#include "ViewHost.h"
#include "ViewPrivate.h"

using BPrivate::DrawingTarget;
using BPrivate::IntRect;
using BPrivate::Painter;

namespace {

// Each drawing call makes a new painter, so nothing carries over between calls and everything the
// drawing depends on is set here. The clip is in target pixels, while the shapes are given in view
// coordinates and shifted by the origin.
void
SetUp(Painter* painter, const BView::State& state, const DrawingTarget& target, const pattern& fill)
{
	painter->SetClipRect(target.clip);
	painter->SetOrigin(BPoint(target.originX, target.originY));
	painter->SetHighColor(state.highColor);
	painter->SetLowColor(state.lowColor);
	painter->SetDrawingMode(state.drawingMode);
	painter->SetPattern(fill);
}

// Tells the host which part of its picture the call may have changed: rect (view coordinates)
// when it bounds the drawing, else the whole clip.
void
Finish(const DrawingTarget& target, const BRect* rect)
{
	// The clip is the widest area a call can touch, so it is the fallback when no tighter bound is
	// known. With the clip (10, 10, 50, 50) and the origin (10, 10), a rect (0, 0, 4, 4) narrows
	// it to (10, 10, 14, 14).
	IntRect area = target.clip;
	IntRect pixels;
	if (rect != nullptr && BPrivate::round_rect(*rect, &pixels))
		area = area & pixels.OffsetByCopy(target.originX, target.originY);
	target.host->Drawn(area);
}

} // namespace

void
BView::FillRect(BRect rect, const pattern& fill)
{
	DrawingTarget target;
	// With nowhere to draw, the call ends before a painter is made and the host hears nothing. The
	// other shape calls follow the same steps.
	if (!BPrivate::view_drawing_target(this, &target))
		return;
	Painter painter(target.pixels);
	SetUp(&painter, *fState, target, fill);
	painter.FillRect(rect);
	Finish(target, &rect);
}

void
BView::StrokeRect(BRect rect, const pattern& stroke)
{
	DrawingTarget target;
	if (!BPrivate::view_drawing_target(this, &target))
		return;
	Painter painter(target.pixels);
	SetUp(&painter, *fState, target, stroke);
	painter.StrokeRect(rect);
	// Reporting rect alone relies on the outline staying inside it; a stroke reaching outside
	// would need a larger area here.
	Finish(target, &rect);
}

void
BView::FillRoundRect(BRect rect, float xRadius, float yRadius, const pattern& fill)
{
	DrawingTarget target;
	if (!BPrivate::view_drawing_target(this, &target))
		return;
	Painter painter(target.pixels);
	SetUp(&painter, *fState, target, fill);
	painter.FillRoundRect(rect, xRadius, yRadius);
	Finish(target, &rect);
}

void
BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, const pattern& stroke)
{
	DrawingTarget target;
	if (!BPrivate::view_drawing_target(this, &target))
		return;
	Painter painter(target.pixels);
	SetUp(&painter, *fState, target, stroke);
	painter.StrokeRoundRect(rect, xRadius, yRadius);
	Finish(target, &rect);
}

void
BView::DrawString(const char* text, BPoint point)
{
	// The length is capped because the other overload takes an int32. Null text becomes length 0,
	// which only moves the pen.
	DrawString(text, text != nullptr ? int32(std::min(std::strlen(text), size_t(INT32_MAX))) : 0,
		point);
}

void
BView::DrawString(const char* text, int32 length, BPoint point)
{
	size_t bytes = BPrivate::text_length(text, length);
	// The pen moves before any early return, so an empty string still places it at point.
	fState->penLocation = point;
	if (bytes == 0)
		return;

	const BPrivate::FontFace* face = BPrivate::font_face(fState->font);
	if (face == nullptr)
		return;
	float width = 0;
	DrawingTarget target;
	if (BPrivate::view_drawing_target(this, &target)) {
		Painter painter(target.pixels);
		SetUp(&painter, *fState, target, B_SOLID_HIGH);
		painter.DrawString(*face, BPrivate::face_size(fState->font), text, bytes, point, nullptr,
			&width);
		// No bounds of the glyphs are worked out here, so the whole clip is reported as changed.
		Finish(target, nullptr);
	} else {
		// The text is measured even when nothing can be drawn, so the pen ends up advanced whether
		// or not the view is visible.
		width = fState->font.StringWidth(text, int32(bytes));
	}
	// Successive DrawString(text) calls join up through this: text 25 wide drawn at x = 10 leaves
	// the pen at 35.
	fState->penLocation.x += width;
}

void
BView::DrawString(const char* text)
{
	DrawString(text, fState->penLocation);
}

void
BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
	BPrivate::PixelBufferView pixels = BPrivate::bitmap_pixels(bitmap);
	if (!pixels.IsValid() || pixels.IsEmpty() || !BPrivate::is_drawable(pixels.colorSpace))
		return;
	DrawingTarget target;
	if (!BPrivate::view_drawing_target(this, &target))
		return;
	Painter painter(target.pixels);
	SetUp(&painter, *fState, target, B_SOLID_HIGH);
	// The host is told only when the painter reports success.
	if (painter.DrawBitmap(pixels, source, destination) == B_OK)
		Finish(target, &destination);
}

void
BView::DrawBitmap(const BBitmap* bitmap, BPoint point)
{
	if (bitmap == nullptr)
		return;
	// Source and destination have the same size, so the bitmap is drawn unscaled with its left-top
	// at point.
	BRect bounds = bitmap->Bounds();
	DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(point.x, point.y));
}

void
BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, BPoint(0, 0));
}
