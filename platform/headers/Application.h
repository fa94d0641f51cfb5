/// \file
/// BApplication: the application object, one a process. It owns the main message loop, runs on
/// the thread that calls Run, and knows its windows.
///
/// be_app points at it from construction to destruction; be_app_messenger is valid over the same
/// span, and any thread may poll it. Only an object whose InitCheck is B_OK becomes be_app. Quit
/// ends Run after quitting every window; destroying the object quits the windows still there.
#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <Looper.h>
#include <Messenger.h>

// Delivered first when Run starts; BApplication calls ReadyToRun for it.
#define B_READY_TO_RUN B_FOUR_CHAR_CODE("_RTR")

class BWindow;

class B_EXPORT BApplication : public BLooper {
public:
	/// InitCheck gives B_BAD_VALUE for a signature that is not "application/..." and
	/// B_ALREADY_RUNNING when another application object exists.
	BApplication(const char* signature);
	virtual ~BApplication();

	status_t InitCheck() const;
	/// The signature as given; empty for null.
	const char* Signature() const;

	/// Runs the message loop on the calling thread until Quit; gives the thread's id, or the
	/// error of InitCheck, or B_ALREADY_RUNNING when Run was called before.
	thread_id Run() override;
	/// Quits every window, then ends Run: after the current message when called on Run's thread,
	/// else after the messages queued so far (a Quit before Run makes Run return once ReadyToRun
	/// is done). From any thread, locked or not; the object itself stays until the application
	/// deletes it.
	void Quit() override;
	/// The default agrees.
	bool QuitRequested() override;

	/// Called on Run's thread, locked, before any other message.
	virtual void ReadyToRun();

	/// Handles B_READY_TO_RUN, and passes everything else to BLooper.
	void DispatchMessage(BMessage* message, BHandler* handler) override;

	/// The windows, in the order they were created; call with the application unlocked or
	/// locked, the list is guarded by its own lock. A window may be gone right after the call.
	int32 CountWindows() const;
	/// Null for an index out of range.
	BWindow* WindowAt(int32 index) const;

	/// The state of the application; private to the platform.
	class State;

private:
	std::unique_ptr<State> fApplicationState;
};

/// The application object, or null.
extern B_EXPORT BApplication* be_app;
/// The application's messenger: valid while the application object exists, from any thread.
extern B_EXPORT BMessenger be_app_messenger;

#endif
