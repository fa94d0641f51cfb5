#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <Errors.h>
#include <Message.h>

#include "Arguments.h"
#include "Commands.h"
#include "FieldName.h"
#include "Program.h"
#include "SettingsFile.h"
#include "Values.h"

namespace {

const char kSetHelp[]
	= "Usage: vorn-settings set FILE NAME --bool|--int32|--float|--double|--string VALUE\n"
	  "\n"
	  "Sets the first value of the field NAME, adding the field when the message has\n"
	  "none of that name; the field's other values, the other fields and the what code\n"
	  "stay as they are. A missing FILE is created holding just this field. A field of\n"
	  "another type is left alone and reported.\n"
	  "\n"
	  "  --bool VALUE     true, false, 1 or 0\n"
	  "  --int32 VALUE    a decimal integer from -2147483648 to 2147483647\n"
	  "  --float VALUE    a real, such as 0.5, -3e7, NaN, Infinity (32-bit)\n"
	  "  --double VALUE   the same, 64-bit\n"
	  "  --string VALUE   the bytes as given\n"
	  "\n"
	  "The file is written in the old little-endian form, whatever form it was read in,\n"
	  "whole and at once: a new file in the same directory takes the file's mode and is\n"
	  "renamed over it, so a failed write leaves the old file as it was. That needs write\n"
	  "permission on the directory. A file that does not hold a readable message is never\n"
	  "overwritten.\n"
	  "\n"
	  "Exit status: 0 written, 1 the file could not be read or written or the field has\n"
	  "another type, 2 wrong usage.\n";

const char kRemoveHelp[]
	= "Usage: vorn-settings remove FILE NAME\n"
	  "\n"
	  "Removes the field NAME with all its values. The file is written as by set: in the\n"
	  "old little-endian form, whole and at once, keeping its mode.\n"
	  "\n"
	  "Exit status: 0 removed, 1 the file could not be read or written or has no such\n"
	  "field, 2 wrong usage.\n";

// The mode of files that set creates, less the umask.
const mode_t kNewFileMode = 0644;

// The file an edit reads and replaces. For a symbolic link that is the file it points to, so
// that the link stays a link.
struct EditTarget {
	std::string path;
	bool exists = false;
	struct stat status = {};
};

class TemporaryFile {
public:
	~TemporaryFile()
	{
		if (fDescriptor >= 0)
			close(fDescriptor);
		if (!fPath.empty())
			unlink(fPath.c_str());
	}

	bool Create(const std::string& directory)
	{
		fPath = directory + "/.vorn-settings-XXXXXX";
		fDescriptor = mkostemp(fPath.data(), O_CLOEXEC);
		if (fDescriptor < 0)
			fPath.clear();
		return fDescriptor >= 0;
	}

	int Descriptor() const { return fDescriptor; }
	const std::string& Path() const { return fPath; }

	bool Close()
	{
		int descriptor = fDescriptor;
		fDescriptor = -1;
		return close(descriptor) == 0;
	}

	// The file now has another name: nothing is left to remove.
	void Release() { fPath.clear(); }

private:
	int fDescriptor = -1;
	std::string fPath;
};

std::string
DirectoryOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	if (slash == 0)
		return "/";
	return path.substr(0, slash);
}

bool
ResolveTarget(const std::string& path, EditTarget* target, std::string* error)
{
	struct stat status;
	if (lstat(path.c_str(), &status) != 0) {
		if (errno != ENOENT) {
			*error = ErrnoText(errno);
			return false;
		}
		target->path = path;
		target->exists = false;
		return true;
	}

	target->path = path;
	if (S_ISLNK(status.st_mode)) {
		char* resolved = realpath(path.c_str(), nullptr);
		if (resolved == nullptr) {
			*error = errno == ENOENT ? "symbolic link to a missing file" : ErrnoText(errno);
			return false;
		}
		target->path = resolved;
		std::free(resolved);
		if (stat(target->path.c_str(), &status) != 0) {
			*error = ErrnoText(errno);
			return false;
		}
	}
	if (S_ISDIR(status.st_mode)) {
		*error = ErrnoText(EISDIR);
		return false;
	}
	if (!S_ISREG(status.st_mode)) {
		*error = "not a regular file";
		return false;
	}
	target->exists = true;
	target->status = status;
	return true;
}

