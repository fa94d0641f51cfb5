// The old form: a 17-byte header, field records in first-added order, a 0 byte at the end.
// Read in either byte order; written little-endian, with the short ("mini") sizes whenever a
// field's data fits in 255 bytes, zeros in the padding and the right header checksum.

#include <cstring>

#include <TypeConstants.h>

#include "MessageFields.h"
#include "MessageForms.h"
#include "MessageTypes.h"

namespace BPrivate {

namespace {

enum : uint8 {
	kHeaderValid = 0x01,
	kHeaderHasTarget = 0x02,
	kHeaderHasReply = 0x04,
};

enum : uint8 {
	kFieldValid = 0x01,
	kFieldMini = 0x02,
	kFieldFixedSize = 0x04,
	kFieldSingleItem = 0x08,
};

constexpr size_t kTargetSize = 4;
constexpr size_t kReplySize = 16;

// Each variable-size value is its 4-byte size and its bytes, padded to a multiple of 8.
constexpr uint64
PaddedValueSize(uint64 size)
{
	return (4 + size + 7) & ~uint64(7);
}

size_t
FramedDataSize(const MessageField& field)
{
	if (field.IsFixedSize())
		return field.DataSize();
	size_t size = 0;
	for (int32 i = 0; i < field.CountItems(); i++)
		size += size_t(PaddedValueSize(field.ItemAt(i).size()));
	return size;
}

bool
IsMini(const MessageField& field, size_t dataSize)
{
	return dataSize <= 255 && field.CountItems() <= 255;
}

size_t
RecordSize(const MessageField& field)
{
	size_t dataSize = FramedDataSize(field);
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
		for (int shift = 0; shift < 32; shift += 8)
			fBuffer[fPosition++] = uint8(value >> shift);
	}

	void Bytes(const void* data, size_t size)
	{
		if (size > 0)
			std::memcpy(fBuffer + fPosition, data, size);
		fPosition += size;
	}

	void Zeros(size_t count)
	{
		std::memset(fBuffer + fPosition, 0, count);
		fPosition += count;
	}

	// A value of a known numeric type in little-endian order whatever the machine's.
	void Value(type_code type, std::span<const uint8> value)
	{
		if constexpr (std::endian::native == std::endian::little) {
			Bytes(value.data(), value.size());
		} else {
			uint8* start = fBuffer + fPosition;
			Bytes(value.data(), value.size());
			swap_value(type, start, value.size());
		}
	}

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
		sum += (uint32(bytes[i]) << 24) | (uint32(bytes[i + 1]) << 16)
			| (uint32(bytes[i + 2]) << 8) | uint32(bytes[i + 3]);
	}
	uint32 rest = 0;
	for (; i < size; i++)
		rest = (rest << 8) | bytes[i];
	return sum + rest;
}

