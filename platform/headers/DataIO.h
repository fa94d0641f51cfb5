/// \file
/// Byte streams: BDataIO reads and writes in sequence, BPositionIO adds a position and a size.
///
/// Read and Write return the number of bytes moved, or a negative status_t on failure; a stream
/// is used by one thread at a time.
#ifndef _DATA_IO_H
#define _DATA_IO_H

#include <cstdio>
#include <vector>

#include <SupportDefs.h>

class B_EXPORT BDataIO {
public:
	BDataIO();
	virtual ~BDataIO();

	virtual ssize_t Read(void* buffer, size_t size);
	virtual ssize_t Write(const void* buffer, size_t size);

	/// Reads exactly size bytes, looping over short reads: B_OK, B_PARTIAL_READ at the end of
	/// the stream, or the error; *bytesRead (when given) receives what was read.
	status_t ReadExactly(void* buffer, size_t size, size_t* bytesRead = nullptr);
	status_t WriteExactly(const void* buffer, size_t size, size_t* bytesWritten = nullptr);

	BDataIO(const BDataIO&) = delete;
	BDataIO& operator=(const BDataIO&) = delete;
};

enum {
	B_PARTIAL_READ = B_IO_ERROR + 0x100,
	B_PARTIAL_WRITE,
};

class B_EXPORT BPositionIO : public BDataIO {
public:
	BPositionIO();
	virtual ~BPositionIO();

	/// Read and Write at the position, moving it on.
	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;

	/// seekMode is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position or an error.
	virtual off_t Seek(off_t position, uint32 seekMode) = 0;
	virtual off_t Position() const = 0;

	virtual status_t SetSize(off_t size);
	virtual status_t GetSize(off_t* size) const;
};

/// A stream over memory that the caller owns; it never grows. Built from const data it is
/// read-only and every write gives B_NOT_ALLOWED. A write reaching past the buffer moves only
/// the bytes that fit (none at its end); SetSize may not pass the buffer either (B_NOT_ALLOWED).
class B_EXPORT BMemoryIO : public BPositionIO {
public:
	BMemoryIO(void* data, size_t length);
	BMemoryIO(const void* data, size_t length);
	virtual ~BMemoryIO();

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

private:
	uint8* fData;
	size_t fLength;
	size_t fPhysical;
	off_t fPosition;
	bool fReadOnly;
};

/// A stream over memory it owns and grows as it is written; writing past the end zero-fills the
/// gap. A write whose end would not fit in an off_t gives B_BAD_VALUE, one it cannot allocate
/// B_NO_MEMORY, and neither changes the stream.
class B_EXPORT BMallocIO : public BPositionIO {
public:
	BMallocIO();
	virtual ~BMallocIO();

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

	const void* Buffer() const;
	size_t BufferLength() const;

private:
	std::vector<uint8> fData;
	off_t fPosition;
};

#endif
