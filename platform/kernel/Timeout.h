// How the kits wait: a timeout in microseconds, where a long enough one means for ever.
//
// Plain values: any thread may use them.
#ifndef VORN_KERNEL_TIMEOUT_H
#define VORN_KERNEL_TIMEOUT_H

#include <SupportDefs.h>

namespace BPrivate {

// Longer waits than this (B_INFINITE_TIMEOUT among them) are waits for ever; it keeps deadline
// arithmetic from overflowing.
inline constexpr bigtime_t kLongestTimeout = bigtime_t(100) * 365 * 24 * 3600 * 1000000;

} // namespace BPrivate

#endif
