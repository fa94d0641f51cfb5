#include "MessageFormat.h"

#include <cstring>
#include <new>

#include <TypeConstants.h>

#include "MessageFields.h"
#include "MessageForms.h"
#include "MessageTypes.h"

namespace BPrivate {

namespace {

enum class Magic {
	kNone,
	kOldLittleEndian,
	kOldBigEndian,
	kNative,
};

Magic
MagicOf(const uint8* data)
{
	static const uint8 kOldLittle[4] = {0x31, 0x42, 0x4F, 0x46};
	static const uint8 kOldBig[4] = {0x46, 0x4F, 0x42, 0x31};
	static const uint8 kNative[4] = {0x48, 0x4D, 0x46, 0x31};
	if (std::memcmp(data, kOldLittle, 4) == 0)
		return Magic::kOldLittleEndian;
	if (std::memcmp(data, kOldBig, 4) == 0)
		return Magic::kOldBigEndian;
	if (std::memcmp(data, kNative, 4) == 0)
		return Magic::kNative;
	return Magic::kNone;
}

} // namespace

status_t
ReadContext::Fail(size_t offset, status_t code, const char* reason)
{
	if (report != nullptr && report->reason == nullptr) {
		report->errorOffset = baseOffset + offset;
		report->reason = reason;
	}
	return code;
}

const char*
message_form_name(MessageForm form)
{
	switch (form) {
		case MessageForm::kOldLittleEndian:
			return "old little-endian";
		case MessageForm::kOldBigEndian:
			return "old big-endian";
		case MessageForm::kNative:
			return "native";
	}
	return "unknown";
}

size_t
size_header_length(const uint8* data)
{
	switch (MagicOf(data)) {
		case Magic::kOldLittleEndian:
		case Magic::kOldBigEndian:
			return 12;
		case Magic::kNative:
			return kNativeHeaderSize;
		case Magic::kNone:
			break;
	}
	return 0;
}

bool
is_acceptable_value(type_code type, const void* data, size_t size)
{
	if (size == 0)
		return false;
	size_t fixedSize = fixed_type_size(type);
	if (fixedSize != 0 && size != fixedSize)
		return false;
	if (type == B_STRING_TYPE && static_cast<const uint8*>(data)[size - 1] != '\0')
		return false;
	return true;
}

status_t
read_message(const uint8* data, size_t size, ReadContext& context, uint32* what,
	BMessage::Fields* fields, MessageForm* form)
{
	if (size < 4)
		return context.Fail(0, B_NOT_A_MESSAGE, "too short to be a message");
	switch (MagicOf(data)) {
		case Magic::kOldLittleEndian:
			*form = MessageForm::kOldLittleEndian;
			return read_old_form(data, size, std::endian::little, context, what, fields);
		case Magic::kOldBigEndian:
			*form = MessageForm::kOldBigEndian;
			return read_old_form(data, size, std::endian::big, context, what, fields);
		case Magic::kNative:
			*form = MessageForm::kNative;
			return read_native_form(data, size, context, what, fields);
		case Magic::kNone:
			break;
	}
	return context.Fail(0, B_NOT_A_MESSAGE, "unknown magic number");
}

status_t
add_read_field(BMessage::Fields* fields, const uint8* name, size_t nameLength, type_code type,
	bool fixedSize, size_t offset, ReadContext& context, MessageField** field)
{
	if (nameLength == 0)
		return context.Fail(offset, B_BAD_DATA, "field name is empty");
	if (nameLength > 255)
		return context.Fail(offset, B_BAD_DATA, "field name is longer than 255 bytes");
	std::string_view nameView(reinterpret_cast<const char*>(name), nameLength);
	if (nameView.find('\0') != std::string_view::npos)
		return context.Fail(offset, B_BAD_DATA, "field name holds a NUL");
	if (fields->Find(nameView) != nullptr)
		return context.Fail(offset, B_BAD_DATA, "two fields have the same name");
	if (type == B_ANY_TYPE)
		return context.Fail(offset, B_BAD_DATA, "field has the wildcard type 'ANYT'");

	*field = &fields->Add(nameView, type, fixedSize && type != B_MESSAGE_TYPE);
	return B_OK;
}

status_t
add_read_value(MessageField& field, const uint8* data, size_t size, bool swap, size_t offset,
	ReadContext& context)
{
	if (size == 0)
		return context.Fail(offset, B_BAD_DATA, "field value of 0 bytes");

	type_code type = field.Type();
	size_t fixedSize = fixed_type_size(type);
	if (fixedSize != 0 && size != fixedSize)
		return context.Fail(offset, B_BAD_DATA, "field value has the wrong size for its type");
	if (field.IsFixedSize() && field.CountItems() > 0 && size != field.ItemSize())
		return context.Fail(offset, B_BAD_DATA, "fixed-size field values differ in size");

	if (type == B_STRING_TYPE && data[size - 1] != '\0')
		return context.Fail(offset + size - 1, B_BAD_DATA, "string value lacks its NUL");

	if (type == B_MESSAGE_TYPE) {
		if (context.depth >= kMaxMessageDepth)
			return context.Fail(offset, B_BAD_DATA, "messages nested too deeply");
		ReadContext nested;
		nested.depth = context.depth + 1;
		nested.baseOffset = context.baseOffset + offset;
		nested.report = context.report;
		BMessage message;
		auto fields = std::make_unique<BMessage::Fields>();
		MessageForm form;
		status_t status = read_message(data, size, nested, &message.what, fields.get(), &form);
		if (status != B_OK) {
			// A nested message that is no message at all still leaves the outer one damaged.
			return B_BAD_DATA;
		}
		MessageAccess::SetFields(message, std::move(fields));
		std::vector<uint8> flattened = flatten_old_form(message);
		field.AppendItem(flattened.data(), flattened.size());
		return B_OK;
	}

	if (swap && fixedSize != 0) {
		uint8 value[16];
		std::memcpy(value, data, size);
		swap_value(type, value, size);
		field.AppendItem(value, size);
		return B_OK;
	}

	field.AppendItem(data, size);
	return B_OK;
}

status_t
unflatten_message(const void* data, size_t size, BMessage* target, UnflattenReport* report)
{
	UnflattenReport localReport;
	if (report == nullptr)
		report = &localReport;
	*report = UnflattenReport();
	if (target == nullptr || (data == nullptr && size > 0)) {
		report->reason = "no message or no bytes given";
		return B_BAD_VALUE;
	}

	ReadContext context;
	context.report = report;
	try {
		auto fields = std::make_unique<BMessage::Fields>();
		uint32 what = 0;
		status_t status = read_message(static_cast<const uint8*>(data), size, context, &what,
			fields.get(), &report->form);
		if (status != B_OK)
			return status;
		target->what = what;
		MessageAccess::SetFields(*target, fields->IsEmpty() ? nullptr : std::move(fields));
		return B_OK;
	} catch (const std::bad_alloc&) {
		report->errorOffset = 0;
		report->reason = "out of memory";
		return B_NO_MEMORY;
	}
}

status_t
flattened_message_size(const void* header, size_t available, size_t* size)
{
	if (header == nullptr || size == nullptr)
		return B_BAD_VALUE;
	const uint8* bytes = static_cast<const uint8*>(header);
	if (available < 4)
		return B_NOT_A_MESSAGE;

	Magic magic = MagicOf(bytes);
	if (magic == Magic::kNone)
		return B_NOT_A_MESSAGE;

	if (magic == Magic::kNative) {
		if (available < kNativeHeaderSize)
			return B_BAD_DATA;
		ByteCursor cursor(bytes, available, std::endian::little);
		uint32 dataSize = 0;
		uint32 fieldCount = 0;
		uint32 tableSize = 0;
		cursor.Skip(36);
		cursor.ReadUInt32(&dataSize);
		cursor.ReadUInt32(&fieldCount);
		cursor.ReadUInt32(&tableSize);
		uint64 total = kNativeHeaderSize + 4 * uint64(tableSize)
			+ kNativeFieldSize * uint64(fieldCount) + dataSize;
		if (total > uint64(INT32_MAX))
			return B_BAD_DATA;
		*size = size_t(total);
		return B_OK;
	}

	if (available < 12)
		return B_BAD_DATA;
	ByteCursor cursor(bytes, available,
		magic == Magic::kOldLittleEndian ? std::endian::little : std::endian::big);
	uint32 total = 0;
	cursor.Skip(8);
	cursor.ReadUInt32(&total);
	if (total > uint32(INT32_MAX) || total < kOldMinimumSize)
		return B_BAD_DATA;
	*size = total;
	return B_OK;
}

} // namespace BPrivate
