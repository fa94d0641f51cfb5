#include <File.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const size_t kZeroChunkSize = 64 * 1024;

status_t
LastError()
{
	return status_from_errno(errno);
}

// The open(2) flags for an open mode, or B_BAD_VALUE for a mode that makes no sense.
status_t
OpenFlags(uint32 openMode, int* flags)
{
	int result = O_CLOEXEC;
	switch (openMode & B_ACCESS_MODE_MASK) {
		case B_READ_ONLY:
			result |= O_RDONLY;
			break;
		case B_WRITE_ONLY:
			result |= O_WRONLY;
			break;
		case B_READ_WRITE:
			result |= O_RDWR;
			break;
		default:
			return B_BAD_VALUE;
	}
	if ((openMode & B_CREATE_FILE) != 0) {
		result |= O_CREAT;
		if ((openMode & B_FAIL_IF_EXISTS) != 0)
			result |= O_EXCL;
	}
	if ((openMode & B_ERASE_FILE) != 0) {
		// Linux would truncate even a file opened for reading only; refuse that instead.
		if ((openMode & B_ACCESS_MODE_MASK) == B_READ_ONLY)
			return B_BAD_VALUE;
		result |= O_TRUNC;
	}
	// Not O_APPEND: that would send every write, even WriteAt, to the end of the file.
	*flags = result;
	return B_OK;
}

// The checks every read and write makes, in the order of their results, then the call,
// repeated when a signal cut it short.
template<typename Transfer>
ssize_t
TransferBytes(int descriptor, bool allowed, bool validPosition, const void* buffer, size_t size,
	Transfer transfer)
{
	if (descriptor < 0)
		return B_NO_INIT;
	if (!allowed)
		return B_NOT_ALLOWED;
	if (!validPosition || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	ssize_t result;
	do {
		result = transfer(std::min(size, size_t(SSIZE_MAX)));
	} while (result < 0 && errno == EINTR);
	return result < 0 ? ssize_t(LastError()) : result;
}

} // namespace

BFile::BFile()
	:
	fDescriptor(-1),
	fMode(0),
	fStatus(B_NO_INIT)
{
}

BFile::BFile(const char* path, uint32 openMode)
	:
	fDescriptor(-1),
	fMode(0),
	fStatus(B_NO_INIT)
{
	SetTo(path, openMode);
}

BFile::~BFile()
{
	Unset();
}

status_t
BFile::SetTo(const char* path, uint32 openMode)
{
	Unset();

	if (path == nullptr) {
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	int flags = 0;
	status_t status = OpenFlags(openMode, &flags);
	if (status != B_OK) {
		fStatus = status;
		return fStatus;
	}

	// O_NONBLOCK keeps the open from waiting for the other end of a FIFO; such a file is
	// refused below.
	int descriptor;
	do {
		descriptor = open(path, flags | O_NONBLOCK, 0644);
	} while (descriptor < 0 && errno == EINTR);
	if (descriptor < 0) {
		fStatus = LastError();
		return fStatus;
	}

	struct stat info;
	if (fstat(descriptor, &info) != 0)
		status = LastError();
	else if (S_ISDIR(info.st_mode))
		status = B_IS_A_DIRECTORY;
	else if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode))
		status = B_BAD_TYPE;
	else if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
		status = LastError();
	else if ((openMode & B_OPEN_AT_END) != 0 && lseek(descriptor, 0, SEEK_END) < 0)
		status = LastError();

	if (status != B_OK) {
		close(descriptor);
		fStatus = status;
		return fStatus;
	}

	fDescriptor = descriptor;
	fMode = openMode;
	fStatus = B_OK;
	return B_OK;
}

void
BFile::Unset()
{
	if (fDescriptor >= 0) {
		// Not retried on EINTR: on Linux the descriptor is released either way.
		close(fDescriptor);
	}
	fDescriptor = -1;
	fMode = 0;
	fStatus = B_NO_INIT;
}

status_t
BFile::InitCheck() const
{
	return fStatus;
}

bool
BFile::IsReadable() const
{
	uint32 access = fMode & B_ACCESS_MODE_MASK;
	return fDescriptor >= 0 && (access == B_READ_ONLY || access == B_READ_WRITE);
}

bool
BFile::IsWritable() const
{
	uint32 access = fMode & B_ACCESS_MODE_MASK;
	return fDescriptor >= 0 && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}

