// What views and the screen need of windows beyond BWindow's public face: the window's picture,
// asking it to repaint, telling it what was drawn, and waiting for every window at once.
//
// The window functions are called with the window locked.
#ifndef VORN_INTERFACE_WINDOW_PRIVATE_H
#define VORN_INTERFACE_WINDOW_PRIVATE_H

#include <OS.h>
#include <Window.h>

#include "render/IntRect.h"
#include "render/PixelBufferView.h"

namespace BPrivate {

// The window's picture, which its views draw into; an empty view when it could not be had.
PixelBufferView window_picture(const BWindow* window);

// Asks the window's thread to repaint area (window pixels) soon.
void window_invalidate(BWindow* window, const IntRect& area);

// area (window pixels) of the picture was drawn outside an update: it goes on the screen at the
// next Flush or Sync, or soon by the window's thread.
void window_drawn(BWindow* window, const IntRect& area);

// Waits until every running window has put on the screen what it was told before the call
// (see BScreen::WaitForRetrace): B_OK, or B_TIMED_OUT once timeout microseconds passed.
status_t wait_for_all_windows(bigtime_t timeout);

} // namespace BPrivate

#endif
