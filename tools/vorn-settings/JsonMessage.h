// The message that a JSON text in the form of show --json and dump describes, as load reads
// it: every field in order with its type and values, nested messages, {"hex": ...} for raw and
// unknown values, "NaN" and the infinities. The text is checked whole; nothing is built from a
// text with a fault.
#ifndef VORN_SETTINGS_JSON_MESSAGE_H
#define VORN_SETTINGS_JSON_MESSAGE_H

#include <cstddef>
#include <string>
#include <string_view>

#include <Message.h>

struct JsonProblem {
	// Where the fault is, both from 1 (columns count bytes), and what it is.
	size_t line = 0;
	size_t column = 0;
	std::string reason;
};

// Returns false, with *message untouched and the first fault in *problem, when the text is no
// JSON or does not describe a message.
bool MessageFromJson(std::string_view text, BMessage* message, JsonProblem* problem);

#endif
