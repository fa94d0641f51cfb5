#include <Looper.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "kernel/Timeout.h"
#include "LooperPrivate.h"

namespace {

const thread_id kNoThread = -1;

// Every looper that exists and is not being deleted, by id and by address.
struct LooperRegistry {
	std::mutex lock;
	std::unordered_map<uint64, BLooper*> byId;
	std::unordered_map<const BLooper*, uint64> byLooper;
	uint64 nextId = 1;
};

LooperRegistry&
Registry()
{
	// Never destroyed: loopers may outlive static destruction in a process that exits.
	static LooperRegistry* sRegistry = new LooperRegistry;
	return *sRegistry;
}

enum QuitState {
	kNotQuitting,
	// Quit on the looper's own thread: the thread deletes the looper after the loop.
	kQuitBySelf,
	// Quit from another thread: that thread waits for the loop to end and deletes the looper.
	kQuitByOther,
};

// A copy of message for a queue to take over: B_OK, B_BAD_VALUE for no message, or B_NO_MEMORY.
status_t
CopyForQueue(const BMessage* message, BMessage** copy)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	try {
		*copy = new BMessage(*message);
	} catch (...) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

} // namespace

class B_HIDDEN BLooper::State {
public:
	uint64 id = 0;
	int32 priority = B_NORMAL_PRIORITY;

	// The lock. The owner and count change under lockMutex; the atomics let the owner test
	// itself without it.
	std::mutex lockMutex;
	std::condition_variable lockChanged;
	std::atomic<thread_id> owner{kNoThread};
	std::atomic<int32> count{0};
	int32 waiters = 0;
	bool deleting = false;
	// Run by the holder as it lets go of its last level; see LooperAccess::SetLastUnlockHook.
	std::function<void()> lastUnlock;

	// The queue. A null entry ends the loop.
	std::mutex queueMutex;
	std::condition_variable queueChanged;
	std::deque<BMessage*> queue;
	bool started = false;
	bool closed = false;

	std::atomic<thread_id> thread{kNoThread};
	std::atomic<bool> running{false};

	// Guarded by the looper's lock.
	QuitState quit = kNotQuitting;
	BMessage* currentMessage = nullptr;

	// Waits for the lock, counted among the waiters by the caller: B_OK, B_TIMED_OUT, or
	// B_BAD_VALUE when the looper is being deleted.
	status_t WaitForLock(thread_id self, bigtime_t timeout);
	BMessage* NextMessage();
	// Queues the message, taking it over: B_OK, or B_BAD_VALUE (deleting it) after the loop.
	status_t Enqueue(BMessage* message, bool first);
	void EndQueue();
	// Refuses further messages and deletes those still queued.
	void CloseQueue();
};

status_t
BLooper::State::WaitForLock(thread_id self, bigtime_t timeout)
{
	std::unique_lock<std::mutex> locker(lockMutex);
	auto available = [this] { return owner.load() == kNoThread || deleting; };

	bool acquired = BPrivate::Deadline(timeout).Wait(lockChanged, locker, available);

	waiters--;
	if (deleting) {
		lockChanged.notify_all();
		return B_BAD_VALUE;
	}
	if (!acquired)
		return B_TIMED_OUT;

	owner.store(self);
	count.store(1);
	return B_OK;
}

BMessage*
BLooper::State::NextMessage()
{
	std::unique_lock<std::mutex> locker(queueMutex);
	queueChanged.wait(locker, [this] { return !queue.empty(); });
	BMessage* message = queue.front();
	queue.pop_front();
	return message;
}

status_t
BLooper::State::Enqueue(BMessage* message, bool first)
{
	std::lock_guard<std::mutex> locker(queueMutex);
	if (closed) {
		delete message;
		return B_BAD_VALUE;
	}
	if (first)
		queue.push_front(message);
	else
		queue.push_back(message);
	queueChanged.notify_one();
	return B_OK;
}

void
BLooper::State::EndQueue()
{
	std::lock_guard<std::mutex> locker(queueMutex);
	if (closed)
		return;
	queue.push_back(nullptr);
	queueChanged.notify_one();
}

void
BLooper::State::CloseQueue()
{
	std::deque<BMessage*> left;
	{
		std::lock_guard<std::mutex> locker(queueMutex);
		closed = true;
		left.swap(queue);
	}
	for (BMessage* message : left)
		delete message;
}

BLooper::BLooper(const char* name, int32 priority) : BHandler(name), fState(new State)
{
	fLooper = this;
	fState->priority = priority;

	LooperRegistry& registry = Registry();
	std::lock_guard<std::mutex> locker(registry.lock);
	fState->id = registry.nextId++;
	registry.byId[fState->id] = this;
	registry.byLooper[this] = fState->id;
}

BLooper::~BLooper()
{
	if (fState->running.load())
		debugger("BLooper: a looper is deleted while its loop runs; Quit() it instead");

	_PrepareDeletion();
	fState->CloseQueue();
	fLooper = nullptr;
}

