// Timing two pieces of work against each other in one process: batches of each in turn, the
// order swapped every round so that neither always runs warm after the other, and the median
// of each, so that a stray interruption moves neither figure.
#ifndef VORN_BENCH_ALTERNATING_TIMER_H
#define VORN_BENCH_ALTERNATING_TIMER_H

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace bench_support {

struct AlternatingTiming {
	// Median nanoseconds per call.
	double first = 0;
	double second = 0;
	int rounds = 0;
	int64_t batch = 0;

	double Ratio() const { return second > 0 ? first / second : 0; }
};

template<typename Work>
double
time_batch(Work& work, int64_t count)
{
	auto start = std::chrono::steady_clock::now();
	for (int64_t i = 0; i < count; i++)
		work();
	std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
	return elapsed.count() / double(count);
}

inline double
median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	size_t middle = values.size() / 2;
	return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each batch of first lasts about batchNanoseconds; second runs as many calls a batch.
template<typename First, typename Second>
AlternatingTiming
time_alternating(First&& first, Second&& second, int rounds = 31, double batchNanoseconds = 2e6)
{
	AlternatingTiming timing;
	timing.rounds = rounds;
	int64_t batch = 1;
	while (
		batch < (int64_t(1) << 30) && time_batch(first, batch) * double(batch) < batchNanoseconds)
		batch *= 2;
	time_batch(second, batch);
	timing.batch = batch;

	std::vector<double> firstTimes;
	std::vector<double> secondTimes;
	for (int round = 0; round < rounds; round++) {
		if (round % 2 == 0) {
			firstTimes.push_back(time_batch(first, batch));
			secondTimes.push_back(time_batch(second, batch));
		} else {
			secondTimes.push_back(time_batch(second, batch));
			firstTimes.push_back(time_batch(first, batch));
		}
	}
	timing.first = median(firstTimes);
	timing.second = median(secondTimes);
	return timing;
}

} // namespace bench_support

#endif
