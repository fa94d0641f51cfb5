/*
 * Exercises the BeOS-style thread and time calls of OS.h: snoozing, the system clock, thread ids,
 * and the life of a thread from spawn_thread through resume_thread to wait_for_thread. The small
 * functions at the top are thread entry points whose data pointer carries either a number or the
 * address of an atomic in the test. A spawned thread is held until it is resumed or awaited, and a
 * successful wait uses up its id. Waits that could hang go through WaitForThread, which asks from
 * a helper thread and gives up after a limit.
 */
#include <OS.h>

#include <atomic>
#include <csignal>
#include <future>
#include <vector>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/Waiting.h"

namespace {

// wait_for_thread with a limit: the test fails instead of hanging when the thread never ends.
status_t
WaitForThread(thread_id thread, status_t* result)
{
	// The wait runs on another thread, so the system sees that thread as the caller, not the
	// test's own. This matters where a test passes its own id.
	auto waited = RunOnThread([thread, result] { return wait_for_thread(thread, result); });
	if (!IsReady(waited)) {
		ADD_FAILURE() << "thread " << thread << " did not end";
		return B_TIMED_OUT;
	}
	return waited.get();
}

int32
ReturnData(void* data)
{
	// The number travels in the pointer itself, so nothing has to outlive the thread. Going
	// through intptr_t keeps the sign: -1 comes back as -1.
	return int32(reinterpret_cast<intptr_t>(data));
}

int32
StoreOwnId(void* data)
{
	static_cast<std::atomic<thread_id>*>(data)->store(find_thread(nullptr));
	return B_OK;
}

int32
SetFlag(void* data)
{
	static_cast<std::atomic<bool>*>(data)->store(true);
	return B_OK;
}

// An empty handler is needed because SIG_IGN would discard the signal without interrupting the
// sleep.
void
IgnoreSignal(int)
{
}

} // namespace

TEST(OSTest, SnoozeSleepsAtLeastTheGivenTime)
{
	for (bigtime_t duration : {bigtime_t(0), bigtime_t(1), bigtime_t(1000), bigtime_t(30000)}) {
		bigtime_t start = system_time();
		EXPECT_EQ(snooze(duration), B_OK) << duration;
		EXPECT_GE(system_time() - start, duration) << duration;
	}
}

TEST(OSTest, SnoozeRejectsNegativeDurations)
{
	EXPECT_EQ(snooze(-1), B_BAD_VALUE);
	EXPECT_EQ(snooze(-1000000), B_BAD_VALUE);
}

TEST(OSTest, SnoozeSleepsOnAfterASignal)
{
	struct sigaction action = {};
	struct sigaction previous;
	action.sa_handler = IgnoreSignal;
	// Without SA_RESTART the signal interrupts the sleep with EINTR.
	sigemptyset(&action.sa_mask);
	ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

	// In microseconds. The signal comes about 20000 into the sleep, so a snooze that gave up on
	// EINTR would return some 180000 too early and fail the elapsed check.
	const bigtime_t duration = 200000;
	// Hands over the sleeper's pthread_t before it goes to sleep; get() below blocks until it is
	// there.
	std::promise<pthread_t> sleeper;
	auto slept = RunOnThread([&] {
		sleeper.set_value(pthread_self());
		bigtime_t start = system_time();
		status_t status = snooze(duration);
		return std::make_pair(status, system_time() - start);
	});
	pthread_t thread = sleeper.get_future().get();
	snooze(20000);
	// Aimed at the one thread. A signal sent to the whole process could be taken by another thread
	// and leave the sleep undisturbed.
	pthread_kill(thread, SIGUSR1);

	ASSERT_TRUE(IsReady(slept));
	auto [status, elapsed] = slept.get();
	EXPECT_EQ(status, B_OK);
	EXPECT_GE(elapsed, duration);
	sigaction(SIGUSR1, &previous, nullptr);
}

