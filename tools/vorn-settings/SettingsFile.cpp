#include "SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>

#include <Errors.h>
#include <File.h>

#include <app/MessageFields.h>
#include <support/Interrupted.h>

#include "Program.h"

namespace {

std::string
TooLargeText(const ReadLimit& limit)
{
	return "file is larger than " + std::to_string(limit.bytes / (1024 * 1024)) + " MiB, "
		+ limit.reason;
}

// Reads with readSome(buffer, count) (which gives the bytes read, 0 at the end, or -1 with
// *error set) to the end, but never past the limit; first with room for expected bytes and one
// more, since a file may grow while it is read.
template<typename Read>
bool
ReadToEnd(size_t expected, Read readSome, const ReadLimit& limit, std::vector<char>* bytes,
	std::string* error)
{
	bytes->assign(expected + 1, 0);
	size_t filled = 0;
	while (true) {
		if (filled == bytes->size()) {
			if (bytes->size() > limit.bytes) {
				*error = TooLargeText(limit);
				return false;
			}
			bytes->resize(std::min(bytes->size() * 2, limit.bytes + 1));
		}
		ssize_t got = readSome(bytes->data() + filled, bytes->size() - filled);
		if (got < 0)
			return false;
		if (got == 0)
			break;
		filled += size_t(got);
		if (limit.refusesStart != nullptr
			&& limit.refusesStart(std::string_view(bytes->data(), filled), error)) {
			return false;
		}
	}
	if (filled > limit.bytes) {
		*error = TooLargeText(limit);
		return false;
	}
	bytes->resize(filled);
	return true;
}

// Reads the file opened with the given status, of the given size, to its end.
bool
ReadOpenFile(BFile& file, status_t status, off_t size, const ReadLimit& limit,
	std::vector<char>* bytes, std::string* error)
{
	if (status != B_OK) {
		// BFile refuses FIFOs and sockets, which would make the read wait.
		*error = status == B_BAD_TYPE ? "not a regular file" : StatusText(status);
		return false;
	}
	if (size < 0 || uint64_t(size) > limit.bytes) {
		*error = TooLargeText(limit);
		return false;
	}

	// The file may change while it is read: read to its end, whatever its size was, but never
	// past the limit.
	auto readSome = [&file, error](char* buffer, size_t count) -> ssize_t {
		ssize_t got = file.Read(buffer, count);
		if (got < 0) {
			*error = StatusText(status_t(got));
			return -1;
		}
		return got;
	};
	return ReadToEnd(size_t(size), readSome, limit, bytes, error);
}

// Reads what remains of standard input, a pipe or a file alike, up to the limit.
bool
ReadStandardInput(const ReadLimit& limit, std::vector<char>* bytes, std::string* error)
{
	auto readSome = [error](char* buffer, size_t count) -> ssize_t {
		ssize_t got
			= BPrivate::retry_interrupted([&] { return read(STDIN_FILENO, buffer, count); });
		if (got < 0)
			*error = ErrnoText(errno);
		return got;
	};
	// A file given as standard input is read with room for what remains of it, so that a large
	// one is not copied again each time the room doubles.
	size_t expected = 64 * 1024 - 1;
	struct stat status;
	if (fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
		off_t position = lseek(STDIN_FILENO, 0, SEEK_CUR);
		if (position >= 0 && status.st_size > position)
			expected = size_t(std::min<uint64_t>(uint64_t(status.st_size - position), limit.bytes));
	}
	return ReadToEnd(expected, readSome, limit, bytes, error);
}

} // namespace

std::string
ShownPath(const std::string& path)
{
	return path == kStandardInputPath ? "standard input" : path;
}

bool
ReadWholeFile(const std::string& path, std::vector<char>* bytes, std::string* error,
	const ReadLimit& limit)
{
	if (path == kStandardInputPath)
		return ReadStandardInput(limit, bytes, error);

	BFile file(path.c_str(), B_READ_ONLY);
	status_t status = file.InitCheck();
	off_t size = 0;
	if (status == B_OK)
		status = file.GetSize(&size);
	return ReadOpenFile(file, status, size, limit, bytes, error);
}