ssize_t
BFile::Read(void* buffer, size_t size)
{
	return TransferBytes(fDescriptor, IsReadable(), true, buffer, size,
		[&](size_t bytes) { return read(fDescriptor, buffer, bytes); });
}

ssize_t
BFile::Write(const void* buffer, size_t size)
{
	return TransferBytes(fDescriptor, IsWritable(), true, buffer, size,
		[&](size_t bytes) { return write(fDescriptor, buffer, bytes); });
}

ssize_t
BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	return TransferBytes(fDescriptor, IsReadable(), position >= 0, buffer, size,
		[&](size_t bytes) { return pread(fDescriptor, buffer, bytes, position); });
}

ssize_t
BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	return TransferBytes(fDescriptor, IsWritable(), position >= 0, buffer, size,
		[&](size_t bytes) { return pwrite(fDescriptor, buffer, bytes, position); });
}

off_t
BFile::Seek(off_t position, uint32 seekMode)
{
	if (fDescriptor < 0)
		return B_NO_INIT;
	if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
		return B_BAD_VALUE;
	off_t result = lseek(fDescriptor, position, int(seekMode));
	return result < 0 ? off_t(LastError()) : result;
}

off_t
BFile::Position() const
{
	if (fDescriptor < 0)
		return B_NO_INIT;
	off_t result = lseek(fDescriptor, 0, SEEK_CUR);
	return result < 0 ? off_t(LastError()) : result;
}

status_t
BFile::SetSize(off_t size)
{
	if (fDescriptor < 0)
		return B_NO_INIT;
	if (!IsWritable())
		return B_NOT_ALLOWED;
	if (size < 0)
		return B_BAD_VALUE;
	int result;
	do {
		result = ftruncate(fDescriptor, size);
	} while (result != 0 && errno == EINTR);
	return result != 0 ? LastError() : B_OK;
}

status_t
BFile::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	if (fDescriptor < 0)
		return B_NO_INIT;
	struct stat info;
	if (fstat(fDescriptor, &info) != 0)
		return LastError();
	*size = info.st_size;
	return B_OK;
}

// posix_fallocate() gives the guarantee itself: it allocates the blocks of [0, size) without
// changing a byte that is there, and glibc emulates it on file systems without fallocate by
// writing a zero into each block that reads as zero. Should it still answer that the file
// system cannot do it, the gap past the old end is written with zeros here, which reserves
// room just as well for the bytes that are new. On any failure the file is cut back to its
// old size, so the bytes it held stay as they were and nothing half-reserved is left behind.
status_t
BFile::Preallocate(off_t size)
{
	if (fDescriptor < 0)
		return B_NO_INIT;
	if (!IsWritable())
		return B_NOT_ALLOWED;
	if (size < 0)
		return B_BAD_VALUE;

	struct stat info;
	if (fstat(fDescriptor, &info) != 0)
		return LastError();
	if (!S_ISREG(info.st_mode))
		return B_NOT_SUPPORTED;
	off_t oldSize = info.st_size;
	if (oldSize >= size)
		return B_OK;

	int error;
	do {
		error = posix_fallocate(fDescriptor, 0, size);
	} while (error == EINTR);

	if (error == EOPNOTSUPP || error == EINVAL)
		error = _WriteZeros(oldSize, size);

	if (error == 0)
		return B_OK;

	// A failed allocation may still have moved the end of the file.
	if (fstat(fDescriptor, &info) == 0 && info.st_size != oldSize) {
		while (ftruncate(fDescriptor, oldSize) != 0 && errno == EINTR) {
		}
	}
	return status_from_errno(error);
}

status_t
BFile::Sync()
{
	if (fDescriptor < 0)
		return B_NO_INIT;
	return fsync(fDescriptor) != 0 ? LastError() : B_OK;
}

// Writes zeros over [from, to); returns 0 or the errno value of the failing write.
int
BFile::_WriteZeros(off_t from, off_t to)
{
	static const char kZeros[kZeroChunkSize] = {};
	off_t position = from;
	while (position < to) {
		size_t count = size_t(std::min(off_t(kZeroChunkSize), to - position));
		ssize_t written = pwrite(fDescriptor, kZeros, count, position);
		if (written < 0) {
			if (errno == EINTR)
				continue;
			return errno;
		}
		if (written == 0)
			return ENOSPC;
		position += written;
	}
	return 0;
}
