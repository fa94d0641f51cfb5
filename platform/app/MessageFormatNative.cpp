/*
 * Turns the bytes of a native-form message into fields, and works out from a header alone how
 * large such a message claims to be. The reader first proves that the header's three sizes add up
 * to exactly the bytes given, and the later unchecked cursor reads rely on that. It then walks the
 * field table, finds each field's name and values through the entry's offset, and hands the values
 * to the fixed-size or the framed helper. The first failure ends the read.
 */
#include "MessageFormatNative.h"

#include <TypeConstants.h>

#include "MessageFields.h"

namespace BPrivate {

namespace {

enum : uint32 {
	kMessageValid = 0x01,
};

enum : uint16 {
	kFieldFixedSize = 0x02,
};

// Filled member by member from the cursor, not overlaid on the bytes; the last 4 of an entry's 24
// bytes have no member here.
struct FieldEntry {
	uint16 flags;
	// Counts the closing NUL, so "ab" has 3.
	uint16 nameLength;
	uint32 type;
	uint32 count;
	uint32 dataSize;
	// Relative to the start of the data area. The name stands there and the values follow it
	// directly.
	uint32 offset;
};

status_t
ReadFixedValues(const FieldEntry& entry, const uint8* data, size_t dataOffset, bool swap,
	ReadContext& context, MessageField& field)
{
	// The caller has already refused a count of 0, which would divide by zero here. With 12 bytes,
	// 3 values take 4 each; 10 bytes for 3 values fail.
	if (entry.dataSize % entry.count != 0) {
		return context.Fail(dataOffset, B_BAD_DATA, "value count does not divide the field's data");
	}
	return add_fixed_values(field, data, entry.dataSize / entry.count, entry.count, swap,
		dataOffset, context);
}

// Each value is a uint32 size and its bytes, with nothing between them.
status_t
ReadFramedValues(const FieldEntry& entry, const uint8* data, size_t dataOffset, bool swap,
	ReadContext& context, MessageField& field)
{
	ByteCursor items(data, entry.dataSize, std::endian::little);
	for (uint32 i = 0; i < entry.count; i++) {
		size_t itemOffset = dataOffset + items.Position();
		uint32 itemSize;
		// The size is compared with what remains after its own 4 bytes. A failed read leaves
		// itemSize unset, so the read must be tested first.
		if (!items.ReadUInt32(&itemSize) || itemSize > items.Remaining())
			return context.Fail(itemOffset, B_BAD_DATA, "field value runs past its field");
		status_t status
			= add_read_value(field, items.Current(), itemSize, swap, itemOffset + 4, context);
		if (status != B_OK)
			return status;
		items.Skip(itemSize);
	}
	// Two values of 3 and 5 bytes need exactly 4 + 3 + 4 + 5 = 16; a field of 18 fails here.
	if (items.Remaining() != 0) {
		return context.Fail(dataOffset, B_BAD_DATA, "field data size does not match its values");
	}
	return B_OK;
}

} // namespace

status_t
read_native_form(const uint8* data, size_t size, ReadContext& context, uint32* what,
	BMessage::Fields* fields)
{
	// vorn writes the old form only.
	context.NotCanonical();
	// Must come before the header reads, whose results are ignored: they take exactly these 48
	// bytes.
	if (size < kNativeHeaderSize)
		return context.Fail(size, B_BAD_DATA, "message header is truncated");
	// Counts are int32 values everywhere else; no message of 2 GB or more is taken.
	if (size > size_t(INT32_MAX))
		return context.Fail(36, B_BAD_DATA, "message is larger than 2 GB");

	ByteCursor cursor(data, size, std::endian::little);
	uint32 flags = 0;
	uint32 dataSize = 0;
	uint32 fieldCount = 0;
	uint32 tableSize = 0;
	cursor.Skip(4);
	cursor.ReadUInt32(what);
	cursor.ReadUInt32(&flags);
	// The six tokens name a target and a reply port of a running system; a file has none.
	cursor.Skip(24);
	cursor.ReadUInt32(&dataSize);
	cursor.ReadUInt32(&fieldCount);
	cursor.ReadUInt32(&tableSize);

	if ((flags & kMessageValid) == 0)
		return context.Fail(8, B_BAD_DATA, "message is not marked valid");
	// Summed in 64 bits, since the 32-bit counts multiplied by 4 and 24 could wrap and match a
	// small size by accident.
	uint64 tableBytes = 4 * uint64(tableSize);
	uint64 fieldBytes = kNativeFieldSize * uint64(fieldCount);
	uint64 total = kNativeHeaderSize + tableBytes + fieldBytes + dataSize;
	if (total != size)
		return context.Fail(36, B_BAD_DATA, "total size does not match the message's bytes");

	// With 5 table slots and 2 fields, the entries start at 48 + 20 = 68 and the data area at 68 +
	// 48 = 116.
	size_t fieldTable = kNativeHeaderSize + size_t(tableBytes);
	size_t dataArea = fieldTable + size_t(fieldBytes);
	const uint8* area = data + dataArea;
	bool swap = std::endian::native != std::endian::little;

	cursor.Skip(size_t(tableBytes));
	// Each field's entry lies within the bytes, so the count is no larger than they are.
	if (!context.checkOnly)
		fields->ReserveFields(fieldCount);
	for (uint32 i = 0; i < fieldCount; i++) {
		size_t entryOffset = cursor.Position();
		FieldEntry entry = {};
		// These reads cannot fail, as the total checked above includes 24 bytes for every entry.
		cursor.ReadUInt16(&entry.flags);
		cursor.ReadUInt16(&entry.nameLength);
		cursor.ReadUInt32(&entry.type);
		cursor.ReadUInt32(&entry.count);
		cursor.ReadUInt32(&entry.dataSize);
		cursor.ReadUInt32(&entry.offset);
		// The next field in the same hash bucket.
		cursor.Skip(4);

		// Widened so that a large offset cannot wrap past the check; the name and value pointers
		// below depend on it.
		if (uint64(entry.offset) + entry.nameLength + entry.dataSize > dataSize) {
			return context.Fail(entryOffset + 12, B_BAD_DATA,
				"field runs past the end of the data area");
		}
		if (entry.nameLength < 2) {
			return context.Fail(entryOffset + 2, B_BAD_DATA,
				entry.nameLength == 0 ? "field name lacks its NUL" : "field name is empty");
		}
		size_t nameOffset = dataArea + entry.offset;
		const uint8* name = area + entry.offset;
		if (name[entry.nameLength - 1] != '\0') {
			return context.Fail(nameOffset + entry.nameLength - 1, B_BAD_DATA,
				"field name lacks its NUL");
		}
		if (entry.count == 0)
			return context.Fail(entryOffset + 8, B_BAD_DATA, "field has no values");

		MessageField* field;
		status_t status = add_read_field(fields, name, entry.nameLength - 1u, entry.type,
			(entry.flags & kFieldFixedSize) != 0, nameOffset, context, &field);
		if (status != B_OK)
			return status;
		const uint8* values = name + entry.nameLength;
		size_t valuesOffset = nameOffset + entry.nameLength;
		// Framed values are their sizes and their bytes, nothing between.
		size_t framing = (entry.flags & kFieldFixedSize) != 0 ? 0 : 4 * size_t(entry.count);
		// Keeps the unsigned subtraction from wrapping: 3 framed values in 10 bytes would give 10
		// - 12. Such a field fails in ReadFramedValues.
		if (entry.dataSize >= framing)
			reserve_read_data(fields, *field, entry.dataSize - framing, context);
		if ((entry.flags & kFieldFixedSize) != 0)
			status = ReadFixedValues(entry, values, valuesOffset, swap, context, *field);
		else
			status = ReadFramedValues(entry, values, valuesOffset, swap, context, *field);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

status_t
native_form_claimed_size(const uint8* header, size_t* size)
{
	ByteCursor cursor(header, kNativeHeaderSize, std::endian::little);
	uint32 dataSize = 0;
	uint32 fieldCount = 0;
	uint32 tableSize = 0;
	cursor.Skip(36);
	cursor.ReadUInt32(&dataSize);
	cursor.ReadUInt32(&fieldCount);
	cursor.ReadUInt32(&tableSize);
	// The same sum as in read_native_form, so the two must change together.
	uint64 total = kNativeHeaderSize + 4 * uint64(tableSize) + kNativeFieldSize * uint64(fieldCount)
		+ dataSize;
	if (total > uint64(INT32_MAX))
		return B_BAD_DATA;
	*size = size_t(total);
	return B_OK;
}

} // namespace BPrivate
