/*
 * Keeps a handler's optional name, with a flag to tell no name from an empty one, and a looper
 * pointer that starts null.
 */
#include <Handler.h>

BHandler::BHandler(const char* name) : fHasName(false), fLooper(nullptr)
{
	SetName(name);
}

BHandler::~BHandler()
{
}

void
BHandler::MessageReceived(BMessage* message)
{
	(void)message;
}

const char*
BHandler::Name() const
{
	return fHasName ? fName.c_str() : nullptr;
}

void
BHandler::SetName(const char* name)
{
	fHasName = name != nullptr;
	if (fHasName)
		fName = name;
	else
		fName.clear();
}

BLooper*
BHandler::Looper() const
{
	return fLooper;
}
