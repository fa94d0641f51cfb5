/*
 * Renders a landscape into a new offscreen bitmap through a temporary view. The bitmap stays
 * locked from attaching the view to detaching it, and the view is deleted before the caller gets
 * the bitmap.
 */
#include "DemoPicture.h"

#include <algorithm>

#include <View.h>

namespace {

uint8
Mix(uint8 from, uint8 to, float amount)
{
	// Adding 0.5 rounds instead of truncating: 58 to 190 at 0.3 gives 97.6, stored as 98.
	return uint8(from + (to - from) * amount + 0.5f);
}

rgb_color
Mix(rgb_color from, rgb_color to, float amount)
{
	return make_color(Mix(from.red, to.red, amount), Mix(from.green, to.green, amount),
		Mix(from.blue, to.blue, amount));
}

// Sky, sun, hills and a caption, drawn through a view attached to the bitmap.
void
Paint(BView* view, BRect bounds)
{
	const rgb_color skyTop = make_color(58, 110, 180);
	const rgb_color skyBottom = make_color(190, 220, 240);
	float horizon = bounds.bottom * 0.62f;
	for (float y = 0; y <= bounds.bottom; y++) {
		// The clamp keeps rows below the horizon at skyBottom. With a bottom of 399, red would
		// otherwise reach 271 in the last row, too much for a uint8.
		view->SetHighColor(Mix(skyTop, skyBottom, std::min(y / horizon, 1.0f)));
		view->FillRect(BRect(0, y, bounds.right, y));
	}

	view->SetHighColor(make_color(255, 214, 90));
	view->FillRoundRect(BRect(bounds.right - 150, 40, bounds.right - 70, 120), 40, 40);

	view->SetHighColor(make_color(92, 150, 80));
	// The hills run past the edges, so their lower corners stay out of view.
	view->FillRoundRect(BRect(-120, horizon - 40, bounds.right * 0.6f, bounds.bottom + 200), 260,
		120);
	view->SetHighColor(make_color(70, 125, 64));
	view->FillRoundRect(BRect(bounds.right * 0.35f, horizon - 10, bounds.right + 140,
							bounds.bottom + 200),
		280, 110);

	view->SetHighColor(make_color(255, 255, 255));
	view->SetFontSize(36);
	view->SetDrawingMode(B_OP_ALPHA);
	view->DrawString("vorn", BPoint(28, 64));
	view->SetFontSize(13);
	view->DrawString("settings, bubbles and bitmaps", BPoint(30, 86));
}

} // namespace

BBitmap*
MakeDemoPicture(BRect bounds)
{
	BBitmap* bitmap = new BBitmap(bounds, B_RGB32, true);
	if (bitmap->InitCheck() != B_OK) {
		delete bitmap;
		return nullptr;
	}
	BView* view = new BView(bounds, "painter", B_FOLLOW_NONE, 0);
	bitmap->Lock();
	bitmap->AddChild(view);
	Paint(view, bounds);
	bitmap->RemoveChild(view);
	bitmap->Unlock();
	delete view;
	return bitmap;
}
