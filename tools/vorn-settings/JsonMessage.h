// The message that a JSON text in the form of show --json and dump describes, as load reads
// it: every field in order with its type and values, nested messages, {"hex": ...} for raw and
// unknown values, "NaN" and the infinities. The text is checked whole; nothing is made of a
// text with a fault.
//
// The message is written flattened, as vorn writes it, straight from the JSON's values: no
// message is built for it or for any message inside it, so that its memory is the text's, the
// parser's table of values and the bytes written, on every shape of JSON.
#ifndef VORN_SETTINGS_JSON_MESSAGE_H
#define VORN_SETTINGS_JSON_MESSAGE_H

#include <cstddef>
#include <string>
#include <string_view>

#include <app/OldFormBuilder.h>

struct JsonProblem {
	// Where the fault is, both from 1 (columns count bytes), and what it is.
	size_t line = 0;
	size_t column = 0;
	std::string reason;
};

// Writes the message the text describes into *flattened, a builder with nothing written yet,
// whose Bytes() then hold it in the old little-endian form as vorn writes it. Returns false,
// with the first fault in *problem and nothing of use in *flattened, when the text is no JSON or
// does not describe a message.
bool FlattenJson(std::string_view text, BPrivate::OldFormBuilder* flattened, JsonProblem* problem);

#endif
