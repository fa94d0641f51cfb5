// How the kits wait: a timeout in microseconds, where a long enough one means for ever, and the
// deadline a wait of such a timeout ends at.
//
// Plain values: any thread may use them.
#ifndef VORN_KERNEL_TIMEOUT_H
#define VORN_KERNEL_TIMEOUT_H

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <SupportDefs.h>

namespace BPrivate {

// Longer waits than this (B_INFINITE_TIMEOUT among them) are waits for ever; it keeps deadline
// arithmetic from overflowing.
inline constexpr bigtime_t kLongestTimeout = bigtime_t(100) * 365 * 24 * 3600 * 1000000;

// The end of a wait of timeout microseconds that starts when the deadline is made: never for a
// timeout of kLongestTimeout or more, at once for 0 or less.
class Deadline {
public:
	explicit Deadline(bigtime_t timeout) :
		fForever(timeout >= kLongestTimeout),
		fEnd(std::chrono::steady_clock::now()
			+ std::chrono::microseconds(fForever ? 0 : std::max(timeout, bigtime_t(0))))
	{
	}

	bool IsForever() const { return fForever; }

	// The microseconds left, 0 once the deadline passed; kLongestTimeout for a wait for ever.
	bigtime_t Left() const
	{
		if (fForever)
			return kLongestTimeout;
		auto left = std::chrono::duration_cast<std::chrono::microseconds>(
			fEnd - std::chrono::steady_clock::now());
		return std::max(bigtime_t(left.count()), bigtime_t(0));
	}

	// Waits on condition, whose mutex locker holds, until ready() gives true or the deadline
	// passes; returns what ready() gave last.
	template<typename Predicate>
	bool Wait(std::condition_variable& condition, std::unique_lock<std::mutex>& locker,
		Predicate ready) const
	{
		if (fForever) {
			condition.wait(locker, ready);
			return true;
		}
		return condition.wait_until(locker, fEnd, ready);
	}

private:
	bool fForever;
	std::chrono::steady_clock::time_point fEnd;
};

} // namespace BPrivate

#endif
