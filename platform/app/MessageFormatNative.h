// The newer native form: a little-endian header with a hash table of the field names, a table
// of 24-byte field entries, then a data area holding each field's name and values packed.
// Only read: vorn writes the old form. The hash table is skipped: fields are looked up by
// vorn's own index, and every entry's offset and sizes are checked against the data area
// instead of trusted.
//
// Plain functions on the caller's objects, safe from any thread on distinct objects.
#ifndef VORN_APP_MESSAGE_FORMAT_NATIVE_H
#define VORN_APP_MESSAGE_FORMAT_NATIVE_H

#include <cstddef>

#include "MessageReader.h"

namespace BPrivate {

// The header up to its hash table, and one entry of its field table.
constexpr size_t kNativeHeaderSize = 48;
constexpr size_t kNativeFieldSize = 24;

// Reads the message held in exactly size bytes, whose magic says it is of this form. On
// success fills *what and *fields (which must be empty); on failure returns B_BAD_DATA with
// the fault in context, and *what and *fields hold nothing of use.
status_t read_native_form(const uint8* data, size_t size, ReadContext& context, uint32* what,
	BMessage::Fields* fields);

// The total size the header claims; header holds at least kNativeHeaderSize bytes.
// B_BAD_DATA for a size no message can have.
status_t native_form_claimed_size(const uint8* header, size_t* size);

} // namespace BPrivate

#endif
