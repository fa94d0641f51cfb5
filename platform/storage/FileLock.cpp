#include "FileLock.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <Errors.h>

namespace BPrivate {

namespace {

// The first retries come quickly, since most cycles on a settings file take microseconds;
// later ones back off, but not so far that a long waiter loses every race to newcomers.
const bigtime_t kFirstRetryDelay = 20;
const bigtime_t kLongestRetryDelay = 1000;
const bigtime_t kNoDeadline = INT64_MAX;

// Microseconds of the monotonic clock, as the kernel kit's system_time() counts them.
bigtime_t
Now()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void
Sleep(bigtime_t microseconds)
{
	struct timespec left = {time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
	while (nanosleep(&left, &left) != 0 && errno == EINTR) {
	}
}

// The bound VORN_FILE_LOCK_TIMEOUT_MS sets, or none when it is unset or not a count.
bigtime_t
BoundFromEnvironment()
{
	const char* text = std::getenv("VORN_FILE_LOCK_TIMEOUT_MS");
	if (text == nullptr || *text == '\0')
		return kNoDeadline;
	char* end = nullptr;
	errno = 0;
	long long milliseconds = std::strtoll(text, &end, 10);
	if (errno != 0 || *end != '\0' || milliseconds < 0 || milliseconds > INT64_MAX / 1000)
		return kNoDeadline;
	return bigtime_t(milliseconds) * 1000;
}

} // namespace

bigtime_t
file_lock_timeout(bigtime_t timeout)
{
	static const bigtime_t sBound = BoundFromEnvironment();
	return std::min(timeout, sBound);
}

status_t
lock_file(int descriptor, bool exclusive, bigtime_t deadline, bool* waited)
{
	if (waited != nullptr)
		*waited = false;
	int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
	bigtime_t delay = kFirstRetryDelay;
	while (true) {
		if (flock(descriptor, operation) == 0)
			return B_OK;
		if (errno == EINTR)
			continue;
		// NFS without a lock daemon, and some FUSE file systems, keep no locks.
		if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOTSUP || errno == EINVAL)
			return B_NOT_SUPPORTED;
		if (errno != EWOULDBLOCK)
			return status_from_errno(errno);
		if (waited != nullptr)
			*waited = true;

		bigtime_t now = Now();
		if (now >= deadline)
			return B_TIMED_OUT;
		Sleep(std::min(delay, deadline - now));
		delay = std::min(delay * 2, kLongestRetryDelay);
	}
}

bool
path_names_file(const char* path, const struct stat& info, bool waited)
{
	if (info.st_nlink == 0)
		return false;
	// The common case costs nothing. (A file with one name may have been moved away instead;
	// a later open of the path then simply finds what is there.)
	if (info.st_nlink == 1 && !waited)
		return true;
	struct stat current;
	if (stat(path, &current) != 0)
		return false;
	return current.st_dev == info.st_dev && current.st_ino == info.st_ino;
}

status_t
open_locked_file(const char* path, int flags, mode_t mode, bigtime_t timeout, int* descriptor,
	struct stat* info, bool* locked)
{
	timeout = file_lock_timeout(timeout);
	bigtime_t now = Now();
	bigtime_t deadline = timeout >= kNoDeadline - now ? kNoDeadline : now + timeout;
	bool exclusive = (flags & O_ACCMODE) != O_RDONLY;
	while (true) {
		int file;
		do {
			file = open(path, flags, mode);
		} while (file < 0 && errno == EINTR);
		if (file < 0)
			return status_from_errno(errno);

		bool waited;
		status_t status = lock_file(file, exclusive, deadline, &waited);
		bool haveLock = status == B_OK;
		if (status == B_NOT_SUPPORTED)
			status = B_OK;
		if (status == B_OK && fstat(file, info) != 0)
			status = status_from_errno(errno);
		if (status != B_OK) {
			close(file);
			return status;
		}
		// Where nothing is locked, nothing says that a rename is done; the file is taken
		// as it is.
		if (!haveLock || path_names_file(path, *info, waited)) {
			*descriptor = file;
			*locked = haveLock;
			return B_OK;
		}
		close(file);
		if (Now() >= deadline)
			return B_TIMED_OUT;
	}
}

} // namespace BPrivate
