#include <DataIO.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// The position a seek lands on, or B_BAD_VALUE for an unknown mode, a position before the
// start or one that does not fit in an off_t.
off_t
SeekTarget(off_t current, off_t size, off_t position, uint32 seekMode)
{
	off_t base;
	switch (seekMode) {
		case SEEK_SET:
			base = 0;
			break;
		case SEEK_CUR:
			base = current;
			break;
		case SEEK_END:
			base = size;
			break;
		default:
			return B_BAD_VALUE;
	}
	off_t target;
	// With base 10, position -11 gives -1 and is refused. There is no upper bound at size: landing
	// past the end is allowed.
	if (__builtin_add_overflow(base, position, &target) || target < 0)
		return B_BAD_VALUE;
	return target;
}

// Whether position + size is a valid end offset of a stream.
bool
EndFits(off_t position, size_t size)
{
	if (position < 0)
		return false;
	// Subtracting from the limit avoids a sum that could overflow; position is known not to be
	// negative here. The second bound is there because a write returns its count as ssize_t.
	return size <= size_t(INT64_MAX - position) && size <= size_t(SSIZE_MAX);
}

} // namespace

// BDataIO

BDataIO::BDataIO()
{
}

BDataIO::~BDataIO()
{
}

ssize_t
BDataIO::Read(void*, size_t)
{
	return B_NOT_SUPPORTED;
}

ssize_t
BDataIO::Write(const void*, size_t)
{
	return B_NOT_SUPPORTED;
}

// Repeats Read until size bytes are in, since one call may return fewer. If 10 are wanted and the
// calls give 4, 3 and 0, the result is B_PARTIAL_READ with *bytesRead 7. The count is stored on
// failure too, and a size of 0 succeeds without a Read.
status_t
BDataIO::ReadExactly(void* buffer, size_t size, size_t* bytesRead)
{
	uint8* out = static_cast<uint8*>(buffer);
	size_t done = 0;
	status_t status = B_OK;
	if (buffer == nullptr && size > 0)
		status = B_BAD_VALUE;
	while (status == B_OK && done < size) {
		ssize_t result = Read(out + done, size - done);
		if (result < 0)
			status = status_t(result);
		else if (result == 0)
			status = B_PARTIAL_READ;
		else
			done += size_t(result);
	}
	if (bytesRead != nullptr)
		*bytesRead = done;
	return status;
}

// The counterpart of ReadExactly. Writing 12 bytes to a BMemoryIO of capacity 8 stores 8, then
// gets 0 at the end of the memory: B_PARTIAL_WRITE with *bytesWritten 8.
status_t
BDataIO::WriteExactly(const void* buffer, size_t size, size_t* bytesWritten)
{
	const uint8* in = static_cast<const uint8*>(buffer);
	size_t done = 0;
	status_t status = B_OK;
	if (buffer == nullptr && size > 0)
		status = B_BAD_VALUE;
	while (status == B_OK && done < size) {
		ssize_t result = Write(in + done, size - done);
		if (result < 0)
			status = status_t(result);
		else if (result == 0)
			status = B_PARTIAL_WRITE;
		else
			done += size_t(result);
	}
	if (bytesWritten != nullptr)
		*bytesWritten = done;
	return status;
}

// BPositionIO

BPositionIO::BPositionIO()
{
}

BPositionIO::~BPositionIO()
{
}

// The position advances by what was really read, so an error or the end of the stream leaves it in
// place.
ssize_t
BPositionIO::Read(void* buffer, size_t size)
{
	off_t position = Position();
	if (position < 0)
		return ssize_t(position);
	ssize_t result = ReadAt(position, buffer, size);
	if (result > 0)
		Seek(position + result, SEEK_SET);
	return result;
}

ssize_t
BPositionIO::Write(const void* buffer, size_t size)
{
	off_t position = Position();
	if (position < 0)
		return ssize_t(position);
	ssize_t result = WriteAt(position, buffer, size);
	if (result > 0)
		Seek(position + result, SEEK_SET);
	return result;
}

status_t
BPositionIO::SetSize(off_t)
{
	return B_NOT_SUPPORTED;
}

status_t
BPositionIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	return B_NOT_SUPPORTED;
}

// BMemoryIO

