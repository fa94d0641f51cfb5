/*
 * Holds a bitmap's pixels and lets views draw straight into them. Both constructors fill a State,
 * whose status decides what later calls give: unless it is B_OK, Bits is null, the lengths are 0
 * and Picture is an empty view. Fresh pixels stay uncleared until something reaches for them, so
 * the paths to the bytes go through Settle, or through SettleForOverwrite when every pixel is
 * about to be written. The pixel calls do not take the bitmap's lock; threads that share a bitmap
 * take it themselves.
 */
#include <Bitmap.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <OS.h>

#include "render/ColorSpace.h"
#include "render/IntRect.h"
#include "render/PixelBuffer.h"
#include "BitmapPrivate.h"
#include "ViewHost.h"

namespace {

const thread_id kNoThread = -1;

} // namespace

// The bitmap as the host of its views: they draw straight into its pixels, and nothing is
// repainted or shown.
class B_HIDDEN BBitmap::State final : public BPrivate::ViewHost {
public:
	BRect bounds;
	color_space colorSpace = B_NO_COLOR_SPACE;
	status_t status = B_NO_INIT;
	BPrivate::PixelBuffer pixels;
	bool acceptsViews = false;
	// The pixels came uncleared and nobody has reached them yet: the first to reach them clears
	// them, unless it is about to write them all (a copy of the screen).
	mutable std::atomic<bool> uncleared{false};
	// Held while the pixels are cleared, so a second thread waits for whole zeroed pixels.
	// Mutable, like the flag, because const readers settle too.
	mutable std::mutex clearMutex;

	// The lock: nestable by its owner.
	std::mutex lockMutex;
	std::condition_variable lockChanged;
	// kNoThread exactly when count is 0; both change only under lockMutex.
	thread_id owner = kNoThread;
	int32 count = 0;

	void SetTo(BRect bounds, color_space space);
	// Clears the pixels if nobody has reached them yet; call before reaching them.
	void Settle() const;
	// For a caller about to write every pixel: the pixels count as reached, uncleared.
	void SettleForOverwrite() const;

	BPrivate::PixelBufferView Picture() const override;
	void Invalidate(const BPrivate::IntRect&) override {}
	void Drawn(const BPrivate::IntRect&) override {}
	BWindow* Window() const override { return nullptr; }
};

void
BBitmap::State::SetTo(BRect newBounds, color_space space)
{
	bounds = newBounds;
	colorSpace = space;
	BPrivate::IntRect pixelBounds;
	// On failure the bounds stay as the caller gave them and no pixels are allocated.
	if (!BPrivate::round_rect(newBounds, &pixelBounds)) {
		status = B_BAD_VALUE;
		return;
	}
	// The origin is dropped and only the size kept: a rectangle that rounds to 10 by 5 pixels
	// gives (0, 0, 9, 4).
	bounds = BRect(0, 0, pixelBounds.Width() - 1, pixelBounds.Height() - 1);
	status = pixels.SetToUncleared(pixelBounds.Width(), pixelBounds.Height(), space);
	// Set only when there are bytes to clear, so Settle never clears a failed or empty buffer.
	uncleared.store(status == B_OK && pixels.BitsLength() > 0);
}

void
BBitmap::State::Settle() const
{
	// The usual case, without the mutex. The acquire pairs with the release store below: a thread
	// that sees false here also sees the zeroed bytes.
	if (!uncleared.load(std::memory_order_acquire))
		return;
	std::lock_guard<std::mutex> locker(clearMutex);
	// Looked at again under the mutex, since another thread may have cleared the pixels meanwhile;
	// a second clear would wipe what was drawn since.
	if (uncleared.load(std::memory_order_relaxed)) {
		std::memset(pixels.Bits(), 0, pixels.BitsLength());
		uncleared.store(false, std::memory_order_release);
	}
}

void
BBitmap::State::SettleForOverwrite() const
{
	if (!uncleared.load(std::memory_order_acquire))
		return;
	// Waits for a clear already running in Settle, which would otherwise go on zeroing over the
	// pixels the caller writes next.
	std::lock_guard<std::mutex> locker(clearMutex);
	uncleared.store(false, std::memory_order_release);
}

BPrivate::PixelBufferView
BBitmap::State::Picture() const
{
	// Views can draw only in the color spaces the renderer handles; for the others the bitmap
	// still serves as plain storage.
	if (status != B_OK || !BPrivate::is_drawable(colorSpace))
		return BPrivate::PixelBufferView();
	Settle();
	return pixels.View();
}

BBitmap::BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews, bool needsContiguous) :
	fState(new State)
{
	(void)needsContiguous;
	fState->acceptsViews = acceptsViews;
	fState->SetTo(bounds, colorSpace);
}

