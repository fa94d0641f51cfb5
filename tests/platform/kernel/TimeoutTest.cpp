// Deadlines of the kits' waits: for ever from the longest timeout on, passed at once for none,
// and a wait that ends with what its condition gave.
#include "kernel/Timeout.h"

#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <OS.h>

#include "support/Waiting.h"

namespace {

using BPrivate::Deadline;
using BPrivate::kLongestTimeout;

TEST(DeadlineTest, TheLongestTimeoutAndLongerWaitForEver)
{
	// Left() does not count down for these: it stays at kLongestTimeout, even when the given
	// timeout was larger.
	for (bigtime_t timeout : {kLongestTimeout, bigtime_t(B_INFINITE_TIMEOUT)}) {
		Deadline deadline(timeout);
		EXPECT_TRUE(deadline.IsForever()) << timeout;
		EXPECT_EQ(deadline.Left(), kLongestTimeout) << timeout;
	}
	// One microsecond below the limit is already an ordinary deadline that runs out.
	Deadline almost(kLongestTimeout - 1);
	EXPECT_FALSE(almost.IsForever());
	EXPECT_GT(almost.Left(), 0);
	EXPECT_LT(almost.Left(), kLongestTimeout);
}

TEST(DeadlineTest, NoTimeoutOrANegativeOneHasPassedAtOnce)
{
	std::mutex lock;
	std::condition_variable condition;
	// The smallest bigtime_t is the value most likely to wrap around in clock arithmetic, and it
	// must still leave 0.
	for (bigtime_t timeout : {bigtime_t(0), bigtime_t(-1), std::numeric_limits<bigtime_t>::min()}) {
		Deadline deadline(timeout);
		EXPECT_FALSE(deadline.IsForever()) << timeout;
		EXPECT_EQ(deadline.Left(), 0) << timeout;
		std::unique_lock<std::mutex> locker(lock);
		EXPECT_FALSE(deadline.Wait(condition, locker, [] { return false; })) << timeout;
		// The condition is tested even though the time has passed, so one that already holds wins
		// over the timeout.
		EXPECT_TRUE(deadline.Wait(condition, locker, [] { return true; })) << timeout;
	}
}

TEST(DeadlineTest, AWaitEndsWhenAnotherThreadMakesTheConditionTrue)
{
	// The second timeout is an hour in microseconds, so the notification has to end the wait, not
	// the deadline.
	for (bigtime_t timeout : {bigtime_t(B_INFINITE_TIMEOUT), bigtime_t(3600) * 1000000}) {
		std::mutex lock;
		std::condition_variable condition;
		bool ready = false;
		// The setter may run before or after the wait begins. Changing the flag under the lock
		// makes both orders work, as the waiter tests it under the same lock.
		std::thread setter([&] {
			std::lock_guard<std::mutex> locker(lock);
			ready = true;
			condition.notify_all();
		});
		bool waited = false;
		EXPECT_TRUE(FinishesWithin(kTimeout, [&] {
			std::unique_lock<std::mutex> locker(lock);
			waited = Deadline(timeout).Wait(condition, locker, [&] { return ready; });
		}));
		setter.join();
		EXPECT_TRUE(waited) << timeout;
	}
}

} // namespace
