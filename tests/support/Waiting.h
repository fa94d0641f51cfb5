// Waits on other threads that fail the test instead of hanging it: work run on a thread of its
// own, waited for up to a limit, and polls with a deadline. All of it may be used from any
// thread. A thread that did not finish in time is left behind, blocked, unless the test must end
// the program instead (ExitForStuckThread).
#ifndef VORN_TESTS_WAITING_H
#define VORN_TESTS_WAITING_H

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include <OS.h>

// How long any wait on another thread may take before the test fails, in microseconds.
inline constexpr bigtime_t kTimeout = 10 * 1000000;

// Long enough for another thread to have acted, were it able to; only ever waited out in tests
// that expect nothing to happen.
inline constexpr bigtime_t kQuietPeriod = 50 * 1000;

// Runs function on a thread of its own, so that a test can stop waiting for it; the future gives
// its result. The thread is detached: one that never ends is left behind.
template<typename Function>
auto
RunOnThread(Function function) -> std::future<decltype(function())>
{
	std::packaged_task<decltype(function())()> task(std::move(function));
	auto future = task.get_future();
	std::thread(std::move(task)).detach();
	return future;
}

// Whether the future (a std::future or std::shared_future) is ready within wait microseconds.
template<typename Future>
bool
IsReady(const Future& future, bigtime_t wait = kTimeout)
{
	return future.wait_for(std::chrono::microseconds(wait)) == std::future_status::ready;
}

// Runs work on a thread of its own: true when it finished within timeout, the thread joined. A
// thread that did not finish is left behind, blocked, and the test fails.
inline bool
FinishesWithin(bigtime_t timeout, std::function<void()> work)
{
	auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
	std::future<void> done = task->get_future();
	std::thread thread([task] { (*task)(); });
	if (!IsReady(done, timeout)) {
		thread.detach();
		ADD_FAILURE() << "did not finish within " << timeout / 1000 << " ms";
		return false;
	}
	thread.join();
	done.get();
	return true;
}

// Polls condition every millisecond until it holds: whether it did within timeout.
inline bool
WaitUntil(const std::function<bool()>& condition, bigtime_t timeout = kTimeout)
{
	bigtime_t deadline = system_time() + timeout;
	while (!condition()) {
		if (system_time() >= deadline)
			return false;
		snooze(1000);
	}
	return true;
}

// Fails the test with what and ends the test program at once: for a thread that did not finish
// and may be neither joined nor left behind, as it works on what the test would delete next.
[[noreturn]] inline void
ExitForStuckThread(const char* what)
{
	ADD_FAILURE() << what;
	std::fflush(stdout);
	std::fflush(stderr);
	std::_Exit(1);
}

#endif
