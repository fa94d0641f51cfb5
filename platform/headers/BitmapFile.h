/// \file
/// Bitmaps and the screen as PNG files.
///
/// Any thread may call these. Writing a bitmap reads its pixels, so the caller keeps others from
/// drawing into it meanwhile (lock the bitmap); writing the screen copies it under the display's
/// lock.
#ifndef _BITMAP_FILE_H
#define _BITMAP_FILE_H

#include <SupportDefs.h>

class BBitmap;

/// Writes bitmap to path as an 8-bit PNG, RGB for a B_RGB32 bitmap and RGBA for a B_RGBA32 one,
/// replacing any file there once the new one is complete. Returns B_OK; B_BAD_VALUE for a null
/// argument, a bitmap that failed InitCheck or one of another colour space; a file error
/// (B_ENTRY_NOT_FOUND, B_PERMISSION_DENIED, B_DEVICE_FULL, ...) or B_ERROR when the file cannot be
/// written, leaving what was at path untouched.
B_EXPORT status_t write_bitmap_png(const BBitmap* bitmap, const char* path);

/// Reads the PNG file at path into a new bitmap, which the caller deletes: B_RGBA32 for a picture
/// with alpha, B_RGB32 (alpha 255) for one without. Any PNG (grey, palette, 16-bit, interlaced)
/// comes out as 8-bit channels, taken as stored (no gamma correction). Returns B_OK with *bitmap
/// set; B_BAD_VALUE for a null argument; B_ENTRY_NOT_FOUND or another file error; B_BAD_DATA
/// (not a PNG, or a damaged one); B_NO_MEMORY (a picture too large). *bitmap is untouched on
/// failure.
B_EXPORT status_t read_bitmap_png(const char* path, BBitmap** bitmap);

/// Writes the whole screen to path as write_bitmap_png does, with the same results.
B_EXPORT status_t write_screen_png(const char* path);

#endif
