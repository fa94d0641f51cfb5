#include "Save.h"

#include <cmath>
#include <cstdint>

namespace {

// Read and write, never truncate: the old bytes after a shorter message stay in the file.
const uint32 kSettingsOpenMode = B_READ_WRITE | B_CREATE_FILE;

const uint32 kSettingsWhat = 0x70726566;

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

MSave::MSave(const char*)
	:
	BMessage(kSettingsWhat)
{
}

MSave::~MSave()
{
}

// One settings cycle: open and read the file, run the field step on the working message, then
// open the file again and write the whole working message back.
template<typename FieldStep>
status_t
MSave::_RunCycle(BPath& directory, const char* file, FieldStep fieldStep)
{
	directory.Append(file, false);
	const char* path = directory.Path();

	fStatus = fFile.SetTo(path, kSettingsOpenMode);
	bool opened = fStatus == B_OK;
	bool holdsMessage = false;
	bool wasEmpty = false;
	if (opened) {
		off_t size = 0;
		wasEmpty = fFile.GetSize(&size) == B_OK && size == 0;
		fStatus = fSettings.Unflatten(&fFile);
		holdsMessage = fStatus == B_OK;
	}

	status_t fieldResult = fieldStep();

	// A file that was not opened at the start of the cycle, or that holds something other
	// than a message, is left as it is: writing over it would lose what it holds.
	status_t result = fStatus;
	if (opened && (holdsMessage || wasEmpty))
		result = _WriteBack(path);
	else
		fFile.Unset();

	return result != B_OK ? result : fieldResult;
}

status_t
MSave::_WriteBack(const char* path)
{
	status_t status = fFile.SetTo(path, kSettingsOpenMode);
	if (status != B_OK)
		return status;

	// Reserve the room first, so that a full disk or a size limit fails here, before any
	// byte of the old message is touched; the message then goes out in one write.
	ssize_t size = fSettings.FlattenedSize();
	if (size < 0)
		return status_t(size);
	off_t fileSize = 0;
	status = fFile.GetSize(&fileSize);
	if (status == B_OK && fileSize < size)
		status = fFile.Preallocate(size);
	if (status != B_OK)
		return status;

	return fSettings.Flatten(&fFile);
}

int32
MSave::FindBool(BPath directory, const char* file, const char* name, bool* value,
	bool defaultValue)
{
	bool ignored = defaultValue;
	bool* target = value != nullptr ? value : &ignored;
	_RunCycle(directory, file, [&] {
		if (!fSettings.HasBool(name, 0))
			fSettings.AddBool(name, defaultValue);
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
	_RunCycle(directory, file, [&] {
		if (!fSettings.HasFloat(name, 0))
			fSettings.AddFloat(name, defaultValue);
		return fSettings.FindFloat(name, target);
	});
	return TruncateToInt32(*target);
}

int32
MSave::FindString(BPath directory, const char* file, const char* name, BString* value,
	const char* defaultValue)
{
	return _RunCycle(directory, file, [&] {
		if (!fSettings.HasString(name, 0)) {
			status_t status = fSettings.AddString(name, defaultValue);
			if (status != B_OK)
				return status;
		}
		return fSettings.FindString(name, value);
	});
}

int32
MSave::AddBool(BPath directory, const char* file, const char* name, bool value, bool replace)
{
	return _RunCycle(directory, file, [&] {
		// Store the value when the name holds none of its type, replace the first one when
		// asked to, leave it otherwise.
		if (!fSettings.HasBool(name, 0))
			return fSettings.AddBool(name, value);
		return replace ? fSettings.ReplaceBool(name, value) : B_OK;
	});
}

int32
MSave::AddFloat(BPath directory, const char* file, const char* name, float value, bool replace)
{
	return _RunCycle(directory, file, [&] {
		if (!fSettings.HasFloat(name, 0))
			return fSettings.AddFloat(name, value);
		return replace ? fSettings.ReplaceFloat(name, value) : B_OK;
	});
}

int32
MSave::AddString(BPath directory, const char* file, const char* name, const char* value,
	bool replace)
{
	return _RunCycle(directory, file, [&] {
		if (!fSettings.HasString(name, 0))
			return fSettings.AddString(name, value);
		return replace ? fSettings.ReplaceString(name, value) : B_OK;
	});
}
