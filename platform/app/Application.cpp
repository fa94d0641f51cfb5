#include <Application.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <strings.h>

#include "ApplicationPrivate.h"
#include "LooperPrivate.h"

BApplication* be_app = nullptr;

namespace {

const char kSignaturePrefix[] = "application/";

// Guards sApplication; be_app and sApplicationId follow it.
std::mutex sApplicationLock;
BApplication* sApplication = nullptr;
std::atomic<uint64> sApplicationId{0};

struct WindowEntry {
	BLooper* looper;
	BWindow* window;
	uint64 id;
	std::shared_ptr<BPrivate::WindowSync> sync;
};

// The windows that exist, in the order they registered.
struct WindowList {
	std::mutex lock;
	std::vector<WindowEntry> windows;
};

WindowList&
Windows()
{
	// Never destroyed: windows may unregister while the process exits.
	static WindowList* sWindows = new WindowList;
	return *sWindows;
}

bool
IsValidSignature(const char* signature)
{
	size_t prefixLength = sizeof(kSignaturePrefix) - 1;
	return signature != nullptr && strncasecmp(signature, kSignaturePrefix, prefixLength) == 0
		&& signature[prefixLength] != '\0';
}

} // namespace

class B_HIDDEN BApplication::State {
public:
	std::string signature;
	status_t initStatus = B_NO_INIT;
	// True for the object that is be_app.
	bool isApplication = false;
};

BApplication::BApplication(const char* signature) : BLooper(signature), fApplicationState(new State)
{
	State& state = *fApplicationState;
	if (signature != nullptr)
		state.signature = signature;

	if (!IsValidSignature(signature)) {
		state.initStatus = B_BAD_VALUE;
		return;
	}

	std::lock_guard<std::mutex> locker(sApplicationLock);
	if (sApplication != nullptr) {
		state.initStatus = B_ALREADY_RUNNING;
		return;
	}
	sApplication = this;
	be_app = this;
	state.isApplication = true;
	state.initStatus = B_OK;
	// Last: whoever sees the messenger valid finds the application complete.
	sApplicationId.store(BPrivate::LooperAccess::Id(this), std::memory_order_release);
}

BApplication::~BApplication()
{
	if (!fApplicationState->isApplication)
		return;
	if (IsRunning())
		debugger("BApplication: the application is deleted while Run() runs");

	sApplicationId.store(0, std::memory_order_release);
	BPrivate::quit_all_windows();

	std::lock_guard<std::mutex> locker(sApplicationLock);
	sApplication = nullptr;
	be_app = nullptr;
}

status_t
BApplication::InitCheck() const
{
	return fApplicationState->initStatus;
}

const char*
BApplication::Signature() const
{
	return fApplicationState->signature.c_str();
}

thread_id
BApplication::Run()
{
	if (InitCheck() != B_OK)
		return InitCheck();

	status_t status = BPrivate::LooperAccess::StartOnCallingThread(this);
	if (status != B_OK)
		return status;

	try {
		BPrivate::LooperAccess::PostFirst(this, new BMessage(B_READY_TO_RUN));
	} catch (...) {
		// Without memory for one message the loop would not get far either; run it anyway.
	}
	BPrivate::LooperAccess::RunLoop(this);
	return Thread();
}

void
BApplication::Quit()
{
	if (fApplicationState->isApplication) {
		// Windows may need the application's lock to finish the message they are handling.
		int32 count = BPrivate::LooperAccess::ReleaseFully(this);
		BPrivate::quit_all_windows();
		BPrivate::LooperAccess::Relock(this, count);
	}
	BPrivate::LooperAccess::EndLoop(this);
}

bool
BApplication::QuitRequested()
{
	return true;
}

void
BApplication::ReadyToRun()
{
}

void
BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_READY_TO_RUN && (handler == nullptr || handler == this)) {
		ReadyToRun();
		return;
	}
	BLooper::DispatchMessage(message, handler);
}

int32
BApplication::CountWindows() const
{
	WindowList& list = Windows();
	std::lock_guard<std::mutex> locker(list.lock);
	return int32(list.windows.size());
}

BWindow*
BApplication::WindowAt(int32 index) const
{
	WindowList& list = Windows();
	std::lock_guard<std::mutex> locker(list.lock);
	if (index < 0 || size_t(index) >= list.windows.size())
		return nullptr;
	return list.windows[size_t(index)].window;
}

namespace BPrivate {

void
register_window(BLooper* looper, BWindow* window, std::shared_ptr<WindowSync> sync)
{
	uint64 id = LooperAccess::Id(looper);
	if (id == 0)
		return;

	WindowList& list = Windows();
	std::lock_guard<std::mutex> locker(list.lock);
	for (const WindowEntry& entry : list.windows) {
		if (entry.looper == looper)
			return;
	}
	list.windows.push_back(WindowEntry{looper, window, id, std::move(sync)});
}

void
unregister_window(BLooper* looper)
{
	WindowList& list = Windows();
	std::lock_guard<std::mutex> locker(list.lock);
	for (auto entry = list.windows.begin(); entry != list.windows.end(); entry++) {
		if (entry->looper == looper) {
			list.windows.erase(entry);
			return;
		}
	}
}

void
for_each_window(
	const std::function<void(BWindow* window, const std::shared_ptr<WindowSync>& sync)>& visit)
{
	WindowList& list = Windows();
	std::lock_guard<std::mutex> locker(list.lock);
	for (const WindowEntry& entry : list.windows)
		visit(entry.window, entry.sync);
}

void
quit_all_windows()
{
	thread_id self = find_thread(nullptr);
	// Each window is tried once: a window that cannot be locked is being deleted, and one that
	// is quitting already is deleted by whoever quit it.
	std::set<uint64> tried;
	for (;;) {
		std::vector<uint64> pending;
		{
			WindowList& list = Windows();
			std::lock_guard<std::mutex> locker(list.lock);
			for (const WindowEntry& entry : list.windows) {
				if (tried.find(entry.id) == tried.end())
					pending.push_back(entry.id);
			}
		}
		if (pending.empty())
			return;

		for (uint64 id : pending) {
			tried.insert(id);
			BLooper* window = LooperAccess::LockById(id, B_INFINITE_TIMEOUT);
			if (window == nullptr)
				continue;
			if (LooperAccess::IsQuitting(window)) {
				window->Unlock();
				continue;
			}
			// Quit on a window's own thread only marks it and keeps the lock; from any other
			// thread it takes the lock with the window.
			bool ownThread = window->Thread() == self;
			window->Quit();
			if (ownThread)
				window->Unlock();
		}
	}
}

uint64
application_looper_id()
{
	return sApplicationId.load(std::memory_order_acquire);
}

} // namespace BPrivate
