#include "MessageFormat.h"

#include <cstring>
#include <memory>
#include <new>

#include "MessageFields.h"
#include "MessageFormatNative.h"
#include "MessageFormatOld.h"
#include "MessageTree.h"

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

// Reads the message held in exactly size bytes, choosing the form by its magic, which it puts
// in *form as soon as it is known. On success fills *what and *fields (which must be empty); on
// failure returns B_NOT_A_MESSAGE or B_BAD_DATA with the fault in context.
status_t
ReadMessage(const uint8* data, size_t size, ReadContext& context, uint32* what,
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

// The hook every read context gets: a message inside a message is read by the same rules, one
// level deeper, and stored as vorn itself writes it. It is checked first, keeping nothing:
// bytes that are already in vorn's own form are then stored as they are. Other bytes are read
// again into a tree, the messages inside included, which is flattened in one pass. Either way
// each message below is read and copied a fixed number of times, not once for every message
// above it.
status_t
ReadNestedMessage(const uint8* data, size_t size, ReadContext& context,
	std::vector<uint8>* flattened)
{
	MessageForm form;
	if (context.tree != nullptr) {
		return ReadMessage(data, size, context, &context.tree->what, &context.tree->fields, &form);
	}
	BMessage::Fields fields;
	uint32 what = 0;
	if (context.checkOnly)
		return ReadMessage(data, size, context, &what, &fields, &form);

	bool canonical = true;
	ReadContext check = context;
	check.checkOnly = true;
	check.canonical = &canonical;
	status_t status = ReadMessage(data, size, check, &what, &fields, &form);
	if (status != B_OK)
		return status;
	if (canonical) {
		flattened->assign(data, data + size);
		return B_OK;
	}

	MessageTree tree;
	ReadContext build = context;
	build.tree = &tree;
	status = ReadMessage(data, size, build, &tree.what, &tree.fields, &form);
	if (status != B_OK)
		return status;
	*flattened = flatten_message_tree(tree);
	return B_OK;
}

} // namespace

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
			return kOldSizeHeaderLength;
		case Magic::kNative:
			return kNativeHeaderSize;
		case Magic::kNone:
			break;
	}
	return 0;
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
	context.readNested = ReadNestedMessage;
	try {
		auto fields = std::make_unique<BMessage::Fields>();
		uint32 what = 0;
		status_t status = ReadMessage(static_cast<const uint8*>(data), size, context, &what,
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
check_message(const void* data, size_t size, UnflattenReport* report, bool* canonical)
{
	*report = UnflattenReport();
	*canonical = true;
	if (data == nullptr && size > 0) {
		report->reason = "no bytes given";
		return B_BAD_VALUE;
	}
	ReadContext context;
	context.report = report;
	context.readNested = ReadNestedMessage;
	context.checkOnly = true;
	context.canonical = canonical;
	try {
		BMessage::Fields fields;
		uint32 what = 0;
		status_t status = ReadMessage(static_cast<const uint8*>(data), size, context, &what,
			&fields, &report->form);
		if (status != B_OK)
			*canonical = false;
		return status;
	} catch (const std::bad_alloc&) {
		*canonical = false;
		report->errorOffset = 0;
		report->reason = "out of memory";
		return B_NO_MEMORY;
	}
}

status_t
canonical_message_value(const uint8* data, size_t size, std::vector<uint8>* flattened)
{
	ReadContext context;
	context.readNested = ReadNestedMessage;
	ReadContext nested = context.Nested(0);
	if (ReadNestedMessage(data, size, nested, flattened) != B_OK)
		return B_BAD_DATA;
	return B_OK;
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
	switch (magic) {
		case Magic::kOldLittleEndian:
		case Magic::kOldBigEndian:
			if (available < kOldSizeHeaderLength)
				return B_BAD_DATA;
			return old_form_claimed_size(bytes,
				magic == Magic::kOldLittleEndian ? std::endian::little : std::endian::big, size);
		case Magic::kNative:
			if (available < kNativeHeaderSize)
				return B_BAD_DATA;
			return native_form_claimed_size(bytes, size);
		case Magic::kNone:
			break;
	}
	return B_NOT_A_MESSAGE;
}

} // namespace BPrivate
