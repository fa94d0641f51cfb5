// The pieces the readers and the writer of the flattened forms share: a bounds-checked cursor
// over untrusted bytes, the state of one read (nesting depth, where the bytes sit in the
// outermost message, the first failure met), and the entry points of each form.
//
// Every reader checks a count, size or offset against the bytes that remain before it uses
// it, and returns B_BAD_DATA (B_NOT_A_MESSAGE for bytes that are no message at all) with the
// offset and reason of the first fault recorded in the report. Plain functions on the caller's
// objects, safe from any thread on distinct objects.
#ifndef VORN_APP_MESSAGE_FORMS_H
#define VORN_APP_MESSAGE_FORMS_H

#include <bit>
#include <cstring>
#include <vector>

#include <Message.h>

#include "MessageFields.h"
#include "MessageFormat.h"

namespace BPrivate {

// Messages inside messages are refused beyond this depth; the outermost message is depth 0.
constexpr int32 kMaxMessageDepth = 64;

// The magic numbers, as uint32 values read in the message's own byte order.
constexpr uint32 kOldFormMagic = 0x464F4231;
constexpr uint32 kNativeFormMagic = 0x31464D48;

// The smallest old-form message: its 17-byte header and the end marker.
constexpr size_t kOldHeaderSize = 17;
constexpr size_t kOldMinimumSize = kOldHeaderSize + 1;
// The native header up to its hash table, and one entry of its field table.
constexpr size_t kNativeHeaderSize = 48;
constexpr size_t kNativeFieldSize = 24;

struct ReadContext {
	// Records the first failure; later calls keep it. Returns code.
	status_t Fail(size_t offset, status_t code, const char* reason);

	// How deep the message being read lies; 0 for the outermost.
	int32 depth = 0;
	// Where the bytes being read start within the outermost message.
	size_t baseOffset = 0;
	UnflattenReport* report = nullptr;
};

// A read position in untrusted bytes, with integers in one byte order. Reads past the end fail
// and leave the out-value and the position as they were.
class ByteCursor {
public:
	ByteCursor(const uint8* data, size_t size, std::endian order)
		:
		fData(data),
		fSize(size),
		fPosition(0),
		fOrder(order)
	{
	}

	std::endian Order() const { return fOrder; }
	size_t Position() const { return fPosition; }
	size_t Remaining() const { return fSize - fPosition; }
	const uint8* Current() const { return fData + fPosition; }

	bool Skip(size_t count)
	{
		if (count > Remaining())
			return false;
		fPosition += count;
		return true;
	}

	bool ReadUInt8(uint8* value)
	{
		if (Remaining() < 1)
			return false;
		*value = fData[fPosition++];
		return true;
	}

	bool ReadUInt16(uint16* value) { return _Read(value); }
	bool ReadUInt32(uint32* value) { return _Read(value); }

private:
	template<typename Number>
	bool _Read(Number* value)
	{
		if (Remaining() < sizeof(Number))
			return false;
		Number number;
		std::memcpy(&number, fData + fPosition, sizeof(Number));
		if (fOrder != std::endian::native)
			number = byteswap(number);
		*value = number;
		fPosition += sizeof(Number);
		return true;
	}

	template<typename Number>
	static Number byteswap(Number value)
	{
		Number result = 0;
		for (size_t i = 0; i < sizeof(Number); i++) {
			result = Number(result << 8) | Number(value & 0xFF);
			value = Number(value >> 8);
		}
		return result;
	}

	const uint8* fData;
	size_t fSize;
	size_t fPosition;
	std::endian fOrder;
};

// How many bytes from the start flattened_message_size needs to learn a message's size, by the
// 4-byte magic at data: 12 for the old form, 48 for the native one, 0 for no known magic.
size_t size_header_length(const uint8* data);

// Whether a value may be stored under type: values of fixed-size types have the type's size, a
// string ends in its NUL, and no value is empty. Messages are checked by reading them.
bool is_acceptable_value(type_code type, const void* data, size_t size);

// Reads the message held in exactly size bytes, choosing the form by its magic, which it puts
// in *form as soon as it is known. On success fills *what and *fields (which must be empty); on
// failure returns B_NOT_A_MESSAGE or B_BAD_DATA with the fault in context, and *what and
// *fields hold nothing of use.
status_t read_message(const uint8* data, size_t size, ReadContext& context, uint32* what,
	BMessage::Fields* fields, MessageForm* form);

status_t read_old_form(const uint8* data, size_t size, std::endian order, ReadContext& context,
	uint32* what, BMessage::Fields* fields);
status_t read_native_form(const uint8* data, size_t size, ReadContext& context, uint32* what,
	BMessage::Fields* fields);

// Checks the name of a field read from a message (1 to 255 bytes, no NUL, not the name of an
// earlier field) and appends the field. A message field is always given the variable-size
// layout, since the values it stores are vorn's own flattening of what was read. offset is the
// name's position within the bytes the context reads.
status_t add_read_field(BMessage::Fields* fields, const uint8* name, size_t nameLength,
	type_code type, bool fixedSize, size_t offset, ReadContext& context, MessageField** field);

// Checks one value read from a message's bytes and appends it to field: values of fixed-size
// types must have the type's size, a string must end in its NUL, and a message must read
// cleanly one level deeper (it is stored as vorn writes it). swap reverses the numbers of
// known types. offset is the value's position within the bytes the context reads.
status_t add_read_value(MessageField& field, const uint8* data, size_t size, bool swap,
	size_t offset, ReadContext& context);

// The old little-endian form as vorn writes it.
size_t old_form_size(const BMessage::Fields& fields);
// Writes the size bytes to buffer; size must be old_form_size(fields).
void write_old_form(uint32 what, const BMessage::Fields& fields, uint8* buffer, size_t size);
// The whole message flattened; may throw std::bad_alloc.
std::vector<uint8> flatten_old_form(const BMessage& message);

} // namespace BPrivate

#endif
