#include <OS.h>

#include <cerrno>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace {

// What the registry knows of one thread made by spawn_thread.
struct ThreadEntry {
	thread_func function = nullptr;
	void* data = nullptr;
	std::string name;
	thread_id id = -1;
	bool resumed = false;
	bool done = false;
	status_t result = B_OK;
};

// The threads made by spawn_thread that nobody has awaited yet. The threads themselves are
// detached: waiting is done on the entry, so a thread nobody waits for leaves nothing behind but
// its entry, which a later thread of the same kernel id replaces.
struct ThreadRegistry {
	std::mutex lock;
	std::condition_variable changed;
	std::map<thread_id, std::shared_ptr<ThreadEntry>> threads;
};

ThreadRegistry&
Registry()
{
	// Never destroyed: detached threads may still end while the process exits.
	static ThreadRegistry* sRegistry = new ThreadRegistry;
	return *sRegistry;
}

void
RunThread(std::shared_ptr<ThreadEntry> entry)
{
	thread_id self = find_thread(nullptr);
	if (!entry->name.empty()) {
		// The kernel keeps 15 bytes of a thread's name.
		pthread_setname_np(pthread_self(), entry->name.substr(0, 15).c_str());
	}

	ThreadRegistry& registry = Registry();
	{
		std::unique_lock<std::mutex> locker(registry.lock);
		entry->id = self;
		registry.threads[self] = entry;
		registry.changed.notify_all();
		registry.changed.wait(locker, [&] { return entry->resumed; });
	}

	status_t result = entry->function(entry->data);

	std::lock_guard<std::mutex> locker(registry.lock);
	entry->result = result;
	entry->done = true;
	registry.changed.notify_all();
}

// The calling thread's id, looked up once.
thread_local thread_id sSelf = -1;

void
ForgetSelf()
{
	sSelf = -1;
}

} // namespace

status_t
snooze(bigtime_t microseconds)
{
	if (microseconds < 0)
		return B_BAD_VALUE;

	timespec remaining;
	remaining.tv_sec = time_t(microseconds / 1000000);
	remaining.tv_nsec = long(microseconds % 1000000) * 1000;
	while (nanosleep(&remaining, &remaining) != 0) {
		if (errno != EINTR)
			return status_from_errno(errno);
	}
	return B_OK;
}

bigtime_t
system_time()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

thread_id
find_thread(const char* name)
{
	if (name != nullptr)
		return B_NAME_NOT_FOUND;

	if (sSelf < 0) {
		// The child of a fork starts with its parent's thread-local values.
		static const int sForkHandler = pthread_atfork(nullptr, nullptr, ForgetSelf);
		(void)sForkHandler;
		sSelf = thread_id(gettid());
	}
	return sSelf;
}

thread_id
spawn_thread(thread_func function, const char* name, int32 priority, void* data)
{
	(void)priority;
	if (function == nullptr)
		return B_BAD_VALUE;

	auto entry = std::make_shared<ThreadEntry>();
	entry->function = function;
	entry->data = data;
	if (name != nullptr)
		entry->name.assign(name, strnlen(name, B_OS_NAME_LENGTH - 1));

	try {
		std::thread(RunThread, entry).detach();
	} catch (...) {
		return B_NO_MEMORY;
	}

	ThreadRegistry& registry = Registry();
	std::unique_lock<std::mutex> locker(registry.lock);
	registry.changed.wait(locker, [&] { return entry->id >= 0; });
	return entry->id;
}

status_t
resume_thread(thread_id thread)
{
	ThreadRegistry& registry = Registry();
	std::lock_guard<std::mutex> locker(registry.lock);
	auto found = registry.threads.find(thread);
	if (found == registry.threads.end())
		return B_BAD_THREAD_ID;
	if (found->second->resumed)
		return B_BAD_THREAD_STATE;
	found->second->resumed = true;
	registry.changed.notify_all();
	return B_OK;
}

status_t
wait_for_thread(thread_id thread, status_t* result)
{
	if (thread == find_thread(nullptr))
		return B_BAD_VALUE;

	ThreadRegistry& registry = Registry();
	std::unique_lock<std::mutex> locker(registry.lock);
	auto found = registry.threads.find(thread);
	if (found == registry.threads.end())
		return B_BAD_THREAD_ID;

	std::shared_ptr<ThreadEntry> entry = found->second;
	if (!entry->resumed) {
		entry->resumed = true;
		registry.changed.notify_all();
	}
	registry.changed.wait(locker, [&] { return entry->done; });

	// Another waiter, or a new thread of the same id, may have changed the slot meanwhile.
	found = registry.threads.find(thread);
	if (found != registry.threads.end() && found->second == entry)
		registry.threads.erase(found);

	if (result != nullptr)
		*result = entry->result;
	return B_OK;
}

void
debugger(const char* message)
{
	fprintf(stderr, "debugger() called in thread %" PRId32 ": %s\n", find_thread(nullptr),
		message != nullptr ? message : "");
	fflush(stderr);
	abort();
}
