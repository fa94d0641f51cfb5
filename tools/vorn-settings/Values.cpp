/*
 * Turns type codes, what codes, names and field values into text. DecodeValue sorts a value by its
 * type and size into a FieldValue, whose kind tells the caller which member to read; numbers are
 * already formatted there, while strings, nested messages and raw bytes stay a view of the
 * caller's data. Nothing here keeps state between calls.
 */
#include "Values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <TypeConstants.h>

#include <app/MessageTypes.h>
#include <support/QuotedText.h>
#include <support/Utf8.h>

namespace {

const char kHexDigits[] = "0123456789abcdef";

// Copies because a value inside a flattened message need not be aligned for T. Callers check first
// that sizeof(T) bytes are there.
template<typename T>
T
Load(const void* data)
{
	T value;
	std::memcpy(&value, data, sizeof(value));
	return value;
}

template<typename T>
Number
FormatInteger(const void* data)
{
	return {std::to_string(Load<T>(data)), true};
}

template<typename T>
Number
FormatRealValue(T value)
{
	if (std::isnan(value))
		return {"NaN", false};
	if (std::isinf(value))
		return {value < 0 ? "-Infinity" : "Infinity", false};
	char buffer[64];
	std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
	return {std::string(buffer, result.ptr), true};
}

void
AppendHexByte(std::string& text, unsigned char byte)
{
	text += kHexDigits[byte >> 4];
	text += kHexDigits[byte & 0x0F];
}

} // namespace

bool
IsPrintableCode(uint32 code)
{
	for (int shift = 24; shift >= 0; shift -= 8) {
		uint32 byte = (code >> shift) & 0xFF;
		if (byte < 0x20 || byte > 0x7E)
			return false;
	}
	return true;
}

// Takes the highest byte first whatever the host's byte order: 0x43535452 gives CSTR. The bytes
// are not checked here; TypeText and WhatText ask IsPrintableCode first.
std::string
CodeCharacters(uint32 code)
{
	std::string characters;
	for (int shift = 24; shift >= 0; shift -= 8)
		characters += char((code >> shift) & 0xFF);
	return characters;
}

std::string
TypeText(type_code type)
{
	if (const char* name = BPrivate::type_constant_name(type))
		return name;
	if (IsPrintableCode(type))
		return "'" + CodeCharacters(type) + "'";
	char buffer[16];
	std::snprintf(buffer, sizeof(buffer), "0x%08x", unsigned(type));
	return buffer;
}

std::string
WhatText(uint32 what)
{
	char buffer[16];
	std::snprintf(buffer, sizeof(buffer), "0x%08x", unsigned(what));
	if (IsPrintableCode(what))
		return "'" + CodeCharacters(what) + "' (" + buffer + ")";
	return buffer;
}

Number
FormatReal(float value)
{
	return FormatRealValue(value);
}

Number
FormatReal(double value)
{
	return FormatRealValue(value);
}

