// The core that the readers of both flattened forms stand on: a bounds-checked cursor over
// untrusted bytes, the state of one read (nesting depth, where the bytes sit in the outermost
// message, the first failure met), and the checks that turn what was read into fields and
// values.
//
// Every reader checks a count, size or offset against the bytes that remain before it uses
// it, and returns B_BAD_DATA (B_NOT_A_MESSAGE for bytes that are no message at all) with the
// offset and reason of the first fault recorded in the report. The core reads no message
// itself: a value that holds one goes to the hook in the read context, which whoever starts
// the read sets. Plain functions on the caller's objects, safe from any thread on distinct
// objects.
#ifndef VORN_APP_MESSAGE_READER_H
#define VORN_APP_MESSAGE_READER_H

#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

#include <Message.h>

#include "MessageFields.h"

namespace BPrivate {

// Messages inside messages are refused beyond this depth; the outermost message is depth 0.
constexpr int32 kMaxMessageDepth = 64;

enum class MessageForm {
	kOldLittleEndian,
	kOldBigEndian,
	kNative,
};

struct UnflattenReport {
	MessageForm form = MessageForm::kOldLittleEndian;
	// On failure: the offset of the byte where the damage was found, counted from the start of
	// the outermost message, and a short English reason ("field name runs past the end").
	size_t errorOffset = 0;
	const char* reason = nullptr;
};

struct MessageTree;
struct ReadContext;

// Reads the message held in exactly size bytes, at the depth and offset that context gives,
// and puts it in *flattened as vorn writes it (flattened is nullptr, and not touched, when the
// context only checks). On failure returns B_NOT_A_MESSAGE or B_BAD_DATA with the fault in
// context.
using NestedMessageReader = status_t (*)(const uint8* data, size_t size, ReadContext& context,
	std::vector<uint8>* flattened);

struct ReadContext {
	// Records the first failure; later calls keep it. Returns code.
	status_t Fail(size_t offset, status_t code, const char* reason);

	// The context of a message that starts at offset within the bytes this one reads, one
	// level deeper.
	ReadContext Nested(size_t offset) const;

	// How deep the message being read lies; 0 for the outermost.
	int32 depth = 0;
	// Where the bytes being read start within the outermost message.
	size_t baseOffset = 0;
	UnflattenReport* report = nullptr;
	// Reads the values of type B_MESSAGE_TYPE; without it, such a value is refused.
	NestedMessageReader readNested = nullptr;
	// Set while a message is only checked: every rule is applied, but values are not kept (the
	// fields get the first value of a fixed-size field only, for its size), and the messages
	// inside are checked the same way, with nothing flattened.
	bool checkOnly = false;
	// Cleared when the bytes differ from what vorn writes for the message they hold, the
	// messages inside included; nullptr when nobody asks.
	bool* canonical = nullptr;
	// Set while a message is read into a tree (MessageTree.h): the messages inside become its
	// children, read the same way, instead of being flattened one by one.
	MessageTree* tree = nullptr;

	void NotCanonical()
	{
		if (canonical != nullptr)
			*canonical = false;
	}
};

// A read position in untrusted bytes, with integers in one byte order. Reads past the end fail
// and leave the out-value and the position as they were.
class ByteCursor {
public:
	ByteCursor(const uint8* data, size_t size, std::endian order) :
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
			number = _Swapped(number);
		*value = number;
		fPosition += sizeof(Number);
		return true;
	}

	template<typename Number>
	static Number _Swapped(Number value)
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

// Whether a value may be stored under type: no value is empty and a string ends in its NUL.
// A value of a fixed-size type may have any size, as on the platform. Messages are checked by
// reading them.
bool is_acceptable_value(type_code type, const void* data, size_t size);

// Checks the name of a field read from a message (1 to 255 bytes, no NUL, not the name of an
// earlier field) and appends the field. A message field is always given the variable-size
// layout, since the values it stores are vorn's own flattening of what was read. offset is the
// name's position within the bytes the context reads. On failure *fields may hold a field too
// many: a read that fails throws them away.
status_t add_read_field(BMessage::Fields* fields, const uint8* name, size_t nameLength,
	type_code type, bool fixedSize, size_t offset, ReadContext& context, MessageField** field);

// Room for the values of a field just read, at most dataSize bytes as stored, taken from the
// fields' arena: nothing while the context only checks, nothing for a message field, whose
// values are stored as vorn writes them and may be larger than the bytes read.
inline void
reserve_read_data(BMessage::Fields* fields, MessageField& field, size_t dataSize,
	const ReadContext& context)
{
	if (!context.checkOnly && field.Type() != B_MESSAGE_TYPE)
		fields->ReserveData(field, dataSize);
}

// Checks one value read from a message's bytes and appends it to field: the values of a
// fixed-size field have one size, a string must end in its NUL, and a message must read cleanly
// one level deeper through the context's hook (it is stored as vorn writes it). A value of a
// fixed-size type whose size is not the type's is kept as it is. swap reverses the numbers of
// known types. offset is the value's position within the bytes the context reads.
status_t add_read_value(MessageField& field, const uint8* data, size_t size, bool swap,
	size_t offset, ReadContext& context);

// Appends count values of itemSize bytes each, lying back to back at data; offset is data's
// position within the bytes the context reads.
status_t add_fixed_values(MessageField& field, const uint8* data, size_t itemSize, uint32 count,
	bool swap, size_t offset, ReadContext& context);

} // namespace BPrivate

#endif
