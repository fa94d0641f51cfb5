#include "SettingsFile.h"

#include <algorithm>
#include <cstdint>

#include <Errors.h>
#include <File.h>

#include "Program.h"

namespace {

std::string
TooLargeText()
{
	return "file is larger than " + std::to_string(kMaxSettingsFileSize / (1024 * 1024))
		+ " MiB, more than a settings file holds";
}

} // namespace

bool
ReadWholeFile(const std::string& path, std::vector<char>* bytes, std::string* error)
{
	BFile file(path.c_str(), B_READ_ONLY);
	status_t status = file.InitCheck();
	off_t size = 0;
	if (status == B_OK)
		status = file.GetSize(&size);
	if (status != B_OK) {
		// BFile refuses FIFOs and sockets, which would make the read wait.
		*error = status == B_BAD_TYPE ? "not a regular file" : StatusText(status);
		return false;
	}
	if (size < 0 || uint64_t(size) > kMaxSettingsFileSize) {
		*error = TooLargeText();
		return false;
	}

	// The file may change while it is read: read to its end, whatever its size was, but never
	// past the limit.
	bytes->assign(size_t(size) + 1, 0);
	size_t filled = 0;
	while (true) {
		if (filled == bytes->size()) {
			if (bytes->size() > kMaxSettingsFileSize) {
				*error = TooLargeText();
				return false;
			}
			bytes->resize(std::min(bytes->size() * 2, kMaxSettingsFileSize + 1));
		}
		ssize_t got = file.Read(bytes->data() + filled, bytes->size() - filled);
		if (got < 0) {
			*error = StatusText(status_t(got));
			return false;
		}
		if (got == 0)
			break;
		filled += size_t(got);
	}
	if (filled > kMaxSettingsFileSize) {
		*error = TooLargeText();
		return false;
	}
	bytes->resize(filled);
	return true;
}

bool
DecodeMessage(const std::vector<char>& bytes, DecodedMessage* decoded, DecodeFailure* failure)
{
	if (bytes.empty()) {
		failure->offset = 0;
		failure->reason = "file is empty";
		return false;
	}

	// Read only the bytes the header claims, so that stale bytes after the message do not
	// count against it. When the claim itself is wrong, reading all the bytes lets the reader
	// say where and why.
	size_t messageSize = bytes.size();
	size_t claimed = 0;
	if (BPrivate::flattened_message_size(bytes.data(), bytes.size(), &claimed) == B_OK
		&& claimed > 0 && claimed <= bytes.size()) {
		messageSize = claimed;
	}

	BMessage message;
	BPrivate::UnflattenReport report;
	status_t status = BPrivate::unflatten_message(bytes.data(), messageSize, &message, &report);
	if (status != B_OK) {
		failure->offset = report.errorOffset;
		failure->reason = report.reason != nullptr && report.reason[0] != '\0'
			? report.reason : status_string(status);
		return false;
	}

	decoded->message = message;
	decoded->form = report.form;
	decoded->messageSize = messageSize;
	decoded->trailingBytes = bytes.size() - messageSize;
	return true;
}

std::string
DescribeFailure(const DecodeFailure& failure)
{
	return "offset " + std::to_string(failure.offset) + ": " + failure.reason;
}

std::vector<FieldInfo>
ListFields(const BMessage& message)
{
	std::vector<FieldInfo> fields;
	char* name;
	type_code type;
	int32 count;
	for (int32 index = 0; message.GetInfo(B_ANY_TYPE, index, &name, &type, &count) == B_OK;
			index++) {
		bool fixedSize = false;
		message.GetInfo(name, &type, &fixedSize);
		fields.push_back({name, type, count, fixedSize});
	}
	return fields;
}

bool
LoadSettingsFile(const std::string& path, DecodedMessage* decoded)
{
	std::vector<char> bytes;
	std::string error;
	if (!ReadWholeFile(path, &bytes, &error)) {
		PrintError(path, error);
		return false;
	}
	DecodeFailure failure;
	if (!DecodeMessage(bytes, decoded, &failure)) {
		PrintError(path, "not a readable message (" + DescribeFailure(failure) + ")");
		return false;
	}
	return true;
}
