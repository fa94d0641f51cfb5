#include "Save.h"

#include <cmath>
#include <cstdint>

#include <Errors.h>

namespace {

// Read and write, never truncate: the old bytes after a shorter message stay in the file.
const uint32 kSettingsOpenMode = B_READ_WRITE | B_CREATE_FILE;

const uint32 kSettingsWhat = 0x70726566;

// How often a cycle starts over on a file renamed over its path before it was locked.
const int kMostAttempts = 100;

// The largest settings file read, as vorn-settings has it: larger ones are refused unread.
const off_t kMaxSettingsSize = 64 * 1024 * 1024;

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
	status_t openStatus = fFile.BeginUpdate(path, kSettingsOpenMode, B_FILE_LOCK_TIMEOUT);
	// A file this process may not write still gives the values it holds.
	status_t writeRefusal = B_OK;
	if (openStatus == B_PERMISSION_DENIED || openStatus == B_READ_ONLY_DEVICE) {
		writeRefusal = openStatus;
		openStatus = fFile.SetToLocked(path, B_READ_ONLY, B_FILE_LOCK_TIMEOUT);
	}

	fStatus = openStatus;
	bool writable = false;
	bool asWritten = false;
	if (openStatus == B_OK) {
		bool holdsNothing = false;
		fStatus = _Read(&holdsNothing, &asWritten);
		// A file that holds bytes other than a readable message is never written: writing
		// over it would lose what it holds.
		writable = writeRefusal == B_OK && (fStatus == B_OK || holdsNothing);
	}

	bool changed = false;
	status_t fieldResult = fieldStep(changed);

	status_t result = writeRefusal != B_OK ? writeRefusal : fStatus;
	if (writable)
		result = _WriteBack(asWritten, changed);
	else
		fFile.Unset();
	return result != B_OK ? result : fieldResult;
}

// Reads the whole file into the working message. *holdsNothing tells an empty file from a
// damaged one; *asWritten one that starts with the bytes this object wrote last. A file of only
// zero bytes is damage, not room: vorn never leaves one (a new file is written whole, synced,
// before its name takes it), so its zeros are what a crash left of settings that another
// writer had not synced, and it is kept for someone to look at rather than written over.
status_t
MSave::_Read(bool* holdsNothing, bool* asWritten)
{
	const void* bytes = nullptr;
	size_t size = 0;
	status_t status = fFile.ReadUpdate(&bytes, &size, kMaxSettingsSize, asWritten);
	if (status != B_OK)
		return status;
	if (size == 0) {
		*holdsNothing = true;
		return B_NOT_A_MESSAGE;
	}
	// The working message is what the bytes this object wrote last say; when the file still
	// starts with them, nobody else has written since, and there is nothing new to parse.
	if (*asWritten)
		return B_OK;
	// Someone else wrote the file. The working message is what the bytes written last say, so
	// it is set aside as those bytes while the new ones are parsed, rather than held twice, and
	// read back from them should the new ones not parse.
	size_t writtenSize = 0;
	const void* written = fFile.CommittedBytes(&writtenSize);
	if (written != nullptr)
		fSettings.MakeEmpty();
	status = fSettings.Unflatten(static_cast<const char*>(bytes), ssize_t(size));
	if (status != B_OK && written != nullptr)
		fSettings.Unflatten(static_cast<const char*>(written), ssize_t(writtenSize));
	return status;
}

// Writes the working message back. When it is still what the bytes written last say, those
// bytes are what flattening it would give, and they are written again as they are. Otherwise it is
// flattened anew, and the file compares it with what it holds, to write in place what cannot tear.
status_t
MSave::_WriteBack(bool asWritten, bool changed)
{
	status_t status;
	if (asWritten && !changed) {
		// The file's own first bytes, which the read found to be these.
		size_t size = 0;
		const void* written = fFile.CommittedBytes(&size);
		status = fFile.CommitUpdate(written, size, written, size);
	} else {
		// A message the next cycle would refuse to read is not written.
		status = fSettings.Flatten(fFile.UpdateBuffer(), size_t(kMaxSettingsSize));
		// The buffer is there: only the size is refused.
		if (status == B_BAD_VALUE)
			status = B_FILE_TOO_LARGE;
		if (status == B_OK)
			status = fFile.CommitUpdate();
	}
	if (status != B_OK)
		fFile.Unset();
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