thread_id
BLooper::Run()
{
	State& state = *fState;
	thread_id thread;
	{
		std::lock_guard<std::mutex> locker(state.queueMutex);
		if (state.started)
			return B_ALREADY_RUNNING;

		thread = spawn_thread(_ThreadEntry, Name() != nullptr ? Name() : "looper", state.priority,
			this);
		if (thread < 0)
			return thread;

		state.started = true;
		state.thread.store(thread);
		state.running.store(true);
	}
	resume_thread(thread);
	return thread;
}

void
BLooper::Quit()
{
	State& state = *fState;
	thread_id self = find_thread(nullptr);
	if (state.thread.load() == self) {
		// On the looper's own thread, which holds the lock while it dispatches.
		if (state.quit == kNotQuitting)
			state.quit = kQuitBySelf;
		return;
	}

	if (!IsLocked() && !Lock())
		return;

	if (state.quit != kNotQuitting) {
		// Another thread is quitting it already and deletes it when the loop has ended.
		_ReleaseFully();
		return;
	}
	state.quit = kQuitByOther;

	thread_id thread;
	{
		std::lock_guard<std::mutex> locker(state.queueMutex);
		// A later Run must not start a looper that is on its way out.
		state.started = true;
		thread = state.thread.load();
	}

	if (thread != kNoThread) {
		state.EndQueue();
		_ReleaseFully();
		wait_for_thread(thread, nullptr);
	}

	_PrepareDeletion();
	delete this;
}

bool
BLooper::QuitRequested()
{
	return true;
}

status_t
BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostMessage(&message);
}

status_t
BLooper::PostMessage(BMessage* message)
{
	BMessage* copy = nullptr;
	status_t status = CopyForQueue(message, &copy);
	if (status != B_OK)
		return status;
	return fState->Enqueue(copy, false);
}

bool
BLooper::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

void
BLooper::Unlock()
{
	State& state = *fState;
	if (state.owner.load() != find_thread(nullptr))
		debugger("BLooper::Unlock(): the calling thread does not hold the looper's lock");

	// Only the holder changes the count, so this is its last level.
	if (state.count.load() == 1 && state.lastUnlock)
		state.lastUnlock();
	if (state.count.fetch_sub(1) > 1)
		return;

	std::lock_guard<std::mutex> locker(state.lockMutex);
	state.owner.store(kNoThread);
	state.lockChanged.notify_all();
}

status_t
BLooper::LockWithTimeout(bigtime_t timeout)
{
	State& state = *fState;
	thread_id self = find_thread(nullptr);
	if (state.owner.load() == self) {
		state.count.fetch_add(1);
		return B_OK;
	}

	{
		// Counted as a waiter while the registry still knows the looper, so that deletion
		// waits for this call to be done with it.
		LooperRegistry& registry = Registry();
		std::lock_guard<std::mutex> registryLocker(registry.lock);
		if (registry.byLooper.find(this) == registry.byLooper.end())
			return B_BAD_VALUE;
		std::lock_guard<std::mutex> locker(state.lockMutex);
		state.waiters++;
	}
	return state.WaitForLock(self, timeout);
}

bool
BLooper::IsLocked() const
{
	return fState->owner.load() == find_thread(nullptr);
}

thread_id
BLooper::LockingThread() const
{
	return fState->owner.load();
}

int32
BLooper::CountLocks() const
{
	return fState->owner.load() == kNoThread ? 0 : fState->count.load();
}

thread_id
BLooper::Thread() const
{
	return fState->thread.load();
}

bool
BLooper::IsRunning() const
{
	return fState->running.load();
}

