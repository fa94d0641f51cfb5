/*
 * Moves pictures between PNG files and bitmaps, and saves the screen as a PNG. The PNG codec works
 * on pixel buffers and views, so a bitmap is passed to it as a view of its pixels and a picture
 * read is copied into a new bitmap.
 */
#include <BitmapFile.h>

#include <cstring>

#include <Bitmap.h>

#include "render/PixelBuffer.h"
#include "render/PngCodec.h"
#include "server/Display.h"
#include "BitmapPrivate.h"

status_t
write_bitmap_png(const BBitmap* bitmap, const char* path)
{
	if (bitmap == nullptr || path == nullptr || bitmap->InitCheck() != B_OK)
		return B_BAD_VALUE;
	color_space space = bitmap->ColorSpace();
	if (space != B_RGB32 && space != B_RGBA32)
		return B_BAD_VALUE;

	return BPrivate::write_png(BPrivate::bitmap_pixels(bitmap), path);
}

status_t
read_bitmap_png(const char* path, BBitmap** bitmap)
{
	// *bitmap is set only on success; the caller then owns the new bitmap and deletes it.
	if (path == nullptr || bitmap == nullptr)
		return B_BAD_VALUE;
	BPrivate::PixelBuffer buffer;
	status_t status = BPrivate::read_png(path, &buffer);
	if (status != B_OK)
		return status;

	BBitmap* result
		= new BBitmap(BRect(0, 0, buffer.Width() - 1, buffer.Height() - 1), buffer.ColorSpace());
	if (result->InitCheck() != B_OK) {
		status = result->InitCheck();
		delete result;
		return status;
	}
	BPrivate::PixelBufferView pixels = BPrivate::bitmap_pixels(result);
	// Copied row by row at 4 bytes a pixel, since the two buffers may pad their rows differently.
	size_t rowBytes = size_t(buffer.Width()) * 4;
	for (int32 y = 0; y < buffer.Height(); y++)
		std::memcpy(pixels.RowAt(y), buffer.View().RowAt(y), rowBytes);
	*bitmap = result;
	return B_OK;
}

status_t
write_screen_png(const char* path)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	// Written from a copy, so encoding and file writing do not work on the live screen.
	BPrivate::PixelBuffer screen;
	status_t status = BPrivate::Display::Default().CopyScreen(&screen);
	if (status != B_OK)
		return status;
	return BPrivate::write_png(screen.View(), path);
}
