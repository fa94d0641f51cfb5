// A view's view bitmap: the picture it keeps, and painting it, placed and tiled, under Draw.
#include <View.h>

#include <cstring>

#include <Bitmap.h>

#include "render/ColorSpace.h"
#include "render/Painter.h"
#include "BitmapPrivate.h"
#include "ViewHost.h"
#include "ViewPrivate.h"

using BPrivate::IntRect;

namespace {

// Rounds down, where C++ division rounds towards zero. With divisor 16, 17 gives 1, −1 gives −1
// and −17 gives −2, so tiles left of or above the start get the right index. The divisor must be
// positive.
int32
FloorDivide(int64 value, int64 divisor)
{
	return int32(value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor));
}

// The tiles that meet the clip from low to high: just the one at start without tiling.
void
Tiles(int32 start, int32 size, int32 low, int32 high, bool tile, int32* first, int32* last)
{
	*first = tile ? FloorDivide(int64(low) - start, size) : 0;
	*last = tile ? FloorDivide(int64(high) - start, size) : 0;
}

} // namespace

namespace BPrivate {

void
view_paint_bitmap(const BView::State& state, const IntRect& frame, const IntRect& clip,
	Painter* painter)
{
	// The size check also keeps a zero from reaching FloorDivide as the divisor.
	if (state.viewBitmap.InitCheck() != B_OK || state.viewBitmap.Width() <= 0
		|| state.viewBitmap.Height() <= 0) {
		return;
	}
	int32 bitmapWidth = state.viewBitmap.Width();
	int32 bitmapHeight = state.viewBitmap.Height();
	int32 viewWidth = frame.Width();
	int32 viewHeight = frame.Height();
	uint32 follow = state.viewBitmapFollow;
	// Each edge has a rule of four bits: left in bits 12 to 15, top in 8 to 11, right in 4 to 7,
	// bottom in 0 to 3. view_follow_parent reads the resizing mode in the same layout.
	uint32 leftRule = (follow >> 12) & 0xF;
	uint32 rightRule = (follow >> 4) & 0xF;
	uint32 topRule = (follow >> 8) & 0xF;
	uint32 bottomRule = follow & 0xF;

	int32 x = frame.left;
	// Both edges must name the same rule, or the bitmap stays at the left. In a view 100 wide, a
	// bitmap 40 wide moves by 60 to the right edge or by 30 to the centre. One 140 wide is centred
	// at −20, and the clip cuts off what sticks out.
	if (leftRule == _VIEW_RIGHT_ && rightRule == _VIEW_RIGHT_)
		x += viewWidth - bitmapWidth;
	else if (leftRule == _VIEW_CENTER_ && rightRule == _VIEW_CENTER_)
		x += (viewWidth - bitmapWidth) / 2;
	int32 y = frame.top;
	if (topRule == _VIEW_BOTTOM_ && bottomRule == _VIEW_BOTTOM_)
		y += viewHeight - bitmapHeight;
	else if (topRule == _VIEW_CENTER_ && bottomRule == _VIEW_CENTER_)
		y += (viewHeight - bitmapHeight) / 2;

	int32 firstColumn, lastColumn, firstRow, lastRow;
	// Only tiles that meet the clip are drawn. With x = 10, width 16 and a clip from 0 to 50, the
	// columns run from −1 to 2 and start at −6, 10, 26 and 42.
	Tiles(x, bitmapWidth, clip.left, clip.right, (state.viewBitmapOptions & B_TILE_BITMAP_X) != 0,
		&firstColumn, &lastColumn);
	Tiles(y, bitmapHeight, clip.top, clip.bottom, (state.viewBitmapOptions & B_TILE_BITMAP_Y) != 0,
		&firstRow, &lastRow);

	// The painter keeps this mode afterwards, so whoever goes on drawing with it must set its own.
	painter->SetDrawingMode(
		state.host != nullptr && state.host->KeepsAlpha() ? B_OP_COPY : B_OP_OVER);
	BRect source(0, 0, bitmapWidth - 1, bitmapHeight - 1);
	for (int32 row = firstRow; row <= lastRow; row++) {
		for (int32 column = firstColumn; column <= lastColumn; column++) {
			// The product is taken in 64 bits so that a far tile cannot overflow before the
			// conversion to float.
			float left = float(int64(x) + int64(column) * bitmapWidth);
			float top = float(int64(y) + int64(row) * bitmapHeight);
			painter->DrawBitmap(state.viewBitmap.View(), source,
				BRect(left, top, left + bitmapWidth - 1, top + bitmapHeight - 1));
		}
	}
}

} // namespace BPrivate

void
BView::SetViewBitmap(const BBitmap* bitmap, uint32 followFlags, uint32 options)
{
	State& state = *fState;
	// The old picture goes first, so a null or undrawable bitmap, or a failed allocation, leaves
	// the view with none. The repaint below is asked for in those cases too, to clear the old
	// picture from the screen.
	state.viewBitmap.Unset();
	BPrivate::PixelBufferView source = BPrivate::bitmap_pixels(bitmap);
	if (source.IsValid() && BPrivate::is_drawable(source.colorSpace)
		&& state.viewBitmap.SetToUncleared(source.width, source.height, source.colorSpace)
			== B_OK) {
		// The copy counts four bytes a pixel and goes row by row, since the two buffers may space
		// their rows differently. It fills the full width of each row, which matters because the
		// new buffer starts uncleared.
		size_t rowBytes = size_t(source.width) * 4;
		for (int32 y = 0; y < source.height; y++)
			std::memcpy(state.viewBitmap.View().RowAt(y), source.RowAt(y), rowBytes);
	}
	state.viewBitmapFollow = followFlags;
	state.viewBitmapOptions = options;
	if (state.host != nullptr)
		state.host->Invalidate(BPrivate::view_visible_in_target(this));
}

void
BView::ClearViewBitmap()
{
	SetViewBitmap(nullptr);
}
