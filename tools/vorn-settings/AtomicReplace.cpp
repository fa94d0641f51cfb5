#include "AtomicReplace.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Program.h"

namespace {

// The mode of files that set creates, less the umask.
const mode_t kNewFileMode = 0644;

class TemporaryFile {
public:
	~TemporaryFile()
	{
		if (fDescriptor >= 0)
			close(fDescriptor);
		if (!fPath.empty())
			unlink(fPath.c_str());
	}

	bool Create(const std::string& directory)
	{
		fPath = directory + "/.vorn-settings-XXXXXX";
		fDescriptor = mkostemp(fPath.data(), O_CLOEXEC);
		if (fDescriptor < 0)
			fPath.clear();
		return fDescriptor >= 0;
	}

	int Descriptor() const { return fDescriptor; }
	const std::string& Path() const { return fPath; }

	bool Close()
	{
		int descriptor = fDescriptor;
		fDescriptor = -1;
		return close(descriptor) == 0;
	}

	// The file now has another name: nothing is left to remove.
	void Release() { fPath.clear(); }

private:
	int fDescriptor = -1;
	std::string fPath;
};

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

bool
WriteAll(int descriptor, const std::vector<char>& bytes)
{
	size_t written = 0;
	while (written < bytes.size()) {
		ssize_t result = write(descriptor, bytes.data() + written, bytes.size() - written);
		if (result < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		written += size_t(result);
	}
	return true;
}

} // namespace

bool
ResolveTarget(const std::string& path, ReplaceTarget* target, std::string* error)
{
	struct stat status;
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
ReplaceFile(const ReplaceTarget& target, const std::vector<char>& bytes, std::string* error)
{
	std::string directory = DirectoryOf(target.path);
	TemporaryFile temporary;
	if (!temporary.Create(directory)) {
		*error = "cannot create a file in " + directory + ": " + ErrnoText(errno);
		return false;
	}

	mode_t mode;
	if (target.exists) {
		// Only root can give a file away: for anyone else the new file stays their own.
		if ((target.owner != geteuid() || target.group != getegid())
			&& fchown(temporary.Descriptor(), target.owner, target.group) != 0 && errno != EPERM) {
			*error = "cannot keep the file's owner: " + ErrnoText(errno);
			return false;
		}
		mode = target.mode;
	} else {
		mode_t mask = umask(0);
		umask(mask);
		mode = kNewFileMode & ~mask;
	}

	if (!WriteAll(temporary.Descriptor(), bytes) || fchmod(temporary.Descriptor(), mode) != 0
		|| fsync(temporary.Descriptor()) != 0 || !temporary.Close()) {
		*error = "cannot write " + temporary.Path() + ": " + ErrnoText(errno);
		return false;
	}
	if (rename(temporary.Path().c_str(), target.path.c_str()) != 0) {
		*error = "cannot replace the file: " + ErrnoText(errno);
		return false;
	}
	temporary.Release();

	// Makes the rename itself last; a file system that cannot sync a directory is no error.
	int directoryDescriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (directoryDescriptor >= 0) {
		fsync(directoryDescriptor);
		close(directoryDescriptor);
	}
	return true;
}
