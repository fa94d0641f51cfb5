/*
 * Replaces the program's global operator new and delete with versions over malloc and free that
 * keep shared counters. An allocation adds the block's usable size to the live total and lifts the
 * peak when the total passes it; a release takes the usable size off again. heap_count_start makes
 * the present total the base that heap_count_now measures from, so it is called first.
 */
#include "HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<size_t> sLiveBytes{0};
std::atomic<size_t> sBaseBytes{0};
std::atomic<size_t> sPeakBytes{0};
std::atomic<size_t> sAllocations{0};

void*
Allocate(size_t size)
{
	// malloc(0) may return null, which the next line would take for failure, so a size of 0 asks
	// for one byte.
	void* memory = std::malloc(size == 0 ? 1 : size);
	if (memory == nullptr)
		throw std::bad_alloc();
	size_t live = sLiveBytes.fetch_add(malloc_usable_size(memory), std::memory_order_relaxed)
		+ malloc_usable_size(memory);
	sAllocations.fetch_add(1, std::memory_order_relaxed);
	size_t peak = sPeakBytes.load(std::memory_order_relaxed);
	// A failed exchange reloads peak, so the loop ends once this total is stored or a higher one
	// is found.
	while (
		live > peak && !sPeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
	}
	return memory;
}

void
Release(void* memory)
{
	if (memory == nullptr)
		return;
	// The size has to be read before free, while the block is still valid.
	sLiveBytes.fetch_sub(malloc_usable_size(memory), std::memory_order_relaxed);
	std::free(memory);
}

} // namespace

void
heap_count_start()
{
	size_t live = sLiveBytes.load(std::memory_order_relaxed);
	sBaseBytes.store(live, std::memory_order_relaxed);
	sPeakBytes.store(live, std::memory_order_relaxed);
	sAllocations.store(0, std::memory_order_relaxed);
}

void
heap_count_forget_peak()
{
	sPeakBytes.store(sLiveBytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

HeapCount
heap_count_now()
{
	HeapCount count;
	count.allocations = sAllocations.load(std::memory_order_relaxed);
	size_t base = sBaseBytes.load(std::memory_order_relaxed);
	count.peakBytes = sPeakBytes.load(std::memory_order_relaxed) - base;
	size_t live = sLiveBytes.load(std::memory_order_relaxed);
	// Blocks older than the start may be freed after it, taking live below base; unsigned
	// subtraction would wrap, so the result is 0.
	count.liveBytes = live > base ? live - base : 0;
	return count;
}

void*
operator new(size_t size)
{
	return Allocate(size);
}

void*
operator new[](size_t size)
{
	return Allocate(size);
}

void*
operator new(size_t size, const std::nothrow_t&) noexcept
{
	try {
		return Allocate(size);
	} catch (const std::bad_alloc&) {
		return nullptr;
	}
}

void*
operator new[](size_t size, const std::nothrow_t&) noexcept
{
	try {
		return Allocate(size);
	} catch (const std::bad_alloc&) {
		return nullptr;
	}
}

void
operator delete(void* memory) noexcept
{
	Release(memory);
}

void
operator delete[](void* memory) noexcept
{
	Release(memory);
}

void
operator delete(void* memory, size_t) noexcept
{
	Release(memory);
}

void
operator delete[](void* memory, size_t) noexcept
{
	Release(memory);
}
