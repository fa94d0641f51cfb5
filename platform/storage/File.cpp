#include <File.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileLock.h"
#include "FileState.h"
#include "FileReplace.h"
#include "support/Interrupted.h"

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
	// As on the platform: every write, WriteAt's too, goes to the end as it is then.
	if ((openMode & B_OPEN_AT_END) != 0)
		result |= O_APPEND;
	*flags = result;
	return B_OK;
}

// Writes zeros over [from, to); returns 0 or the errno value of the failing write.
int
WriteZeros(int descriptor, off_t from, off_t to)
{
	static const char kZeros[kZeroChunkSize] = {};
	off_t position = from;
	while (position < to) {
		size_t count = size_t(std::min(off_t(kZeroChunkSize), to - position));
		ssize_t written = BPrivate::retry_interrupted(
			[&] { return pwrite(descriptor, kZeros, count, position); });
		if (written < 0)
			return errno;
		if (written == 0)
			return ENOSPC;
		position += written;
	}
	return 0;
}

// posix_fallocate() gives the guarantee itself: it allocates the blocks of [0, size) without
// changing a byte that is there, and glibc emulates it on file systems without fallocate by
// writing a zero into each block that reads as zero. Should it still answer that the file
// system cannot do it, the gap past the old end is written with zeros here, which reserves
// room just as well for the bytes that are new. On any failure the file is cut back to its
// old size, so the bytes it held stay as they were and nothing half-reserved is left behind.
//
// A file that is long enough and has as many blocks as bytes has no hole and needs nothing,
// which is the common case and costs no system call. One with a hole anywhere is reserved
// over [0, size) each time: the hole may lie under the bytes to come.
status_t
ReserveBlocks(int descriptor, const struct stat& info, off_t size)
{
	off_t oldSize = info.st_size;
	if (oldSize >= size && off_t(info.st_blocks) * 512 >= oldSize)
		return B_OK;

	int error;
	do {
		error = posix_fallocate(descriptor, 0, size);
	} while (error == EINTR);

	if (error == EOPNOTSUPP || error == EINVAL)
		error = oldSize < size ? WriteZeros(descriptor, oldSize, size) : 0;

	if (error == 0)
		return B_OK;

	// A failed allocation may still have moved the end of the file.
	struct stat after;
	if (fstat(descriptor, &after) == 0 && after.st_size != oldSize)
		BPrivate::retry_interrupted([&] { return ftruncate(descriptor, oldSize); });
	return status_from_errno(error);
}

// The file a rename over path must replace: the target of a symbolic link, else path itself.
status_t
ReplacedPath(const std::string& path, std::string* target)
{
	char buffer[PATH_MAX];
	if (readlink(path.c_str(), buffer, sizeof(buffer)) < 0) {
		if (errno != EINVAL)
			return LastError();
		*target = path;
		return B_OK;
	}
	char* resolved = realpath(path.c_str(), nullptr);
	if (resolved == nullptr)
		return LastError();
	*target = resolved;
	std::free(resolved);
	return B_OK;
}

// How CommitUpdate writes: bytes the file already holds go in place, unsynced, at any size,
// since rewriting a sector with what it holds cannot tear it; a change within one sector of a
// file that does not grow goes in place and is synced, since a sector is written whole or not
// at all; a message of one sector that grows a file that is not empty goes in place once the
// file's new size (zeros after the old message, which still reads as it did) is on the disk;
// anything else goes to a new file, synced, renamed over the old one (docs/durability.md).
enum class WriteKind {
	kSame,
	kOneSector,
	kGrowSector,
	kNewFile,
};

const size_t kSectorSize = 512;

// Whether bytes are the start of current; bytes given as current's own need no comparing.
bool
SameBytes(const void* bytes, size_t size, const void* current, size_t currentSize)
{
	return size <= currentSize
		&& (bytes == current || size == 0 || std::memcmp(bytes, current, size) == 0);
}

WriteKind
ChooseWrite(const struct stat& info, const void* bytes, size_t size, const void* current,
	size_t currentSize)
{
	const char* next = static_cast<const char*>(bytes);
	const char* held = static_cast<const char*>(current);
	if (SameBytes(bytes, size, current, currentSize))
		return WriteKind::kSame;
	size_t common = std::min(size, currentSize);
	size_t first = size_t(std::mismatch(next, next + common, held).first - next);
	// A file of no bytes, or one that grows, needs its new size to reach the disk with the bytes;
	// zeros after a message are no damage, but a file of nothing else would be.
	if (off_t(size) > info.st_size || info.st_size == 0) {
		return size <= kSectorSize && info.st_size > 0 ? WriteKind::kGrowSector
													   : WriteKind::kNewFile;
	}
	size_t last = size;
	if (size <= currentSize) {
		while (last > first && next[last - 1] == held[last - 1])
			last--;
	}
	return first / kSectorSize == (last - 1) / kSectorSize ? WriteKind::kOneSector
														   : WriteKind::kNewFile;
}

