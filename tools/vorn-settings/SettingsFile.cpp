#include "SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Errors.h>

#include "Program.h"

namespace {

class FileDescriptor {
public:
	explicit FileDescriptor(int descriptor) : fDescriptor(descriptor) {}
	~FileDescriptor()
	{
		if (fDescriptor >= 0)
			close(fDescriptor);
	}

	FileDescriptor(const FileDescriptor&) = delete;
	FileDescriptor& operator=(const FileDescriptor&) = delete;

	int Get() const { return fDescriptor; }

private:
	int fDescriptor;
};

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
	// Not blocking, so that a FIFO given by mistake is refused below instead of waited on.
	FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
	if (file.Get() < 0) {
		*error = ErrnoText(errno);
		return false;
	}

	struct stat status;
	if (fstat(file.Get(), &status) != 0) {
		*error = ErrnoText(errno);
		return false;
	}
	if (S_ISDIR(status.st_mode)) {
		*error = ErrnoText(EISDIR);
		return false;
	}
	if (!S_ISREG(status.st_mode)) {
		*error = "not a regular file";
		return false;
	}
	if (status.st_size < 0 || uint64_t(status.st_size) > kMaxSettingsFileSize) {
		*error = TooLargeText();
		return false;
	}

	// The file may change while it is read: read to its end, whatever its size was, but never
	// past the limit.
	bytes->assign(size_t(status.st_size) + 1, 0);
	size_t filled = 0;
	while (true) {
		if (filled == bytes->size()) {
			if (bytes->size() > kMaxSettingsFileSize) {
				*error = TooLargeText();
				return false;
			}
			bytes->resize(std::min(bytes->size() * 2, kMaxSettingsFileSize + 1));
		}
		ssize_t got = read(file.Get(), bytes->data() + filled, bytes->size() - filled);
		if (got < 0) {
			if (errno == EINTR)
				continue;
			*error = ErrnoText(errno);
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
