/// \file
/// BMessenger: a way to send messages to a looper. This platform's messengers reach loopers of
/// the same process only.
///
/// A messenger names its looper by id, never by address, so it may outlive the looper: it then
/// answers IsValid false and refuses to send. Every call is safe from any thread; one messenger
/// object is changed (assigned) by one thread at a time.
#ifndef _MESSENGER_H
#define _MESSENGER_H

#include <Message.h>

class BLooper;

namespace BPrivate {
class MessengerAccess;
}

class B_EXPORT BMessenger {
public:
	BMessenger();
	/// A messenger for the looper; invalid when the looper is null or being deleted.
	explicit BMessenger(const BLooper* looper);
	/// A copy of be_app_messenger targets the application that exists at the time of the copy.
	BMessenger(const BMessenger& other);
	~BMessenger();
	BMessenger& operator=(const BMessenger& other);

	/// True while the target looper exists. Safe to call from any thread.
	bool IsValid() const;
	/// Queues a copy of the message for the target: B_OK; B_BAD_PORT_ID when the target is gone
	/// or its loop has ended; B_BAD_VALUE for a null message.
	status_t SendMessage(uint32 command) const;
	status_t SendMessage(BMessage* message) const;

private:
	friend class BPrivate::MessengerAccess;

	uint64 _Target() const;

	uint64 fTarget;
	/// Set for be_app_messenger only, which follows the application object.
	bool fIsApplication;
};

#endif