bool
ReadSettingsFile(const std::string& path, std::vector<char>* bytes, std::string* error)
{
	if (path == kStandardInputPath)
		return ReadWholeFile(path, bytes, error);

	// Shared: readers do not wait for one another, only for an update, which writes in place.
	BFile file;
	off_t size = 0;
	status_t status = file.SetToLocked(path.c_str(), B_READ_ONLY, B_FILE_LOCK_TIMEOUT, &size);
	// A file that may be read is read, locked or not.
	if (status == B_PERMISSION_DENIED || status == B_NOT_ALLOWED)
		return ReadWholeFile(path, bytes, error);
	if (status == B_TIMED_OUT) {
		*error = LockedTooLongText();
		return false;
	}
	return ReadOpenFile(file, status, size, kSettingsFileLimit, bytes, error);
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
		&& claimed > 0) {
		if (claimed > bytes.size()) {
			failure->offset = bytes.size();
			failure->reason = "truncated: " + std::to_string(bytes.size()) + " of "
				+ std::to_string(claimed) + " bytes";
			return false;
		}
		messageSize = claimed;
	}

	// Read straight into the result, which a failed read leaves as it was.
	BPrivate::UnflattenReport report;
	status_t status
		= BPrivate::unflatten_message(bytes.data(), messageSize, &decoded->message, &report);
	if (status != B_OK) {
		failure->offset = report.errorOffset;
		failure->reason = report.reason != nullptr && report.reason[0] != '\0'
			? report.reason
			: status_string(status);
		return false;
	}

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

std::vector<uint8>
FlattenedBytes(const BMessage& message)
{
	std::vector<uint8> bytes(size_t(message.FlattenedSize()));
	if (message.Flatten(reinterpret_cast<char*>(bytes.data()), ssize_t(bytes.size())) != B_OK)
		bytes.clear();
	return bytes;
}

std::vector<FieldInfo>
ListFields(const BMessage& message)
{
	// Straight from the storage, in one pass: asking the message field by index would walk
	// the fields from the first each time.
	const BMessage::Fields& storage = BPrivate::MessageAccess::FieldsOf(message);
	std::vector<FieldInfo> fields;
	fields.reserve(size_t(storage.CountFields()));
	for (int32 index = 0; index < storage.CountFields(); index++) {
		const BPrivate::MessageField& field = storage.FieldAt(index);
		fields.push_back(
			{field.NameString(), field.Type(), field.CountItems(), field.IsFixedSize()});
	}
	return fields;
}

std::span<const uint8>
VornFormMessage(const std::vector<char>& bytes)
{
	const uint8* data = reinterpret_cast<const uint8*>(bytes.data());
	size_t claimed = 0;
	if (BPrivate::flattened_message_size(data, bytes.size(), &claimed) != B_OK || claimed == 0
		|| claimed > bytes.size()) {
		return {};
	}
	BPrivate::UnflattenReport report;
	bool canonical = false;
	if (BPrivate::check_message(data, claimed, &report, &canonical) != B_OK || !canonical)
		return {};
	return std::span<const uint8>(data, claimed);
}

bool
LoadSettingsBytes(const std::string& path, std::vector<char>* bytes)
{
	std::string error;
	if (!ReadSettingsFile(path, bytes, &error)) {
		PrintError(ShownPath(path), error);
		return false;
	}
	return true;
}

void
PrintDecodeFailure(const std::string& path, const DecodeFailure& failure)
{
	PrintError(ShownPath(path), "not a readable message (" + DescribeFailure(failure) + ")");
}

bool
LoadSettingsFile(const std::string& path, DecodedMessage* decoded)
{
	std::vector<char> bytes;
	if (!LoadSettingsBytes(path, &bytes))
		return false;
	DecodeFailure failure;
	if (!DecodeMessage(bytes, decoded, &failure)) {
		PrintDecodeFailure(path, failure);
		return false;
	}
	return true;
}
