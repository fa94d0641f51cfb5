/*
 * Prints a single value of one field, without its name or type. The work goes from the command
 * line to the file, then the field, then the value, and a failure at one stage ends the command
 * before any of the value is printed. The value's bytes are found by name, type and index, decoded
 * into a FieldValue, and written out according to its kind.
 */
#include <cstdio>
#include <span>
#include <string>

#include <Errors.h>

#include <support/QuotedText.h>

#include "Arguments.h"
#include "Commands.h"
#include "FieldName.h"
#include "Program.h"
#include "SettingsFile.h"
#include "Show.h"
#include "Values.h"

using BPrivate::FlatMessage;

namespace {

const char kGetHelp[]
	= "Usage: vorn-settings get FILE NAME [INDEX]\n"
	  "\n"
	  "Prints one value of the field NAME, the first unless INDEX (counted from 0) says\n"
	  "otherwise, bare and on a line of its own:\n"
	  "  strings         their bytes as they are\n"
	  "  bools           true or false\n"
	  "  numbers         in decimal; reals in the shortest form that reads back exactly,\n"
	  "                  NaN, Infinity or -Infinity\n"
	  "  points          x y\n"
	  "  rectangles      left top right bottom\n"
	  "  colours         red green blue alpha\n"
	  "  messages        laid out as by show\n"
	  "  everything else in hex\n"
	  "\n"
	  "FILE - reads standard input.\n"
	  "\n"
	  "Exit status: 0 printed, 1 the file is missing or not a message or has no such\n"
	  "value, 2 wrong usage.\n";

} // namespace

int
GetCommand(int count, char** arguments)
{
	ArgumentList list;
	std::string problem;
	if (!list.Parse(count, arguments, {}, &problem))
		return UsageError("get", problem);
	if (list.WantsHelp()) {
		std::fputs(kGetHelp, stdout);
		return FinishOutput(kExitSuccess);
	}
	const std::vector<std::string_view>& positionals = list.Positionals();
	if (positionals.size() < 2)
		return UsageError("get", "a settings file and a field name are needed");
	if (positionals.size() > 3)
		return UsageError("get", "too many arguments");

	std::string path(positionals[0]);
	std::string name(positionals[1]);
	int32 index = 0;
	// ParseIndex runs only when a third argument is there; without one, index stays 0, the first
	// value. Either check leaves its reason in problem.
	if (!CheckFieldName(name, &problem)
		|| (positionals.size() == 3 && !ParseIndex(positionals[2], &index, &problem))) {
		return UsageError("get", problem);
	}

	DecodedMessage decoded;
	if (!LoadSettingsFile(path, &decoded))
		return kExitFailure;

	type_code type;
	int32 valueCount = 0;
	// GetInfo supplies the type that FindData and DecodeValue need, and the count that bounds
	// index.
	if (decoded.message.GetInfo(name.c_str(), &type, &valueCount) != B_OK) {
		PrintError(path, "no field " + BPrivate::quoted_text(name));
		return kExitFailure;
	}
	// Indexes count from 0, so a field of 2 values has 0 and 1, and 2 is refused here. ParseIndex
	// takes digits only, so no negative index has to be tested for.
	if (index >= valueCount) {
		PrintError(path,
			"field " + BPrivate::quoted_text(name) + " has " + std::to_string(valueCount)
				+ (valueCount == 1 ? " value" : " values") + ", none at index "
				+ std::to_string(index));
		return kExitFailure;
	}

	const void* data = nullptr;
	ssize_t size = 0;
	// data points into the message, so decoded has to stay alive until the value is printed.
	status_t status = decoded.message.FindData(name.c_str(), type, index, &data, &size);
	if (status != B_OK || size < 0) {
		PrintError(path,
			"cannot read field " + BPrivate::quoted_text(name) + ": " + status_string(status));
		return kExitFailure;
	}

	FieldValue value = DecodeValue(type, data, size_t(size));
	switch (value.kind) {
		case FieldValue::kBool:
			std::puts(value.boolean ? "true" : "false");
			break;
		case FieldValue::kNumber:
			std::puts(value.number.text.c_str());
			break;
		case FieldValue::kString:
			// The length comes from the view, so a NUL within the string is written too, where
			// puts would stop at it.
			std::fwrite(value.bytes.data(), 1, value.bytes.size(), stdout);
			std::putchar('\n');
			break;
		case FieldValue::kParts: {
			std::string text;
			// Parts are joined by single spaces, so 1 and 2.5 print as "1 2.5".
			for (const auto& part : value.parts)
				text += (text.empty() ? "" : " ") + part.second.text;
			std::puts(text.c_str());
			break;
		}
		case FieldValue::kMessage:
			// The value is the nested message as vorn flattens it, read where it lies.
			PrintMessageBody(stdout,
				FlatMessage(std::span<const uint8>(static_cast<const uint8*>(data), size_t(size))),
				0);
			break;
		case FieldValue::kBytes:
			std::puts(HexText(value.bytes).c_str());
			break;
	}
	return FinishOutput(kExitSuccess);
}
