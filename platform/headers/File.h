/// \file
/// BFile: a regular file opened by path, read and written as a positioned stream.
///
/// A BFile holds at most one open file; SetTo and the destructor close it. A BFile is used by one
/// thread at a time.
///
/// SetToLocked and CommitUpdate make one update of a file (read it, write it back) that no other
/// such update interleaves with, from any object, thread or process, and that no crash tears.
/// A caller that updates one file over and over can leave its bytes to the BFile (ReadUpdate,
/// UpdateBuffer, CommitUpdate()), which keeps their room from one update to the next and tells
/// when the file still holds what the caller wrote last.
///
/// Everything a BFile holds lies behind one pointer, so the class keeps its size as that grows.
#ifndef _FILE_H
#define _FILE_H

#include <memory>
#include <vector>

#include <DataIO.h>
#include <StorageDefs.h>

/// How long SetToLocked waits, unless told otherwise, for an update that holds the file.
const bigtime_t B_FILE_LOCK_TIMEOUT = 2000000;

class B_EXPORT BFile : public BPositionIO {
public:
	BFile();
	BFile(const char* path, uint32 openMode);
	virtual ~BFile();

	/// Closes the file held, then opens path with openMode (B_READ_ONLY, B_WRITE_ONLY or
	/// B_READ_WRITE, with B_CREATE_FILE, B_ERASE_FILE, B_FAIL_IF_EXISTS, B_OPEN_AT_END). New files
	/// get mode 0644 less the umask. The position starts at 0, or at the end with B_OPEN_AT_END,
	/// which also sends every write to the file's end as it is then (O_APPEND), WriteAt's too, so
	/// that writers never overwrite each other.
	/// B_FAIL_IF_EXISTS counts only with B_CREATE_FILE; B_ERASE_FILE needs write access.
	/// Returns B_OK or the error, which InitCheck keeps; on failure no file is held:
	/// B_BAD_VALUE for a null path or a bad mode, B_IS_A_DIRECTORY, B_BAD_TYPE for a FIFO or
	/// socket, or the error of the open (B_ENTRY_NOT_FOUND, B_PERMISSION_DENIED, B_FILE_EXISTS).
	status_t SetTo(const char* path, uint32 openMode);

	/// Opens a regular file as SetTo does and locks it for an update: an advisory lock (flock)
	/// that other updates of the file wait for, exclusive when opened for writing and shared when
	/// for reading only. Waits at most timeout microseconds for an update that holds the file,
	/// then gives B_TIMED_OUT holding no file. When, once locked, the path names another file
	/// (another update renamed a new file over it meanwhile), starts over on that one. Where the
	/// file system keeps no locks the file is held unlocked. B_ERASE_FILE empties the file only
	/// once it is locked. *size (when given) is the file's size as locked. The lock lasts until
	/// CommitUpdate, Unset, SetTo or the destructor. Other results as SetTo; B_BAD_TYPE for
	/// anything but a regular file.
	status_t SetToLocked(const char* path, uint32 openMode, bigtime_t timeout = B_FILE_LOCK_TIMEOUT,
		off_t* size = nullptr);

	/// Begins an update as SetToLocked does, for a caller that reads the whole file and commits
	/// with what it read (CommitUpdate's current), at the cost of the calls that need: a file
	/// locked at once is not asked for its size, type or identity. Those are asked when the
	/// update commits a change: B_BAD_TYPE for anything but a regular file, and B_INTERRUPTED
	/// when the path had come to name another file (a rename over it, before the lock was
	/// taken), for the caller to begin again. Bytes that repeat what was read are written back
	/// through the locked descriptor, never into a file renamed over the path meanwhile.
	/// B_ERASE_FILE, B_OPEN_AT_END and B_READ_ONLY updates are begun as SetToLocked begins them.
	status_t BeginUpdate(const char* path, uint32 openMode,
		bigtime_t timeout = B_FILE_LOCK_TIMEOUT);

