// The picture the demo window shows: a small landscape drawn into an offscreen bitmap.
#ifndef VORN_DEMO_DEMO_PICTURE_H
#define VORN_DEMO_DEMO_PICTURE_H

#include <Bitmap.h>

// A new bitmap of the given bounds, or null when it cannot be made; the caller owns it.
BBitmap* MakeDemoPicture(BRect bounds);

#endif