// Reads the message an edit starts from: an empty one for a missing or empty file. Refuses,
// with the reason printed, a file that holds anything but a readable message.
bool
LoadForEdit(const std::string& shownPath, const EditTarget& target, BMessage* message)
{
	if (!target.exists)
		return true;

	std::vector<char> bytes;
	std::string error;
	if (!ReadWholeFile(target.path, &bytes, &error)) {
		PrintError(shownPath, error);
		return false;
	}
	if (bytes.empty())
		return true;

	DecodedMessage decoded;
	DecodeFailure failure;
	if (!DecodeMessage(bytes, &decoded, &failure)) {
		PrintError(shownPath,
			"not a readable message (" + DescribeFailure(failure) + "); left unchanged");
		return false;
	}
	*message = decoded.message;
	return true;
}

bool
WriteAll(int descriptor, const std::vector<char>& bytes)
{
	size_t written = 0;
	while (written < bytes.size()) {
		ssize_t result = write(descriptor, bytes.data() + written, bytes.size() - written);
		if (result < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		written += size_t(result);
	}
	return true;
}

// Replaces the target with bytes, all or nothing: they go to a new file in the same directory,
// which takes the old file's owner and mode, reaches the disk, and is renamed over the old one.
bool
ReplaceFile(const EditTarget& target, const std::vector<char>& bytes, std::string* error)
{
	std::string directory = DirectoryOf(target.path);
	TemporaryFile temporary;
	if (!temporary.Create(directory)) {
		*error = "cannot create a file in " + directory + ": " + ErrnoText(errno);
		return false;
	}

	mode_t mode;
	if (target.exists) {
		// Only root can give a file away: for anyone else the new file stays their own.
		if ((target.status.st_uid != geteuid() || target.status.st_gid != getegid())
			&& fchown(temporary.Descriptor(), target.status.st_uid, target.status.st_gid) != 0
			&& errno != EPERM) {
			*error = "cannot keep the file's owner: " + ErrnoText(errno);
			return false;
		}
		mode = target.status.st_mode & 07777;
	} else {
		mode_t mask = umask(0);
		umask(mask);
		mode = kNewFileMode & ~mask;
	}

	if (!WriteAll(temporary.Descriptor(), bytes) || fchmod(temporary.Descriptor(), mode) != 0
		|| fsync(temporary.Descriptor()) != 0 || !temporary.Close()) {
		*error = "cannot write " + temporary.Path() + ": " + ErrnoText(errno);
		return false;
	}
	if (rename(temporary.Path().c_str(), target.path.c_str()) != 0) {
		*error = "cannot replace the file: " + ErrnoText(errno);
		return false;
	}
	temporary.Release();

	// Makes the rename itself last; a file system that cannot sync a directory is no error.
	int directoryDescriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (directoryDescriptor >= 0) {
		fsync(directoryDescriptor);
		close(directoryDescriptor);
	}
	return true;
}

// Flattens the message and writes it over the file. Prints the problem on failure.
int
SaveMessage(const std::string& shownPath, const EditTarget& target, const BMessage& message)
{
	ssize_t size = message.FlattenedSize();
	std::vector<char> bytes(size > 0 ? size_t(size) : 0);
	status_t status = size > 0 ? message.Flatten(bytes.data(), size) : status_t(B_ERROR);
	if (status != B_OK) {
		PrintError(shownPath, std::string("cannot flatten the message: ")
			+ status_string(status));
		return kExitFailure;
	}

	std::string error;
	if (!ReplaceFile(target, bytes, &error)) {
		PrintError(shownPath, target.exists ? error + "; left unchanged" : error);
		return kExitFailure;
	}
	return kExitSuccess;
}

// Resolves and loads the file an edit works on, refusing one it could not write back.
bool
OpenForEdit(const std::string& path, EditTarget* target, BMessage* message)
{
	std::string error;
	if (!ResolveTarget(path, target, &error)) {
		PrintError(path, error);
		return false;
	}
	if (!LoadForEdit(path, *target, message))
		return false;
	if (target->exists && faccessat(AT_FDCWD, target->path.c_str(), W_OK, AT_EACCESS) != 0) {
		PrintError(path, ErrnoText(errno));
		return false;
	}
	return true;
}

enum class ValueType {
	kBool,
	kInt32,
	kFloat,
	kDouble,
	kString,
};

struct TypeOption {
	std::string_view option;
	ValueType valueType;
	type_code type;
};

const TypeOption kTypeOptions[] = {
	{"--bool", ValueType::kBool, B_BOOL_TYPE},
	{"--int32", ValueType::kInt32, B_INT32_TYPE},
	{"--float", ValueType::kFloat, B_FLOAT_TYPE},
	{"--double", ValueType::kDouble, B_DOUBLE_TYPE},
	{"--string", ValueType::kString, B_STRING_TYPE},
};

struct NewValue {
	ValueType valueType = ValueType::kString;
	type_code type = B_STRING_TYPE;
	bool boolean = false;
	int32 integer = 0;
	float real32 = 0;
	double real64 = 0;
	std::string string;
};

template<typename T>
bool
ParseNumber(std::string_view text, T* value)
{
	// A leading plus reads as people mean it; from_chars takes none.
	if (text.size() > 1 && text[0] == '+' && text[1] != '-')
		text.remove_prefix(1);
	std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(),
		*value);
	return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool
ParseValue(const TypeOption& option, std::string_view text, NewValue* value,
	std::string* problem)
{
	value->valueType = option.valueType;
	value->type = option.type;
	bool parsed = true;
	const char* expected = "";
	switch (option.valueType) {
		case ValueType::kBool:
			if (text == "true" || text == "1")
				value->boolean = true;
			else if (text == "false" || text == "0")
				value->boolean = false;
			else
				parsed = false;
			expected = "true, false, 1 or 0";
			break;
		case ValueType::kInt32:
			parsed = ParseNumber(text, &value->integer);
			expected = "a decimal integer from -2147483648 to 2147483647";
			break;
		case ValueType::kFloat:
			parsed = ParseNumber(text, &value->real32);
			expected = "a real number within the range of a float";
			break;
		case ValueType::kDouble:
			parsed = ParseNumber(text, &value->real64);
			expected = "a real number within the range of a double";
			break;
		case ValueType::kString:
			value->string = text;
			break;
	}
	if (!parsed) {
		*problem = "'" + std::string(text) + "' is not a value for " + std::string(option.option)
			+ ": expected " + expected;
	}
	return parsed;
}

// The bytes a number or bool takes; 0 for a string, whose size is its own.
size_t
FixedValueSize(const NewValue& value)
{
	switch (value.valueType) {
		case ValueType::kBool:
			return 1;
		case ValueType::kInt32:
		case ValueType::kFloat:
			return 4;
		case ValueType::kDouble:
			return 8;
		case ValueType::kString:
			break;
	}
	return 0;
}

// The size of the values of a fixed-size field, when it is not the size of the new value: the
// platform's programs store six doubles as one 48-byte B_DOUBLE_TYPE value, which one double
// cannot replace.
size_t
MismatchedValueSize(const BMessage& message, const char* name, const NewValue& value)
{
	type_code type;
	bool fixedSize = false;
	const void* data = nullptr;
	ssize_t size = 0;
	if (FixedValueSize(value) == 0 || message.GetInfo(name, &type, &fixedSize) != B_OK
		|| !fixedSize || message.FindData(name, type, 0, &data, &size) != B_OK
		|| size_t(size) == FixedValueSize(value)) {
		return 0;
	}
	return size_t(size);
}

status_t
StoreValue(BMessage& message, const char* name, const NewValue& value, bool replace)
{
	switch (value.valueType) {
		case ValueType::kBool:
			return replace ? message.ReplaceBool(name, 0, value.boolean)
				: message.AddBool(name, value.boolean);
		case ValueType::kInt32:
			return replace ? message.ReplaceInt32(name, 0, value.integer)
				: message.AddInt32(name, value.integer);
		case ValueType::kFloat:
			return replace ? message.ReplaceFloat(name, 0, value.real32)
				: message.AddFloat(name, value.real32);
		case ValueType::kDouble:
			return replace ? message.ReplaceDouble(name, 0, value.real64)
				: message.AddDouble(name, value.real64);
		case ValueType::kString:
			return replace ? message.ReplaceString(name, 0, value.string.c_str())
				: message.AddString(name, value.string.c_str());
	}
	return B_BAD_VALUE;
}

} // namespace

