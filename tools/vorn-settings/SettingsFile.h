// Reading a settings file whole and decoding the message at its start.
//
// A settings file holds one flattened message. The settings store rewrites files in place
// without shortening them, so bytes of an older, longer message may follow the current one:
// they are not part of the message, and reading accepts them.
#ifndef VORN_SETTINGS_SETTINGS_FILE_H
#define VORN_SETTINGS_SETTINGS_FILE_H

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <Message.h>

#include <app/MessageFormat.h>

// Files larger than this are refused rather than read into memory.
constexpr size_t kMaxSettingsFileSize = 64 * 1024 * 1024;

// The path that names standard input, for the commands that only read.
inline const char* const kStandardInputPath = "-";

// The path as messages name it: "standard input" for kStandardInputPath.
std::string ShownPath(const std::string& path);

// How much a read takes, and why no more ("more than a settings file holds"). refusesStart,
// when given, is asked after each part read whether the bytes so far already show the input to
// be of no use (true, with the problem in *problem), so that such input is not read to the
// limit; false while they do not.
struct ReadLimit {
	size_t bytes;
	const char* reason;
	bool (*refusesStart)(std::string_view start, std::string* problem) = nullptr;
};

inline constexpr ReadLimit kSettingsFileLimit
	= {kMaxSettingsFileSize, "more than a settings file holds"};

// Reads the file at path (standard input for kStandardInputPath) whole. Returns false with the
// reason in *error (a missing file, a directory, a FIFO, a file over the limit, a read error);
// *bytes is then undefined.
bool ReadWholeFile(const std::string& path, std::vector<char>* bytes, std::string* error,
	const ReadLimit& limit = kSettingsFileLimit);

// Reads the settings file at path (or standard input) whole as ReadWholeFile does, for the
// commands that only read: under the lock that updates take (FileLock.h), shared, waited for
// as long as they wait, so that no update is seen half written. A file whose lock may not be
// taken is read unlocked; a lock held by another for the whole wait fails the read.
bool ReadSettingsFile(const std::string& path, std::vector<char>* bytes, std::string* error);

struct DecodedMessage {
	BMessage message;
	BPrivate::MessageForm form = BPrivate::MessageForm::kOldLittleEndian;
	// The bytes of the message itself, and those after it in the file.
	size_t messageSize = 0;
	size_t trailingBytes = 0;
};

struct DecodeFailure {
	// Where the damage was found, from the start of the file, and what it was.
	size_t offset = 0;
	std::string reason;
};

// Decodes the message at the start of bytes. Returns false with *failure filled when the bytes
// do not start with a readable message; *decoded is then left as it was.
bool DecodeMessage(const std::vector<char>& bytes, DecodedMessage* decoded, DecodeFailure* failure);

// The message at the start of bytes when it is held as vorn writes it (the old little-endian
// form as BMessage::Flatten writes it), checked by the rules DecodeMessage reads by: its bytes,
// which FlatMessage (FlatMessage.h) reads in place without the message being decoded. Empty
// for anything else.
std::span<const uint8> VornFormMessage(const std::vector<char>& bytes);

// "offset N: reason", the one-line account of a failure.
std::string DescribeFailure(const DecodeFailure& failure);

struct FieldInfo {
	const char* name;
	type_code type;
	int32 count;
	bool fixedSize;
};

// The message as BMessage::Flatten writes it (FlatMessage.h reads it in place).
std::vector<uint8> FlattenedBytes(const BMessage& message);

// The message's fields in order. The names belong to the message.
std::vector<FieldInfo> ListFields(const BMessage& message);

// ReadSettingsFile, printing "vorn-settings: path: reason" on failure.
bool LoadSettingsBytes(const std::string& path, std::vector<char>* bytes);

// Prints "vorn-settings: path: not a readable message (offset N: reason)".
void PrintDecodeFailure(const std::string& path, const DecodeFailure& failure);

// Reads and decodes the file at path (or standard input), for the commands that only read. On
// failure prints "vorn-settings: path: reason" and returns false.
bool LoadSettingsFile(const std::string& path, DecodedMessage* decoded);

#endif
