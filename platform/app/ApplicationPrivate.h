// The application's side of the window kit: windows register with the application while they
// exist, so that the application can list them and quit them all.
//
// A window is known by two pointers to the same object: as a BLooper, to lock and quit it, and as
// a BWindow, to hand out by BApplication::WindowAt (kept as given and never dereferenced here, so
// this kit needs no window header). With them the list keeps the window kit's record of the
// window, for the window kit to wait on every window at once. Every function may be called from
// any thread.
#ifndef VORN_APP_APPLICATION_PRIVATE_H
#define VORN_APP_APPLICATION_PRIVATE_H

#include <functional>
#include <memory>

#include <SupportDefs.h>

class BLooper;
class BWindow;

namespace BPrivate {

// The window kit's record of a window's progress through what it was told; opaque here.
struct WindowSync;

// Called by the window's constructor, after BLooper's: BPrivate::register_window(this, this,
// sync). Registering twice is ignored.
void register_window(BLooper* looper, BWindow* window, std::shared_ptr<WindowSync> sync = nullptr);
// Called by the window's destructor; unknown windows are ignored.
void unregister_window(BLooper* looper);
// Calls visit on each registered window, in the order they registered, with the list locked, so
// that no window is unregistered (and deleted) meanwhile. visit must not register or unregister
// a window, nor wait for a window's lock.
void for_each_window(
	const std::function<void(BWindow* window, const std::shared_ptr<WindowSync>& sync)>& visit);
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
