/*
 * Builds a message's dump as one string, then writes it to stdout in one go. DescribeMessage walks
 * the fields and their items and hands each value to AppendValue, which picks a rendering from the
 * type table. A value that holds a message is unflattened and goes back to DescribeMessage one
 * level deeper. The helpers only append to the shared string, so the order of calls is the order
 * of the output.
 */
#include "MessagePrint.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>

#include "support/QuotedText.h"

#include "MessageFields.h"
#include "MessageFormat.h"
#include "MessageTypes.h"

namespace BPrivate {

namespace {

// Raw values show at most this many of their bytes.
constexpr size_t kMaxBytesShown = 32;

void
AppendFormat(std::string& text, const char* format, auto... values)
{
	char buffer[64] = {};
	// snprintf returns the length the full text needs, which may exceed the buffer; the append is
	// therefore capped at the 63 characters that fit. A negative result adds nothing.
	int length = std::snprintf(buffer, sizeof(buffer), format, values...);
	if (length > 0)
		text.append(buffer, std::min(size_t(length), sizeof(buffer) - 1));
}

bool
IsPrintable(uint8 byte)
{
	return byte >= 0x20 && byte < 0x7F;
}

// A four-character code as 'ABCD' when every character prints, else as hexadecimal.
void
AppendCode(std::string& text, uint32 code)
{
	// Shifts take the high byte first, so 0x41424344 reads 'ABCD' on a machine of either byte
	// order.
	uint8 characters[4] = {uint8(code >> 24), uint8(code >> 16), uint8(code >> 8), uint8(code)};
	bool printable = true;
	for (uint8 character : characters)
		printable = printable && IsPrintable(character) && character != '\'';
	if (printable) {
		text += '\'';
		text.append(reinterpret_cast<const char*>(characters), 4);
		text += '\'';
	} else
		AppendFormat(text, "0x%08x", code);
}

// Names made of plain characters stand as they are; any other is quoted.
void
AppendName(std::string& text, std::string_view name)
{
	bool plain = true;
	for (char character : name) {
		plain = plain && IsPrintable(uint8(character)) && character != ' ' && character != '"'
			&& character != '\\';
	}
	if (plain)
		text += name;
	else
		text += quoted_text(name);
}

template<typename Number>
void
AppendNumber(std::string& text, Number number)
{
	char buffer[64] = {};
	// The shortest digits that read back as the same number: a float 0.1 gives "0.1". 64
	// characters hold any integer or real of the types used here, so result.ec needs no look.
	auto result = std::to_chars(buffer, buffer + sizeof(buffer), number);
	text.append(buffer, result.ptr);
}

template<typename Number>
Number
ValueAt(std::span<const uint8> value, size_t index = 0)
{
	Number number;
	// Copied rather than cast, since the bytes need not be aligned for Number. The caller makes
	// sure that index lies within the value.
	std::memcpy(&number, value.data() + index * sizeof(Number), sizeof(Number));
	return number;
}

// The number at index of a value of a type that holds numbers, bytes shown as small numbers.
void
AppendNumberAt(std::string& text, const ValueType& type, std::span<const uint8> value, size_t index)
{
	visit_number_type(type, [&]<typename Number>(std::type_identity<Number>) {
		AppendNumber(text, +ValueAt<Number>(value, index));
	});
}

void
AppendBytes(std::string& text, std::span<const uint8> value)
{
	AppendNumber(text, value.size());
	text += value.size() == 1 ? " byte:" : " bytes:";
	// A value of 40 bytes gives "40 bytes:", 32 hexadecimal pairs and " ...".
	for (size_t i = 0; i < value.size() && i < kMaxBytesShown; i++)
		AppendFormat(text, " %02x", value[i]);
	if (value.size() > kMaxBytesShown)
		text += " ...";
}

// Declared ahead because AppendValue and DescribeMessage call each other.
void DescribeMessage(std::string& text, const BMessage& message, int depth);

void
AppendValue(std::string& text, type_code type, std::span<const uint8> value, int depth)
{
	const ValueType* entry = find_value_type(type);
	// Six doubles stored as one B_DOUBLE_TYPE value, say, have no one number to show.
	if (entry == nullptr || (entry->size != 0 && value.size() != entry->size)) {
		AppendBytes(text, value);
		return;
	}
	// From here on a value of a fixed-size type has exactly that size, so value[0] and each number
	// read below lie within it.
	switch (entry->form) {
		case ValueForm::kBool:
			text += value[0] != 0 ? "true" : "false";
			return;
		case ValueForm::kSigned:
		case ValueForm::kUnsigned:
		case ValueForm::kReal:
			if (entry->parts == nullptr) {
				AppendNumberAt(text, *entry, value, 0);
				return;
			}
			// A B_POINT_TYPE value has 8 / 4 = 2 numbers and gives "(1, 2)"; a colour has 4 / 1 =
			// 4 and gives "rgb(255, 0, 0, 255)".
			text += entry->printPrefix;
			text += '(';
			for (size_t i = 0; i < number_count(*entry); i++) {
				if (i > 0)
					text += ", ";
				AppendNumberAt(text, *entry, value, i);
			}
			text += ')';
			return;
		case ValueForm::kString:
			// The stored string ends in its NUL; what comes before the first NUL is the text.
			text += quoted_text(std::string_view(reinterpret_cast<const char*>(value.data()),
				strnlen(reinterpret_cast<const char*>(value.data()), value.size())));
			return;
		case ValueForm::kMessage: {
			// Bytes that do not read as a message are shown raw, so one bad value does not end the
			// dump.
			BMessage nested;
			if (unflatten_message(value.data(), value.size(), &nested, nullptr) == B_OK)
				DescribeMessage(text, nested, depth + 1);
			else
				AppendBytes(text, value);
			return;
		}
		case ValueForm::kBytes:
			AppendBytes(text, value);
			return;
	}
}

void
DescribeMessage(std::string& text, const BMessage& message, int depth)
{
	const BMessage::Fields& fields = MessageAccess::FieldsOf(message);
	text += "BMessage(";
	AppendCode(text, message.what);
	text += ") {\n";
	std::string indent(size_t(depth) + 1, '\t');
	for (int32 i = 0; i < fields.CountFields(); i++) {
		const MessageField& field = fields.FieldAt(i);
		const char* typeName = type_name(field.Type());
		// A field without items gives no line; the index appears only when there are several
		// items.
		for (int32 item = 0; item < field.CountItems(); item++) {
			text += indent;
			AppendName(text, field.Name());
			if (field.CountItems() > 1)
				AppendFormat(text, "[%d]", int(item));
			text += ": ";
			if (typeName != nullptr)
				text += typeName;
			else
				AppendCode(text, field.Type());
			text += ' ';
			AppendValue(text, field.Type(), field.ItemAt(item), depth);
			text += '\n';
		}
	}
	// The brace lines up with the line that opened the message. A nested message adds no newline
	// of its own, as the loop of the message around it ends the line.
	text.append(size_t(depth), '\t');
	text += "}";
	if (depth == 0)
		text += '\n';
}

} // namespace

std::string
describe_message(const BMessage& message)
{
	std::string text;
	DescribeMessage(text, message, 0);
	return text;
}

} // namespace BPrivate

void
BMessage::PrintToStream() const
{
	std::string text;
	try {
		// The text is complete before anything is written, so running out of memory prints nothing
		// rather than half a dump.
		text = BPrivate::describe_message(*this);
	} catch (const std::bad_alloc&) {
		return;
	}
	std::fwrite(text.data(), 1, text.size(), stdout);
	std::fflush(stdout);
}
