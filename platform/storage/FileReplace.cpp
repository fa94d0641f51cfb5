#include "FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <Errors.h>

namespace BPrivate {

namespace {

status_t
LastError()
{
	return status_from_errno(errno);
}

status_t
WriteAll(int descriptor, const void* bytes, size_t size)
{
	const char* data = static_cast<const char*>(bytes);
	size_t written = 0;
	while (written < size) {
		ssize_t result
			= write(descriptor, data + written, std::min(size - written, size_t(SSIZE_MAX)));
		if (result < 0) {
			if (errno == EINTR)
				continue;
			return LastError();
		}
		if (result == 0)
			return B_DEVICE_FULL;
		written += size_t(result);
	}
	return B_OK;
}

// Gives a new file its owner (where allowed) and mode, writes bytes into it and, when asked,
// makes them reach the disk.
status_t
FillNewFile(int file, const ReplaceOptions& options, const void* bytes, size_t size)
{
	// One call, where asking who this process is first would take two; -1 changes nothing. The
	// mode comes after, since a change of owner clears the set-user-ID bit.
	if (fchown(file, options.owner, options.group) != 0 && errno != EPERM)
		return LastError();
	if (fchmod(file, options.mode) != 0)
		return LastError();
	status_t status = WriteAll(file, bytes, size);
	if (status == B_OK && options.sync && fsync(file) != 0)
		status = LastError();
	return status;
}

// Replaces the last six characters of name (its "XXXXXX") with letters and digits that differ
// from call to call, without a system call.
void
PickTemporaryName(std::string* name)
{
	static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
	static thread_local uint64_t sCount = 0;
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	uint64_t value = uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 30)
		^ (++sCount * 0x9E3779B97F4A7C15ull) ^ uint64_t(reinterpret_cast<uintptr_t>(&now));
	for (size_t i = name->size() - 6; i < name->size(); i++) {
		(*name)[i] = kLetters[value % (sizeof(kLetters) - 1)];
		value /= sizeof(kLetters) - 1;
	}
}

// Gives a file opened with O_TMPFILE a free name made from pattern (ending in "XXXXXX").
status_t
LinkUnnamedFile(int file, std::string* name)
{
	char source[32];
	std::snprintf(source, sizeof(source), "/proc/self/fd/%d", file);
	for (int attempt = 0; attempt < 100; attempt++) {
		PickTemporaryName(name);
		if (linkat(AT_FDCWD, source, AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0)
			return B_OK;
		if (errno != EEXIST)
			return LastError();
	}
	return B_FILE_EXISTS;
}

// Makes a rename in directory last; a file system that cannot sync a directory is no error.
void
SyncDirectory(const std::string& directory)
{
	int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (descriptor >= 0) {
		fsync(descriptor);
		close(descriptor);
	}
}

status_t
Replace(const std::string& target, const ReplaceOptions& options, const void* bytes, size_t size,
	int* descriptor, ReplaceStep* failedStep, bool mayBeUnnamed)
{
	std::string::size_type slash = target.rfind('/');
	std::string directory;
	std::string temporary;
	if (slash == std::string::npos) {
		directory = ".";
		temporary = "." + target;
	} else {
		directory = slash == 0 ? "/" : target.substr(0, slash);
		temporary = target.substr(0, slash + 1) + "." + target.substr(slash + 1);
	}
	temporary += ".XXXXXX";

	*failedStep = ReplaceStep::kCreate;
	int file = -1;
	if (mayBeUnnamed)
		file = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
	bool unnamed = file >= 0;
	if (!unnamed) {
		file = mkostemp(temporary.data(), O_CLOEXEC);
		if (file < 0)
			return LastError();
	}

	*failedStep = ReplaceStep::kFill;
	status_t status = FillNewFile(file, options, bytes, size);
	if (status == B_OK && unnamed && LinkUnnamedFile(file, &temporary) != B_OK) {
		// No name can be given to it (no /proc, say): written again as a named file.
		close(file);
		return Replace(target, options, bytes, size, descriptor, failedStep, false);
	}
	if (status == B_OK) {
		*failedStep = ReplaceStep::kRename;
		if (rename(temporary.c_str(), target.c_str()) != 0) {
			status = LastError();
			unlink(temporary.c_str());
		}
	} else if (!unnamed)
		unlink(temporary.c_str());
	if (status != B_OK) {
		close(file);
		return status;
	}
	if (options.sync)
		SyncDirectory(directory);
	*descriptor = file;
	return B_OK;
}

} // namespace

status_t
replace_file(const char* target, const ReplaceOptions& options, const void* bytes, size_t size,
	int* descriptor, ReplaceStep* failedStep)
{
	if (target == nullptr || descriptor == nullptr || (bytes == nullptr && size > 0))
		return B_BAD_VALUE;
	ReplaceStep step;
	status_t status = Replace(target, options, bytes, size, descriptor, &step, true);
	if (status != B_OK && failedStep != nullptr)
		*failedStep = step;
	return status;
}

} // namespace BPrivate
