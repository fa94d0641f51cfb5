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

// Reads the message held in exactly size bytes, whose magic says the form and the byte order.
// On success fills *what and *fields (which must be empty); on failure returns B_BAD_DATA with
// the fault in context, and *what and *fields hold nothing of use.
status_t read_old_form(const uint8* data, size_t size, std::endian order, ReadContext& context,
	uint32* what, BMessage::Fields* fields);

// The total size the header claims; header holds at least kOldSizeHeaderLength bytes.
// B_BAD_DATA for a size no message can have.
status_t old_form_claimed_size(const uint8* header, std::endian order, size_t* size);

// Where the writer takes each value from: as the field stores it, unless a subclass says
// otherwise. Write puts Size bytes at destination, numbers of known types little-endian.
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
