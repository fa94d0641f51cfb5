/*
 * Turns the JSON form of a message into a flattened message. FlattenJson parses the text, then
 * WriteMessage, WriteField and ParseValue walk the document and call one another for nested
 * messages, all writing to one shared OldFormBuilder. Its begin and end calls must nest as the
 * messages and fields do. The first failure is recorded with its position and passed up as false,
 * which can leave the builder part-filled, so its bytes count only when FlattenJson returns true.
 */
#include "JsonMessage.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <forward_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include <Errors.h>

#include <app/MessageFormat.h>
#include <app/MessageReader.h>
#include <app/MessageTypes.h>
#include <app/OldFormBuilder.h>
#include <support/QuotedText.h>

#include "JsonReader.h"

namespace {

// Each message level takes four JSON levels: the message, its fields, a field, its values.
const size_t kMaxJsonDepth = 4 * (size_t(BPrivate::kMaxMessageDepth) + 1) + 4;

using JsonValue = JsonDocument::Value;

// Returns false in every case, so that a caller can record a fault and give up in one return
// statement.
bool
Fail(JsonProblem* fault, const JsonValue& where, const std::string& reason)
{
	where.GetPosition(&fault->line, &fault->column);
	fault->reason = reason;
	return false;
}

// First gives a member's name and Next the value after it. Only the shape is tested here; whether
// the value is a string of digits is left to ParseHex.
bool
IsHexObject(const JsonValue& value)
{
	return value.GetType() == JsonDocument::kObject && value.Count() == 1
		&& value.First().Text() == "hex";
}

// The value must have passed IsHexObject, as its first member is taken to be "hex". "0aff" gives
// the two bytes 0x0a and 0xff, and an empty string passes and gives none.
bool
ParseHex(const JsonValue& value, std::string* bytes, JsonProblem* fault)
{
	JsonValue digits = value.First().Next();
	std::string_view text = digits.Text();
	if (digits.GetType() != JsonDocument::kString || text.size() % 2 != 0)
		return Fail(fault, digits, "\"hex\" takes a string of hex digits, two a byte");
	bytes->clear();
	bytes->reserve(text.size() / 2);
	for (size_t i = 0; i < text.size(); i += 2) {
		unsigned byte;
		auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
		// from_chars stops at the first character that is no digit and still reports success: "4g"
		// would read as 4. Testing end makes sure both characters were used.
		if (error != std::errc() || end != text.data() + i + 2)
			return Fail(fault, digits, "\"hex\" takes a string of hex digits, two a byte");
		*bytes += char(byte);
	}
	return true;
}

// A what or type code: its four characters, or its number.
bool
ParseCode(const JsonValue& value, uint32* code, JsonProblem* fault)
{
	std::string_view text = value.Text();
	if (value.GetType() == JsonDocument::kString) {
		if (text.size() != 4)
			return Fail(fault, value, "a code is a number or a string of four characters");
		*code = 0;
		// The first character ends up in the highest byte: "ABCD" gives 0x41424344. The cast to
		// uint8 keeps a byte above 127 from being sign-extended over the bytes already placed.
		for (char character : text)
			*code = *code << 8 | uint8(character);
		return true;
	}
	if (value.GetType() == JsonDocument::kNumber) {
		// 4294967296 fails as out of range, and "1.5" because reading stops at the point; both go
		// on to the error at the end.
		auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *code);
		if (error == std::errc() && end == text.data() + text.size())
			return true;
	}
	return Fail(fault, value, "a code is a number from 0 to 4294967295 or four characters");
}

