// The values set takes on its command line: one option for each type of the table of value
// types (app/MessageTypes.h) that names one, and the text of the value turned into the bytes
// the message stores.
#ifndef VORN_SETTINGS_SET_VALUE_H
#define VORN_SETTINGS_SET_VALUE_H

#include <string>
#include <string_view>
#include <vector>

#include <SupportDefs.h>

#include "Arguments.h"

namespace BPrivate {
struct ValueType;
}

struct ValueOption {
	// "--int32", and another spelling of it ("--color"), or empty.
	std::string_view option;
	std::string_view otherOption;
	type_code type;
	// How the help writes the value ("X,Y"), what it may be, for errors ("an integer from 0 to
	// 255"), and the help's words for it.
	const char* argument;
	const char* expected;
	const char* help;
	const BPrivate::ValueType* valueType;
};

// Every type set knows, in the order the help names them.
const std::vector<ValueOption>& ValueOptions();

// The option of that name or other spelling ("--int32"), or nullptr.
const ValueOption* FindValueOption(std::string_view name);

// The option of the type, or nullptr for a type set cannot write.
const ValueOption* FindValueOption(type_code type);

// The lines of the help that name the options and what their values may be.
std::string ValueOptionsHelp();

// The options, for a message: "--bool, --int8, ... or --string".
std::string ValueOptionsList();

struct NewValue {
	type_code type = 0;
	// The value as the message stores it, in this machine's byte order; a string with its NUL.
	std::string bytes;
	// Numbers, bools, points, rectangles and colours; strings are variable-size.
	bool fixedSize = true;
};

// Turns the text given after the option into a value. Returns false, with the problem in
// *problem, when the text is no value of the type.
bool ParseNewValue(const ValueOption& option, std::string_view text, NewValue* value,
	std::string* problem);

#endif
