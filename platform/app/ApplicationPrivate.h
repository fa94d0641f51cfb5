// The application's side of the window kit: windows register with the application while they
// exist, so that the application can list them and quit them all.
//
// A window is known by two pointers to the same object: as a BLooper, to lock and quit it, and as
// a BWindow, to hand out by BApplication::WindowAt (kept as given and never dereferenced here, so
// this kit needs no window header). Every function may be called from any thread.
#ifndef _APPLICATION_PRIVATE_H
#define _APPLICATION_PRIVATE_H

#include <SupportDefs.h>

class BLooper;
class BWindow;

namespace BPrivate {

// Called by the window's constructor, after BLooper's: BPrivate::register_window(this, this).
// Registering twice is ignored.
void register_window(BLooper* looper, BWindow* window);
// Called by the window's destructor; unknown windows are ignored.
void unregister_window(BLooper* looper);
// Locks each registered window and quits it (Quit from this thread deletes a running window once
// its thread has ended). Windows that are being deleted or quit by another thread meanwhile are
// passed over; a window whose own thread calls this is quit after its current message.
// Windows registered while this runs are quit too. Call without holding any window's lock except
// perhaps the calling thread's own window.
void quit_all_windows();

// The looper id of the application object while it exists (from the end of its constructor to
// the start of its destructor), else 0. Lock-free.
uint64 application_looper_id();

} // namespace BPrivate

#endif
