// BFile: a regular file opened by path, read and written as a positioned stream.
//
// A BFile holds at most one open file; SetTo and the destructor close it. A BFile is used by one
// thread at a time.
#ifndef _FILE_H
#define _FILE_H

#include <DataIO.h>
#include <StorageDefs.h>

class B_EXPORT BFile : public BPositionIO {
public:
	BFile();
	BFile(const char* path, uint32 openMode);
	virtual ~BFile();

	// Closes the file held, then opens path with openMode (B_READ_ONLY, B_WRITE_ONLY or
	// B_READ_WRITE, with B_CREATE_FILE, B_ERASE_FILE, B_FAIL_IF_EXISTS, B_OPEN_AT_END). New files
	// get mode 0644 less the umask. The position starts at 0, or at the end with B_OPEN_AT_END.
	// B_FAIL_IF_EXISTS counts only with B_CREATE_FILE; B_ERASE_FILE needs write access.
	// Returns B_OK or the error, which InitCheck keeps; on failure no file is held:
	// B_BAD_VALUE for a null path or a bad mode, B_IS_A_DIRECTORY, B_BAD_TYPE for a FIFO or
	// socket, or the error of the open (B_ENTRY_NOT_FOUND, B_PERMISSION_DENIED, B_FILE_EXISTS).
	status_t SetTo(const char* path, uint32 openMode);
	void Unset();
	status_t InitCheck() const;

	// Read, Write and the rest return B_NO_INIT with no file held, and B_NOT_ALLOWED when the
	// open mode forbids the access.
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

	// Makes sure the file has room for its first size bytes, growing it to size when it is
	// shorter, so that writing them cannot fail for lack of space: B_OK, B_DEVICE_FULL,
	// B_FILE_TOO_LARGE or another error (B_NOT_SUPPORTED for a file that is not regular),
	// with the file's bytes and size untouched on failure. The position does not move.
	status_t Preallocate(off_t size);

	// Flushes the file's data to its device.
	status_t Sync();

	BFile(const BFile&) = delete;
	BFile& operator=(const BFile&) = delete;

private:
	int _WriteZeros(off_t from, off_t to);

	int fDescriptor;
	uint32 fMode;
	status_t fStatus;
};

#endif