// Stores the number as sizeof(Integer) bytes in the machine's own byte order. Only plain integers
// pass: "1.0" and "1e3" are refused, since from_chars stops before the point or the "e", and for
// an 8-bit signed type 128 is out of range.
template<typename Integer>
bool
ParseInteger(const JsonValue& value, std::string* bytes, JsonProblem* fault)
{
	Integer number = 0;
	if (value.GetType() == JsonDocument::kNumber) {
		std::string_view text = value.Text();
		auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
		if (error == std::errc() && end == text.data() + text.size()) {
			bytes->assign(reinterpret_cast<const char*>(&number), sizeof(number));
			return true;
		}
	}
	return Fail(fault, value,
		"an integer from " + std::to_string(std::numeric_limits<Integer>::min()) + " to "
			+ std::to_string(std::numeric_limits<Integer>::max()) + " expected");
}

// JSON has no numbers for NaN and the infinities, so those three come as strings, spelled exactly
// as here. A number too large for Real is refused and does not become an infinity: 1e39 is fine
// for a double but not for a float.
template<typename Real>
bool
ParseReal(const JsonValue& value, std::string* bytes, JsonProblem* fault)
{
	Real number = 0;
	bool parsed = false;
	std::string_view text = value.Text();
	if (value.GetType() == JsonDocument::kNumber) {
		auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
		parsed = error == std::errc() && end == text.data() + text.size();
	} else if (value.GetType() == JsonDocument::kString) {
		parsed = true;
		if (text == "NaN")
			number = std::numeric_limits<Real>::quiet_NaN();
		else if (text == "Infinity")
			number = std::numeric_limits<Real>::infinity();
		else if (text == "-Infinity")
			number = -std::numeric_limits<Real>::infinity();
		else
			parsed = false;
	}
	if (!parsed) {
		return Fail(fault, value,
			std::string("a number within the range of a ")
				+ (sizeof(Real) == 4 ? "float" : "double") + ", \"NaN\", \"Infinity\" or "
				+ "\"-Infinity\" expected");
	}
	bytes->assign(reinterpret_cast<const char*>(&number), sizeof(number));
	return true;
}

// One number of the type's numbers.
bool
ParseNumber(const BPrivate::ValueType& type, const JsonValue& value, std::string* bytes,
	JsonProblem* fault)
{
	// The lambda receives the C++ number type as an empty tag. The choice is made at compile time,
	// so ParseReal is never built for an integer type, nor ParseInteger for a real one.
	return BPrivate::visit_number_type(type, [&]<typename Number>(std::type_identity<Number>) {
		if constexpr (std::is_floating_point_v<Number>)
			return ParseReal<Number>(value, bytes, fault);
		else
			return ParseInteger<Number>(value, bytes, fault);
	});
}

// A point, rectangle or colour: an object with exactly the parts, in order.
bool
ParseParts(const BPrivate::ValueType& type, const JsonValue& value, std::string* bytes,
	JsonProblem* fault)
{
	std::span<const char* const> names(type.parts, BPrivate::number_count(type));
	auto expected = [&names] {
		std::string text;
		for (const char* name : names)
			text += std::string(text.empty() ? "" : ", ") + "\"" + name + "\"";
		return text;
	};
	// Equal counts, together with the name test in the loop, rule out missing, extra and repeated
	// parts.
	if (value.GetType() != JsonDocument::kObject || value.Count() != names.size())
		return Fail(fault, value, "an object of " + expected() + " expected");
	bytes->clear();
	JsonValue member = value.First();
	for (const char* name : names) {
		// Names and values alternate in the walk: Next on a name gives its value, and Next on the
		// value gives the following name. The parts' bytes are joined in this order, which is why
		// the order of the names is enforced.
		JsonValue part = member.Next();
		if (member.Text() != name)
			return Fail(fault, value, "an object of " + expected() + ", in that order, expected");
		std::string partBytes;
		if (!ParseNumber(type, part, &partBytes, fault))
			return false;
		*bytes += partBytes;
		member = part.Next();
	}
	return true;
}

using BPrivate::OldFormBuilder;

bool WriteMessage(const JsonValue& object, bool outermost, OldFormBuilder* builder,
	JsonProblem* fault);

