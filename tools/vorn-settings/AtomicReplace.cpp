/*
 * Finds the file an edit has to write and puts new contents in its place. ResolveTarget follows a
 * symbolic link and notes an existing file's owner, group and mode; ReplaceFile passes them on to
 * replace_file, so a target is resolved first and then replaced. Failures come back as text for
 * the user.
 */
#include "AtomicReplace.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <storage/FileReplace.h>

#include "Program.h"

namespace {

// The mode of files that set creates, less the umask.
const mode_t kNewFileMode = 0644;

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result is never empty.
std::string
DirectoryOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	if (slash == 0)
		return "/";
	return path.substr(0, slash);
}

} // namespace

bool
ResolveTarget(const std::string& path, ReplaceTarget* target, std::string* error)
{
	struct stat status;
	// lstat looks at the link itself, so a link to nothing is told apart from a path that is free.
	if (lstat(path.c_str(), &status) != 0) {
		if (errno != ENOENT) {
			*error = ErrnoText(errno);
			return false;
		}
		target->path = path;
		target->exists = false;
		return true;
	}

	target->path = path;
	if (S_ISLNK(status.st_mode)) {
		char* resolved = realpath(path.c_str(), nullptr);
		if (resolved == nullptr) {
			*error = errno == ENOENT ? "symbolic link to a missing file" : ErrnoText(errno);
			return false;
		}
		target->path = resolved;
		std::free(resolved);
		// status still describes the link, so it is filled again from the file the link leads to
		// before the checks below.
		if (stat(target->path.c_str(), &status) != 0) {
			*error = ErrnoText(errno);
			return false;
		}
	}
	if (S_ISDIR(status.st_mode)) {
		*error = ErrnoText(EISDIR);
		return false;
	}
	if (!S_ISREG(status.st_mode)) {
		*error = "not a regular file";
		return false;
	}
	target->exists = true;
	target->owner = status.st_uid;
	target->group = status.st_gid;
	target->mode = status.st_mode & 07777;
	return true;
}

bool
ReplaceFile(const ReplaceTarget& target, std::span<const char> bytes, bool locked,
	std::string* error)
{
	BPrivate::ReplaceOptions options;
	if (target.exists) {
		options.owner = target.owner;
		options.group = target.group;
		options.mode = target.mode;
	} else {
		// The umask can be read only by setting it, so it is put back at once; 0644 under a umask
		// of 027 gives 0640.
		mode_t mask = umask(0);
		umask(mask);
		options.mode = kNewFileMode & ~mask;
	}
	options.sync = true;
	options.locked = locked;

	int descriptor;
	BPrivate::ReplaceStep step;
	status_t status = BPrivate::replace_file(target.path.c_str(), options, bytes.data(),
		bytes.size(), &descriptor, &step);
	if (status != B_OK) {
		switch (step) {
			case BPrivate::ReplaceStep::kCreate:
				*error = "cannot create a file in " + DirectoryOf(target.path) + ": "
					+ StatusText(status);
				break;
			case BPrivate::ReplaceStep::kFill:
				*error = "cannot write the new file: " + StatusText(status);
				break;
			case BPrivate::ReplaceStep::kRename:
				*error = "cannot replace the file: " + StatusText(status);
				break;
		}
		return false;
	}
	close(descriptor);
	return true;
}
