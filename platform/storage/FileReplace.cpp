#include "FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Errors.h>

#include "support/Interrupted.h"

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
		ssize_t result = retry_interrupted([&] {
			return write(descriptor, data + written, std::min(size - written, size_t(SSIZE_MAX)));
		});
		if (result < 0)
			return LastError();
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
	// The data and the size that reads it back; the rest of the inode goes with the directory's
	// sync after the rename.
	if (status == B_OK && options.sync && retry_interrupted([&] { return fdatasync(file); }) != 0)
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

// The name of the new file beside target: ".name" and a suffix, fixed for a locked replace,
// "XXXXXX" (to be made free) otherwise.
std::string
ReplacementName(const std::string& target, bool locked)
{
	std::string::size_type slash = target.rfind('/');
	std::string name = slash == std::string::npos
		? "." + target
		: target.substr(0, slash + 1) + "." + target.substr(slash + 1);
	return name + (locked ? ".vorn-new" : ".XXXXXX");
}

// Gives a file opened with O_TMPFILE the name: the fixed one, in place of one a dead writer
// left, or a free one made from the pattern (ending in "XXXXXX").
status_t
LinkUnnamedFile(int file, std::string* name, bool locked)
{
	char source[32];
	std::snprintf(source, sizeof(source), "/proc/self/fd/%d", file);
	for (int attempt = 0; attempt < 100; attempt++) {
		if (!locked)
			PickTemporaryName(name);
		if (linkat(AT_FDCWD, source, AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0)
			return B_OK;
		if (errno != EEXIST)
			return LastError();
		if (locked && unlink(name->c_str()) != 0 && errno != ENOENT)
			return LastError();
	}
	return B_FILE_EXISTS;
}

// Makes a named new file: the fixed name (taking the place of one a dead writer left), or a
// free one.
int
CreateNamedFile(std::string* name, bool locked)
{
	if (!locked)
		return mkostemp(name->data(), O_CLOEXEC);
	int file = -1;
	for (int attempt = 0; attempt < 100 && file < 0; attempt++) {
		file = retry_interrupted(
			[&] { return open(name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
		if (file < 0 && (errno != EEXIST || (unlink(name->c_str()) != 0 && errno != ENOENT)))
			return -1;
	}
	return file;
}

// Makes a rename in directory last; a file system that cannot sync a directory is no error.
void
SyncDirectory(const std::string& directory)
{
	int descriptor = retry_interrupted(
		[&] { return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
	if (descriptor >= 0) {
		retry_interrupted([&] { return fsync(descriptor); });
		close(descriptor);
	}
}

status_t
Replace(const std::string& target, const ReplaceOptions& options, const void* bytes, size_t size,
	int* descriptor, ReplaceStep* failedStep, bool mayBeUnnamed)
{
	std::string::size_type slash = target.rfind('/');
	std::string directory = ".";
	if (slash != std::string::npos)
		directory = slash == 0 ? "/" : target.substr(0, slash);
	std::string temporary = ReplacementName(target, options.locked);

	*failedStep = ReplaceStep::kCreate;
	status_t status = check_file_size_limit(off_t(size));
	if (status != B_OK)
		return status;
	int file = -1;
	if (mayBeUnnamed) {
		file = retry_interrupted(
			[&] { return open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
	}
	bool unnamed = file >= 0;
	if (!unnamed) {
		file = CreateNamedFile(&temporary, options.locked);
		if (file < 0)
			return LastError();
	}

	*failedStep = ReplaceStep::kFill;
	status = FillNewFile(file, options, bytes, size);
	if (status == B_OK && unnamed && LinkUnnamedFile(file, &temporary, options.locked) != B_OK) {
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

void
remove_dead_replacement(const char* target)
{
	unlink(ReplacementName(target, true).c_str());
}

status_t
check_file_size_limit(off_t end)
{
	struct rlimit limit;
	if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
		return B_OK;
	return uint64_t(end) > uint64_t(limit.rlim_cur) ? B_FILE_TOO_LARGE : B_OK;
}

} // namespace BPrivate
