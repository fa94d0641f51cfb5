// Type codes and field values as text: the pieces that show, show --json and get share.
#ifndef VORN_SETTINGS_VALUES_H
#define VORN_SETTINGS_VALUES_H

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <SupportDefs.h>

// Whether all four bytes of a code are printable ASCII (space to tilde), and the four of them
// in order ("CSTR").
bool IsPrintableCode(uint32 code);
std::string CodeCharacters(uint32 code);

// A type for people: "B_STRING_TYPE", else "'XYZW'", else "0x00000001".
std::string TypeText(type_code type);

// A what code for people: "'pref' (0x70726566)", or "0x00000000" when not printable.
std::string WhatText(uint32 what);

// A number as text, and whether it is one that JSON can hold: NaN and the infinities read
// "NaN", "Infinity" and "-Infinity". Reals use the shortest text that reads back exactly as a
// value of their own type.
struct Number {
	std::string text;
	bool isFinite = true;
};

Number FormatReal(float value);
Number FormatReal(double value);

// A value taken apart for printing. Values of the platform's types are decoded when their size
// is the type's; everything else, raw and unknown types included, is kept as bytes.
struct FieldValue {
	enum Kind {
		kBool,
		kNumber,
		kString,
		// A point, rectangle or colour: named numbers, in order.
		kParts,
		// A nested message: the caller finds it in the message.
		kMessage,
		kBytes,
	};

	Kind kind = kBytes;
	bool boolean = false;
	Number number;
	std::vector<std::pair<const char*, Number>> parts;
	// A string's bytes without its terminating NUL, or the raw bytes.
	std::string_view bytes;
	// A value of a type with a fixed size, of another size than the type's (the platform's
	// programs store six doubles as one B_DOUBLE_TYPE value): kept and shown as bytes.
	bool unexpectedSize = false;
};

// data must stay valid while the result is used.
FieldValue DecodeValue(type_code type, const void* data, size_t size);

// Lowercase hex digits, two a byte, nothing between them.
std::string HexText(std::string_view bytes);

// A field name for people: bare when it is plain text, quoted as by BPrivate::quoted_text
// (support/QuotedText.h) otherwise.
std::string DisplayName(std::string_view name);

// A JSON string of bytes that are valid UTF-8.
std::string JsonString(std::string_view utf8);

// A JSON string of the bytes when they are valid UTF-8; otherwise {"hex": "..."} with the bytes
// in hex, so that nothing is lost.
std::string JsonText(std::string_view bytes);

#endif
