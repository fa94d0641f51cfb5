// What the application kit needs of a looper beyond its public face: the registry of live
// loopers by id, through which messengers and the application reach loopers that may be deleted
// at any moment, and the loop controls that BApplication uses to run on the calling thread.
//
// Ids are never reused. Every function may be called from any thread unless it says otherwise.
#ifndef VORN_APP_LOOPER_PRIVATE_H
#define VORN_APP_LOOPER_PRIVATE_H

#include <functional>

#include <Looper.h>

namespace BPrivate {

class LooperAccess {
public:
	// The id of the looper while it exists, 0 for null or a looper being deleted.
	static uint64 Id(const BLooper* looper);
	// True while the looper with the id exists and is not being deleted.
	static bool Exists(uint64 id);
	// Queues a copy of the message for the looper with the id: B_OK; B_BAD_PORT_ID when the
	// looper is gone or its loop has ended; B_NO_MEMORY.
	static status_t Post(uint64 id, BMessage* message);
	// Locks the looper with the id, which cannot be deleted while the call waits: the looper,
	// locked by the calling thread, or null when it is gone or being deleted or the timeout
	// passed.
	static BLooper* LockById(uint64 id, bigtime_t timeout);
	// True once Quit was called on the looper; call with the looper locked.
	static bool IsQuitting(const BLooper* looper);

	// For a looper that runs its loop on the calling thread instead of a thread of its own:
	// marks it running there (B_OK), or B_ALREADY_RUNNING when it was run before.
	static status_t StartOnCallingThread(BLooper* looper);
	// Runs the loop on the calling thread until it ends; the looper stays, unlocked.
	static void RunLoop(BLooper* looper);
	// Ends the loop without deleting the looper: after the current message when called on the
	// looper's thread, else after the messages queued so far.
	static void EndLoop(BLooper* looper);
	// Puts the message (taking it over) before every queued message: B_OK, or B_BAD_VALUE after
	// the loop has ended (the message is deleted).
	static status_t PostFirst(BLooper* looper, BMessage* message);
	// Puts the message (taking it over) after every queued message, as PostMessage does with a
	// copy: B_OK, or B_BAD_VALUE after the loop has ended (the message is deleted).
	static status_t PostLast(BLooper* looper, BMessage* message);
	// Sets what a thread runs, still holding the lock, when its Unlock lets go of the last level
	// (not when Quit or ReleaseFully release the lock); empty for nothing. Call before other
	// threads use the looper, or with it locked.
	static void SetLastUnlockHook(BLooper* looper, std::function<void()> hook);
	// Releases the calling thread's lock on the looper entirely and gives its count; call with
	// the looper locked.
	static int32 ReleaseFully(BLooper* looper);
	// Takes the lock again with the count ReleaseFully gave: B_OK, or the error of Lock.
	static status_t Relock(BLooper* looper, int32 count);
};

} // namespace BPrivate

#endif
