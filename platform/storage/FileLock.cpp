#include "FileLock.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <Errors.h>
#include <OS.h>

#include "support/Interrupted.h"

namespace BPrivate {

namespace {

// The first retries come quickly, since most cycles on a settings file take microseconds;
// later ones back off, but not so far that a long waiter loses every race to newcomers.
const bigtime_t kFirstRetryDelay = 20;
const bigtime_t kLongestRetryDelay = 1000;

// The bound VORN_FILE_LOCK_TIMEOUT_MS sets, or none when it is unset or not a count.
bigtime_t
BoundFromEnvironment()
{
	const char* text = std::getenv("VORN_FILE_LOCK_TIMEOUT_MS");
	if (text == nullptr || *text == '\0')
		return kLongestTimeout;
	char* end = nullptr;
	errno = 0;
	long long milliseconds = std::strtoll(text, &end, 10);
	if (errno != 0 || *end != '\0' || milliseconds < 0 || milliseconds > INT64_MAX / 1000)
		return kLongestTimeout;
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
lock_file(int descriptor, bool exclusive, const Deadline& deadline, bool* waited)
{
	if (waited != nullptr)
		*waited = false;
	int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
	bigtime_t delay = kFirstRetryDelay;
	while (true) {
		if (retry_interrupted([&] { return flock(descriptor, operation); }) == 0)
			return B_OK;
		// NFS without a lock daemon, and some FUSE file systems, keep no locks.
		if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOTSUP || errno == EINVAL)
			return B_NOT_SUPPORTED;
		if (errno != EWOULDBLOCK)
			return status_from_errno(errno);
		if (waited != nullptr)
			*waited = true;

		bigtime_t left = deadline.Left();
		if (left == 0)
			return B_TIMED_OUT;
		snooze(std::min(delay, left));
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
	struct stat* info, bool* locked, bool* statted)
{
	Deadline deadline(file_lock_timeout(timeout));
	bool exclusive = (flags & O_ACCMODE) != O_RDONLY;
	while (true) {
		int file = retry_interrupted([&] { return open(path, flags, mode); });
		if (file < 0)
			return status_from_errno(errno);

		bool waited;
		status_t status = lock_file(file, exclusive, deadline, &waited);
		bool haveLock = status == B_OK;
		if (status == B_NOT_SUPPORTED)
			status = B_OK;
		if (status == B_OK && statted != nullptr && !waited) {
			*statted = false;
			*descriptor = file;
			*locked = haveLock;
			return B_OK;
		}
		if (statted != nullptr)
			*statted = true;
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
		if (deadline.Left() == 0)
			return B_TIMED_OUT;
	}
}

} // namespace BPrivate