// Writes bytes at the start of the file at path through a second open, with one write, and
// syncs them when asked. A write that a fatal signal cuts short leaves a prefix of the bytes,
// which for bytes that differ from the file's in one sector at most is the old content or the
// new.
status_t
WriteInPlace(const std::string& path, const void* bytes, size_t size, bool sync, int* descriptor)
{
	int file = BPrivate::retry_interrupted(
		[&] { return open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644); });
	if (file < 0)
		return LastError();
	ssize_t written = BPrivate::retry_interrupted([&] { return write(file, bytes, size); });
	status_t status = B_OK;
	if (written < 0 || size_t(written) != size)
		status = written < 0 ? LastError() : B_PARTIAL_WRITE;
	else if (sync && BPrivate::retry_interrupted([&] { return fdatasync(file); }) != 0)
		status = LastError();
	if (status != B_OK) {
		close(file);
		return status;
	}
	*descriptor = file;
	return B_OK;
}

// Replaces the file at path (the file a symbolic link names) by a new one holding bytes, with
// the old one's owner and mode, durably.
status_t
ReplaceWhole(const std::string& path, const struct stat& info, const void* bytes, size_t size,
	int* descriptor)
{
	try {
		std::string target;
		status_t status = ReplacedPath(path, &target);
		if (status != B_OK)
			return status;
		BPrivate::ReplaceOptions options;
		options.owner = info.st_uid;
		options.group = info.st_gid;
		options.mode = info.st_mode & 07777;
		options.sync = true;
		options.locked = true;
		return BPrivate::replace_file(target.c_str(), options, bytes, size, descriptor);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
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
	ssize_t result
		= BPrivate::retry_interrupted([&] { return transfer(std::min(size, size_t(SSIZE_MAX))); });
	return result < 0 ? ssize_t(LastError()) : result;
}

} // namespace

BFile::BFile() : fState(std::make_unique<State>())
{
}

BFile::BFile(const char* path, uint32 openMode) : fState(std::make_unique<State>())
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
		fState->status = B_BAD_VALUE;
		return fState->status;
	}
	int flags = 0;
	status_t status = OpenFlags(openMode, &flags);
	if (status != B_OK) {
		fState->status = status;
		return fState->status;
	}

	// O_NONBLOCK keeps the open from waiting for the other end of a FIFO; such a file is
	// refused below. A regular file ignores the flag, so only a device has it cleared.
	int descriptor
		= BPrivate::retry_interrupted([&] { return open(path, flags | O_NONBLOCK, 0644); });
	if (descriptor < 0) {
		fState->status = LastError();
		return fState->status;
	}

	struct stat info;
	if (fstat(descriptor, &info) != 0)
		status = LastError();
	else if (S_ISDIR(info.st_mode))
		status = B_IS_A_DIRECTORY;
	else if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode))
		status = B_BAD_TYPE;
	else if (S_ISCHR(info.st_mode)
		&& fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
		status = LastError();
	else if ((openMode & B_OPEN_AT_END) != 0 && lseek(descriptor, 0, SEEK_END) < 0)
		status = LastError();

	if (status != B_OK) {
		close(descriptor);
		fState->status = status;
		return fState->status;
	}

	fState->descriptor = descriptor;
	fState->mode = openMode;
	fState->status = B_OK;
	return B_OK;
}

status_t
BFile::SetToLocked(const char* path, uint32 openMode, bigtime_t timeout, off_t* size)
{
	return _SetToLocked(path, openMode, timeout, size, false);
}

status_t
BFile::BeginUpdate(const char* path, uint32 openMode, bigtime_t timeout)
{
	return _SetToLocked(path, openMode, timeout, nullptr, true);
}

