/*
 * Carries out the set and remove commands, each of which changes one field of a settings file.
 * Both check the command line first, then open the file through a SettingsEdit, change the message
 * it holds in memory and finish with its Save. A problem found on the way is printed and ends the
 * command before Save is reached. Wrong usage is reported before the file is opened, whereas
 * anything that depends on the file's contents gives kExitFailure.
 */
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <span>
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
#include "SetValue.h"
#include "Values.h"

namespace {

// Printed in three parts: this text, the list that ValueOptionsHelp() makes from the table of
// types, and kSetHelpEnd.
const char kSetHelpStart[]
	= "Usage: vorn-settings set FILE NAME [--index N | --append] --TYPE VALUE\n"
	  "       vorn-settings set FILE NAME [--index N | --append] VALUE\n"
	  "\n"
	  "Sets the first value of the field NAME, adding the field when the message has\n"
	  "none of that name; the field's other values, the other fields and the what code\n"
	  "stay as they are. A missing FILE is created holding just this field. A field of\n"
	  "another type is left alone and reported. Without --TYPE, the value is of the\n"
	  "type the field already has.\n"
	  "\n"
	  "  --index N        replace value N (counted from 0) instead; the field must have it\n"
	  "  --append         add the value after the field's last one, or add the field\n"
	  "\n"
	  "The types:\n";

// After the types, which the table of value types gives.
const char kSetHelpEnd[]
	= "\n"
	  "The file is written in the old little-endian form, whatever form it was read in,\n"
	  "whole and at once: a new file in the same directory takes the file's mode and is\n"
	  "renamed over it, so a failed write leaves the old file as it was. That needs write\n"
	  "permission on the directory. A file that does not hold a readable message is never\n"
	  "overwritten. The edit holds the file's lock, as the library's calls do, waiting at\n"
	  "most 2 seconds for another program that holds it.\n"
	  "\n"
	  "Exit status: 0 written, 1 the file could not be read or written, the field has\n"
	  "another type or no value N, 2 wrong usage.\n";

const char kRemoveHelp[]
	= "Usage: vorn-settings remove FILE NAME\n"
	  "\n"
	  "Removes the field NAME with all its values. The file is written as by set: in the\n"
	  "old little-endian form, whole and at once, keeping its mode.\n"
	  "\n"
	  "Exit status: 0 removed, 1 the file could not be read or written or has no such\n"
	  "field, 2 wrong usage.\n";

// Where the value goes: replacing value index, or after the field's last one.
struct Placement {
	// Never true together with indexGiven once ParsePlacement has succeeded.
	bool append = false;
	// Stays 0 without --index, which is how set comes to replace the first value by default.
	int32 index = 0;
	// --index was given: the field must exist and hold value index.
	bool indexGiven = false;
};

// Picks --index and --append out of the options and passes over the rest, which name value types.
// Whether the field has a value of that index can be told only when the file is open, so
// SetCommand checks it later.
bool
ParsePlacement(const ArgumentList& list, Placement* placement, std::string* problem)
{
	for (const GivenOption& given : list.Options()) {
		if (given.name == "--append")
			placement->append = true;
		if (given.name != "--index")
			continue;
		std::string_view text = given.value;
		std::from_chars_result result
			= std::from_chars(text.data(), text.data() + text.size(), placement->index);
		// The whole text must be the number. 5x leaves result.ptr before the end, 2147483648 sets
		// result.ec as out of range, and -1 is read but refused for its sign.
		if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()
			|| placement->index < 0) {
			*problem = "'" + std::string(text)
				+ "' is not an index: expected an integer from 0"
				  " to 2147483647";
			return false;
		}
		placement->indexGiven = true;
	}
	if (placement->append && placement->indexGiven) {
		*problem = "--index and --append do not go together";
		return false;
	}
	return true;
}

