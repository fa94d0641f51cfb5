// PixelBuffer: pixels that the buffer owns, zeroed at allocation (unless the owner writes every
// pixel first), rows padded to 4 bytes.
//
// A buffer is used by one thread at a time (or under its owner's lock). It moves but does not
// copy; Copy makes a second buffer explicitly, since that can fail.
#ifndef VORN_RENDER_PIXEL_BUFFER_H
#define VORN_RENDER_PIXEL_BUFFER_H

#include <cstddef>

#include <GraphicsDefs.h>

#include "PixelBufferView.h"

namespace BPrivate {

class PixelBuffer {
public:
	// No buffer holds more than kMaxBytes of pixels, nor is wider or taller than kMaxDimension:
	// far more than a screen, small enough that a mistaken size fails cleanly rather than
	// exhausting memory.
	static constexpr size_t kMaxBytes = size_t(256) << 20;
	static constexpr int32 kMaxDimension = 1 << 16;

	// An empty buffer: InitCheck() is B_NO_INIT.
	PixelBuffer();
	~PixelBuffer();

	PixelBuffer(PixelBuffer&& other) noexcept;
	PixelBuffer& operator=(PixelBuffer&& other) noexcept;
	PixelBuffer(const PixelBuffer&) = delete;
	PixelBuffer& operator=(const PixelBuffer&) = delete;

	// Frees what the buffer held and allocates width × height zeroed pixels of space. A 0 × n
	// buffer is valid and holds no pixels. Returns B_OK; B_BAD_VALUE for a negative size or an
	// unknown colour space; B_NO_MEMORY when the size passes the limits above or the allocation
	// fails. On failure the buffer is left empty (InitCheck() gives the error).
	status_t SetTo(int32 width, int32 height, color_space space);
	// As SetTo, but the pixels are left as the allocator gives them, for a caller that writes
	// every byte of every row before anything reads them.
	status_t SetToUncleared(int32 width, int32 height, color_space space);
	// Frees the pixels; InitCheck() becomes B_NO_INIT.
	void Unset();
	status_t InitCheck() const { return fStatus; }

	// A new buffer with the same size, space and pixels: B_OK, or B_NO_MEMORY / B_NO_INIT (this
	// buffer holds nothing) with *copy untouched.
	status_t Copy(PixelBuffer* copy) const;

	uint8* Bits() const { return fView.bits; }
	int32 Width() const { return fView.width; }
	int32 Height() const { return fView.height; }
	int32 BytesPerRow() const { return fView.bytesPerRow; }
	color_space ColorSpace() const { return fView.colorSpace; }
	size_t BitsLength() const { return size_t(fView.bytesPerRow) * size_t(fView.height); }
	const PixelBufferView& View() const { return fView; }

private:
	status_t _Allocate(int32 width, int32 height, color_space space, bool clear);

	PixelBufferView fView;
	status_t fStatus;
};

} // namespace BPrivate

#endif