status_t
BFile::_SetToLocked(const char* path, uint32 openMode, bigtime_t timeout, off_t* size, bool lazily)
{
	_Close();

	if (path == nullptr || timeout < 0) {
		fState->status = B_BAD_VALUE;
		return fState->status;
	}
	int flags = 0;
	status_t status = OpenFlags(openMode, &flags);
	if (status != B_OK) {
		fState->status = status;
		return fState->status;
	}
	// Emptied under the lock, not by the open: another update may still be reading it.
	bool erase = (flags & O_TRUNC) != 0;
	flags &= ~O_TRUNC;
	lazily = lazily && !erase && (openMode & B_OPEN_AT_END) == 0
		&& (openMode & B_ACCESS_MODE_MASK) != B_READ_ONLY;

	BPrivate::FileUpdate* update = new (std::nothrow) BPrivate::FileUpdate;
	if (update == nullptr) {
		fState->status = B_NO_MEMORY;
		return fState->status;
	}
	int descriptor;
	bool locked;
	status = BPrivate::open_locked_file(path, flags | O_NONBLOCK, 0644, timeout, &descriptor,
		&update->info, &locked, lazily ? &update->statted : nullptr);
	if (status == B_OK && update->statted) {
		if (S_ISDIR(update->info.st_mode))
			status = B_IS_A_DIRECTORY;
		else if (!S_ISREG(update->info.st_mode))
			status = B_BAD_TYPE;
		else if (erase && ftruncate(descriptor, 0) != 0)
			status = LastError();
		else if ((openMode & B_OPEN_AT_END) != 0 && lseek(descriptor, 0, SEEK_END) < 0)
			status = LastError();
		if (status == B_OK && erase) {
			update->info.st_size = 0;
			update->info.st_blocks = 0;
		}
		if (status != B_OK)
			close(descriptor);
	}
	if (status == B_OK) {
		try {
			update->path = path;
		} catch (const std::bad_alloc&) {
			close(descriptor);
			status = B_NO_MEMORY;
		}
	}
	if (status != B_OK) {
		delete update;
		fState->status = status;
		return fState->status;
	}

	fState->descriptor = descriptor;
	fState->mode = openMode;
	fState->status = B_OK;
	fState->update = update;
	if (size != nullptr)
		*size = update->info.st_size;
	return B_OK;
}

status_t
BFile::CommitUpdate(const void* bytes, size_t size, const void* current, size_t currentSize)
{
	if (fState->descriptor < 0 || fState->update == nullptr)
		return B_NO_INIT;
	if (!IsWritable())
		return B_NOT_ALLOWED;
	if ((bytes == nullptr && size > 0) || (current == nullptr && currentSize > 0))
		return B_BAD_VALUE;
	if (size > size_t(INT64_MAX))
		return B_FILE_TOO_LARGE;

	// An update begun lazily learns its file only for a change; bytes it read go back through
	// the descriptor it locked.
	if (!fState->update->statted) {
		if (SameBytes(bytes, size, current, currentSize))
			return _RewriteLocked(bytes, size, bytes != current);
		status_t status = _CheckLazyUpdate();
		if (status != B_OK)
			return status;
	}

	int newDescriptor = -1;
	status_t status;
	switch (ChooseWrite(fState->update->info, bytes, size, current, currentSize)) {
		case WriteKind::kSame:
			status = BPrivate::check_file_size_limit(off_t(size));
			if (status == B_OK)
				status = WriteInPlace(fState->update->path, bytes, size, false, &newDescriptor);
			// Bytes given as current's own are the caller's last write, found again: no writer
			// came since to die and leave a new file.
			if (status == B_OK && bytes != current)
				BPrivate::remove_dead_replacement(fState->update->path.c_str());
			break;
		case WriteKind::kOneSector:
		case WriteKind::kGrowSector:
			status = BPrivate::check_file_size_limit(off_t(size));
			if (status == B_OK)
				status = ReserveBlocks(fState->descriptor, fState->update->info, off_t(size));
			// The new size first, so that the bytes can never reach the disk without it.
			if (status == B_OK && off_t(size) > fState->update->info.st_size
				&& BPrivate::retry_interrupted([&] { return fdatasync(fState->descriptor); })
					!= 0) {
				status = LastError();
				BPrivate::retry_interrupted(
					[&] { return ftruncate(fState->descriptor, fState->update->info.st_size); });
			}
			if (status == B_OK)
				status = WriteInPlace(fState->update->path, bytes, size, true, &newDescriptor);
			if (status == B_OK)
				BPrivate::remove_dead_replacement(fState->update->path.c_str());
			break;
		case WriteKind::kNewFile:
			status = ReplaceWhole(fState->update->path, fState->update->info, bytes, size,
				&newDescriptor);
			break;
	}
	if (status != B_OK)
		return status;

	// Closing the locked descriptor ends the lock; updates that waited for it find the new
	// content, or see that the path names a new file.
	_Close();
	fState->descriptor = newDescriptor;
	fState->mode = B_READ_WRITE;
	fState->status = B_OK;
	return B_OK;
}

// The fstat an update begun lazily did not make: the file must be a regular one, and still the
// one the path names.
status_t
BFile::_CheckLazyUpdate()
{
	struct stat info;
	if (fstat(fState->descriptor, &info) != 0)
		return LastError();
	if (S_ISDIR(info.st_mode))
		return B_IS_A_DIRECTORY;
	if (!S_ISREG(info.st_mode))
		return B_BAD_TYPE;
	if (!BPrivate::path_names_file(fState->update->path.c_str(), info, false))
		return B_INTERRUPTED;
	fState->update->info = info;
	fState->update->statted = true;
	return B_OK;
}