TEST(OSTest, SystemTimeNeverGoesBack)
{
	bigtime_t previous = system_time();
	EXPECT_GT(previous, 0);
	for (int i = 0; i < 10000; i++) {
		bigtime_t now = system_time();
		ASSERT_GE(now, previous);
		previous = now;
	}
	snooze(2000);
	EXPECT_GE(system_time() - previous, 2000);
}

TEST(OSTest, FindThreadGivesTheKernelThreadId)
{
	EXPECT_EQ(find_thread(nullptr), thread_id(gettid()));
	EXPECT_EQ(find_thread(nullptr), find_thread(nullptr));

	// Both ids are read on the same new thread, so they must agree with each other and differ from
	// the test's.
	auto other = RunOnThread([] { return std::make_pair(find_thread(nullptr), gettid()); });
	ASSERT_TRUE(IsReady(other));
	auto [id, kernelId] = other.get();
	EXPECT_EQ(id, thread_id(kernelId));
	EXPECT_NE(id, find_thread(nullptr));
}

TEST(OSTest, FindThreadInAForkedChildGivesTheChildsId)
{
	thread_id parent = find_thread(nullptr);
	pid_t child = fork();
	ASSERT_GE(child, 0);
	// The child reports through its exit code, and _exit keeps it from running the test program's
	// exit handlers. An id remembered from before the fork would equal parent and give 1.
	if (child == 0) {
		thread_id self = find_thread(nullptr);
		_exit(self == thread_id(getpid()) && self != parent ? 0 : 1);
	}

	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OSTest, FindThreadByNameIsNotSupported)
{
	EXPECT_EQ(find_thread("main"), B_NAME_NOT_FOUND);
	EXPECT_EQ(find_thread(""), B_NAME_NOT_FOUND);
}

TEST(OSTest, SpawnRejectsANullFunction)
{
	EXPECT_EQ(spawn_thread(nullptr, "nothing", B_NORMAL_PRIORITY, nullptr), B_BAD_VALUE);
}

TEST(OSTest, SpawnedThreadWaitsForResume)
{
	std::atomic<bool> ran{false};
	thread_id thread = spawn_thread(SetFlag, "waits", B_NORMAL_PRIORITY, &ran);
	ASSERT_GT(thread, 0);

	// Gives a thread that wrongly started at once 50 ms to set the flag.
	snooze(50000);
	EXPECT_FALSE(ran.load());

	EXPECT_EQ(resume_thread(thread), B_OK);
	// A value the thread does not return, so the B_OK found later must have been written by the
	// wait.
	status_t result = -12345;
	EXPECT_EQ(WaitForThread(thread, &result), B_OK);
	EXPECT_EQ(result, B_OK);
	EXPECT_TRUE(ran.load());
}

TEST(OSTest, SpawnedThreadRunsUnderTheIdSpawnGave)
{
	std::atomic<thread_id> seen{-1};
	thread_id thread = spawn_thread(StoreOwnId, "own id", B_NORMAL_PRIORITY, &seen);
	ASSERT_GT(thread, 0);
	EXPECT_NE(thread, find_thread(nullptr));
	ASSERT_EQ(resume_thread(thread), B_OK);
	ASSERT_EQ(WaitForThread(thread, nullptr), B_OK);
	EXPECT_EQ(seen.load(), thread);
}

TEST(OSTest, WaitForThreadGivesTheFunctionsResult)
{
	// The thread's result and the wait's status are separate: a thread returning B_ERROR is still
	// awaited with B_OK.
	for (int32 expected : {0, 1, -1, 42, int32(B_ERROR), INT32_MAX, INT32_MIN}) {
		void* data = reinterpret_cast<void*>(intptr_t(expected));
		thread_id thread = spawn_thread(ReturnData, "result", B_NORMAL_PRIORITY, data);
		ASSERT_GT(thread, 0);
		ASSERT_EQ(resume_thread(thread), B_OK);
		status_t result = -12345;
		EXPECT_EQ(WaitForThread(thread, &result), B_OK);
		EXPECT_EQ(result, expected);
	}
}