// The size of the values of a fixed-size field, when it is not the size of the new value: the
// platform's programs store six doubles as one 48-byte B_DOUBLE_TYPE value, which one double
// cannot replace or join.
size_t
MismatchedValueSize(const BMessage& message, const char* name, const NewValue& value)
{
	type_code type;
	bool fixedSize = false;
	const void* data = nullptr;
	ssize_t size = 0;
	// The order matters: GetInfo supplies the type that FindData then asks for. A missing field,
	// or one whose values may differ in length, gives 0, as does a matching size. Looking at value
	// 0 is enough, since the values of a fixed-size field are all of one size.
	if (!value.fixedSize || message.GetInfo(name, &type, &fixedSize) != B_OK || !fixedSize
		|| message.FindData(name, type, 0, &data, &size) != B_OK
		|| size_t(size) == value.bytes.size()) {
		return 0;
	}
	return size_t(size);
}

// The option of the type the field has, for a value given without one; nullptr, with the
// reason printed, when there is no field or set cannot write its type.
const ValueOption*
TypeOfField(const std::string& path, const std::string& name, bool exists, type_code type)
{
	// Tested first, because without a field there is no type to look up.
	if (!exists) {
		PrintError(path,
			"no field " + BPrivate::quoted_text(name) + " to take the value's type from; left "
				+ "unchanged (give the type: " + ValueOptionsList() + ")");
		return nullptr;
	}
	const ValueOption* option = FindValueOption(type);
	if (option == nullptr) {
		PrintError(path,
			"field " + BPrivate::quoted_text(name) + " holds " + TypeText(type)
				+ " values, which set cannot write; left unchanged");
	}
	return option;
}

// Builds the list that the parser accepts from the same table that the help and the lookup of
// types use, so a type added there becomes an option here too.
std::vector<OptionDefinition>
SetOptions()
{
	// The flag says whether a value follows the option.
	std::vector<OptionDefinition> options = {{"--index", true}, {"--append", false}};
	for (const ValueOption& option : ValueOptions())
		options.push_back({option.option, true});
	// The other spellings, for those who write them so.
	for (const ValueOption& option : ValueOptions()) {
		// A type without a second spelling has an empty one, which must not become an option.
		if (!option.otherOption.empty())
			options.push_back({option.otherOption, true});
	}
	return options;
}

} // namespace

