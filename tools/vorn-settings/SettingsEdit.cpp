#include "SettingsEdit.h"

#include <string>
#include <unistd.h>
#include <vector>

#include <Errors.h>
#include <File.h>

#include "Program.h"
#include "SettingsFile.h"

SettingsEdit::~SettingsEdit()
{
	if (!fSaved)
		_RemoveCreatedFile();
}

bool
SettingsEdit::Open(const std::string& path, bool create)
{
	fPath = path;
	if (!_Lock(create) || !_Load())
		return false;
	// Refused now rather than after the change: a file the user may not write stays as it is.
	if (fWriteRefusal != B_OK) {
		PrintError(path, StatusText(fWriteRefusal));
		return false;
	}
	return true;
}

int
SettingsEdit::Save()
{
	ssize_t size = fMessage.FlattenedSize();
	std::vector<char> bytes(size > 0 ? size_t(size) : 0);
	status_t status = size > 0 ? fMessage.Flatten(bytes.data(), size) : status_t(B_ERROR);
	if (status != B_OK) {
		PrintError(fPath, std::string("cannot flatten the message: ") + status_string(status));
		return kExitFailure;
	}
	return _Write(bytes);
}

int
SettingsEdit::SaveFlattened(std::span<const uint8> bytes)
{
	return _Write(std::span<const char>(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

int
SettingsEdit::_Write(std::span<const char> bytes)
{
	// A file that every reader of settings files would refuse is not written.
	if (bytes.size() > kMaxSettingsFileSize) {
		_RemoveCreatedFile();
		std::string reason = "the message takes " + std::to_string(bytes.size())
			+ " bytes, more than a settings file holds ("
			+ std::to_string(kMaxSettingsFileSize / (1024 * 1024)) + " MiB)";
		PrintError(fPath, reason + "; left unchanged");
		return kExitFailure;
	}
	std::string error;
	if (!ReplaceFile(fTarget, bytes, fLock.InitCheck() == B_OK, &error)) {
		_RemoveCreatedFile();
		PrintError(fPath, fCreated ? error : error + "; left unchanged");
		return kExitFailure;
	}
	fSaved = true;
	// Calls that waited for the old file see it replaced and start over on the new one.
	fLock.Unset();
	return kExitSuccess;
}

void
SettingsEdit::_RemoveCreatedFile()
{
	// Still locked: nobody else has written to the file made empty for this edit.
	off_t size = -1;
	if (fCreated && fLock.InitCheck() == B_OK && fLock.GetSize(&size) == B_OK && size == 0)
		unlink(fTarget.path.c_str());
	fCreated = false;
}

bool
SettingsEdit::_Lock(bool create)
{
	std::string error;
	if (!ResolveTarget(fPath, &fTarget, &error)) {
		PrintError(fPath, error);
		return false;
	}
	bool existed = fTarget.exists;
	uint32 openMode = create ? B_READ_WRITE | B_CREATE_FILE : uint32(B_READ_WRITE);
	status_t status = fLock.SetToLocked(fTarget.path.c_str(), openMode);
	if (status == B_PERMISSION_DENIED || status == B_READ_ONLY_DEVICE) {
		fWriteRefusal = status;
		status = fLock.SetToLocked(fTarget.path.c_str(), B_READ_ONLY);
	}
	if (status == B_ENTRY_NOT_FOUND && (!create || fWriteRefusal != B_OK)) {
		fTarget.exists = false;
		return true;
	}
	if (status == B_TIMED_OUT) {
		PrintError(fPath, LockedTooLongText() + "; left unchanged");
		return false;
	}
	if (status != B_OK) {
		PrintError(fPath, StatusText(status));
		return false;
	}
	// The file locked may be another than the one found before: owner and mode are its own.
	if (!ResolveTarget(fPath, &fTarget, &error)) {
		PrintError(fPath, error);
		return false;
	}
	fCreated = !existed;
	return true;
}

bool
SettingsEdit::_Load()
{
	if (!fTarget.exists)
		return true;

	std::vector<char> bytes;
	std::string error;
	if (!ReadWholeFile(fTarget.path, &bytes, &error)) {
		PrintError(fPath, error);
		return false;
	}
	if (bytes.empty())
		return true;

	DecodedMessage decoded;
	DecodeFailure failure;
	if (!DecodeMessage(bytes, &decoded, &failure)) {
		PrintError(fPath,
			"not a readable message (" + DescribeFailure(failure) + "); left unchanged");
		return false;
	}
	fMessage = decoded.message;
	return true;
}