// One value of a field of type, as the bytes the message stores.
// A message given as an object is written in place by WriteMessage and leaves *bytes empty.
bool
ParseValue(type_code type, const JsonValue& value, std::string* bytes, OldFormBuilder* builder,
	JsonProblem* fault)
{
	// Hex is accepted before the type is looked at, so a value of any type can be given by its
	// bytes. Whether those bytes suit the type is decided later, in StoreValue.
	if (IsHexObject(value)) {
		if (!ParseHex(value, bytes, fault))
			return false;
		// A string shown in hex is shown without its terminating NUL.
		if (type == B_STRING_TYPE)
			*bytes += '\0';
		return true;
	}
	const BPrivate::ValueType* entry = BPrivate::find_value_type(type);
	// A type missing from the table is handled as plain bytes, so hex is the only way to give its
	// values.
	switch (entry != nullptr ? entry->form : BPrivate::ValueForm::kBytes) {
		case BPrivate::ValueForm::kBool:
			if (value.GetType() != JsonDocument::kBool)
				return Fail(fault, value, "true or false expected");
			bytes->assign(1, value.Boolean() ? 1 : 0);
			return true;
		case BPrivate::ValueForm::kSigned:
		case BPrivate::ValueForm::kUnsigned:
		case BPrivate::ValueForm::kReal:
			if (entry->parts != nullptr)
				return ParseParts(*entry, value, bytes, fault);
			return ParseNumber(*entry, value, bytes, fault);
		case BPrivate::ValueForm::kString:
			if (value.GetType() != JsonDocument::kString)
				return Fail(fault, value, "a string or {\"hex\": ...} expected");
			// The stored string ends at its first NUL, so text after an inner one would be lost.
			if (value.Text().find('\0') != std::string_view::npos)
				return Fail(fault, value, "a string value cannot hold a NUL character");
			bytes->assign(value.Text());
			*bytes += '\0';
			return true;
		case BPrivate::ValueForm::kMessage:
			bytes->clear();
			// The nested message goes into the field that WriteField has open, which is why the
			// builder is passed down this far.
			return WriteMessage(value, false, builder, fault);
		case BPrivate::ValueForm::kBytes:
			break;
	}
	return Fail(fault, value, "a value of this type is given as {\"hex\": \"...\"}");
}

bool
CheckMembers(const JsonValue& object, std::initializer_list<const char*> allowed,
	JsonProblem* fault)
{
	JsonValue member = object.First();
	// Takes two steps a turn, from a name to its value and on to the next name; a fault is
	// reported at the value of the unknown member.
	for (size_t i = 0, count = object.Count(); i < count; i++) {
		JsonValue value = member.Next();
		bool known = false;
		for (const char* name : allowed)
			known = known || member.Text() == name;
		if (!known)
			return Fail(fault, value, "unknown member \"" + std::string(member.Text()) + "\"");
		member = value.Next();
	}
	return true;
}

// The names of a message's fields so far, so that none is given twice: views of the JSON's own
// bytes, and of the bytes of the names given in hex, which are kept here.
struct FieldNames {
	// seen holds views, so the text behind them must not move. A forward_list leaves its strings
	// where they are as it grows; in a vector, a short string would move with its element and
	// leave its view pointing at freed memory.
	std::unordered_set<std::string_view> seen;
	std::forward_list<std::string> decoded;
};

