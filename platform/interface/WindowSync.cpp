#include "WindowSync.h"

#include <algorithm>
#include <memory>
#include <new>

#include <Message.h>

#include "app/LooperPrivate.h"

namespace BPrivate {

uint64
post_sync_marker(BWindow* window, WindowSync& sync)
{
	uint64 ticket;
	{
		std::lock_guard<std::mutex> locker(sync.lock);
		ticket = ++sync.posted;
	}
	// Queued as it is, not copied.
	std::unique_ptr<BMessage> marker(new (std::nothrow) BMessage(kSyncMessage));
	if (marker == nullptr || marker->AddUInt64(kSyncTicketField, ticket) != B_OK
		|| LooperAccess::PostLast(window, marker.release()) != B_OK) {
		return 0;
	}
	return ticket;
}

void
mark_sync_ticket_done(WindowSync& sync, uint64 ticket)
{
	{
		std::lock_guard<std::mutex> locker(sync.lock);
		sync.done = std::max(sync.done, ticket);
	}
	// Outside the lock, so that a waiter woken at once need not wait for it again. The record
	// stays: the window holds it while its thread runs.
	sync.changed.notify_all();
}

void
mark_sync_ended(WindowSync& sync)
{
	std::lock_guard<std::mutex> locker(sync.lock);
	sync.ended = true;
	sync.changed.notify_all();
}

bool
wait_for_sync_ticket(WindowSync& sync, uint64 ticket, const Deadline& deadline)
{
	std::unique_lock<std::mutex> locker(sync.lock);
	return deadline.Wait(sync.changed, locker, [&] { return sync.done >= ticket || sync.ended; });
}

} // namespace BPrivate
