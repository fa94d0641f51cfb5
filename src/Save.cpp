#include "Save.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <Errors.h>

namespace {

// Read and write, never truncate: the old bytes after a shorter message stay in the file.
const uint32 kSettingsOpenMode = B_READ_WRITE | B_CREATE_FILE;

const uint32 kSettingsWhat = 0x70726566;

// How often a cycle starts over on a file renamed over its path before it was locked.
const int kMostAttempts = 100;

// The largest settings file read, as vorn-settings has it: larger ones are refused unread.
const off_t kMaxSettingsSize = 64 * 1024 * 1024;

// The buffer for reading and flattening is kept between calls up to this size.
const size_t kKeptBufferSize = 1024 * 1024;

int32
TruncateToInt32(float value)
{
	if (std::isnan(value))
		return 0;
	if (value >= 2147483648.0f)
		return INT32_MAX;
	if (value <= -2147483648.0f)
		return INT32_MIN;
	return int32(value);
}

} // namespace

MSave::MSave(const char*) : BMessage(kSettingsWhat)
{
}

MSave::~MSave()
{
}

// One settings cycle: open and lock the file, read it, run the field step on the working
// message, then write the whole working message back (bytes it held through the descriptor it
// was read from, a change through a second open or a new file) and let the lock go.
// The lock makes cycles on one file, from any object, thread or process, run one after
// another, so each reads what the last one wrote.
template<typename FieldStep>
status_t
MSave::_RunCycle(BPath& directory, const char* file, FieldStep fieldStep)
{
	directory.Append(file, false);
	const char* path = directory.Path();

	// A file renamed over the path in the moment before the lock was taken is found when the
	// call would change it, and the cycle starts over on the new one.
	status_t result;
	for (int attempt = 0;; attempt++) {
		result = _RunCycleOnce(path, fieldStep);
		if (result != B_INTERRUPTED || attempt >= kMostAttempts)
			return result;
	}
}

template<typename FieldStep>
status_t
MSave::_RunCycleOnce(const char* path, FieldStep& fieldStep)
{
	// The size is not asked for: the read finds it.
	off_t size = -1;
	status_t openStatus = fFile.BeginUpdate(path, kSettingsOpenMode, B_FILE_LOCK_TIMEOUT);
	// A file this process may not write still gives the values it holds.
	status_t writeRefusal = B_OK;
	if (openStatus == B_PERMISSION_DENIED || openStatus == B_READ_ONLY_DEVICE) {
		writeRefusal = openStatus;
		openStatus = fFile.SetToLocked(path, B_READ_ONLY, B_FILE_LOCK_TIMEOUT, &size);
	}

	fStatus = openStatus;
	bool writable = false;
	bool asWritten = false;
	if (openStatus == B_OK) {
		bool holdsNothing = false;
		fStatus = _Read(size, &holdsNothing, &asWritten);
		// A file that holds bytes other than a readable message is never written: writing
		// over it would lose what it holds.
		writable = writeRefusal == B_OK && (fStatus == B_OK || holdsNothing);
	}

	bool changed = false;
	status_t fieldResult = fieldStep(changed);

	status_t result = writeRefusal != B_OK ? writeRefusal : fStatus;
	if (writable)
		result = _WriteBack(asWritten, changed);
	else {
		fFile.Unset();
		fWritten.clear();
	}
	return result != B_OK ? result : fieldResult;
}

// Reads the whole file into the working message. *holdsNothing tells an empty file from a
// damaged one; *asWritten one that starts with the bytes this object wrote last. A file of only
// zero bytes is damage, not room: vorn never leaves one (a new file is written whole, synced,
// before its name takes it), so its zeros are what a crash left of settings that another
// writer had not synced, and it is kept for someone to look at rather than written over.
status_t
MSave::_Read(off_t size, bool* holdsNothing, bool* asWritten)
{
	// Unless the open gave the size, the file is taken to be as long as the last read found it,
	// with a byte to spare so that one read sees its end; only a file found longer is asked.
	bool guessed = size < 0;
	if (guessed)
		size = off_t(std::max(fBuffer.size(), fWritten.size()) + 1);
	size_t filled = 0;
	while (true) {
		if (!guessed && size > kMaxSettingsSize)
			return B_FILE_TOO_LARGE;
		// Dropped first when it must grow, so that a larger buffer copies nothing and gets no
		// room to spare; kept otherwise, so that only bytes it did not hold before are cleared.
		if (filled == 0 && size_t(size) > fBuffer.capacity())
			std::vector<char>().swap(fBuffer);
		fBuffer.resize(size_t(size));
		while (filled < fBuffer.size()) {
			ssize_t got = fFile.Read(fBuffer.data() + filled, fBuffer.size() - filled);
			if (got < 0)
				return status_t(got);
			if (got == 0)
				break;
			filled += size_t(got);
			// A regular file gives less than was asked only at its end.
			if (guessed && filled < fBuffer.size())
				break;
		}
		if (!guessed || filled < fBuffer.size())
			break;
		off_t actual = 0;
		status_t status = fFile.GetSize(&actual);
		if (status != B_OK)
			return status;
		guessed = false;
		if (actual <= off_t(filled))
			break;
		size = actual;
	}

	// What the commit compares the new bytes with.
	fBuffer.resize(filled);
	const char* bytes = fBuffer.data();
	if (filled == 0) {
		*holdsNothing = true;
		return B_NOT_A_MESSAGE;
	}
	// The working message is what the bytes this object wrote last say; when the file still
	// starts with them, nobody else has written since, and there is nothing new to parse.
	if (!fWritten.empty() && filled >= fWritten.size()
		&& std::memcmp(bytes, fWritten.data(), fWritten.size()) == 0) {
		*asWritten = true;
		return B_OK;
	}
	// Someone else wrote the file. The working message is what the bytes written last say, so
	// it is set aside as those bytes while the new ones are parsed, rather than held twice, and
	// read back from them should the new ones not parse.
	bool setAside = !fWritten.empty();
	if (setAside)
		fSettings.MakeEmpty();
	status_t status = fSettings.Unflatten(bytes, ssize_t(filled));
	if (status != B_OK && setAside)
		fSettings.Unflatten(fWritten.data(), ssize_t(fWritten.size()));
	// The bytes set aside no longer say what the working message is; the cycle replaces them
	// by what it writes, or drops them. Until then they keep their size, so that the buffer
	// they become after the write-back holds as many bytes as the next read is likely to need,
	// and none of those has to be cleared first.
	if (fWritten.capacity() > kKeptBufferSize)
		std::vector<char>().swap(fWritten);
	return status;
}

