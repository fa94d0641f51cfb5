/*
 * Prints the message of a settings file, as indented text or as JSON. RunShow loads the bytes and
 * hands them to PrintSettingsBytes, which walks them in place when VornFormMessage accepts them
 * and otherwise decodes them and walks a fresh flattening; both ways meet in PrintMessage. The
 * text side is recursive: PrintField reaches PrintMessageBody again through PrintValueBlock for a
 * nested message. Messages and values are views into one buffer, which must outlive the printing.
 */
#include "Show.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <app/MessageTypes.h>
#include <support/QuotedText.h>

#include "Arguments.h"
#include "Commands.h"
#include "Json.h"
#include "Program.h"
#include "SettingsFile.h"
#include "Values.h"

using BPrivate::FlatField;
using BPrivate::FlatMessage;
using BPrivate::FlatValues;

namespace {

// Raw values longer than this go on lines of their own, this many bytes a line.
const size_t kInlineHexBytes = 32;

const char kShowHelp[]
	= "Usage: vorn-settings show [--json] FILE\n"
	  "\n"
	  "Shows the message in a settings file: its form (old little-endian, old big-endian\n"
	  "or native), its what code and every field with its type and values. Nested\n"
	  "messages are indented; raw values and types without a known layout are shown in\n"
	  "hex, and so are values whose size is not their type's, after that size. Bytes\n"
	  "after the message, left by an earlier and longer one, are counted. FILE - reads\n"
	  "standard input.\n"
	  "\n"
	  "  --json   the same as one JSON object, for scripts: {\"form\", \"what\", \"fields\"},\n"
	  "           each field {\"name\", \"type\", \"values\"}\n"
	  "\n"
	  "Exit status: 0 shown, 1 the file is missing, unreadable or not a message,\n"
	  "2 wrong usage.\n";

const char kDumpHelp[]
	= "Usage: vorn-settings dump FILE\n"
	  "\n"
	  "Prints the message in a settings file as JSON, as 'show --json' does: the form\n"
	  "that 'vorn-settings load' reads back. FILE - reads standard input.\n"
	  "\n"
	  "Exit status: 0 printed, 1 the file is missing, unreadable or not a message,\n"
	  "2 wrong usage.\n";

void
PrintIndent(FILE* output, int indent)
{
	std::fprintf(output, "%*s", indent, "");
}

void
PrintLine(FILE* output, int indent, const std::string& text)
{
	PrintIndent(output, indent);
	std::fputs(text.c_str(), output);
	std::fputc('\n', output);
}

// Joins the parts in stored order, each as name and number: a point of 1 and 2.5 reads (x 1, y
// 2.5).
std::string
PartsText(const FieldValue& value)
{
	std::string text = "(";
	for (size_t i = 0; i < value.parts.size(); i++) {
		if (i > 0)
			text += ", ";
		text += value.parts[i].first;
		text += ' ';
		text += value.parts[i].second.text;
	}
	return text + ")";
}

// The text of a value that fits on its field's line, or empty for one that needs lines of its
// own (PrintValueBlock).
std::string
InlineText(const FieldValue& value)
{
	switch (value.kind) {
		case FieldValue::kBool:
			return value.boolean ? "true" : "false";
		case FieldValue::kNumber:
			return value.number.text;
		case FieldValue::kString:
			return BPrivate::quoted_text(value.bytes);
		case FieldValue::kParts:
			return PartsText(value);
		case FieldValue::kMessage:
			return {};
		case FieldValue::kBytes:
			if (value.bytes.size() <= kInlineHexBytes && !value.unexpectedSize)
				return HexText(value.bytes);
			// Just the size: the bytes follow from PrintValueBlock. Six doubles in one
			// B_DOUBLE_TYPE value read "48 bytes" here, then 32 and 16 bytes of hex below.
			return std::to_string(value.bytes.size()) + " bytes";
	}
	return {};
}

// Long raw values, and values whose size is not their type's, whose size is said first.
bool
HasHexBlock(const FieldValue& value)
{
	return value.kind == FieldValue::kBytes
		&& (value.bytes.size() > kInlineHexBytes || value.unexpectedSize);
}

// Does nothing for a value that InlineText shows in full. A nested message that FlatMessage does
// not accept is printed in hex on one line, and the fields after it are still shown.
void
PrintValueBlock(FILE* output, const FieldValue& value, int indent)
{
	if (value.kind == FieldValue::kMessage) {
		FlatMessage nested(
			std::span<const uint8>(reinterpret_cast<const uint8*>(value.bytes.data()),
				value.bytes.size()));
		if (nested.IsValid())
			PrintMessageBody(output, nested, indent);
		else
			PrintLine(output, indent, "(unreadable message) " + HexText(value.bytes));
		return;
	}
	if (HasHexBlock(value)) {
		// substr stops at the end of the bytes, so the last line may be shorter: 40 bytes give
		// lines of 32 and 8 bytes.
		for (size_t offset = 0; offset < value.bytes.size(); offset += kInlineHexBytes)
			PrintLine(output, indent, HexText(value.bytes.substr(offset, kInlineHexBytes)));
	}
}

// Must cover the cases that PrintValueBlock prints. PrintField asks it for the values of a list
// but not for a single value, so a kind added to PrintValueBlock alone would be missing from
// lists.
bool
NeedsBlock(const FieldValue& value)
{
	return value.kind == FieldValue::kMessage || HasHexBlock(value);
}

void
PrintField(FILE* output, const FlatField& field, int indent)
{
	std::string heading = DisplayName(field.name) + " (" + TypeText(field.type);
	// Raw data and types without a name say nothing of the layout of their values, so the field's
	// own size flag is shown with them.
	if (field.type == B_RAW_TYPE || BPrivate::type_constant_name(field.type) == nullptr)
		heading += field.fixedSize ? ", fixed size" : ", variable size";
	heading += ")";

	FlatValues values(field);
	std::span<const uint8> data;
	for (int32 index = 0; index < field.count; index++) {
		FieldValue value;
		// When Next gives no value, the default one stands: empty bytes, printed as a bare label,
		// so the numbering of the others holds.
		if (values.Next(&data))
			value = DecodeValue(field.type, data.data(), data.size());

		std::string text = InlineText(value);
		if (field.count == 1) {
			PrintLine(output, indent, heading + ":" + (text.empty() ? "" : " " + text));
			PrintValueBlock(output, value, indent + 2);
			return;
		}
		if (index == 0) {
			PrintLine(output, indent, heading + ", " + std::to_string(field.count) + " values:");
		}
		std::string label = "[" + std::to_string(index) + "]";
		PrintLine(output, indent + 2, label + (text.empty() ? "" : " " + text));
		if (NeedsBlock(value))
			PrintValueBlock(output, value, indent + 4);
	}
}

} // namespace

