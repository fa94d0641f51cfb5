/// \file
/// Kernel services: threads, time, sleeping, and the stop for programmer errors.
///
/// Every function may be called from any thread. A thread's id is its kernel thread id, so the id
/// spawn_thread gives is the one find_thread(nullptr) answers on that thread.
#ifndef _OS_H
#define _OS_H

#include <SupportDefs.h>

typedef int32 thread_id;
typedef int32 (*thread_func)(void* data);

#define B_OS_NAME_LENGTH 32
#define B_INFINITE_TIMEOUT (9223372036854775807LL)

enum {
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20,
};

/// Sleeps the calling thread for the given microseconds, resuming the sleep after signals: B_OK,
/// or B_BAD_VALUE when negative.
B_EXPORT status_t snooze(bigtime_t microseconds);
/// Microseconds since an arbitrary start, from a monotonic clock.
B_EXPORT bigtime_t system_time();

/// The calling thread's id when name is null; looking threads up by name is not supported
/// (B_NAME_NOT_FOUND).
B_EXPORT thread_id find_thread(const char* name);
/// Creates a thread that waits until resume_thread (or wait_for_thread) starts it: its id, or
/// B_BAD_VALUE for a null function, B_NO_MEMORY when no thread can be made. The name (cut to
/// B_OS_NAME_LENGTH) is shown by debuggers; the priority is accepted and not used.
B_EXPORT thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);
/// Starts a thread made by spawn_thread: B_OK, B_BAD_THREAD_ID for an unknown thread,
/// B_BAD_THREAD_STATE for one started already.
B_EXPORT status_t resume_thread(thread_id thread);
/// Starts the thread if it still waits, waits until it has ended and gives its function's result
/// in *result (which may be null): B_OK; B_BAD_THREAD_ID for a thread that spawn_thread did not
/// make or that was awaited already, leaving *result untouched; B_BAD_VALUE when a thread waits
/// for itself.
B_EXPORT status_t wait_for_thread(thread_id thread, status_t* result);

/// Stops the program for a programmer error: writes the message and the calling thread's id to
/// standard error and aborts. Never returns.
[[noreturn]] B_EXPORT void debugger(const char* message);

#endif