// One field record; the cursor stands on its flags byte, which is not 0.
status_t
ReadField(ByteCursor& cursor, bool swap, ReadContext& context, BMessage::Fields* fields)
{
	size_t start = cursor.Position();
	uint8 flags;
	uint32 type;
	cursor.ReadUInt8(&flags);
	if (!cursor.ReadUInt32(&type))
		return context.Fail(start, B_BAD_DATA, "field header runs past the end");

	bool mini = (flags & kFieldMini) != 0;
	uint32 count = 1;
	uint32 dataSize;
	if ((flags & kFieldSingleItem) == 0) {
		size_t countOffset = cursor.Position();
		bool read;
		if (mini) {
			uint8 shortCount;
			read = cursor.ReadUInt8(&shortCount);
			count = shortCount;
		} else
			read = cursor.ReadUInt32(&count);
		if (!read)
			return context.Fail(countOffset, B_BAD_DATA, "field header runs past the end");
		if (count == 0)
			return context.Fail(countOffset, B_BAD_DATA, "field has no values");
		if (count > uint32(INT32_MAX))
			return context.Fail(countOffset, B_BAD_DATA, "field value count is negative");
	}

	size_t sizeOffset = cursor.Position();
	bool read;
	if (mini) {
		uint8 shortSize;
		read = cursor.ReadUInt8(&shortSize);
		dataSize = shortSize;
	} else
		read = cursor.ReadUInt32(&dataSize);
	if (!read)
		return context.Fail(sizeOffset, B_BAD_DATA, "field header runs past the end");
	if (dataSize > uint32(INT32_MAX))
		return context.Fail(sizeOffset, B_BAD_DATA, "field data size is negative");

	uint8 nameLength;
	if (!cursor.ReadUInt8(&nameLength))
		return context.Fail(cursor.Position(), B_BAD_DATA, "field header runs past the end");
	size_t nameOffset = cursor.Position();
	const uint8* name = cursor.Current();
	if (!cursor.Skip(nameLength))
		return context.Fail(nameOffset, B_BAD_DATA, "field name runs past the end");

	size_t dataOffset = cursor.Position();
	const uint8* data = cursor.Current();
	if (!cursor.Skip(dataSize))
		return context.Fail(sizeOffset, B_BAD_DATA, "field data runs past the end");

	MessageField* field;
	status_t status = add_read_field(fields, name, nameLength, type,
		(flags & kFieldFixedSize) != 0, nameOffset, context, &field);
	if (status != B_OK)
		return status;

	if ((flags & kFieldFixedSize) != 0) {
		if (dataSize % count != 0) {
			return context.Fail(sizeOffset, B_BAD_DATA,
				"value count does not divide the field's data");
		}
		size_t itemSize = dataSize / count;
		for (uint32 i = 0; i < count; i++) {
			size_t offset = dataOffset + i * itemSize;
			status = add_read_value(*field, data + i * itemSize, itemSize, swap, offset,
				context);
			if (status != B_OK)
				return status;
		}
		return B_OK;
	}

	ByteCursor items(data, dataSize, cursor.Order());
	for (uint32 i = 0; i < count; i++) {
		size_t itemOffset = dataOffset + items.Position();
		uint32 itemSize;
		if (!items.ReadUInt32(&itemSize))
			return context.Fail(itemOffset, B_BAD_DATA, "field value runs past its field");
		if (itemSize > uint32(INT32_MAX))
			return context.Fail(itemOffset, B_BAD_DATA, "field value size is negative");
		uint64 padded = PaddedValueSize(itemSize);
		if (padded - 4 > items.Remaining())
			return context.Fail(itemOffset, B_BAD_DATA, "field value runs past its field");
		status = add_read_value(*field, items.Current(), itemSize, swap, itemOffset + 4,
			context);
		if (status != B_OK)
			return status;
		items.Skip(size_t(padded - 4));
	}
	if (items.Remaining() != 0) {
		return context.Fail(sizeOffset, B_BAD_DATA,
			"field data size does not match its values");
	}
	return B_OK;
}

} // namespace

status_t
read_old_form(const uint8* data, size_t size, std::endian order, ReadContext& context,
	uint32* what, BMessage::Fields* fields)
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
	if ((flags & kHeaderHasTarget) != 0 && !cursor.Skip(kTargetSize))
		return context.Fail(kOldHeaderSize, B_BAD_DATA, "message header is truncated");
	if ((flags & kHeaderHasReply) != 0 && !cursor.Skip(kReplySize))
		return context.Fail(cursor.Position(), B_BAD_DATA, "message header is truncated");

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

size_t
old_form_size(const BMessage::Fields& fields)
{
	size_t size = kOldMinimumSize;
	for (int32 i = 0; i < fields.CountFields(); i++)
		size += RecordSize(fields.FieldAt(i));
	return size;
}

void
write_old_form(uint32 what, const BMessage::Fields& fields, uint8* buffer, size_t size)
{
	uint32 totalSize = uint32(size);
	Writer writer(buffer);
	writer.UInt32(kOldFormMagic);
	writer.UInt32(0);
	writer.UInt32(totalSize);
	writer.UInt32(what);
	writer.UInt8(kHeaderValid);
	uint32 checksum = Checksum(buffer + 8, kOldHeaderSize - 8);
	Writer(buffer + 4).UInt32(checksum);

	for (int32 i = 0; i < fields.CountFields(); i++) {
		const MessageField& field = fields.FieldAt(i);
		size_t dataSize = FramedDataSize(field);
		bool mini = IsMini(field, dataSize);
		int32 count = field.CountItems();

		uint8 flags = kFieldValid;
		if (mini)
			flags |= kFieldMini;
		if (field.IsFixedSize())
			flags |= kFieldFixedSize;
		if (count == 1)
			flags |= kFieldSingleItem;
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

		for (int32 item = 0; item < count; item++) {
			std::span<const uint8> value = field.ItemAt(item);
			if (field.IsFixedSize()) {
				writer.Value(field.Type(), value);
				continue;
			}
			writer.UInt32(uint32(value.size()));
			writer.Value(field.Type(), value);
			writer.Zeros(size_t(PaddedValueSize(value.size())) - 4 - value.size());
		}
	}
	writer.UInt8(0);
}

std::vector<uint8>
flatten_old_form(const BMessage& message)
{
	const BMessage::Fields& fields = MessageAccess::FieldsOf(message);
	std::vector<uint8> bytes(old_form_size(fields));
	write_old_form(message.what, fields, bytes.data(), bytes.size());
	return bytes;
}

} // namespace BPrivate
