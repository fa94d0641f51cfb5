#include "MessageFormatOld.h"

#include <cstring>
#include <span>

#include <TypeConstants.h>

#include "MessageFields.h"
#include "MessageTypes.h"

namespace BPrivate {

namespace {

size_t
FramedDataSize(const MessageField& field, const OldFormValues& values)
{
	if (field.IsFixedSize())
		return field.DataSize();
	// Only a message's values may be written otherwise than stored.
	if (field.CountItems() == 1 && field.Type() != B_MESSAGE_TYPE)
		return size_t(old_form_padded_size(field.DataSize()));
	size_t size = 0;
	for (int32 i = 0; i < field.CountItems(); i++)
		size += size_t(old_form_padded_size(values.Size(field, i)));
	return size;
}

bool
IsMini(const MessageField& field, size_t dataSize)
{
	return dataSize <= 255 && field.CountItems() <= 255;
}

size_t
RecordSize(const MessageField& field, const OldFormValues& values)
{
	size_t dataSize = FramedDataSize(field, values);
	bool mini = IsMini(field, dataSize);
	size_t countSize = field.CountItems() == 1 ? 0 : (mini ? 1 : 4);
	return 1 + 4 + countSize + (mini ? 1 : 4) + 1 + field.Name().size() + dataSize;
}

class Writer {
public:
	explicit Writer(uint8* buffer) : fBuffer(buffer), fPosition(0) {}

	size_t Position() const { return fPosition; }

	void UInt8(uint8 value) { fBuffer[fPosition++] = value; }

	void UInt32(uint32 value)
	{
		const uint8 bytes[4]
			= {uint8(value), uint8(value >> 8), uint8(value >> 16), uint8(value >> 24)};
		std::memcpy(fBuffer + fPosition, bytes, sizeof(bytes));
		fPosition += sizeof(bytes);
	}

	void Bytes(const void* data, size_t size)
	{
		if (size > 0)
			std::memcpy(fBuffer + fPosition, data, size);
		fPosition += size;
	}

	// A value's padding is under 8 bytes: a loop costs less than a call.
	void Zeros(size_t count)
	{
		for (size_t i = 0; i < count; i++)
			fBuffer[fPosition + i] = 0;
		fPosition += count;
	}

