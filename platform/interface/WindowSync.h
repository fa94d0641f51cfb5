// A window's record of the Sync markers posted to it, and the calls that post, wait for and
// reach them. Any thread may call them: they take only the record's lock, and call nothing while
// they hold it.
#ifndef VORN_INTERFACE_WINDOW_SYNC_H
#define VORN_INTERFACE_WINDOW_SYNC_H

#include <condition_variable>
#include <mutex>

#include <OS.h>
#include <Window.h>

#include "kernel/Timeout.h"

namespace BPrivate {

// The message that asks a window's thread to repaint and then report its ticket done.
inline constexpr uint32 kSyncMessage = B_FOUR_CHAR_CODE("_SYN");
inline constexpr char kSyncTicketField[] = "ticket";

// How long a Sync waits for the display to show what the windows committed.
inline constexpr bigtime_t kDisplaySyncTimeout = 1000000;

// How far the window's thread got through the Sync markers posted to it. Kept with the window in
// the application's list of windows, and shared with waiters that must not touch the window
// itself, which may be deleted meanwhile.
struct WindowSync {
	std::mutex lock;
	std::condition_variable changed;
	uint64 posted = 0;
	uint64 done = 0;
	// The loop has ended: no marker will be reached any more.
	bool ended = false;
};

// Posts a Sync marker to window: the ticket to wait for, or 0 when it could not be posted.
uint64 post_sync_marker(BWindow* window, WindowSync& sync);
// The window's thread has done what it was told before ticket.
void mark_sync_ticket_done(WindowSync& sync, uint64 ticket);
// No marker will be reached any more: wakes whoever waits for one.
void mark_sync_ended(WindowSync& sync);
// Waits until ticket is done or the loop has ended: false when deadline passed first.
bool wait_for_sync_ticket(WindowSync& sync, uint64 ticket, const Deadline& deadline);

} // namespace BPrivate

#endif