void
BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler == nullptr)
		handler = this;

	if (message->what == B_QUIT_REQUESTED && handler == this) {
		if (QuitRequested())
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

BMessage*
BLooper::CurrentMessage() const
{
	return fState->currentMessage;
}

void
BLooper::LoopStarted()
{
}

void
BLooper::LoopEnded()
{
}

int32
BLooper::_ThreadEntry(void* data)
{
	BLooper* looper = static_cast<BLooper*>(data);
	if (looper->_Loop()) {
		looper->_PrepareDeletion();
		delete looper;
	}
	return B_OK;
}

bool
BLooper::_Loop()
{
	State& state = *fState;
	Lock();
	LoopStarted();
	while (state.quit != kQuitBySelf) {
		Unlock();
		BMessage* message = state.NextMessage();
		Lock();
		if (message == nullptr)
			break;

		state.currentMessage = message;
		DispatchMessage(message, this);
		state.currentMessage = nullptr;
		delete message;
	}

	state.CloseQueue();
	LoopEnded();
	state.running.store(false);

	if (state.quit == kQuitBySelf)
		return true;
	Unlock();
	return false;
}

int32
BLooper::_ReleaseFully()
{
	State& state = *fState;
	if (state.owner.load() != find_thread(nullptr))
		return 0;

	std::lock_guard<std::mutex> locker(state.lockMutex);
	int32 count = state.count.exchange(0);
	state.owner.store(kNoThread);
	state.lockChanged.notify_all();
	return count;
}

void
BLooper::_PrepareDeletion()
{
	State& state = *fState;
	{
		LooperRegistry& registry = Registry();
		std::lock_guard<std::mutex> locker(registry.lock);
		registry.byId.erase(state.id);
		registry.byLooper.erase(this);
	}

	thread_id self = find_thread(nullptr);
	std::unique_lock<std::mutex> locker(state.lockMutex);
	state.deleting = true;
	state.lockChanged.notify_all();
	state.lockChanged.wait(locker, [&] {
		thread_id owner = state.owner.load();
		return state.waiters == 0 && (owner == kNoThread || owner == self);
	});
	if (state.owner.load() != self) {
		state.owner.store(self);
		state.count.store(1);
	}
}

namespace BPrivate {

uint64
LooperAccess::Id(const BLooper* looper)
{
	if (looper == nullptr)
		return 0;

	LooperRegistry& registry = Registry();
	std::lock_guard<std::mutex> locker(registry.lock);
	auto found = registry.byLooper.find(looper);
	return found != registry.byLooper.end() ? found->second : 0;
}

bool
LooperAccess::Exists(uint64 id)
{
	if (id == 0)
		return false;

	LooperRegistry& registry = Registry();
	std::lock_guard<std::mutex> locker(registry.lock);
	return registry.byId.find(id) != registry.byId.end();
}

status_t
LooperAccess::Post(uint64 id, BMessage* message)
{
	BMessage* copy = nullptr;
	status_t status = CopyForQueue(message, &copy);
	if (status != B_OK)
		return status;

	// The registry's lock keeps the looper from being deleted until the message is queued.
	LooperRegistry& registry = Registry();
	std::lock_guard<std::mutex> locker(registry.lock);
	auto found = registry.byId.find(id);
	if (found == registry.byId.end()) {
		delete copy;
		return B_BAD_PORT_ID;
	}
	return found->second->fState->Enqueue(copy, false) == B_OK ? B_OK : B_BAD_PORT_ID;
}

BLooper*
LooperAccess::LockById(uint64 id, bigtime_t timeout)
{
	BLooper* looper;
	thread_id self = find_thread(nullptr);
	{
		LooperRegistry& registry = Registry();
		std::lock_guard<std::mutex> registryLocker(registry.lock);
		auto found = registry.byId.find(id);
		if (found == registry.byId.end())
			return nullptr;
		looper = found->second;

		BLooper::State& state = *looper->fState;
		if (state.owner.load() == self) {
			state.count.fetch_add(1);
			return looper;
		}
		std::lock_guard<std::mutex> locker(state.lockMutex);
		state.waiters++;
	}
	return looper->fState->WaitForLock(self, timeout) == B_OK ? looper : nullptr;
}

bool
LooperAccess::IsQuitting(const BLooper* looper)
{
	return looper->fState->quit != kNotQuitting;
}

status_t
LooperAccess::StartOnCallingThread(BLooper* looper)
{
	BLooper::State& state = *looper->fState;
	std::lock_guard<std::mutex> locker(state.queueMutex);
	if (state.started)
		return B_ALREADY_RUNNING;
	state.started = true;
	state.thread.store(find_thread(nullptr));
	state.running.store(true);
	return B_OK;
}

void
LooperAccess::RunLoop(BLooper* looper)
{
	if (looper->_Loop())
		looper->Unlock();
}

void
LooperAccess::EndLoop(BLooper* looper)
{
	BLooper::State& state = *looper->fState;
	if (state.thread.load() == find_thread(nullptr)) {
		if (state.quit == kNotQuitting)
			state.quit = kQuitBySelf;
		return;
	}
	state.EndQueue();
}

status_t
LooperAccess::PostFirst(BLooper* looper, BMessage* message)
{
	return looper->fState->Enqueue(message, true);
}

status_t
LooperAccess::PostLast(BLooper* looper, BMessage* message)
{
	return looper->fState->Enqueue(message, false);
}

void
LooperAccess::SetLastUnlockHook(BLooper* looper, std::function<void()> hook)
{
	looper->fState->lastUnlock = std::move(hook);
}

int32
LooperAccess::ReleaseFully(BLooper* looper)
{
	return looper->_ReleaseFully();
}

status_t
LooperAccess::Relock(BLooper* looper, int32 count)
{
	if (count <= 0)
		return B_OK;

	status_t status = looper->LockWithTimeout(B_INFINITE_TIMEOUT);
	if (status == B_OK)
		looper->fState->count.store(count);
	return status;
}

} // namespace BPrivate