	uint8* Current() { return fBuffer + fPosition; }
	void Skip(size_t count) { fPosition += count; }

private:
	uint8* fBuffer;
	size_t fPosition;
};

// The header's 4-byte groups read big-endian, summed; the 1 to 3 bytes left over folded in
// big-endian style and added once.
uint32
Checksum(const uint8* bytes, size_t size)
{
	uint32 sum = 0;
	size_t i = 0;
	for (; i + 4 <= size; i += 4) {
		sum += (uint32(bytes[i]) << 24) | (uint32(bytes[i + 1]) << 16) | (uint32(bytes[i + 2]) << 8)
			| uint32(bytes[i + 3]);
	}
	uint32 rest = 0;
	for (; i < size; i++)
		rest = (rest << 8) | bytes[i];
	return sum + rest;
}

uint32
ReadLittle32(const uint8* bytes)
{
	return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16
		| uint32(bytes[3]) << 24;
}

// What a field record says before its values, and where each part lies in the message.
struct RecordHeader {
	uint8 flags = 0;
	uint32 type = 0;
	uint32 count = 1;
	uint32 dataSize = 0;
	const uint8* name = nullptr;
	uint8 nameLength = 0;
	size_t nameOffset = 0;
	// Where the data size stands: a fault in the data as a whole is reported there.
	size_t sizeOffset = 0;
	const uint8* data = nullptr;
	size_t dataOffset = 0;
};

// The cursor stands on the record's flags byte, which is not 0; it is left past the record.
status_t
ReadRecordHeader(ByteCursor& cursor, ReadContext& context, RecordHeader* header)
{
	size_t start = cursor.Position();
	cursor.ReadUInt8(&header->flags);
	if (!cursor.ReadUInt32(&header->type))
		return context.Fail(start, B_BAD_DATA, "field header runs past the end");

	bool mini = (header->flags & kOldFieldMini) != 0;
	if ((header->flags & kOldFieldSingleItem) == 0) {
		size_t countOffset = cursor.Position();
		if (!read_old_form_record_size(cursor, mini, &header->count))
			return context.Fail(countOffset, B_BAD_DATA, "field header runs past the end");
		if (header->count == 0)
			return context.Fail(countOffset, B_BAD_DATA, "field has no values");
		if (header->count > uint32(INT32_MAX))
			return context.Fail(countOffset, B_BAD_DATA, "field value count is negative");
	}

	header->sizeOffset = cursor.Position();
	if (!read_old_form_record_size(cursor, mini, &header->dataSize))
		return context.Fail(header->sizeOffset, B_BAD_DATA, "field header runs past the end");
	if (header->dataSize > uint32(INT32_MAX))
		return context.Fail(header->sizeOffset, B_BAD_DATA, "field data size is negative");

	if (!cursor.ReadUInt8(&header->nameLength))
		return context.Fail(cursor.Position(), B_BAD_DATA, "field header runs past the end");
	header->nameOffset = cursor.Position();
	header->name = cursor.Current();
	if (!cursor.Skip(header->nameLength))
		return context.Fail(header->nameOffset, B_BAD_DATA, "field name runs past the end");

	header->dataOffset = cursor.Position();
	header->data = cursor.Current();
	if (!cursor.Skip(header->dataSize))
		return context.Fail(header->sizeOffset, B_BAD_DATA, "field data runs past the end");
	return B_OK;
}

status_t
ReadFixedValues(const RecordHeader& header, bool swap, ReadContext& context, MessageField& field)
{
	if (header.dataSize % header.count != 0) {
		return context.Fail(header.sizeOffset, B_BAD_DATA,
			"value count does not divide the field's data");
	}
	return add_fixed_values(field, header.data, header.dataSize / header.count, header.count, swap,
		header.dataOffset, context);
}

// The flags vorn writes for a record of these values: a message field is always variable-size.
uint8
RecordFlags(type_code type, bool fixedSize, uint32 count, uint32 dataSize)
{
	uint8 flags = kOldFieldValid;
	if (dataSize <= 255 && count <= 255)
		flags |= kOldFieldMini;
	if (fixedSize && type != B_MESSAGE_TYPE)
		flags |= kOldFieldFixedSize;
	if (count == 1)
		flags |= kOldFieldSingleItem;
	return flags;
}

// Whether the padding after a value is all zeros, as vorn writes it.
bool
IsZeroed(const uint8* bytes, size_t count)
{
	for (size_t i = 0; i < count; i++) {
		if (bytes[i] != 0)
			return false;
	}
	return true;
}

// Each value is its size, its bytes and the padding to a multiple of 8.
status_t
ReadFramedValues(const RecordHeader& header, std::endian order, bool swap, ReadContext& context,
	MessageField& field)
{
	ByteCursor items(header.data, header.dataSize, order);
	for (uint32 i = 0; i < header.count; i++) {
		size_t itemOffset = header.dataOffset + items.Position();
		uint32 itemSize;
		if (!items.ReadUInt32(&itemSize))
			return context.Fail(itemOffset, B_BAD_DATA, "field value runs past its field");
		if (itemSize > uint32(INT32_MAX))
			return context.Fail(itemOffset, B_BAD_DATA, "field value size is negative");
		uint64 padded = old_form_padded_size(itemSize);
		if (padded - 4 > items.Remaining())
			return context.Fail(itemOffset, B_BAD_DATA, "field value runs past its field");
		status_t status
			= add_read_value(field, items.Current(), itemSize, swap, itemOffset + 4, context);
		if (status != B_OK)
			return status;
		if (!IsZeroed(items.Current() + itemSize, size_t(padded - 4) - itemSize))
			context.NotCanonical();
		items.Skip(size_t(padded - 4));
	}
	if (items.Remaining() != 0) {
		return context.Fail(header.sizeOffset, B_BAD_DATA,
			"field data size does not match its values");
	}
	return B_OK;
}

// How many bytes the record's values take as stored, at most: their data without the sizes
// and the padding, which a single value's size tells exactly. A record whose sizes do not add
// up fails later; 0 then.
size_t
StoredSizeBound(const RecordHeader& header, bool fixedSize, std::endian order)
{
	if (fixedSize)
		return header.dataSize;
	if (size_t(header.dataSize) < 4 * size_t(header.count))
		return 0;
	if (header.count == 1) {
		uint32 itemSize = 0;
		ByteCursor(header.data, header.dataSize, order).ReadUInt32(&itemSize);
		return itemSize <= header.dataSize - 4 ? itemSize : 0;
	}
	return header.dataSize - 4 * size_t(header.count);
}

// One field record; the cursor stands on its flags byte, which is not 0.
status_t
ReadField(ByteCursor& cursor, bool swap, ReadContext& context, BMessage::Fields* fields)
{
	RecordHeader header;
	status_t status = ReadRecordHeader(cursor, context, &header);
	if (status != B_OK)
		return status;

	bool fixedSize = (header.flags & kOldFieldFixedSize) != 0;
	if (header.flags != RecordFlags(header.type, fixedSize, header.count, header.dataSize))
		context.NotCanonical();
	MessageField* field;
	status = add_read_field(fields, header.name, header.nameLength, header.type, fixedSize,
		header.nameOffset, context, &field);
	if (status != B_OK)
		return status;
	reserve_read_data(fields, *field, StoredSizeBound(header, fixedSize, cursor.Order()), context);
	if (fixedSize)
		return ReadFixedValues(header, swap, context, *field);
	return ReadFramedValues(header, cursor.Order(), swap, context, *field);
}

// What the field records from the cursor on seem to hold, so that the table of names and the
// blocks of the fields can be sized once before they are read: the records are walked by their
// sizes alone, and the walk stops at the end marker or at anything that does not fit. Each
// record counted takes at least 8 bytes, and its block no more than the record.
struct RecordsAhead {
	size_t count = 0;
	size_t blockBytes = 0;
};

RecordsAhead
LookAhead(ByteCursor cursor)
{
	RecordsAhead ahead;
	while (cursor.Remaining() > 0 && *cursor.Current() != 0) {
		RecordHeader header;
		cursor.ReadUInt8(&header.flags);
		bool mini = (header.flags & kOldFieldMini) != 0;
		if (!cursor.ReadUInt32(&header.type))
			break;
		if ((header.flags & kOldFieldSingleItem) == 0
			&& !read_old_form_record_size(cursor, mini, &header.count)) {
			break;
		}
		if (!read_old_form_record_size(cursor, mini, &header.dataSize)
			|| !cursor.ReadUInt8(&header.nameLength) || !cursor.Skip(header.nameLength)) {
			break;
		}
		header.data = cursor.Current();
		if (!cursor.Skip(header.dataSize))
			break;
		ahead.count++;
		// As reserve_read_data reserves, and the arena cuts.
		if (header.type == B_MESSAGE_TYPE)
			continue;
		bool fixedSize = (header.flags & kOldFieldFixedSize) != 0;
		size_t block = MessageField::BlockSize(header.nameLength,
			StoredSizeBound(header, fixedSize, cursor.Order()));
		if (block > MessageField::kInlineSize && block <= ByteArena::kLargestBlock)
			ahead.blockBytes += block;
	}
	return ahead;
}

} // namespace

status_t
read_old_form(const uint8* data, size_t size, std::endian order, ReadContext& context, uint32* what,
	BMessage::Fields* fields)
{
	ByteCursor cursor(data, size, order);
	bool swap = order != std::endian::native;

	// The magic is known, and readers in the wild accept a wrong checksum, as this one does.
	uint32 totalSize = 0;
	uint8 flags = 0;
	if (size < kOldHeaderSize)
		return context.Fail(size, B_BAD_DATA, "message header is truncated");
	cursor.Skip(8);
	cursor.ReadUInt32(&totalSize);
	cursor.ReadUInt32(what);
	cursor.ReadUInt8(&flags);
	if (totalSize != size || totalSize > uint32(INT32_MAX))
		return context.Fail(8, B_BAD_DATA, "total size does not match the message's bytes");
	if (order != std::endian::little || flags != kOldHeaderValid
		|| Checksum(data + 8, kOldHeaderSize - 8) != ReadLittle32(data + 4)) {
		context.NotCanonical();
	}
	if ((flags & kOldHeaderHasTarget) != 0 && !cursor.Skip(kOldTargetSize))
		return context.Fail(kOldHeaderSize, B_BAD_DATA, "message header is truncated");
	if ((flags & kOldHeaderHasReply) != 0 && !cursor.Skip(kOldReplySize))
		return context.Fail(cursor.Position(), B_BAD_DATA, "message header is truncated");

	if (!context.checkOnly) {
		RecordsAhead ahead = LookAhead(cursor);
		fields->ReserveFields(ahead.count, ahead.blockBytes);
	}
	while (true) {
		if (cursor.Remaining() == 0) {
			return context.Fail(cursor.Position(), B_BAD_DATA,
				"message ends before its end marker");
		}
		if (*cursor.Current() == 0) {
			cursor.Skip(1);
			break;
		}
		status_t status = ReadField(cursor, swap, context, fields);
		if (status != B_OK)
			return status;
	}
	if (cursor.Remaining() != 0) {
		return context.Fail(cursor.Position(), B_BAD_DATA,
			"bytes follow the end marker within the message's size");
	}
	return B_OK;
}

status_t
old_form_claimed_size(const uint8* header, std::endian order, size_t* size)
{
	ByteCursor cursor(header, kOldSizeHeaderLength, order);
	uint32 total = 0;
	cursor.Skip(8);
	cursor.ReadUInt32(&total);
	if (total > uint32(INT32_MAX) || total < kOldMinimumSize)
		return B_BAD_DATA;
	*size = total;
	return B_OK;
}

uint32
old_form_checksum(const uint8* bytes, size_t size)
{
	return Checksum(bytes, size);
}

size_t
OldFormValues::Size(const MessageField& field, int32 index) const
{
	return field.ItemAt(index).size();
}

void
OldFormValues::Write(const MessageField& field, int32 index, uint8* destination) const
{
	std::span<const uint8> value = field.ItemAt(index);
	std::memcpy(destination, value.data(), value.size());
	if constexpr (std::endian::native != std::endian::little)
		swap_value(field.Type(), destination, value.size());
}

size_t
old_form_size(const BMessage::Fields& fields, const OldFormValues& values)
{
	size_t size = kOldMinimumSize;
	for (int32 i = 0; i < fields.CountFields(); i++)
		size += RecordSize(fields.FieldAt(i), values);
	return size;
}

size_t
old_form_size(const BMessage::Fields& fields)
{
	return old_form_size(fields, OldFormValues());
}

void
write_old_form(uint32 what, const BMessage::Fields& fields, const OldFormValues& values,
	uint8* buffer, size_t size)
{
	uint32 totalSize = uint32(size);
	Writer writer(buffer);
	writer.UInt32(kOldFormMagic);
	writer.UInt32(0);
	writer.UInt32(totalSize);
	writer.UInt32(what);
	writer.UInt8(kOldHeaderValid);
	uint32 checksum = Checksum(buffer + 8, kOldHeaderSize - 8);
	Writer(buffer + 4).UInt32(checksum);

	for (int32 i = 0; i < fields.CountFields(); i++) {
		const MessageField& field = fields.FieldAt(i);
		size_t dataSize = FramedDataSize(field, values);
		bool mini = IsMini(field, dataSize);
		int32 count = field.CountItems();

		uint8 flags = kOldFieldValid;
		if (mini)
			flags |= kOldFieldMini;
		if (field.IsFixedSize())
			flags |= kOldFieldFixedSize;
		if (count == 1)
			flags |= kOldFieldSingleItem;
		writer.UInt8(flags);
		writer.UInt32(field.Type());
		if (count != 1) {
			if (mini)
				writer.UInt8(uint8(count));
			else
				writer.UInt32(uint32(count));
		}
		if (mini)
			writer.UInt8(uint8(dataSize));
		else
			writer.UInt32(uint32(dataSize));
		writer.UInt8(uint8(field.Name().size()));
		writer.Bytes(field.Name().data(), field.Name().size());

		// Numbers are stored in the host's order; on a little-endian host the stored values of
		// a fixed-size field are the record's bytes.
		if (std::endian::native == std::endian::little && field.IsFixedSize()) {
			writer.Bytes(field.ItemAt(0).data(), field.DataSize());
			continue;
		}
		if (std::endian::native == std::endian::little && field.Type() != B_MESSAGE_TYPE) {
			for (int32 item = 0; item < count; item++) {
				std::span<const uint8> value = field.ItemAt(item);
				writer.UInt32(uint32(value.size()));
				writer.Bytes(value.data(), value.size());
				writer.Zeros(size_t(old_form_padded_size(value.size())) - 4 - value.size());
			}
			continue;
		}
		for (int32 item = 0; item < count; item++) {
			size_t valueSize = values.Size(field, item);
			if (!field.IsFixedSize())
				writer.UInt32(uint32(valueSize));
			values.Write(field, item, writer.Current());
			writer.Skip(valueSize);
			if (!field.IsFixedSize())
				writer.Zeros(size_t(old_form_padded_size(valueSize)) - 4 - valueSize);
		}
	}
	writer.UInt8(0);
}

void
write_old_form(uint32 what, const BMessage::Fields& fields, uint8* buffer, size_t size)
{
	write_old_form(what, fields, OldFormValues(), buffer, size);
}

std::vector<uint8>
flatten_old_form(uint32 what, const BMessage::Fields& fields)
{
	std::vector<uint8> bytes(old_form_size(fields));
	write_old_form(what, fields, bytes.data(), bytes.size());
	return bytes;
}

} // namespace BPrivate