int
SetCommand(int count, char** arguments)
{
	ArgumentList list;
	std::string problem;
	if (!list.Parse(count, arguments,
			{{"--bool", true}, {"--int32", true}, {"--float", true}, {"--double", true},
				{"--string", true}},
			&problem)) {
		return UsageError("set", problem);
	}
	if (list.WantsHelp()) {
		std::fputs(kSetHelp, stdout);
		return FinishOutput(kExitSuccess);
	}
	const std::vector<std::string_view>& positionals = list.Positionals();
	if (positionals.size() != 2) {
		return UsageError("set", positionals.size() < 2
			? "a settings file and a field name are needed" : "too many arguments");
	}
	if (list.Options().size() != 1) {
		return UsageError("set", list.Options().empty()
			? "the value's type is needed: --bool, --int32, --float, --double or --string"
			: "one value is set at a time");
	}

	std::string path(positionals[0]);
	std::string name(positionals[1]);
	if (!CheckFieldName(name, &problem))
		return UsageError("set", problem);
	const GivenOption& given = list.Options()[0];
	NewValue value;
	for (const TypeOption& option : kTypeOptions) {
		if (option.option == given.name && !ParseValue(option, given.value, &value, &problem))
			return UsageError("set", problem);
	}

	EditTarget target;
	BMessage message;
	if (!OpenForEdit(path, &target, &message))
		return kExitFailure;

	type_code existingType;
	int32 existingCount;
	bool exists = message.GetInfo(name.c_str(), &existingType, &existingCount) == B_OK;
	if (exists && existingType != value.type) {
		PrintError(path, "field " + QuotedText(name) + " holds " + TypeText(existingType)
			+ " values, not " + TypeText(value.type) + "; left unchanged");
		return kExitFailure;
	}
	if (size_t size = MismatchedValueSize(message, name.c_str(), value); size != 0) {
		PrintError(path, "field " + QuotedText(name) + " holds values of " + std::to_string(size)
			+ " bytes, not of the " + std::to_string(FixedValueSize(value)) + " of "
			+ TypeText(value.type) + "; left unchanged");
		return kExitFailure;
	}
	status_t status = StoreValue(message, name.c_str(), value, exists);
	if (status != B_OK) {
		PrintError(path, "cannot set field " + QuotedText(name) + ": " + status_string(status)
			+ "; left unchanged");
		return kExitFailure;
	}
	return SaveMessage(path, target, message);
}

