// Reading and writing PNG files with libpng.
//
// Any thread may call these; each call works on its own data.
//
// Reading turns every PNG into 8-bit pixels: palettes expand, grey becomes red = green = blue,
// a tRNS chunk becomes alpha, 16-bit channels scale to 8 bits. Images with alpha (or tRNS)
// become B_RGBA32, others B_RGB32 with alpha 255. No gamma correction is applied; the values are
// taken as stored.
#ifndef VORN_RENDER_PNG_CODEC_H
#define VORN_RENDER_PNG_CODEC_H

#include <cstddef>

#include <SupportDefs.h>

#include "PixelBuffer.h"
#include "PixelBufferView.h"

namespace BPrivate {

// Writes view to path as an 8-bit PNG, RGBA for B_RGBA32 and RGB for B_RGB32. The file is written
// beside path under another name and renamed over it when complete, so a failure leaves what was
// at path untouched. Returns B_OK; B_BAD_VALUE for an invalid or empty view or a null path;
// B_NOT_SUPPORTED for other colour spaces; the error of the file system (B_ENTRY_NOT_FOUND,
// B_PERMISSION_DENIED, B_DEVICE_FULL, ...) or B_ERROR.
status_t write_png(const PixelBufferView& view, const char* path);

// Reads the PNG at path into *buffer. Returns B_OK; B_BAD_VALUE for null arguments;
// B_ENTRY_NOT_FOUND, B_IS_A_DIRECTORY, B_PERMISSION_DENIED or another file error; B_BAD_DATA
// when the data is not a PNG or is damaged or cut short; B_NO_MEMORY when the image passes
// PixelBuffer's limits or memory runs out. On failure *buffer is untouched.
status_t read_png(const char* path, PixelBuffer* buffer);

// Reads a PNG held in memory, as read_png does.
status_t read_png_data(const void* data, size_t size, PixelBuffer* buffer);

} // namespace BPrivate

#endif