// Stores a value as a message does (BMessage::AddData), with its checks: B_BAD_VALUE for an empty
// value, a message value that holds no readable message, a value of another size than the first
// in a fixed-size field, or a field's data past INT32_MAX bytes. A message value is written as
// vorn writes it.
status_t
StoreValue(type_code type, bool fixedSize, std::string_view bytes, size_t* itemSize,
	OldFormBuilder* builder)
{
	const uint8* data = reinterpret_cast<const uint8*>(bytes.data());
	if (bytes.empty() || !BPrivate::is_acceptable_value(type, data, bytes.size()))
		return B_BAD_VALUE;
	// Declared outside the branch because value may become a view of it and is used until the end.
	std::vector<uint8> canonical;
	std::span<const uint8> value(data, bytes.size());
	if (type == B_MESSAGE_TYPE) {
		if (BPrivate::canonical_message_value(data, bytes.size(), &canonical) != B_OK)
			return B_BAD_VALUE;
		value = canonical;
	}
	// An itemSize of 0 means that no value has been stored yet. After a first value of 4 bytes,
	// one of 8 is refused.
	if (fixedSize && *itemSize != 0 && value.size() != *itemSize)
		return B_BAD_VALUE;
	// Compares with the room that is left: with 2147483640 bytes in the field, 7 more fit and 8 do
	// not.
	if (value.size() > size_t(INT32_MAX) - builder->FieldDataSize())
		return B_BAD_VALUE;
	*itemSize = value.size();
	builder->AddValue(value);
	return B_OK;
}

// Checks the name, type and layout before BeginField, since the builder needs all three, and the
// number of values, at the start. The values are then parsed and stored one by one, so a bad value
// is found with the field already open.
bool
WriteField(const JsonValue& object, FieldNames* names, OldFormBuilder* builder, JsonProblem* fault)
{
	if (object.GetType() != JsonDocument::kObject)
		return Fail(fault, object, "a field is an object of \"name\", \"type\" and \"values\"");
	if (!CheckMembers(object, {"name", "type", "fixed size", "values"}, fault))
		return false;
	std::optional<JsonValue> nameValue = object.Member("name");
	std::optional<JsonValue> typeValue = object.Member("type");
	std::optional<JsonValue> values = object.Member("values");
	if (!nameValue || !typeValue || !values)
		return Fail(fault, object, "a field needs \"name\", \"type\" and \"values\"");

	std::string_view name;
	if (IsHexObject(*nameValue)) {
		// The list element is made first and decoded in place, so that name can be a view of text
		// that lasts as long as names does.
		std::string& decoded = names->decoded.emplace_front();
		if (!ParseHex(*nameValue, &decoded, fault))
			return false;
		name = decoded;
	} else if (nameValue->GetType() == JsonDocument::kString) {
		name = nameValue->Text();
	} else {
		return Fail(fault, *nameValue, "a field's name is a string or {\"hex\": ...}");
	}
	if (name.empty() || name.size() > 255 || name.find('\0') != std::string::npos)
		return Fail(fault, *nameValue, "a field's name is 1 to 255 bytes without NUL");
	// Names are compared by their bytes, however they were given: {"hex": "61"} and "a" are the
	// same name.
	if (!names->seen.insert(name).second)
		return Fail(fault, *nameValue, "a second field named " + BPrivate::quoted_text(name));

	type_code type;
	if (!ParseCode(*typeValue, &type, fault))
		return false;
	// B_ANY_TYPE is the wildcard used when looking fields up.
	if (type == B_ANY_TYPE)
		return Fail(fault, *typeValue, "'ANYT' is no field's type");
	// The type decides the layout unless the "fixed size" member says otherwise.
	bool fixedSize = BPrivate::fixed_type_size(type) != 0;
	if (std::optional<JsonValue> layout = object.Member("fixed size")) {
		if (layout->GetType() != JsonDocument::kBool)
			return Fail(fault, *layout, "\"fixed size\" is true or false");
		fixedSize = layout->Boolean();
	}
	if (values->GetType() != JsonDocument::kArray || values->Count() == 0)
		return Fail(fault, *values, "\"values\" is a list of at least one value");

	// A message keeps its message values in a field of variable size, whatever it was asked.
	fixedSize = fixedSize && type != B_MESSAGE_TYPE;
	size_t count = values->Count();
	builder->BeginField(name, type, fixedSize, count);
	std::string bytes;
	size_t itemSize = 0;
	JsonValue value = values->First();
	// bytes is reused from value to value, while itemSize carries the size of the last stored
	// value on to the next check.
	for (size_t i = 0; i < count; i++, value = value.Next()) {
		if (!ParseValue(type, value, &bytes, builder, fault))
			return false;
		// A message given as an object is written already.
		if (type == B_MESSAGE_TYPE && !IsHexObject(value))
			continue;
		status_t status = StoreValue(type, fixedSize, bytes, &itemSize, builder);
		if (status != B_OK) {
			// StoreValue answers B_BAD_VALUE to everything it refuses, so an empty value, such as
			// {"hex": ""} for a type other than a string, is told apart here by its bytes.
			return Fail(fault, value,
				std::string("the value cannot be stored: ")
					+ (bytes.empty() ? "it is empty" : status_string(status)));
		}
	}
	builder->EndField();
	return true;
}

