// BMessenger: a way to send messages to a looper. This platform's messengers reach loopers of
// the same process only.
#ifndef _MESSENGER_H
#define _MESSENGER_H

#include <Message.h>

class BLooper;

class B_EXPORT BMessenger {
public:
	BMessenger();
	// A messenger for the looper; invalid when the looper is null.
	explicit BMessenger(const BLooper* looper);
	BMessenger(const BMessenger& other);
	~BMessenger();
	BMessenger& operator=(const BMessenger& other);

	// True while the target looper exists. Safe to call from any thread.
	bool IsValid() const;
	// B_OK, B_BAD_PORT_ID when the target is gone.
	status_t SendMessage(uint32 command) const;
	status_t SendMessage(BMessage* message) const;

private:
	friend class BApplication;

	uint64 fTarget;
	bool fIsApplication;
};

#endif