TEST(OSTest, WaitForThreadStartsAThreadThatWasNotResumed)
{
	std::atomic<bool> ran{false};
	thread_id thread = spawn_thread(SetFlag, "not resumed", B_NORMAL_PRIORITY, &ran);
	ASSERT_GT(thread, 0);
	EXPECT_EQ(WaitForThread(thread, nullptr), B_OK);
	EXPECT_TRUE(ran.load());
}

TEST(OSTest, ResumingTwiceIsRefused)
{
	void* data = reinterpret_cast<void*>(intptr_t(7));
	thread_id thread = spawn_thread(ReturnData, "twice", B_NORMAL_PRIORITY, data);
	ASSERT_GT(thread, 0);
	EXPECT_EQ(resume_thread(thread), B_OK);
	// Holds even if the thread has already ended, since its id stays known until someone waits for
	// it. After the wait the answer changes to B_BAD_THREAD_ID.
	EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_STATE);
	EXPECT_EQ(WaitForThread(thread, nullptr), B_OK);
	EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_ID);
}

TEST(OSTest, UnknownOrAwaitedThreadsAreRefused)
{
	void* data = reinterpret_cast<void*>(intptr_t(3));
	thread_id thread = spawn_thread(ReturnData, "awaited", B_NORMAL_PRIORITY, data);
	ASSERT_GT(thread, 0);
	status_t result = -1;
	ASSERT_EQ(WaitForThread(thread, &result), B_OK);
	EXPECT_EQ(result, 3);

	// Reset so the checks below can show that a refused wait leaves the result untouched.
	result = -12345;
	EXPECT_EQ(WaitForThread(thread, &result), B_BAD_THREAD_ID);
	EXPECT_EQ(result, -12345);
	EXPECT_EQ(WaitForThread(-5, &result), B_BAD_THREAD_ID);
	EXPECT_EQ(resume_thread(-5), B_BAD_THREAD_ID);

	// A thread the registry never made, such as this one seen from another thread.
	thread_id self = find_thread(nullptr);
	EXPECT_EQ(WaitForThread(self, &result), B_BAD_THREAD_ID);
	EXPECT_EQ(result, -12345);
}

TEST(OSTest, WaitingForItselfIsRefused)
{
	// Called directly, because WaitForThread would ask from a helper thread and so would not be a
	// thread waiting for itself.
	EXPECT_EQ(wait_for_thread(find_thread(nullptr), nullptr), B_BAD_VALUE);
}

TEST(OSTest, ManyThreadsEachGiveTheirOwnResult)
{
	const int32 kThreads = 16;
	std::vector<thread_id> threads;
	for (int32 i = 0; i < kThreads; i++) {
		void* data = reinterpret_cast<void*>(intptr_t(i * 10));
		thread_id thread = spawn_thread(ReturnData, "many", B_NORMAL_PRIORITY, data);
		ASSERT_GT(thread, 0);
		threads.push_back(thread);
	}
	for (thread_id thread : threads)
		ASSERT_EQ(resume_thread(thread), B_OK);
	// Waits in the reverse of the starting order, so a result must be kept for its own id even
	// when other threads ended earlier.
	for (int32 i = kThreads - 1; i >= 0; i--) {
		status_t result = -1;
		EXPECT_EQ(WaitForThread(threads[size_t(i)], &result), B_OK);
		EXPECT_EQ(result, i * 10);
	}
}

TEST(OSTest, DebuggerWritesTheMessageAndAborts)
{
	// Earlier tests start threads, and forking alone copies just the calling one. This style runs
	// the test program afresh for the death check.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(debugger("the looper is broken"),
		"debugger\\(\\) called in thread [0-9]+: the "
		"looper is broken");
}