// The kind starts as kBytes, and a type of fixed size changes it only when the size fits, so a
// value of another size stays raw bytes and is not read past its end. Strings and messages take
// any size.
FieldValue
DecodeValue(type_code type, const void* data, size_t size)
{
	FieldValue value;
	value.bytes = std::string_view(static_cast<const char*>(data), size);

	auto number = [&](size_t expected, auto format) {
		if (size == expected) {
			value.kind = FieldValue::kNumber;
			value.number = format(data);
		}
	};
	auto reals = [&](std::initializer_list<const char*> names) {
		if (size != names.size() * sizeof(float))
			return;
		value.kind = FieldValue::kParts;
		const char* bytes = static_cast<const char*>(data);
		for (const char* name : names) {
			value.parts.push_back({name, FormatReal(Load<float>(bytes))});
			bytes += sizeof(float);
		}
	};

	switch (type) {
		case B_BOOL_TYPE:
			if (size == 1) {
				value.kind = FieldValue::kBool;
				// Read as a byte, since a bool may hold nothing but 0 or 1; a stored 2 counts as
				// true.
				value.boolean = Load<uint8>(data) != 0;
			}
			break;
		case B_INT8_TYPE:
			number(1, FormatInteger<int8>);
			break;
		case B_UINT8_TYPE:
			number(1, FormatInteger<uint8>);
			break;
		case B_INT16_TYPE:
			number(2, FormatInteger<int16>);
			break;
		case B_UINT16_TYPE:
			number(2, FormatInteger<uint16>);
			break;
		case B_INT32_TYPE:
			number(4, FormatInteger<int32>);
			break;
		case B_UINT32_TYPE:
			number(4, FormatInteger<uint32>);
			break;
		case B_INT64_TYPE:
			number(8, FormatInteger<int64>);
			break;
		case B_UINT64_TYPE:
			number(8, FormatInteger<uint64>);
			break;
		case B_FLOAT_TYPE:
			number(4, [](const void* bytes) { return FormatReal(Load<float>(bytes)); });
			break;
		case B_DOUBLE_TYPE:
			number(8, [](const void* bytes) { return FormatReal(Load<double>(bytes)); });
			break;
		case B_POINT_TYPE:
			reals({"x", "y"});
			break;
		case B_RECT_TYPE:
			reals({"left", "top", "right", "bottom"});
			break;
		case B_RGB_COLOR_TYPE:
			if (size == 4) {
				const uint8* bytes = static_cast<const uint8*>(data);
				value.kind = FieldValue::kParts;
				value.parts = {{"red", {std::to_string(bytes[0]), true}},
					{"green", {std::to_string(bytes[1]), true}},
					{"blue", {std::to_string(bytes[2]), true}},
					{"alpha", {std::to_string(bytes[3]), true}}};
			}
			break;
		case B_STRING_TYPE:
			value.kind = FieldValue::kString;
			// Drops one NUL at most; a string stored without one stays whole.
			if (!value.bytes.empty() && value.bytes.back() == '\0')
				value.bytes.remove_suffix(1);
			break;
		case B_MESSAGE_TYPE:
			value.kind = FieldValue::kMessage;
			break;
		default:
			break;
	}
	// Six doubles in one B_DOUBLE_TYPE value are 48 bytes, not 8, so the kind is still kBytes and
	// the flag is set.
	value.unexpectedSize = value.kind == FieldValue::kBytes
		&& BPrivate::fixed_type_size(type) != 0;
	return value;
}

std::string
HexText(std::string_view bytes)
{
	std::string text;
	text.reserve(bytes.size() * 2);
	for (char byte : bytes)
		AppendHexByte(text, static_cast<unsigned char>(byte));
	return text;
}

std::string
DisplayName(std::string_view name)
{
	bool plain = !name.empty() && name.front() != ' ' && name.back() != ' ';
	// decode_utf8 moves offset on, so the loop has no step of its own. A quote or backslash also
	// ends it, so that a bare name cannot be taken for a quoted one.
	for (size_t offset = 0; plain && offset < name.size();) {
		bool wellFormed;
		uint32 codePoint = BPrivate::decode_utf8(name.data(), name.size(), &offset, &wellFormed);
		plain = wellFormed && codePoint >= 0x20 && codePoint != 0x7F
			&& !(codePoint >= 0x80 && codePoint <= 0x9F) && codePoint != '"' && codePoint != '\\';
	}
	return plain ? std::string(name) : BPrivate::quoted_text(name);
}

// Bytes from 0x80 up pass unchanged, which keeps multi-byte characters whole but leaves checking
// the UTF-8 to the caller, as JsonText does.
std::string
JsonString(std::string_view utf8)
{
	std::string text = "\"";
	for (char character : utf8) {
		unsigned char byte = static_cast<unsigned char>(character);
		switch (byte) {
			case '"':
				text += "\\\"";
				break;
			case '\\':
				text += "\\\\";
				break;
			case '\b':
				text += "\\b";
				break;
			case '\f':
				text += "\\f";
				break;
			case '\n':
				text += "\\n";
				break;
			case '\r':
				text += "\\r";
				break;
			case '\t':
				text += "\\t";
				break;
			default:
				if (byte < 0x20 || byte == 0x7F) {
					text += "\\u00";
					AppendHexByte(text, byte);
				} else {
					text += character;
				}
				break;
		}
	}
	text += '"';
	return text;
}

std::string
JsonText(std::string_view bytes)
{
	if (BPrivate::is_valid_utf8(bytes))
		return JsonString(bytes);
	return "{\"hex\": \"" + HexText(bytes) + "\"}";
}
