#include "Json.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <app/MessageTypes.h>

#include "SettingsFile.h"
#include "Values.h"

namespace {

const int kIndentStep = 2;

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

void AppendMessage(std::string& text, const BMessage& message, const char* form, int level);

// Whether a real is a NaN other than the one "NaN" loads back as (another sign or payload),
// which only its bytes carry.
template<typename Real>
bool
IsUnusualNaN(const void* data, size_t size)
{
	if (size != sizeof(Real))
		return false;
	Real value;
	std::memcpy(&value, data, sizeof(Real));
	Real usual = std::numeric_limits<Real>::quiet_NaN();
	return std::isnan(value) && std::memcmp(&value, &usual, sizeof(Real)) != 0;
}

void
AppendValue(std::string& text, const BMessage& message, const FieldInfo& field, int32 index,
	int level)
{
	const void* data = nullptr;
	ssize_t size = 0;
	if (message.FindData(field.name, field.type, index, &data, &size) != B_OK || size < 0)
		size = 0;
	FieldValue value = DecodeValue(field.type, data, size_t(size));

	switch (value.kind) {
		case FieldValue::kBool:
			text += value.boolean ? "true" : "false";
			return;
		case FieldValue::kNumber:
			if ((field.type == B_FLOAT_TYPE && IsUnusualNaN<float>(data, size_t(size)))
				|| (field.type == B_DOUBLE_TYPE && IsUnusualNaN<double>(data, size_t(size)))) {
				value.bytes = std::string_view(static_cast<const char*>(data), size_t(size));
				break;
			}
			text += NumberJson(value.number);
			return;
		case FieldValue::kString:
			text += JsonText(value.bytes);
			return;
		case FieldValue::kParts:
			text += "{";
			for (size_t i = 0; i < value.parts.size(); i++) {
				if (i > 0)
					text += ", ";
				text += JsonString(value.parts[i].first) + ": "
					+ NumberJson(value.parts[i].second);
			}
			text += "}";
			return;
		case FieldValue::kMessage: {
			BMessage nested;
			if (message.FindMessage(field.name, index, &nested) == B_OK) {
				AppendMessage(text, nested, nullptr, level);
				return;
			}
			break;
		}
		case FieldValue::kBytes:
			break;
	}
	text += "{\"hex\": " + JsonString(HexText(value.bytes)) + "}";
}

void
AppendField(std::string& text, const BMessage& message, const FieldInfo& field, int level)
{
	text += Indent(level) + "{\n";
	text += Indent(level + 1) + "\"name\": " + JsonText(field.name) + ",\n";
	text += Indent(level + 1) + "\"type\": " + CodeJson(field.type) + ",\n";
	// Only a layout other than the type's usual one is named, for load to give it back.
	if (field.fixedSize != (BPrivate::fixed_type_size(field.type) != 0)) {
		text += Indent(level + 1) + "\"fixed size\": " + (field.fixedSize ? "true" : "false")
			+ ",\n";
	}
	text += Indent(level + 1) + "\"values\": [";
	for (int32 index = 0; index < field.count; index++) {
		text += index == 0 ? "\n" : ",\n";
		text += Indent(level + 2);
		AppendValue(text, message, field, index, level + 2);
	}
	if (field.count > 0)
		text += "\n" + Indent(level + 1);
	text += "]\n";
	text += Indent(level) + "}";
}

void
AppendMessage(std::string& text, const BMessage& message, const char* form, int level)
{
	text += "{\n";
	if (form != nullptr)
		text += Indent(level + 1) + "\"form\": " + JsonString(form) + ",\n";
	text += Indent(level + 1) + "\"what\": " + CodeJson(message.what) + ",\n";
	text += Indent(level + 1) + "\"fields\": [";
	std::vector<FieldInfo> fields = ListFields(message);
	for (size_t i = 0; i < fields.size(); i++) {
		text += i == 0 ? "\n" : ",\n";
		AppendField(text, message, fields[i], level + 2);
	}
	if (!fields.empty())
		text += "\n" + Indent(level + 1);
	text += "]\n";
	text += Indent(level) + "}";
}

} // namespace

void
PrintJsonMessage(FILE* output, const BMessage& message, const char* form)
{
	std::string text;
	AppendMessage(text, message, form, 0);
	text += "\n";
	std::fwrite(text.data(), 1, text.size(), output);
}
