/*
 * Walks a flattened message where it lies, copying no field data. The FlatMessage constructor
 * checks the header and finds the first field, its Cursor steps from field to field, and
 * FlatValues steps through the values of one field. Names and data are views into the caller's
 * bytes, which must outlive them. Next returns false both at the end and at damage, so its result
 * alone does not tell them apart.
 */
#include "FlatMessage.h"

#include <algorithm>
#include <bit>

#include <app/MessageReader.h>

namespace {

enum : uint8 {
	kHeaderHasTarget = 0x02,
	kHeaderHasReply = 0x04,
	kFieldMini = 0x02,
	kFieldFixedSize = 0x04,
	kFieldSingleItem = 0x08,
};

constexpr size_t kHeaderSize = 17;
constexpr uint32 kMagic = 0x464F4231;

// Counts and data sizes take one byte in a mini field and four in others.
bool
ReadSize(BPrivate::ByteCursor& cursor, bool mini, uint32* value)
{
	if (!mini)
		return cursor.ReadUInt32(value);
	uint8 shortValue;
	if (!cursor.ReadUInt8(&shortValue))
		return false;
	*value = shortValue;
	return true;
}

} // namespace

FlatValues::FlatValues(const FlatField& field) : fField(field)
{
}

bool
FlatValues::Next(std::span<const uint8>* value)
{
	if (fIndex >= fField.count)
		return false;
	std::span<const uint8> data = fField.data;
	if (fField.fixedSize) {
		// Cursor yields a fixed-size field only if its count is above zero and divides the data:
		// 12 bytes with a count of 3 give 4 bytes a value.
		size_t size = data.size() / size_t(fField.count);
		*value = data.subspan(fPosition, size);
		fPosition += size;
		fIndex++;
		return true;
	}
	BPrivate::ByteCursor cursor(data.data() + fPosition, data.size() - fPosition,
		std::endian::little);
	uint32 size;
	if (!cursor.ReadUInt32(&size) || size > cursor.Remaining())
		return false;
	*value = data.subspan(fPosition + 4, size);
	// The four length bytes and the value are padded together to a multiple of 8: a size of 5
	// takes 9 bytes, rounded up to 16.
	size_t padded = (4 + size_t(size) + 7) & ~size_t(7);
	// The last value may lack its padding. Stopping at the end of the data keeps the subtraction
	// above from wrapping round.
	fPosition = std::min(data.size(), fPosition + padded);
	fIndex++;
	return true;
}

FlatMessage::FlatMessage(std::span<const uint8> bytes) : fBytes(bytes)
{
	BPrivate::ByteCursor cursor(bytes.data(), bytes.size(), std::endian::little);
	uint32 magic = 0;
	uint32 totalSize = 0;
	uint8 flags = 0;
	// The extra byte leaves room for the zero that ends the fields. With this size assured, the
	// header reads below cannot run out.
	if (bytes.size() < kHeaderSize + 1 || !cursor.ReadUInt32(&magic) || magic != kMagic)
		return;
	cursor.Skip(4);
	cursor.ReadUInt32(&totalSize);
	cursor.ReadUInt32(&fWhat);
	cursor.ReadUInt8(&flags);
	// The span must hold exactly one message, so bytes after it have to be cut off beforehand.
	if (totalSize != bytes.size())
		return;
	if ((flags & kHeaderHasTarget) != 0 && !cursor.Skip(4))
		return;
	if ((flags & kHeaderHasReply) != 0 && !cursor.Skip(16))
		return;
	fFieldsStart = cursor.Position();
	fValid = true;
}

int32
FlatMessage::CountFields() const
{
	int32 count = 0;
	Cursor cursor(*this);
	FlatField field;
	while (cursor.Next(&field))
		count++;
	return count;
}

// An invalid message gives an empty span, so Next fails at once and CountFields returns 0.
FlatMessage::Cursor::Cursor(const FlatMessage& message) :
	fBytes(message.fValid ? message.fBytes : std::span<const uint8>()),
	fPosition(message.fFieldsStart)
{
}

bool
FlatMessage::Cursor::Next(FlatField* field)
{
	// A zero where a field's flags would stand ends the fields.
	if (fPosition >= fBytes.size() || fBytes[fPosition] == 0)
		return false;
	BPrivate::ByteCursor cursor(fBytes.data() + fPosition, fBytes.size() - fPosition,
		std::endian::little);
	uint8 flags = 0;
	// A single-item field stores no count, so this value stands.
	uint32 count = 1;
	uint32 dataSize = 0;
	uint8 nameLength = 0;
	cursor.ReadUInt8(&flags);
	bool mini = (flags & kFieldMini) != 0;
	if (!cursor.ReadUInt32(&field->type)
		|| ((flags & kFieldSingleItem) == 0 && !ReadSize(cursor, mini, &count))
		|| !ReadSize(cursor, mini, &dataSize) || !cursor.ReadUInt8(&nameLength) || count == 0
		|| count > uint32(INT32_MAX) || nameLength > cursor.Remaining()) {
		// Moving to the end makes every later call fail too, rather than read the damaged field
		// again.
		fPosition = fBytes.size();
		return false;
	}
	field->name = std::string_view(reinterpret_cast<const char*>(cursor.Current()), nameLength);
	cursor.Skip(nameLength);
	if (dataSize > cursor.Remaining()) {
		fPosition = fBytes.size();
		return false;
	}
	field->data = std::span<const uint8>(cursor.Current(), dataSize);
	field->count = int32(count);
	field->fixedSize = (flags & kFieldFixedSize) != 0;
	if (field->fixedSize && dataSize % count != 0) {
		fPosition = fBytes.size();
		return false;
	}
	cursor.Skip(dataSize);
	// The cursor began at this field, so its position is the field's whole length.
	fPosition += cursor.Position();
	return true;
}
