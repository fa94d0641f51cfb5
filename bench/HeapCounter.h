// The heap a benchmark's own code uses: every operator new and delete of the program is
// counted, so a benchmark can say how many allocations a step makes and how far above its
// starting point the heap rose. Counts are kept with relaxed atomics; they are exact when one
// thread allocates, which is how the benchmarks run.
#ifndef VORN_BENCH_HEAP_COUNTER_H
#define VORN_BENCH_HEAP_COUNTER_H

#include <cstddef>

struct HeapCount {
	size_t allocations = 0;
	// Bytes in use above the point where counting started, at their highest.
	size_t peakBytes = 0;
	// And now.
	size_t liveBytes = 0;
};

// Starts counting afresh from what is in use now.
void heap_count_start();
// Forgets the highest point so far, keeping the starting point and the allocations counted:
// the next peak is that of what follows, still measured from the start.
void heap_count_forget_peak();
HeapCount heap_count_now();

#endif
