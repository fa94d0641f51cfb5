// The values set takes on its command line: one option for each modelled type, and the text
// of the value turned into the bytes the message stores.
#ifndef VORN_SETTINGS_SET_VALUE_H
#define VORN_SETTINGS_SET_VALUE_H

#include <string>
#include <string_view>
#include <vector>

#include <SupportDefs.h>

#include "Arguments.h"

struct ValueOption {
	// "--int32"
	std::string_view option;
	type_code type;
	// What the value may be, for the help and for errors: "an integer from 0 to 255".
	const char* expected;
};

// Every type set knows, in the order the help names them.
const std::vector<ValueOption>& ValueOptions();

// The option of that name ("--int32"), or nullptr.
const ValueOption* FindValueOption(std::string_view name);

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
