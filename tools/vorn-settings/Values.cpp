/*
 * Turns type codes, what codes and raw field bytes into text. DecodeValue looks up a type's
 * description and lets its form and size decide how the bytes are read; numbers then pass through
 * FormatNumber, which sends reals on to FormatRealValue. String and raw bytes stay as a view,
 * which DisplayName, JsonText and HexText can take as input. The functions share no state but a
 * constant table of digits, so they can be called in any order.
 */
#include "Values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include <app/MessageTypes.h>
#include <support/QuotedText.h>
#include <support/Utf8.h>

namespace {

const char kHexDigits[] = "0123456789abcdef";

template<typename T>
T
Load(const void* data)
{
	// Copied rather than read through a cast pointer, because data may not be aligned for T. The
	// caller must have checked that sizeof(T) bytes are there.
	T value;
	std::memcpy(&value, data, sizeof(value));
	return value;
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
	// T matters here: the float nearest 0.1 gives "0.1", but widened to double first it would give
	// "0.10000000149011612". Without a precision the text is the shortest exact one, well within
	// 64 characters.
	std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
	return {std::string(buffer, result.ptr), true};
}

// The number at data, of the type's numbers: integers in decimal, reals as FormatReal gives them.
Number
FormatNumber(const BPrivate::ValueType& type, const char* data)
{
	// The visitor receives the number's C++ type as an empty tag, so one lambda serves them all.
	// Small integers are promoted to int by std::to_string, so an int8 of 65 gives "65", not "A".
	return BPrivate::visit_number_type(type, [data]<typename T>(std::type_identity<T>) {
		if constexpr (std::is_floating_point_v<T>)
			return FormatRealValue(Load<T>(data));
		else
			return Number{std::to_string(Load<T>(data)), true};
	});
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

std::string
CodeCharacters(uint32 code)
{
	std::string characters;
	// The highest byte comes first, whatever the machine's byte order: 0x70726566 gives "pref".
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

FieldValue
DecodeValue(type_code type, const void* data, size_t size)
{
	FieldValue value;
	// The view points into data and is set before any return, so an unknown type still carries its
	// bytes, with kind left at kBytes.
	value.bytes = std::string_view(static_cast<const char*>(data), size);
	const BPrivate::ValueType* entry = BPrivate::find_value_type(type);
	if (entry == nullptr)
		return value;

	const char* bytes = static_cast<const char*>(data);
	switch (entry->form) {
		case BPrivate::ValueForm::kBool:
			if (size == entry->size) {
				value.kind = FieldValue::kBool;
				value.boolean = Load<uint8>(data) != 0;
			}
			break;
		case BPrivate::ValueForm::kSigned:
		case BPrivate::ValueForm::kUnsigned:
		case BPrivate::ValueForm::kReal:
			// The size must match before anything is loaded, or FormatNumber could read past the
			// end. On a mismatch kind stays kBytes.
			if (size != entry->size)
				break;
			if (entry->parts == nullptr) {
				value.kind = FieldValue::kNumber;
				value.number = FormatNumber(*entry, bytes);
				break;
			}
			value.kind = FieldValue::kParts;
			for (size_t i = 0; i < BPrivate::number_count(*entry); i++) {
				// Parts lie one after another: with a numberSize of 4, part 2 is read at offset 8.
				value.parts.push_back(
					{entry->parts[i], FormatNumber(*entry, bytes + i * entry->numberSize)});
			}
			break;
		case BPrivate::ValueForm::kString:
			value.kind = FieldValue::kString;
			// Only one NUL is dropped; earlier ones remain part of the string.
			if (!value.bytes.empty() && value.bytes.back() == '\0')
				value.bytes.remove_suffix(1);
			break;
		case BPrivate::ValueForm::kMessage:
			value.kind = FieldValue::kMessage;
			break;
		case BPrivate::ValueForm::kBytes:
			break;
	}
	// A B_DOUBLE_TYPE value of 48 bytes fails the size test above and is marked here. A type whose
	// size is 0 has no fixed size to miss.
	value.unexpectedSize = value.kind == FieldValue::kBytes && entry->size != 0;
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
	// There is no increment because decode_utf8 moves offset on. The loop ends at the first
	// character that needs quoting.
	for (size_t offset = 0; plain && offset < name.size();) {
		bool wellFormed;
		uint32 codePoint = BPrivate::decode_utf8(name.data(), name.size(), &offset, &wellFormed);
		plain = wellFormed && codePoint >= 0x20 && codePoint != 0x7F
			&& !(codePoint >= 0x80 && codePoint <= 0x9F) && codePoint != '"' && codePoint != '\\';
	}
	return plain ? std::string(name) : BPrivate::quoted_text(name);
}

std::string
JsonString(std::string_view utf8)
{
	std::string text = "\"";
	for (char character : utf8) {
		// Where char is signed, bytes from 0x80 up would be negative and pass the test for control
		// characters below; as unsigned they are copied unchanged.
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