BBitmap::BBitmap(const BBitmap* source, bool acceptsViews, bool needsContiguous) : fState(new State)
{
	(void)needsContiguous;
	fState->acceptsViews = acceptsViews;
	if (source == nullptr) {
		fState->status = B_BAD_VALUE;
		return;
	}
	fState->bounds = source->fState->bounds;
	fState->colorSpace = source->fState->colorSpace;
	fState->status = source->fState->status;
	if (fState->status == B_OK) {
		// The source is cleared first because the copy reads its bytes. The new bitmap's own flag
		// stays false, so nothing clears the copied pixels later. The source's views are not
		// copied.
		source->fState->Settle();
		fState->status = source->fState->pixels.Copy(&fState->pixels);
	}
}

BBitmap::~BBitmap()
{
	// The views still attached are deleted with the bitmap, while the state that hosts them
	// exists; a view that is to outlive it must be removed first.
	fState->DeleteChildren();
}

status_t
BBitmap::InitCheck() const
{
	return fState->status;
}

bool
BBitmap::IsValid() const
{
	return fState->status == B_OK;
}

BRect
BBitmap::Bounds() const
{
	return fState->bounds;
}

color_space
BBitmap::ColorSpace() const
{
	return fState->colorSpace;
}

void*
BBitmap::Bits() const
{
	if (fState->status != B_OK)
		return nullptr;
	fState->Settle();
	return fState->pixels.Bits();
}

int32
BBitmap::BitsLength() const
{
	return fState->status == B_OK ? int32(fState->pixels.BitsLength()) : 0;
}

int32
BBitmap::BytesPerRow() const
{
	return fState->status == B_OK ? fState->pixels.BytesPerRow() : 0;
}

status_t
BBitmap::ImportBits(const void* data, int32 length, int32 bytesPerRow, int32 offset,
	color_space colorSpace)
{
	(void)bytesPerRow;
	if (fState->status != B_OK)
		return B_NO_INIT;
	// The sum is taken in 64 bits: an offset of 2147483647 with a length of 1 would overflow an
	// int32 and could pass the check.
	if (data == nullptr || length < 0 || offset < 0 || colorSpace != fState->colorSpace
		|| int64(offset) + length > BitsLength()) {
		return B_BAD_VALUE;
	}
	// Clears before a partial write: the bytes outside the range must read as zero, and a later
	// Settle would erase the imported ones.
	fState->Settle();
	std::memcpy(fState->pixels.Bits() + offset, data, size_t(length));
	return B_OK;
}

bool
BBitmap::Lock()
{
	State& state = *fState;
	thread_id self = find_thread(nullptr);
	std::unique_lock<std::mutex> locker(state.lockMutex);
	// The owner only goes deeper; waiting here would make the thread wait for itself.
	if (state.owner == self) {
		state.count++;
		return true;
	}
	state.lockChanged.wait(locker, [&] { return state.owner == kNoThread; });
	state.owner = self;
	state.count = 1;
	return true;
}

void
BBitmap::Unlock()
{
	State& state = *fState;
	std::lock_guard<std::mutex> locker(state.lockMutex);
	if (state.owner != find_thread(nullptr))
		return;
	// After two Locks the first Unlock leaves count at 1 and the lock held; the second frees it.
	// One waiter is woken, as only one can take it.
	if (--state.count == 0) {
		state.owner = kNoThread;
		state.lockChanged.notify_one();
	}
}

bool
BBitmap::IsLocked() const
{
	State& state = *fState;
	std::lock_guard<std::mutex> locker(state.lockMutex);
	// True only for the calling thread's own lock; a lock held by another thread gives false.
	return state.owner == find_thread(nullptr);
}

void
BBitmap::AddChild(BView* view)
{
	// Without acceptsViews the view is not attached and stays the caller's.
	if (fState->acceptsViews)
		fState->AddChild(view, nullptr);
}

bool
BBitmap::RemoveChild(BView* view)
{
	return fState->RemoveChild(view);
}

int32
BBitmap::CountChildren() const
{
	return fState->CountChildren();
}

BView*
BBitmap::ChildAt(int32 index) const
{
	return fState->ChildAt(index);
}

BView*
BBitmap::FindView(const char* name) const
{
	return fState->FindView(name);
}

namespace BPrivate {

PixelBufferView
BitmapAccess::PixelsToOverwrite(BBitmap* bitmap)
{
	if (bitmap == nullptr || bitmap->InitCheck() != B_OK)
		return PixelBufferView();
	// The flag drops before the caller has written anything, so a pixel the caller leaves out
	// keeps whatever the memory held.
	bitmap->fState->SettleForOverwrite();
	return bitmap->fState->pixels.View();
}

} // namespace BPrivate