// Writes the working message back. When it is still what the bytes written last say, those
// bytes are what flattening it would give, and they are written again as they are. Otherwise it
// is flattened beside the bytes read (which the commit compares it with, to write in place
// what cannot tear), into the buffer that becomes the bytes written last.
status_t
MSave::_WriteBack(bool asWritten, bool changed)
{
	// The file's own first bytes, which the read found to be these.
	if (asWritten && !changed) {
		status_t status
			= fFile.CommitUpdate(fBuffer.data(), fWritten.size(), fBuffer.data(), fBuffer.size());
		if (status != B_OK) {
			fFile.Unset();
			fWritten.clear();
		}
		return status;
	}

	// The file starts with the bytes written last, or holds the bytes read.
	std::vector<char>& flattened = asWritten ? fBuffer : fWritten;
	const std::vector<char>& current = asWritten ? fWritten : fBuffer;
	// A message the next cycle would refuse to read is not written.
	status_t status = fSettings.Flatten(&flattened, size_t(kMaxSettingsSize));
	// The buffer is there: only the size is refused.
	if (status == B_BAD_VALUE)
		status = B_FILE_TOO_LARGE;
	if (status == B_OK) {
		status = fFile.CommitUpdate(flattened.data(), flattened.size(), current.data(),
			current.size());
	}

	if (status != B_OK) {
		fFile.Unset();
		fWritten.clear();
	} else if (asWritten)
		fWritten.swap(fBuffer);
	if (fBuffer.capacity() > kKeptBufferSize)
		std::vector<char>().swap(fBuffer);
	return status;
}

int32
MSave::FindBool(BPath directory, const char* file, const char* name, bool* value, bool defaultValue)
{
	bool ignored = defaultValue;
	bool* target = value != nullptr ? value : &ignored;
	_RunCycle(directory, file, [&](bool& changed) {
		if (!fSettings.HasBool(name, 0)) {
			changed = true;
			fSettings.AddBool(name, defaultValue);
		}
		return fSettings.FindBool(name, target);
	});
	return *target ? 1 : 0;
}

int32
MSave::FindFloat(BPath directory, const char* file, const char* name, float* value,
	float defaultValue)
{
	float ignored = defaultValue;
	float* target = value != nullptr ? value : &ignored;
	_RunCycle(directory, file, [&](bool& changed) {
		if (!fSettings.HasFloat(name, 0)) {
			changed = true;
			fSettings.AddFloat(name, defaultValue);
		}
		return fSettings.FindFloat(name, target);
	});
	return TruncateToInt32(*target);
}

int32
MSave::FindString(BPath directory, const char* file, const char* name, BString* value,
	const char* defaultValue)
{
	return _RunCycle(directory, file, [&](bool& changed) {
		// The find runs even when the default could not be added (the name holds another
		// type): the out-value then gets what a failed find leaves, as for the other finds.
		status_t added = B_OK;
		if (!fSettings.HasString(name, 0)) {
			changed = true;
			added = fSettings.AddString(name, defaultValue);
		}
		status_t found = fSettings.FindString(name, value);
		return added != B_OK ? added : found;
	});
}

int32
MSave::AddBool(BPath directory, const char* file, const char* name, bool value, bool replace)
{
	return _RunCycle(directory, file, [&](bool& changed) {
		// Store the value when the name holds none of its type, replace the first one when
		// asked to, leave it otherwise.
		if (!fSettings.HasBool(name, 0)) {
			changed = true;
			return fSettings.AddBool(name, value);
		}
		changed = replace;
		return replace ? fSettings.ReplaceBool(name, value) : B_OK;
	});
}

int32
MSave::AddFloat(BPath directory, const char* file, const char* name, float value, bool replace)
{
	return _RunCycle(directory, file, [&](bool& changed) {
		if (!fSettings.HasFloat(name, 0)) {
			changed = true;
			return fSettings.AddFloat(name, value);
		}
		changed = replace;
		return replace ? fSettings.ReplaceFloat(name, value) : B_OK;
	});
}

int32
MSave::AddString(BPath directory, const char* file, const char* name, const char* value,
	bool replace)
{
	return _RunCycle(directory, file, [&](bool& changed) {
		if (!fSettings.HasString(name, 0)) {
			changed = true;
			return fSettings.AddString(name, value);
		}
		changed = replace;
		return replace ? fSettings.ReplaceString(name, value) : B_OK;
	});
}