// Writes bytes, which the file already holds, over its start through the locked descriptor: a
// file renamed over the path meanwhile is not touched. Then lets the lock go and keeps the file.
status_t
BFile::_RewriteLocked(const void* bytes, size_t size, bool lookForDead)
{
	status_t status = BPrivate::check_file_size_limit(off_t(size));
	if (status != B_OK)
		return status;
	ssize_t written
		= BPrivate::retry_interrupted([&] { return pwrite(fState->descriptor, bytes, size, 0); });
	if (written < 0 || size_t(written) != size)
		return written < 0 ? LastError() : B_PARTIAL_WRITE;
	if (lookForDead)
		BPrivate::remove_dead_replacement(fState->update->path.c_str());
	// Where nothing was locked, nothing is let go.
	BPrivate::retry_interrupted([&] { return flock(fState->descriptor, LOCK_UN); });
	fState->EndUpdate();
	fState->mode = B_READ_WRITE;
	return B_OK;
}

void
BFile::Unset()
{
	_Close();
	fState->committed.clear();
}

// Closes the file and ends its update, keeping the bytes of the updates for the next one.
void
BFile::_Close()
{
	if (fState->descriptor >= 0) {
		// Not retried on EINTR: on Linux the descriptor is released either way.
		close(fState->descriptor);
	}
	fState->descriptor = -1;
	fState->mode = 0;
	fState->status = B_NO_INIT;
	fState->EndUpdate();
}

status_t
BFile::InitCheck() const
{
	return fState->status;
}

bool
BFile::IsReadable() const
{
	uint32 access = fState->mode & B_ACCESS_MODE_MASK;
	return fState->descriptor >= 0 && (access == B_READ_ONLY || access == B_READ_WRITE);
}

bool
BFile::IsWritable() const
{
	uint32 access = fState->mode & B_ACCESS_MODE_MASK;
	return fState->descriptor >= 0 && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}

ssize_t
BFile::Read(void* buffer, size_t size)
{
	return TransferBytes(fState->descriptor, IsReadable(), true, buffer, size,
		[&](size_t bytes) { return read(fState->descriptor, buffer, bytes); });
}

ssize_t
BFile::Write(const void* buffer, size_t size)
{
	return TransferBytes(fState->descriptor, IsWritable(), true, buffer, size,
		[&](size_t bytes) { return write(fState->descriptor, buffer, bytes); });
}

ssize_t
BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	return TransferBytes(fState->descriptor, IsReadable(), position >= 0, buffer, size,
		[&](size_t bytes) { return pread(fState->descriptor, buffer, bytes, position); });
}

ssize_t
BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	return TransferBytes(fState->descriptor, IsWritable(), position >= 0, buffer, size,
		[&](size_t bytes) { return pwrite(fState->descriptor, buffer, bytes, position); });
}

off_t
BFile::Seek(off_t position, uint32 seekMode)
{
	if (fState->descriptor < 0)
		return B_NO_INIT;
	if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
		return B_BAD_VALUE;
	off_t result = lseek(fState->descriptor, position, int(seekMode));
	return result < 0 ? off_t(LastError()) : result;
}

off_t
BFile::Position() const
{
	if (fState->descriptor < 0)
		return B_NO_INIT;
	off_t result = lseek(fState->descriptor, 0, SEEK_CUR);
	return result < 0 ? off_t(LastError()) : result;
}

status_t
BFile::SetSize(off_t size)
{
	if (fState->descriptor < 0)
		return B_NO_INIT;
	if (!IsWritable())
		return B_NOT_ALLOWED;
	if (size < 0)
		return B_BAD_VALUE;
	int result = BPrivate::retry_interrupted([&] { return ftruncate(fState->descriptor, size); });
	return result != 0 ? LastError() : B_OK;
}

status_t
BFile::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	if (fState->descriptor < 0)
		return B_NO_INIT;
	struct stat info;
	if (fstat(fState->descriptor, &info) != 0)
		return LastError();
	*size = info.st_size;
	return B_OK;
}

status_t
BFile::Preallocate(off_t size)
{
	if (fState->descriptor < 0)
		return B_NO_INIT;
	if (!IsWritable())
		return B_NOT_ALLOWED;
	if (size < 0)
		return B_BAD_VALUE;

	struct stat info;
	if (fstat(fState->descriptor, &info) != 0)
		return LastError();
	if (!S_ISREG(info.st_mode))
		return B_NOT_SUPPORTED;
	return ReserveBlocks(fState->descriptor, info, size);
}

status_t
BFile::Sync()
{
	if (fState->descriptor < 0)
		return B_NO_INIT;
	return fsync(fState->descriptor) != 0 ? LastError() : B_OK;
}