	/// Ends an update begun by SetToLocked or BeginUpdate on a writable file: makes bytes the
	/// start of the file,
	/// so that a process killed or a power cut at any moment leaves either the old content or
	/// the new bytes whole, then releases the lock. current is what the caller read of the file
	/// under this lock (all of it), when it has it. Bytes that repeat it are written again in
	/// place, through a second open of the path (through the locked descriptor for an update
	/// begun by BeginUpdate), at any size and with no sync: a sector
	/// rewritten with what it holds cannot tear. A change that lies within one 512-byte sector
	/// of a file that does not grow is written the same way and synced to the disk; so is a
	/// message of one sector that grows a file that is not empty, after the file's new size
	/// (zeros after the old content) is synced. Anything
	/// else goes to a new file in the same directory, with the old file's mode (and owner, when
	/// allowed), synced, renamed over the path (the file a symbolic link names, when the path is
	/// one), and the directory synced; the result is just the bytes. Where the file system
	/// allows, that file has no name until it is whole, and it is named ".name.vorn-new" only
	/// for the rename; one that a writer that died left there is removed by the next update,
	/// unless it gives as bytes the start of current itself: the caller's word that the file
	/// still holds what it wrote last, which no writer has died replacing since. Stale bytes of a
	/// longer old content stay after bytes written in place. B_OK means the new bytes are on the
	/// disk (or were there already). The BFile then holds the file that the path names, unlocked,
	/// positioned after the bytes (after all it read, when they were written back through the
	/// locked descriptor). On failure the file is unchanged and still held locked:
	/// B_DEVICE_FULL, B_FILE_TOO_LARGE (a file size limit, checked before anything is written),
	/// B_PERMISSION_DENIED (no new file can be made beside it), another error, B_NO_INIT without a
	/// locked update, B_NOT_ALLOWED for a file open for reading only, B_BAD_VALUE for null bytes.
	status_t CommitUpdate(const void* bytes, size_t size, const void* current = nullptr,
		size_t currentSize = 0);

	/// Reads an update's file from the position (its start, after SetToLocked or BeginUpdate)
	/// to its end, into a buffer this BFile keeps: *bytes and *size give what was read until
	/// the next ReadUpdate, UpdateBuffer or Unset. A file longer than maxSize bytes is read no
	/// further: B_FILE_TOO_LARGE. *unchanged (when given) tells whether the bytes start with
	/// those that this BFile's last CommitUpdate() wrote: then nobody has written the file since,
	/// and it still says what they said. Returns B_OK, B_NO_INIT without an update begun,
	/// B_NOT_ALLOWED for a file not open for reading, B_NO_MEMORY or the error of the read.
	status_t ReadUpdate(const void** bytes, size_t* size, off_t maxSize, bool* unchanged = nullptr);

	/// The bytes that the last CommitUpdate() of this BFile wrote, kept from one update to the
	/// next until Unset, SetTo or a CommitUpdate() that fails; null, and *size 0, when there are
	/// none.
	const void* CommittedBytes(size_t* size) const;

	/// An empty buffer to make the bytes of the next CommitUpdate() in. It takes the room of
	/// the bytes that the update no longer needs: the committed bytes after a ReadUpdate that
	/// found the file changed, the bytes read after one that found it unchanged.
	std::vector<char>* UpdateBuffer();

	/// Commits the bytes made in UpdateBuffer() as CommitUpdate(bytes, size, current,
	/// currentSize) does, with what ReadUpdate found the file to hold as current. On success
	/// they become the committed bytes; on failure there are none, and this call needs the next
	/// update's ReadUpdate. B_NO_INIT without a ReadUpdate of the update begun.
	status_t CommitUpdate();

	/// Closes the file, and forgets the bytes of its updates.
	void Unset();
	status_t InitCheck() const;

	/// Read, Write and the rest return B_NO_INIT with no file held, and B_NOT_ALLOWED when the
	/// open mode forbids the access.
	bool IsReadable() const;
	bool IsWritable() const;

	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;
	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

	/// Makes sure the file has room for its first size bytes, growing it to size when it is
	/// shorter and allocating the blocks of any hole, so that writing them cannot fail for lack
	/// of space: B_OK, B_DEVICE_FULL,
	/// B_FILE_TOO_LARGE or another error (B_NOT_SUPPORTED for a file that is not regular),
	/// with the file's bytes and size untouched on failure. The position does not move.
	status_t Preallocate(off_t size);

	/// Flushes the file's data to its device.
	status_t Sync();

	BFile(const BFile&) = delete;
	BFile& operator=(const BFile&) = delete;

private:
	class State;

	void _Close();
	status_t _SetToLocked(const char* path, uint32 openMode, bigtime_t timeout, off_t* size,
		bool lazily);
	status_t _CheckLazyUpdate();
	status_t _RewriteLocked(const void* bytes, size_t size, bool lookForDead);

	std::unique_ptr<State> fState;
};

#endif
