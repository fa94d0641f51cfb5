/// \file
/// BLooper: a thread that takes messages from its queue and dispatches them, one at a time and in
/// the order they were posted, with the looper locked.
///
/// A new looper is unlocked and has no thread; Run starts the thread and needs no lock. Messages
/// posted before Run wait in the queue. The lock is nestable by the thread that holds it, and a
/// thread that holds it holds off dispatch. Quit ends the loop and deletes the looper, so a looper
/// must come from new and nobody may use it after Quit:
/// - on the looper's own thread (from a handler) the loop ends after the current message and the
///   thread deletes the looper;
/// - on any other thread it is called with the looper locked (a thread that does not hold the lock
///   takes it first): the messages already queued are dispatched, the loop ends, and Quit returns
///   once the thread has ended and the looper is deleted;
/// - a looper whose thread was never started is deleted at once.
/// While a looper is being deleted, Lock on it fails, and BMessengers to it become invalid.
#ifndef _LOOPER_H
#define _LOOPER_H

#include <memory>

#include <Handler.h>
#include <Message.h>
#include <OS.h>

// Sent to a looper to ask it to quit: it quits when QuitRequested agrees.
#define B_QUIT_REQUESTED B_FOUR_CHAR_CODE("_QRQ")

namespace BPrivate {
class LooperAccess;
}

class B_EXPORT BLooper : public BHandler {
public:
	BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY);
	/// Deletes the messages still queued. Deleting a looper whose loop runs is a programmer
	/// error: Quit it instead.
	virtual ~BLooper();

	/// Starts the message thread and gives its id; B_ALREADY_RUNNING when Run was called before,
	/// or the error of spawn_thread.
	virtual thread_id Run();
	virtual void Quit();
	/// Asked when a B_QUIT_REQUESTED message arrives; the default agrees.
	virtual bool QuitRequested();

	/// Queues a copy of the message; B_OK, B_BAD_VALUE for a null message or after the loop has
	/// ended, B_NO_MEMORY when the copy cannot be made.
	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);

	/// Waits as long as it takes; false when the looper is being deleted.
	bool Lock();
	/// Releases one level of the calling thread's lock. Unlocking a looper that the calling thread
	/// does not hold is a programmer error.
	void Unlock();
	/// Waits at most timeout microseconds (B_INFINITE_TIMEOUT for ever, 0 or less to try once):
	/// B_OK, B_TIMED_OUT, or B_BAD_VALUE for a looper that is being deleted.
	status_t LockWithTimeout(bigtime_t timeout);
	/// True when the calling thread holds the lock.
	bool IsLocked() const;
	/// The thread holding the lock, or -1.
	thread_id LockingThread() const;
	/// How often the holder has locked it, 0 when nobody holds it.
	int32 CountLocks() const;

	/// The thread running the loop, or -1 before Run.
	thread_id Thread() const;
	/// True from Run until the loop has ended.
	bool IsRunning() const;

	/// Handles one message on the looper's thread, with the looper locked: B_QUIT_REQUESTED
	/// quits when QuitRequested agrees, everything else goes to the handler's MessageReceived.
	/// Subclasses handle their own messages and pass the rest on to this one.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);

	/// The message being dispatched, or null; for the looper's own thread.
	BMessage* CurrentMessage() const;

	/// The looper's state; private to the platform.
	class State;

protected:
	/// Run on the looper's thread, locked, before the first message and after the last.
	virtual void LoopStarted();
	virtual void LoopEnded();

private:
	friend class BPrivate::LooperAccess;

	static int32 _ThreadEntry(void* looper);
	/// Returns with the looper locked and true when the loop ended by Quit on its own thread,
	/// unlocked and false when it ended by Quit from another thread.
	bool _Loop();
	int32 _ReleaseFully();
	/// Makes the looper unreachable and waits until no other thread holds or waits for its lock;
	/// the calling thread then holds it.
	void _PrepareDeletion();

	std::unique_ptr<State> fState;
};

#endif
