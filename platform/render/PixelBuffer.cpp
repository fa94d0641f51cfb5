/*
 * Allocates, moves, copies and frees a block of pixels whose only owner is the buffer holding it
 * in fView.bits. Each path that gives up the block also resets the view and fStatus, so the two
 * agree and nothing is freed twice.
 */
#include "PixelBuffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "ColorSpace.h"

namespace BPrivate {

PixelBuffer::PixelBuffer() : fStatus(B_NO_INIT)
{
}

PixelBuffer::~PixelBuffer()
{
	std::free(fView.bits);
}

// The source is left with an empty view, so its destructor frees only a null pointer.
PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept :
	fView(std::exchange(other.fView, PixelBufferView())),
	fStatus(std::exchange(other.fStatus, B_NO_INIT))
{
}

PixelBuffer&
PixelBuffer::operator=(PixelBuffer&& other) noexcept
{
	// Moving a buffer onto itself would otherwise free the pixels it is meant to keep.
	if (this != &other) {
		std::free(fView.bits);
		fView = std::exchange(other.fView, PixelBufferView());
		fStatus = std::exchange(other.fStatus, B_NO_INIT);
	}
	return *this;
}

status_t
PixelBuffer::SetTo(int32 width, int32 height, color_space space)
{
	return _Allocate(width, height, space, true);
}

status_t
PixelBuffer::SetToUncleared(int32 width, int32 height, color_space space)
{
	return _Allocate(width, height, space, false);
}

status_t
PixelBuffer::_Allocate(int32 width, int32 height, color_space space, bool clear)
{
	// Runs before the checks, so a refused size still loses the old pixels.
	Unset();
	if (width < 0 || height < 0 || bytes_per_pixel(space) == 0)
		return fStatus = B_BAD_VALUE;
	if (width > kMaxDimension || height > kMaxDimension)
		return fStatus = B_NO_MEMORY;

	// Both dimensions are at most 2^16, so rowBytes * height fits in 64 bits with room to spare.
	int64 rowBytes = bytes_per_row(space, width);
	uint64 total = uint64(rowBytes) * uint64(height);
	if (total > kMaxBytes)
		return fStatus = B_NO_MEMORY;

	// A buffer with no pixels keeps bits null and still succeeds.
	uint8* bits = nullptr;
	if (total > 0) {
		bits = static_cast<uint8*>(
			clear ? std::calloc(size_t(total), 1) : std::malloc(size_t(total)));
		if (bits == nullptr)
			return fStatus = B_NO_MEMORY;
	}
	fView.bits = bits;
	fView.width = width;
	fView.height = height;
	fView.bytesPerRow = int32(rowBytes);
	fView.colorSpace = space;
	return fStatus = B_OK;
}

void
PixelBuffer::Unset()
{
	std::free(fView.bits);
	fView = PixelBufferView();
	fStatus = B_NO_INIT;
}

status_t
PixelBuffer::Copy(PixelBuffer* copy) const
{
	if (fStatus != B_OK)
		return fStatus;
	// Built aside and moved in last, so a failed allocation leaves *copy alone.
	PixelBuffer result;
	status_t status = result.SetToUncleared(fView.width, fView.height, fView.colorSpace);
	if (status != B_OK)
		return status;
	// An empty buffer has null bits, which memcpy must not be given.
	if (BitsLength() > 0)
		std::memcpy(result.fView.bits, fView.bits, BitsLength());
	*copy = std::move(result);
	return B_OK;
}

} // namespace BPrivate
