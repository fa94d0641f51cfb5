#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <Errors.h>
#include <Message.h>

#include <support/QuotedText.h>

#include "Arguments.h"
#include "Commands.h"
#include "FieldName.h"
#include "Program.h"
#include "SettingsEdit.h"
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
	  "overwritten. The edit holds the file's lock, as the library's calls do, waiting at\n"
	  "most 2 seconds for another program that holds it.\n"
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

	SettingsEdit edit;
	if (!edit.Open(path, true))
		return kExitFailure;
	BMessage& message = edit.Message();

	type_code existingType;
	int32 existingCount;
	bool exists = message.GetInfo(name.c_str(), &existingType, &existingCount) == B_OK;
	if (exists && existingType != value.type) {
		PrintError(path,
			"field " + BPrivate::quoted_text(name) + " holds " + TypeText(existingType)
				+ " values, not " + TypeText(value.type) + "; left unchanged (to give it another "
				+ "type, 'vorn-settings remove' it first)");
		return kExitFailure;
	}
	if (size_t size = MismatchedValueSize(message, name.c_str(), value); size != 0) {
		PrintError(path,
			"field " + BPrivate::quoted_text(name) + " holds values of " + std::to_string(size)
				+ " bytes, not of the " + std::to_string(FixedValueSize(value)) + " of "
				+ TypeText(value.type) + "; left unchanged");
		return kExitFailure;
	}
	status_t status = StoreValue(message, name.c_str(), value, exists);
	if (status != B_OK) {
		PrintError(path,
			"cannot set field " + BPrivate::quoted_text(name) + ": " + status_string(status)
				+ "; left unchanged");
		return kExitFailure;
	}
	return edit.Save();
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

	SettingsEdit edit;
	if (!edit.Open(path, false))
		return kExitFailure;
	if (!edit.FileExists()) {
		PrintError(path, ErrnoText(ENOENT));
		return kExitFailure;
	}

	status_t status = edit.Message().RemoveName(name.c_str());
	if (status == B_NAME_NOT_FOUND) {
		PrintError(path, "no field " + BPrivate::quoted_text(name));
		return kExitFailure;
	}
	if (status != B_OK) {
		PrintError(path,
			"cannot remove field " + BPrivate::quoted_text(name) + ": " + status_string(status));
		return kExitFailure;
	}
	return edit.Save();
}
