#include "JsonMessage.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <Errors.h>

#include <app/MessageFields.h>
#include <app/MessageFormat.h>
#include <app/MessageReader.h>
#include <app/MessageTree.h>
#include <app/MessageTypes.h>
#include <support/QuotedText.h>

#include "JsonReader.h"

namespace {

// Each message level takes four JSON levels: the message, its fields, a field, its values.
const size_t kMaxJsonDepth = 4 * (size_t(BPrivate::kMaxMessageDepth) + 1) + 4;

using JsonValue = JsonDocument::Value;

bool
Fail(JsonProblem* fault, const JsonValue& where, const std::string& reason)
{
	where.GetPosition(&fault->line, &fault->column);
	fault->reason = reason;
	return false;
}

bool
IsHexObject(const JsonValue& value)
{
	return value.GetType() == JsonDocument::kObject && value.Count() == 1
		&& value.First().Text() == "hex";
}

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
		for (char character : text)
			*code = *code << 8 | uint8(character);
		return true;
	}
	if (value.GetType() == JsonDocument::kNumber) {
		auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *code);
		if (error == std::errc() && end == text.data() + text.size())
			return true;
	}
	return Fail(fault, value, "a code is a number from 0 to 4294967295 or four characters");
}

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
	if (value.GetType() != JsonDocument::kObject || value.Count() != names.size())
		return Fail(fault, value, "an object of " + expected() + " expected");
	bytes->clear();
	JsonValue member = value.First();
	for (const char* name : names) {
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

// A message built from its JSON. The messages inside it are built the same way and kept apart,
// their values in the message standing in as empty messages, so that the whole is flattened
// once at the end; flattening each level into the one above would copy everything below it
// once for every level above.
struct BuiltMessage {
	BMessage message;
	// One for each message value of the message, in the order of its fields and values: the
	// message built from its JSON, or nullptr for one given as {"hex": ...}, which the message
	// holds itself.
	std::vector<std::unique_ptr<BuiltMessage>> children;
};

bool BuildMessage(const JsonValue& object, bool outermost, BuiltMessage* built, JsonProblem* fault);

// What a message value built apart holds until the whole is flattened.
const std::string&
EmptyMessageBytes()
{
	static const std::string kBytes = [] {
		BMessage empty;
		std::string bytes(size_t(empty.FlattenedSize()), '\0');
		empty.Flatten(bytes.data(), ssize_t(bytes.size()));
		return bytes;
	}();
	return kBytes;
}

// One value of a field of type, as the bytes the message stores.
bool
ParseValue(type_code type, const JsonValue& value, std::string* bytes,
	std::unique_ptr<BuiltMessage>* child, JsonProblem* fault)
{
	if (IsHexObject(value)) {
		if (!ParseHex(value, bytes, fault))
			return false;
		// A string shown in hex is shown without its terminating NUL.
		if (type == B_STRING_TYPE)
			*bytes += '\0';
		return true;
	}
	const BPrivate::ValueType* entry = BPrivate::find_value_type(type);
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
			if (value.Text().find('\0') != std::string_view::npos)
				return Fail(fault, value, "a string value cannot hold a NUL character");
			bytes->assign(value.Text());
			*bytes += '\0';
			return true;
		case BPrivate::ValueForm::kMessage:
			*child = std::make_unique<BuiltMessage>();
			if (!BuildMessage(value, false, child->get(), fault))
				return false;
			*bytes = EmptyMessageBytes();
			return true;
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
	for (size_t i = 0; i < object.Count(); i++) {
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

bool
BuildField(const JsonValue& object, BuiltMessage* built, JsonProblem* fault)
{
	BMessage* message = &built->message;
	if (object.GetType() != JsonDocument::kObject)
		return Fail(fault, object, "a field is an object of \"name\", \"type\" and \"values\"");
	if (!CheckMembers(object, {"name", "type", "fixed size", "values"}, fault))
		return false;
	std::optional<JsonValue> nameValue = object.Member("name");
	std::optional<JsonValue> typeValue = object.Member("type");
	std::optional<JsonValue> values = object.Member("values");
	if (!nameValue || !typeValue || !values)
		return Fail(fault, object, "a field needs \"name\", \"type\" and \"values\"");

	std::string name;
	if (IsHexObject(*nameValue)) {
		if (!ParseHex(*nameValue, &name, fault))
			return false;
	} else if (nameValue->GetType() == JsonDocument::kString) {
		name = nameValue->Text();
	} else {
		return Fail(fault, *nameValue, "a field's name is a string or {\"hex\": ...}");
	}
	if (name.empty() || name.size() > 255 || name.find('\0') != std::string::npos)
		return Fail(fault, *nameValue, "a field's name is 1 to 255 bytes without NUL");
	type_code existing;
	if (message->GetInfo(name.c_str(), &existing, static_cast<int32*>(nullptr)) == B_OK)
		return Fail(fault, *nameValue, "a second field named " + BPrivate::quoted_text(name));

	type_code type;
	if (!ParseCode(*typeValue, &type, fault))
		return false;
	if (type == B_ANY_TYPE)
		return Fail(fault, *typeValue, "'ANYT' is no field's type");
	bool fixedSize = BPrivate::fixed_type_size(type) != 0;
	if (std::optional<JsonValue> layout = object.Member("fixed size")) {
		if (layout->GetType() != JsonDocument::kBool)
			return Fail(fault, *layout, "\"fixed size\" is true or false");
		fixedSize = layout->Boolean();
	}
	if (values->GetType() != JsonDocument::kArray || values->Count() == 0)
		return Fail(fault, *values, "\"values\" is a list of at least one value");

	std::string bytes;
	JsonValue value = values->First();
	for (size_t i = 0; i < values->Count(); i++, value = value.Next()) {
		std::unique_ptr<BuiltMessage> child;
		if (!ParseValue(type, value, &bytes, &child, fault))
			return false;
		status_t status = message->AddData(name.c_str(), type, bytes.data(), ssize_t(bytes.size()),
			fixedSize, int32(values->Count()));
		if (status != B_OK) {
			return Fail(fault, value,
				std::string("the value cannot be stored: ")
					+ (bytes.empty() ? "it is empty" : status_string(status)));
		}
		if (type == B_MESSAGE_TYPE)
			built->children.push_back(std::move(child));
	}
	return true;
}

bool
BuildMessage(const JsonValue& object, bool outermost, BuiltMessage* built, JsonProblem* fault)
{
	BMessage* message = &built->message;
	if (object.GetType() != JsonDocument::kObject)
		return Fail(fault, object, "a message is an object of \"what\" and \"fields\"");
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
	if (std::optional<JsonValue> form = object.Member("form");
		form && form->GetType() != JsonDocument::kString) {
		return Fail(fault, *form, "\"form\" is a string");
	}
	if (!ParseCode(*what, &message->what, fault))
		return false;
	if (fields->GetType() != JsonDocument::kArray)
		return Fail(fault, *fields, "\"fields\" is a list");
	JsonValue field = fields->First();
	for (size_t i = 0; i < fields->Count(); i++, field = field.Next()) {
		if (!BuildField(field, built, fault))
			return false;
	}
	return true;
}

// The tree of a message and the messages built apart for it (none for a message read back
// from its bytes), emptying each message as it goes.
std::unique_ptr<BPrivate::MessageTree>
TreeOf(BMessage& message, std::vector<std::unique_ptr<BuiltMessage>>* children)
{
	auto tree = std::make_unique<BPrivate::MessageTree>();
	tree->what = message.what;
	const BMessage::Fields& fields = BPrivate::MessageAccess::FieldsOf(message);
	size_t next = 0;
	for (int32 i = 0; i < fields.CountFields(); i++) {
		const BPrivate::MessageField& field = fields.FieldAt(i);
		BPrivate::MessageField& copy
			= tree->fields.Add(field.Name(), field.Type(), field.IsFixedSize());
		for (int32 item = 0; item < field.CountItems(); item++) {
			std::span<const uint8> value = field.ItemAt(item);
			if (field.Type() != B_MESSAGE_TYPE) {
				copy.AppendItem(value.data(), value.size());
				continue;
			}
			BuiltMessage* built = children != nullptr ? (*children)[next++].get() : nullptr;
			if (built != nullptr) {
				BPrivate::add_tree_child(*tree, copy, TreeOf(built->message, &built->children));
				continue;
			}
			BMessage stored;
			BPrivate::unflatten_message(value.data(), value.size(), &stored, nullptr);
			BPrivate::add_tree_child(*tree, copy, TreeOf(stored, nullptr));
		}
	}
	message.MakeEmpty();
	return tree;
}

} // namespace

bool
MessageFromJson(std::string_view text, BMessage* message, JsonProblem* problem)
{
	BuiltMessage built;
	{
		JsonDocument document;
		JsonFault syntax;
		if (!document.Parse(text, kMaxJsonDepth, &syntax)) {
			*problem = {syntax.line, syntax.column, syntax.reason};
			return false;
		}
		if (!BuildMessage(document.Root(), true, &built, problem))
			return false;
	}

	// Each level was checked as it was built; flattened as one, the whole reads back with
	// every nested message already in vorn's own form.
	std::vector<uint8> bytes;
	{
		std::unique_ptr<BPrivate::MessageTree> tree = TreeOf(built.message, &built.children);
		built.children.clear();
		bytes = BPrivate::flatten_message_tree(*tree);
	}
	status_t status = BPrivate::unflatten_message(bytes.data(), bytes.size(), message, nullptr);
	if (status != B_OK) {
		*problem = {1, 1, std::string("the message cannot be read back: ") + status_string(status)};
		return false;
	}
	return true;
}