int
SetCommand(int count, char** arguments)
{
	ArgumentList list;
	std::string problem;
	std::vector<OptionDefinition> options = SetOptions();
	if (!list.Parse(count, arguments, std::span<const OptionDefinition>(options), &problem))
		return UsageError("set", problem);
	if (list.WantsHelp()) {
		std::fputs(kSetHelpStart, stdout);
		std::fputs(ValueOptionsHelp().c_str(), stdout);
		std::fputs(kSetHelpEnd, stdout);
		return FinishOutput(kExitSuccess);
	}
	const std::vector<std::string_view>& positionals = list.Positionals();
	Placement placement;
	if (!ParsePlacement(list, &placement, &problem))
		return UsageError("set", problem);
	std::vector<GivenOption> values;
	// What is left after the two placement options are types with their values.
	for (const GivenOption& given : list.Options()) {
		if (given.name != "--index" && given.name != "--append")
			values.push_back(given);
	}
	// The value comes after its type's option, or, without one, after the name.
	size_t needed = values.empty() ? 3 : 2;
	// With a type option the value comes with it, and two positionals are needed; without one the
	// value is the third. So FILE NAME 5 passes, FILE NAME --TYPE 5 passes, and FILE NAME alone
	// gets the message about the type.
	if (positionals.size() < 2)
		return UsageError("set", "a settings file and a field name are needed");
	if (positionals.size() > needed)
		return UsageError("set",
			values.empty() ? "too many arguments" : "one value is set at a time");
	if (positionals.size() < needed)
		return UsageError("set", "the value's type is needed: " + ValueOptionsList());
	if (values.size() > 1)
		return UsageError("set", "one value is set at a time");

	std::string path(positionals[0]);
	std::string name(positionals[1]);
	if (!CheckFieldName(name, &problem))
		return UsageError("set", problem);
	const ValueOption* option = values.empty() ? nullptr : FindValueOption(values[0].name);
	std::string_view text = values.empty() ? positionals[2] : values[0].value;
	NewValue value;
	// With a type given, the value can be checked before the file is opened, so a bad one counts
	// as wrong usage. Without a type, it has to wait until the field's own type is known.
	if (option != nullptr && !ParseNewValue(*option, text, &value, &problem))
		return UsageError("set", problem);

	SettingsEdit edit;
	// RemoveCommand passes false here and reports a missing file, while set goes on and creates
	// one.
	if (!edit.Open(path, true))
		return kExitFailure;
	BMessage& message = edit.Message();

	type_code existingType;
	int32 existingCount = 0;
	bool exists = message.GetInfo(name.c_str(), &existingType, &existingCount) == B_OK;
	// TypeOfField has already printed the reason when it gives nullptr.
	if (option == nullptr && !(option = TypeOfField(path, name, exists, existingType)))
		return kExitFailure;
	// The same text may be good for one type and bad for another, so this failure depends on the
	// file and gives kExitFailure, not a usage error.
	if (values.empty() && !ParseNewValue(*option, text, &value, &problem)) {
		PrintError(path,
			"field " + BPrivate::quoted_text(name) + " holds " + TypeText(existingType)
				+ " values: " + problem + "; left unchanged");
		return kExitFailure;
	}
	// The type is compared before the index and the size, so that the later checks deal with a
	// field of the right type.
	if (exists && existingType != value.type) {
		PrintError(path,
			"field " + BPrivate::quoted_text(name) + " holds " + TypeText(existingType)
				+ " values, not " + TypeText(value.type) + "; left unchanged (to give it another "
				+ "type, 'vorn-settings remove' it first)");
		return kExitFailure;
	}
	// Without this check a missing field would be added below and the index given would be
	// ignored.
	if (placement.indexGiven && !exists) {
		PrintError(path,
			"no field " + BPrivate::quoted_text(name) + " to set value "
				+ std::to_string(placement.index) + " of; left unchanged (without --index, set "
				+ "adds the field)");
		return kExitFailure;
	}
	// Values count from 0: a field of three takes 0 to 2, and 3 is refused.
	if (placement.indexGiven && placement.index >= existingCount) {
		PrintError(path,
			"field " + BPrivate::quoted_text(name) + " has " + std::to_string(existingCount)
				+ (existingCount == 1 ? " value" : " values") + ", so no value "
				+ std::to_string(placement.index) + "; left unchanged (--append adds one)");
		return kExitFailure;
	}
	// Applies to replacing and appending alike, since both put the new value among the old ones.
	if (size_t size = MismatchedValueSize(message, name.c_str(), value); size != 0) {
		PrintError(path,
			"field " + BPrivate::quoted_text(name) + " holds values of " + std::to_string(size)
				+ " bytes, not of the " + std::to_string(value.bytes.size()) + " of "
				+ TypeText(value.type) + "; left unchanged");
		return kExitFailure;
	}
	// Replaces just when the field exists and --append was not given. Otherwise AddData puts the
	// value after the last one, or makes the field, and then value.fixedSize decides whether its
	// values are of one size.
	status_t status = exists && !placement.append
		? message.ReplaceData(name.c_str(), value.type, placement.index, value.bytes.data(),
			ssize_t(value.bytes.size()))
		: message.AddData(name.c_str(), value.type, value.bytes.data(), ssize_t(value.bytes.size()),
			value.fixedSize);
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
		return UsageError("remove",
			positionals.size() < 2 ? "a settings file and a field name are needed"
								   : "too many arguments");
	}

	std::string path(positionals[0]);
	std::string name(positionals[1]);
	if (!CheckFieldName(name, &problem))
		return UsageError("remove", problem);

	SettingsEdit edit;
	// A missing file is not to be created for a removal, hence false.
	if (!edit.Open(path, false))
		return kExitFailure;
	// Tested before the field is looked for, so that a missing file is reported as such and not as
	// a missing field.
	if (!edit.FileExists()) {
		PrintError(path, ErrnoText(ENOENT));
		return kExitFailure;
	}

	// Takes the field out with all its values. A name that is not there gets words of its own, and
	// any other failure those of the platform; in both cases Save is not reached.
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