// Indentation grows with each level: a field of the outermost message is at 2, the body of a
// single nested message at 4 and its fields at 6. In a list the label is at 4 and the body at 6.
void
PrintMessageBody(FILE* output, const FlatMessage& message, int indent)
{
	PrintLine(output, indent, "what: " + WhatText(message.What()));
	PrintLine(output, indent, "fields: " + std::to_string(message.CountFields()));
	FlatMessage::Cursor fields(message);
	FlatField field;
	while (fields.Next(&field))
		PrintField(output, field, indent + 2);
}

namespace {

void
PrintMessage(FILE* output, const FlatMessage& message, BPrivate::MessageForm form,
	size_t messageSize, size_t trailingBytes, bool json)
{
	if (json) {
		PrintJsonMessage(output, message, BPrivate::message_form_name(form));
		return;
	}
	std::fprintf(output, "form: %s\n", BPrivate::message_form_name(form));
	std::fprintf(output, "size: %zu bytes\n", messageSize);
	PrintMessageBody(output, message, 0);
	if (trailingBytes > 0) {
		std::fprintf(output, "(%zu byte%s after the message)\n", trailingBytes,
			trailingBytes == 1 ? "" : "s");
	}
}

} // namespace

void
PrintDecodedMessage(FILE* output, DecodedMessage& decoded, bool json)
{
	// Printed from the message's own flattening: nested messages are then walked where they
	// lie, each level read once.
	std::vector<uint8> flattened = FlattenedBytes(decoded.message);
	// Must come after the flattening, which is what gets printed; a large message is then not held
	// twice. The form and sizes stay, and still describe the file rather than the flattening.
	decoded.message.MakeEmpty();
	PrintMessage(output, FlatMessage(flattened), decoded.form, decoded.messageSize,
		decoded.trailingBytes, json);
}

bool
PrintSettingsBytes(FILE* output, const std::vector<char>& bytes, bool json, DecodeFailure* failure)
{
	// The span points into bytes. It is empty for another form or for damage, and DecodeMessage
	// then reads the bytes or says what is wrong. Of 120 bytes with a message of 100, 20 count as
	// trailing.
	if (std::span<const uint8> own = VornFormMessage(bytes); !own.empty()) {
		PrintMessage(output, FlatMessage(own), BPrivate::MessageForm::kOldLittleEndian, own.size(),
			bytes.size() - own.size(), json);
		return true;
	}
	DecodedMessage decoded;
	if (!DecodeMessage(bytes, &decoded, failure))
		return false;
	PrintDecodedMessage(output, decoded, json);
	return true;
}

namespace {

// show and dump: the message of one file, as text or as JSON.
int
RunShow(const char* command, const char* help, bool json, int count, char** arguments)
{
	ArgumentList list;
	std::string problem;
	if (!list.Parse(count, arguments, {{"--json", false}}, &problem))
		return UsageError(command, problem);
	// Help comes before the count of files is checked, so that it works without one.
	if (list.WantsHelp()) {
		std::fputs(help, stdout);
		return FinishOutput(kExitSuccess);
	}
	if (list.Positionals().size() != 1) {
		return UsageError(command,
			list.Positionals().empty() ? "a settings file is needed"
									   : "only one settings file is shown at a time");
	}

	std::string path(list.Positionals()[0]);
	std::vector<char> bytes;
	if (!LoadSettingsBytes(path, &bytes))
		return kExitFailure;
	DecodeFailure failure;
	// dump passes json as true, so --json changes nothing there; for show it decides.
	if (!PrintSettingsBytes(stdout, bytes, json || list.Has("--json"), &failure)) {
		PrintDecodeFailure(path, failure);
		return kExitFailure;
	}
	return FinishOutput(kExitSuccess);
}

} // namespace

int
ShowCommand(int count, char** arguments)
{
	return RunShow("show", kShowHelp, false, count, arguments);
}

int
DumpCommand(int count, char** arguments)
{
	return RunShow("dump", kDumpHelp, true, count, arguments);
}
