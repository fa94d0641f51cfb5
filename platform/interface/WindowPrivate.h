// What the screen needs of windows beyond BWindow's public face: waiting for every window at
// once. (What views need of their window is the window's side of ViewHost.h.)
#ifndef VORN_INTERFACE_WINDOW_PRIVATE_H
#define VORN_INTERFACE_WINDOW_PRIVATE_H

#include <OS.h>
#include <Window.h>

namespace BPrivate {

// Waits until every running window has put on the screen what it was told before the call
// (see BScreen::WaitForRetrace): B_OK, or B_TIMED_OUT once timeout microseconds passed.
status_t wait_for_all_windows(bigtime_t timeout);

} // namespace BPrivate

#endif
