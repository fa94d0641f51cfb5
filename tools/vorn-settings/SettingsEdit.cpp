#include "SettingsEdit.h"

#include <vector>

#include <Errors.h>
#include <File.h>

#include "Program.h"
#include "SettingsFile.h"

bool
SettingsEdit::Open(const std::string& path)
{
	fPath = path;
	std::string error;
	if (!ResolveTarget(path, &fTarget, &error)) {
		PrintError(path, error);
		return false;
	}
	if (!_Load())
		return false;
	// Refused now rather than after the change: a file the user may not write stays as it is.
	if (fTarget.exists) {
		BFile writable(fTarget.path.c_str(), B_WRITE_ONLY);
		if (writable.InitCheck() != B_OK) {
			PrintError(path, StatusText(writable.InitCheck()));
			return false;
		}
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

	std::string error;
	if (!ReplaceFile(fTarget, bytes, &error)) {
		PrintError(fPath, fTarget.exists ? error + "; left unchanged" : error);
		return kExitFailure;
	}
	return kExitSuccess;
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