int
RemoveCommand(int count, char** arguments)
{
	ArgumentList list;
	std::string problem;
	if (!list.Parse(count, arguments, {}, &problem))
		return UsageError("remove", problem);
	if (list.WantsHelp()) {
		std::fputs(kRemoveHelp, stdout);
		return FinishOutput(kExitSuccess);
	}
	const std::vector<std::string_view>& positionals = list.Positionals();
	if (positionals.size() != 2) {
		return UsageError("remove", positionals.size() < 2
			? "a settings file and a field name are needed" : "too many arguments");
	}

	std::string path(positionals[0]);
	std::string name(positionals[1]);
	if (!CheckFieldName(name, &problem))
		return UsageError("remove", problem);

	EditTarget target;
	BMessage message;
	if (!OpenForEdit(path, &target, &message))
		return kExitFailure;
	if (!target.exists) {
		PrintError(path, ErrnoText(ENOENT));
		return kExitFailure;
	}

	status_t status = message.RemoveName(name.c_str());
	if (status == B_NAME_NOT_FOUND) {
		PrintError(path, "no field " + QuotedText(name));
		return kExitFailure;
	}
	if (status != B_OK) {
		PrintError(path, "cannot remove field " + QuotedText(name) + ": "
			+ status_string(status));
		return kExitFailure;
	}
	return SaveMessage(path, target, message);
}
