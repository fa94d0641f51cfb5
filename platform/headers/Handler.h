/// \file
/// BHandler: an object that messages are delivered to, with a name.
///
/// A handler belongs to at most one looper and is called on that looper's thread, with the
/// looper locked; this platform's loopers are their own and only handlers.
#ifndef _HANDLER_H
#define _HANDLER_H

#include <string>

#include <Message.h>

class BLooper;

class B_EXPORT BHandler {
public:
	BHandler(const char* name = nullptr);
	virtual ~BHandler();

	/// Called for every message the handler does not know; the default does nothing.
	virtual void MessageReceived(BMessage* message);

	/// The name, or null when it has none.
	const char* Name() const;
	void SetName(const char* name);
	/// The looper the handler belongs to, or null.
	BLooper* Looper() const;

private:
	friend class BLooper;

	std::string fName;
	bool fHasName;
	BLooper* fLooper;
};

#endif
