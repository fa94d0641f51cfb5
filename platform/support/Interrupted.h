// Retrying a system call that a signal cut short: the one loop every caller of read, write,
// open and the rest would otherwise write out for itself.
#ifndef VORN_SUPPORT_INTERRUPTED_H
#define VORN_SUPPORT_INTERRUPTED_H

#include <cerrno>

namespace BPrivate {

// Calls call() until it gives anything but -1 with errno EINTR, and returns what it gave last
// (errno then still tells a failure's reason).
template<typename Call>
auto
retry_interrupted(Call call)
{
	auto result = call();
	while (result == -1 && errno == EINTR)
		result = call();
	return result;
}

} // namespace BPrivate

#endif
