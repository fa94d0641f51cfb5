// The old form: a 17-byte header, field records in first-added order, a 0 byte at the end.
// Read in either byte order; written little-endian, with the short ("mini") sizes whenever a
// field's data fits in 255 bytes, zeros in the padding and the right header checksum.
//
// Plain functions on the caller's objects, safe from any thread on distinct objects.
#ifndef VORN_APP_MESSAGE_FORMAT_OLD_H
#define VORN_APP_MESSAGE_FORMAT_OLD_H

#include <bit>
#include <cstddef>
#include <vector>

#include "MessageReader.h"

namespace BPrivate {

// The smallest old-form message: its 17-byte header and the end marker.
constexpr size_t kOldHeaderSize = 17;
constexpr size_t kOldMinimumSize = kOldHeaderSize + 1;
// The header up to and including the total size, all that old_form_claimed_size needs.
constexpr size_t kOldSizeHeaderLength = 12;

// The bits of the header's flags byte and of each field record's.
enum : uint8 {
	kOldHeaderValid = 0x01,
	kOldHeaderHasTarget = 0x02,
	kOldHeaderHasReply = 0x04,
};

enum : uint8 {
	kOldFieldValid = 0x01,
	kOldFieldMini = 0x02,
	kOldFieldFixedSize = 0x04,
	kOldFieldSingleItem = 0x08,
};

// The magic as a uint32 read in the message's own byte order.
constexpr uint32 kOldFormMagic = 0x464F4231;

// What the header's flags say follows it: a target token, a reply address.
constexpr size_t kOldTargetSize = 4;
constexpr size_t kOldReplySize = 16;

// Each variable-size value is its 4-byte size and its bytes, padded to a multiple of 8.
constexpr uint64
old_form_padded_size(uint64 size)
{
	return (4 + size + 7) & ~uint64(7);
}

// A record's count or data size: one byte in a mini record, else four in the message's order.
inline bool
read_old_form_record_size(ByteCursor& cursor, bool mini, uint32* value)
{
	if (!mini)
		return cursor.ReadUInt32(value);
	uint8 shortValue;
	if (!cursor.ReadUInt8(&shortValue))
		return false;
	*value = shortValue;
	return true;
}

// Reads the message held in exactly size bytes, whose magic says the form and the byte order.
// On success fills *what and *fields (which must be empty); on failure returns B_BAD_DATA with
// the fault in context, and *what and *fields hold nothing of use.
status_t read_old_form(const uint8* data, size_t size, std::endian order, ReadContext& context,
	uint32* what, BMessage::Fields* fields);

// The header's checksum over size bytes from its total size on, in any byte order, as the
// platform sums them; a writer stores it in the message's own order.
uint32 old_form_checksum(const uint8* bytes, size_t size);

// The total size the header claims; header holds at least kOldSizeHeaderLength bytes.
// B_BAD_DATA for a size no message can have.
status_t old_form_claimed_size(const uint8* header, std::endian order, size_t* size);

// Where the writer takes each value from: as the field stores it, unless a subclass says
// otherwise, which it may for the values of B_MESSAGE_TYPE fields only (the writer takes the
// others as stored, without asking). Write puts Size bytes at destination, numbers of known
// types little-endian.
class OldFormValues {
public:
	virtual ~OldFormValues() = default;
	virtual size_t Size(const MessageField& field, int32 index) const;
	virtual void Write(const MessageField& field, int32 index, uint8* destination) const;
};

// The size of the message as vorn writes it.
size_t old_form_size(const BMessage::Fields& fields);
size_t old_form_size(const BMessage::Fields& fields, const OldFormValues& values);
// Writes the size bytes to buffer; size must be old_form_size(fields).
void write_old_form(uint32 what, const BMessage::Fields& fields, uint8* buffer, size_t size);
void write_old_form(uint32 what, const BMessage::Fields& fields, const OldFormValues& values,
	uint8* buffer, size_t size);
// The whole message flattened; may throw std::bad_alloc.
std::vector<uint8> flatten_old_form(uint32 what, const BMessage::Fields& fields);

} // namespace BPrivate

#endif
