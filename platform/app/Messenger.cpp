/*
 * Sends messages to a looper known only by its id. With one flag set, a messenger looks up the
 * application's looper id at each use instead of the stored one. Static initialization sets that
 * flag on be_app_messenger, while copies store the id current at that moment and drop the flag.
 */
#include <Messenger.h>

#include <Application.h>
#include <Looper.h>

#include "ApplicationPrivate.h"
#include "LooperPrivate.h"

namespace BPrivate {

class MessengerAccess {
public:
	static bool FollowApplication(BMessenger* messenger)
	{
		messenger->fTarget = 0;
		messenger->fIsApplication = true;
		return true;
	}
};

} // namespace BPrivate

BMessenger be_app_messenger;

namespace {

// Must stay below be_app_messenger: initialization here follows the order of definition, and the
// constructor would clear the flag again.
[[maybe_unused]] const bool sMessengerFollowsApplication
	= BPrivate::MessengerAccess::FollowApplication(&be_app_messenger);

} // namespace

BMessenger::BMessenger() : fTarget(0), fIsApplication(false)
{
}

BMessenger::BMessenger(const BLooper* looper) :
	fTarget(BPrivate::LooperAccess::Id(looper)),
	fIsApplication(false)
{
}

BMessenger::BMessenger(const BMessenger& other) : fTarget(other._Target()), fIsApplication(false)
{
}

BMessenger::~BMessenger()
{
}

BMessenger&
BMessenger::operator=(const BMessenger& other)
{
	// Self-assignment would otherwise turn a messenger that follows the application into one with
	// a fixed id.
	if (this != &other) {
		fTarget = other._Target();
		fIsApplication = false;
	}
	return *this;
}

bool
BMessenger::IsValid() const
{
	if (fIsApplication)
		return BPrivate::application_looper_id() != 0;
	return BPrivate::LooperAccess::Exists(fTarget);
}

status_t
BMessenger::SendMessage(uint32 command) const
{
	BMessage message(command);
	return SendMessage(&message);
}

status_t
BMessenger::SendMessage(BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;

	uint64 target = _Target();
	if (target == 0)
		return B_BAD_PORT_ID;
	return BPrivate::LooperAccess::Post(target, message);
}

uint64
BMessenger::_Target() const
{
	return fIsApplication ? BPrivate::application_looper_id() : fTarget;
}
