#include "Json.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include <app/MessageTypes.h>
#include <support/Utf8.h>

#include "Values.h"

using BPrivate::FlatField;
using BPrivate::FlatMessage;
using BPrivate::FlatValues;

namespace {

const int kIndentStep = 2;

// The text is written out whenever this much of it has gathered.
const size_t kFlushSize = 64 * 1024;

// The JSON text on its way out.
struct JsonOutput {
	FILE* file;
	std::string text;

	void MaybeFlush()
	{
		if (text.size() >= kFlushSize)
			Flush();
	}

	void Flush()
	{
		std::fwrite(text.data(), 1, text.size(), file);
		text.clear();
	}
};

std::string
Indent(int level)
{
	return std::string(size_t(level * kIndentStep), ' ');
}

// A code as its four characters when they are printable, as its number otherwise.
std::string
CodeJson(uint32 code)
{
	if (IsPrintableCode(code))
		return JsonString(CodeCharacters(code));
	return std::to_string(code);
}

std::string
NumberJson(const Number& number)
{
	return number.isFinite ? number.text : JsonString(number.text);
}

void AppendMessage(JsonOutput& output, const FlatMessage& message, const char* form, int level);

// Whether a real is a NaN other than the one "NaN" loads back as (another sign or payload),
// which only its bytes carry.
template<typename Real>
bool
IsUnusualNaN(const uint8* data)
{
	Real value;
	std::memcpy(&value, data, sizeof(Real));
	Real usual = std::numeric_limits<Real>::quiet_NaN();
	return std::isnan(value) && std::memcmp(&value, &usual, sizeof(Real)) != 0;
}

// Whether a decoded value of a type of reals (a point and a rectangle among them) holds such a
// NaN.
bool
HoldsUnusualNaN(type_code type, const void* data, size_t size)
{
	const BPrivate::ValueType* entry = BPrivate::find_value_type(type);
	if (entry == nullptr || entry->form != BPrivate::ValueForm::kReal)
		return false;
	const uint8* bytes = static_cast<const uint8*>(data);
	for (size_t offset = 0; offset + entry->numberSize <= size; offset += entry->numberSize) {
		if (entry->numberSize == sizeof(double) ? IsUnusualNaN<double>(bytes + offset)
												: IsUnusualNaN<float>(bytes + offset))
			return true;
	}
	return false;
}

// {"hex": "..."}, the digits written out as they are made, however many there are.
void
AppendHexObject(JsonOutput& output, std::string_view bytes)
{
	output.text += "{\"hex\": \"";
	for (size_t offset = 0; offset < bytes.size(); offset += kFlushSize) {
		output.text += HexText(bytes.substr(offset, kFlushSize));
		output.MaybeFlush();
	}
	output.text += "\"}";
}

void
AppendValue(JsonOutput& output, const FlatField& field, std::span<const uint8> bytes, int level)
{
	const void* data = bytes.data();
	size_t size = bytes.size();
	FieldValue value = DecodeValue(field.type, data, size);
	std::string& text = output.text;

	switch (value.kind) {
		case FieldValue::kBool:
			// A byte other than 0 and 1 reads as true, but only its bytes give it back.
			if (*static_cast<const uint8*>(data) > 1)
				break;
			text += value.boolean ? "true" : "false";
			return;
		case FieldValue::kNumber:
			if (HoldsUnusualNaN(field.type, data, size))
				break;
			text += NumberJson(value.number);
			return;
		case FieldValue::kString:
			// A NUL within the string would end it when loaded as text.
			if (BPrivate::is_valid_utf8(value.bytes)
				&& value.bytes.find('\0') == std::string_view::npos)
				text += JsonString(value.bytes);
			else
				AppendHexObject(output, value.bytes);
			return;
		case FieldValue::kParts:
			if (HoldsUnusualNaN(field.type, data, size))
				break;
			text += "{";
			for (size_t i = 0; i < value.parts.size(); i++) {
				if (i > 0)
					text += ", ";
				text += JsonString(value.parts[i].first) + ": " + NumberJson(value.parts[i].second);
			}
			text += "}";
			return;
		case FieldValue::kMessage: {
			FlatMessage nested(bytes);
			if (nested.IsValid()) {
				AppendMessage(output, nested, nullptr, level);
				return;
			}
			break;
		}
		case FieldValue::kBytes:
			break;
	}
	AppendHexObject(output, std::string_view(static_cast<const char*>(data), size));
}

void
AppendField(JsonOutput& output, const FlatField& field, int level)
{
	std::string& text = output.text;
	text += Indent(level) + "{\n";
	text += Indent(level + 1) + "\"name\": " + JsonText(field.name) + ",\n";
	text += Indent(level + 1) + "\"type\": " + CodeJson(field.type) + ",\n";
	// Only a layout other than the type's usual one is named, for load to give it back.
	if (field.fixedSize != (BPrivate::fixed_type_size(field.type) != 0)) {
		text += Indent(level + 1) + "\"fixed size\": " + (field.fixedSize ? "true" : "false")
			+ ",\n";
	}
	text += Indent(level + 1) + "\"values\": [";
	FlatValues values(field);
	std::span<const uint8> bytes;
	for (int32 index = 0; index < field.count; index++) {
		if (!values.Next(&bytes))
			bytes = {};
		output.text += index == 0 ? "\n" : ",\n";
		output.text += Indent(level + 2);
		AppendValue(output, field, bytes, level + 2);
		output.MaybeFlush();
	}
	if (field.count > 0)
		output.text += "\n" + Indent(level + 1);
	output.text += "]\n";
	output.text += Indent(level) + "}";
}

void
AppendMessage(JsonOutput& output, const FlatMessage& message, const char* form, int level)
{
	output.text += "{\n";
	if (form != nullptr)
		output.text += Indent(level + 1) + "\"form\": " + JsonString(form) + ",\n";
	output.text += Indent(level + 1) + "\"what\": " + CodeJson(message.What()) + ",\n";
	output.text += Indent(level + 1) + "\"fields\": [";
	FlatMessage::Cursor fields(message);
	FlatField field;
	bool first = true;
	while (fields.Next(&field)) {
		output.text += first ? "\n" : ",\n";
		first = false;
		AppendField(output, field, level + 2);
	}
	if (!first)
		output.text += "\n" + Indent(level + 1);
	output.text += "]\n";
	output.text += Indent(level) + "}";
}

} // namespace

void
PrintJsonMessage(FILE* output, const FlatMessage& message, const char* form)
{
	JsonOutput json{output, {}};
	AppendMessage(json, message, form, 0);
	json.text += "\n";
	json.Flush();
}
