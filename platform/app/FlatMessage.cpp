/*
 * Walks a flattened message in place, handing out views into the caller's bytes, which must
 * outlive them. The FlatMessage constructor accepts the header and notes where the fields start; a
 * Cursor then steps from record to record, and FlatValues splits one field's data into values.
 * Each step checks sizes before moving on, so malformed bytes end a walk early, with the same
 * false as a normal end.
 */
#include "FlatMessage.h"

#include <algorithm>
#include <bit>

#include "MessageFormatOld.h"
#include "MessageReader.h"

namespace BPrivate {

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
		// The count is above zero here, since fIndex is below it; 24 bytes with a count of 3 give
		// 8 each.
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
	// The clamp keeps the next call's remaining size from wrapping below zero when the last value
	// lacks its padding.
	size_t padded = size_t(BPrivate::old_form_padded_size(size));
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
	if (bytes.size() < kOldMinimumSize || !cursor.ReadUInt32(&magic) || magic != kOldFormMagic)
		return;
	cursor.Skip(4);
	cursor.ReadUInt32(&totalSize);
	cursor.ReadUInt32(&fWhat);
	cursor.ReadUInt8(&flags);
	if (totalSize != bytes.size())
		return;
	if ((flags & kOldHeaderHasTarget) != 0 && !cursor.Skip(kOldTargetSize))
		return;
	if ((flags & kOldHeaderHasReply) != 0 && !cursor.Skip(kOldReplySize))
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

// An invalid message gets an empty span, so the first Next returns false.
FlatMessage::Cursor::Cursor(const FlatMessage& message) :
	fBytes(message.fValid ? message.fBytes : std::span<const uint8>()),
	fPosition(message.fFieldsStart)
{
}

bool
FlatMessage::Cursor::Next(FlatField* field)
{
	if (fPosition >= fBytes.size() || fBytes[fPosition] == 0)
		return false;
	BPrivate::ByteCursor cursor(fBytes.data() + fPosition, fBytes.size() - fPosition,
		std::endian::little);
	uint8 flags = 0;
	uint32 count = 1;
	uint32 dataSize = 0;
	uint8 nameLength = 0;
	cursor.ReadUInt8(&flags);
	bool mini = (flags & kOldFieldMini) != 0;
	// A single-item field stores no count, so count keeps its initial 1.
	if (!cursor.ReadUInt32(&field->type)
		|| ((flags & kOldFieldSingleItem) == 0 && !read_old_form_record_size(cursor, mini, &count))
		|| !read_old_form_record_size(cursor, mini, &dataSize) || !cursor.ReadUInt8(&nameLength)
		|| count == 0 || count > uint32(INT32_MAX) || nameLength > cursor.Remaining()) {
		// Moving to the end makes every later call return false too.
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
	field->fixedSize = (flags & kOldFieldFixedSize) != 0;
	// Ten bytes for 4 values are refused, so FlatValues can divide evenly.
	if (field->fixedSize && dataSize % count != 0) {
		fPosition = fBytes.size();
		return false;
	}
	cursor.Skip(dataSize);
	fPosition += cursor.Position();
	return true;
}

} // namespace BPrivate