bool
WriteMessage(const JsonValue& object, bool outermost, OldFormBuilder* builder, JsonProblem* fault)
{
	if (object.GetType() != JsonDocument::kObject)
		return Fail(fault, object, "a message is an object of \"what\" and \"fields\"");
	// "form" is allowed on the outermost message alone; in a nested one it is an unknown member.
	if (!CheckMembers(object,
			outermost ? std::initializer_list<const char*>{"form", "what", "fields"}
					  : std::initializer_list<const char*>{"what", "fields"},
			fault)) {
		return false;
	}
	std::optional<JsonValue> what = object.Member("what");
	std::optional<JsonValue> fields = object.Member("fields");
	if (!what || !fields)
		return Fail(fault, object, "a message needs \"what\" and \"fields\"");
	// Only the type of "form" is checked. Its text has no effect on the bytes written.
	if (std::optional<JsonValue> form = object.Member("form");
		form && form->GetType() != JsonDocument::kString) {
		return Fail(fault, *form, "\"form\" is a string");
	}
	uint32 code;
	if (!ParseCode(*what, &code, fault))
		return false;
	if (fields->GetType() != JsonDocument::kArray)
		return Fail(fault, *fields, "\"fields\" is a list");
	builder->BeginMessage(code);
	size_t count = fields->Count();
	// Each message has its own set of names, so a nested message may repeat a name used by the one
	// around it.
	FieldNames names;
	names.seen.reserve(count);
	JsonValue field = fields->First();
	for (size_t i = 0; i < count; i++, field = field.Next()) {
		if (!WriteField(field, &names, builder, fault))
			return false;
	}
	builder->EndMessage();
	return true;
}

} // namespace

bool
FlattenJson(std::string_view text, OldFormBuilder* flattened, JsonProblem* problem)
{
	{
		// The inner block ends the document's life before the bytes are read back, which needs the
		// builder alone.
		JsonDocument document;
		JsonFault syntax;
		// The depth limit counts JSON levels, and it also bounds how deep WriteMessage can call
		// itself, as the text is refused here before any walk begins.
		if (!document.Parse(text, kMaxJsonDepth, &syntax)) {
			*problem = {syntax.line, syntax.column, syntax.reason};
			return false;
		}
		if (!WriteMessage(document.Root(), true, flattened, problem))
			return false;
	}

	// Every value was checked as it was written. The whole is read once more, keeping nothing:
	// it must be a message, and in vorn's own form.
	status_t status = B_BAD_DATA;
	// After an overflow the bytes are not looked at, and status keeps the B_BAD_DATA it started
	// with.
	if (!flattened->Overflowed()) {
		BPrivate::UnflattenReport report;
		bool canonical = false;
		std::span<const uint8> bytes = flattened->Bytes();
		status = BPrivate::check_message(bytes.data(), bytes.size(), &report, &canonical);
		// Bytes that read well but are not in canonical form count as bad data too.
		if (status == B_OK && !canonical)
			status = B_BAD_DATA;
	}
	if (status != B_OK) {
		*problem = {1, 1, std::string("the message cannot be read back: ") + status_string(status)};
		return false;
	}
	return true;
}
