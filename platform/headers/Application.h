// BApplication: the application object, one a process. It owns the main message loop, runs on
// the thread that calls Run, and knows its windows.
//
// be_app points at it from construction to destruction; be_app_messenger is valid over the
// same span. Quit ends Run after quitting every window.
#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <Looper.h>
#include <Messenger.h>

class BWindow;

class B_EXPORT BApplication : public BLooper {
public:
	// InitCheck gives B_BAD_VALUE for a signature that is not "application/..." and
	// B_ALREADY_RUNNING when another application object exists.
	BApplication(const char* signature);
	virtual ~BApplication();

	status_t InitCheck() const;
	const char* Signature() const;

	// Runs the message loop on the calling thread until Quit; gives the thread's id.
	thread_id Run() override;
	// Quits every window, then ends Run. From any thread; the object itself stays until the
	// application deletes it.
	void Quit() override;
	bool QuitRequested() override;

	virtual void ReadyToRun();

	// The windows, in the order they were created; call with the application unlocked or
	// locked, the list is guarded by its own lock.
	int32 CountWindows() const;
	BWindow* WindowAt(int32 index) const;

	// The state of the application; private to the platform.
	class State;

private:
	friend class BWindow;

	std::unique_ptr<State> fApplicationState;
};

// The application object, or null.
extern B_EXPORT BApplication* be_app;
// The application's messenger: valid while the application object exists, from any thread.
extern B_EXPORT BMessenger be_app_messenger;

#endif