BMemoryIO::BMemoryIO(void* data, size_t length) :
	fData(static_cast<uint8*>(data)),
	fLength(data != nullptr ? length : 0),
	fPhysical(data != nullptr ? length : 0),
	fPosition(0),
	fReadOnly(false)
{
}

BMemoryIO::BMemoryIO(const void* data, size_t length) :
	// Never written through: every write checks fReadOnly first.
	fData(const_cast<uint8*>(static_cast<const uint8*>(data))),
	fLength(data != nullptr ? length : 0),
	fPhysical(data != nullptr ? length : 0),
	fPosition(0),
	fReadOnly(true)
{
}

BMemoryIO::~BMemoryIO()
{
}

ssize_t
BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	if (uint64(position) >= fLength)
		return 0;
	// Cannot wrap around, as position is below fLength here.
	size_t count = std::min(size, fLength - size_t(position));
	count = std::min(count, size_t(SSIZE_MAX));
	memcpy(buffer, fData + position, count);
	return ssize_t(count);
}

ssize_t
BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	// The limit is the capacity, not the current length, so a stream cut short can grow again:
	// with capacity 16 and length 4, writing 8 bytes at 4 makes the length 12.
	if (uint64(position) >= fPhysical)
		return 0;
	size_t count = std::min(size, fPhysical - size_t(position));
	count = std::min(count, size_t(SSIZE_MAX));
	// memmove, since the source may overlap the stream's own memory.
	memmove(fData + position, buffer, count);
	if (size_t(position) + count > fLength)
		fLength = size_t(position) + count;
	return ssize_t(count);
}

off_t
BMemoryIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = SeekTarget(fPosition, off_t(fLength), position, seekMode);
	if (target >= 0)
		fPosition = target;
	return target;
}

off_t
BMemoryIO::Position() const
{
	return fPosition;
}

// Moves the end within the capacity and touches no bytes. The position stays, even when it is now
// past the end, where reads return 0.
status_t
BMemoryIO::SetSize(off_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (size < 0)
		return B_BAD_VALUE;
	if (uint64(size) > fPhysical)
		return B_NOT_ALLOWED;
	fLength = size_t(size);
	return B_OK;
}

status_t
BMemoryIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	*size = off_t(fLength);
	return B_OK;
}

// BMallocIO

BMallocIO::BMallocIO() : fPosition(0)
{
}

BMallocIO::~BMallocIO()
{
}

ssize_t
BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	if (uint64(position) >= fData.size())
		return 0;
	size_t count = std::min(size, fData.size() - size_t(position));
	count = std::min(count, size_t(SSIZE_MAX));
	memcpy(buffer, fData.data() + position, count);
	return ssize_t(count);
}

ssize_t
BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	if (!EndFits(position, size))
		return B_BAD_VALUE;
	// Returns before the resize, so an empty write past the end does not lengthen the stream.
	if (size == 0)
		return 0;
	// EndFits has already ruled out an overflow of this sum.
	uint64 end = uint64(position) + size;
	if (end > fData.max_size())
		return B_NO_MEMORY;
	if (end > fData.size()) {
		try {
			// Zero-fills any gap between the old end and position.
			fData.resize(size_t(end));
		} catch (const std::bad_alloc&) {
			return B_NO_MEMORY;
		} catch (const std::length_error&) {
			return B_NO_MEMORY;
		}
	}
	memmove(fData.data() + position, buffer, size);
	return ssize_t(size);
}

off_t
BMallocIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = SeekTarget(fPosition, off_t(fData.size()), position, seekMode);
	if (target >= 0)
		fPosition = target;
	return target;
}

off_t
BMallocIO::Position() const
{
	return fPosition;
}

// Shrinking drops the bytes past size; the position is not adjusted, so a later write there fills
// the gap with zeros.
status_t
BMallocIO::SetSize(off_t size)
{
	if (size < 0)
		return B_BAD_VALUE;
	if (uint64(size) > fData.max_size())
		return B_NO_MEMORY;
	try {
		fData.resize(size_t(size));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	} catch (const std::length_error&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

status_t
BMallocIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	*size = off_t(fData.size());
	return B_OK;
}

// A write that lengthens the stream, or SetSize, may move the bytes; fetch the pointer again
// afterwards.
const void*
BMallocIO::Buffer() const
{
	return fData.data();
}

size_t
BMallocIO::BufferLength() const
{
	return fData.size();
}
