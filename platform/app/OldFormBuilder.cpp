// The old form written part by part: each header is laid out when its part begins and its sizes
// put in when it ends (OldFormBuilder.h).
#include "OldFormBuilder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <TypeConstants.h>

#include "MessageFormatOld.h"
#include "MessageTypes.h"

namespace BPrivate {

namespace {

// A field record's flags and type, before its count and data size.
constexpr size_t kRecordTypeEnd = 1 + 4;

// The count and the data size of a record, in its long and its short form.
size_t
RecordSizesLength(size_t count, bool mini)
{
	// A single value has no count, only a data size: 4 bytes in the long form, 1 in the short.
	// Three values take 8 or 2.
	size_t one = mini ? 1 : 4;
	return count == 1 ? one : 2 * one;
}

} // namespace

void
OldFormBuilder::BeginMessage(uint32 what)
{
	OpenMessage message{0, 0};
	// An open field means this message is its next value, so room for the value's size goes before
	// the header; EndMessage fills it in.
	if (!fFields.empty()) {
		message.valueSizeAt = fBytes.size();
		_AppendUInt32(0);
	}
	message.start = fBytes.size();
	_AppendUInt32(kOldFormMagic);
	_AppendUInt32(0);
	_AppendUInt32(0);
	_AppendUInt32(what);
	uint8 flags = kOldHeaderValid;
	_Append(&flags, 1);
	fMessages.push_back(message);
}

void
OldFormBuilder::EndMessage()
{
	OpenMessage message = fMessages.back();
	fMessages.pop_back();
	uint8 endMarker = 0;
	_Append(&endMarker, 1);
	size_t size = fBytes.size() - message.start;
	_Note(size);
	_PutUInt32(message.start + 8, uint32(size));
	// The checksum covers the header from its total size on, so that size must already be in
	// place.
	_PutUInt32(message.start + 4,
		old_form_checksum(fBytes.data() + message.start + 8, kOldHeaderSize - 8));
	if (!fFields.empty()) {
		// Pads only after size was taken, so neither the message's own size nor field.data counts
		// the padding.
		_EndVariableValue(message.valueSizeAt, size);
		OpenField& field = fFields.back();
		field.data += size;
		_Note(field.data);
	}
}

void
OldFormBuilder::BeginField(std::string_view name, type_code type, bool fixedSize, size_t count)
{
	OpenField field;
	field.start = fBytes.size();
	field.count = count;
	field.type = type;
	field.fixedSize = fixedSize;
	// The flags and the sizes are put in when the field ends.
	fBytes.resize(fBytes.size() + kRecordTypeEnd + RecordSizesLength(count, false));
	_PutUInt32(field.start + 1, type);
	uint8 nameLength = uint8(name.size());
	_Append(&nameLength, 1);
	_Append(name.data(), name.size());
	field.dataStart = fBytes.size();
	fFields.push_back(field);
}

void
OldFormBuilder::AddValue(std::span<const uint8> value)
{
	OpenField& field = fFields.back();
	size_t start = fBytes.size();
	if (!field.fixedSize)
		_AppendUInt32(0);
	size_t valueStart = fBytes.size();
	_Append(value.data(), value.size());
	if constexpr (std::endian::native != std::endian::little) {
		if (field.type != B_MESSAGE_TYPE)
			swap_value(field.type, fBytes.data() + valueStart, value.size());
	}
	if (!field.fixedSize)
		_EndVariableValue(start, value.size());
	field.data += value.size();
	_Note(field.data);
}

void
OldFormBuilder::EndField()
{
	OpenField field = fFields.back();
	fFields.pop_back();
	// Includes the size word and padding of each variable value, unlike field.data, but not the
	// name.
	size_t dataSize = fBytes.size() - field.dataStart;
	_Note(dataSize);
	bool mini = dataSize <= 255 && field.count <= 255;

	uint8 flags = kOldFieldValid;
	if (mini)
		flags |= kOldFieldMini;
	if (field.fixedSize)
		flags |= kOldFieldFixedSize;
	if (field.count == 1)
		flags |= kOldFieldSingleItem;
	fBytes[field.start] = flags;

	size_t sizes = field.start + kRecordTypeEnd;
	if (!mini) {
		if (field.count != 1) {
			_PutUInt32(sizes, uint32(field.count));
			sizes += 4;
		}
		_PutUInt32(sizes, uint32(dataSize));
		return;
	}
	if (field.count != 1)
		fBytes[sizes++] = uint8(field.count);
	fBytes[sizes++] = uint8(dataSize);
	// The name's length, the name and the data move down to just after the short sizes.
	size_t longEnd = field.start + kRecordTypeEnd + RecordSizesLength(field.count, false);
	// For three int32 values the short sizes end at start + 7 and the long ones at start + 13, so
	// the rest moves down 6 bytes. The ranges can overlap, hence memmove. Offsets kept for the
	// messages and fields around this one lie before field.start and stay right.
	std::memmove(fBytes.data() + sizes, fBytes.data() + longEnd, fBytes.size() - longEnd);
	fBytes.resize(fBytes.size() - (longEnd - sizes));
}

void
OldFormBuilder::_Append(const void* data, size_t size)
{
	fBytes.append(data, size);
}

void
OldFormBuilder::_AppendUInt32(uint32 value)
{
	fBytes.resize(fBytes.size() + 4);
	_PutUInt32(fBytes.size() - 4, value);
}

void
OldFormBuilder::_PutUInt32(size_t at, uint32 value)
{
	// Shifts give the low byte first on any host: 0x01020304 is stored as 04 03 02 01.
	const uint8 bytes[4]
		= {uint8(value), uint8(value >> 8), uint8(value >> 16), uint8(value >> 24)};
	std::memcpy(fBytes.data() + at, bytes, sizeof(bytes));
}

void
OldFormBuilder::_EndVariableValue(size_t start, size_t size)
{
	_PutUInt32(start, uint32(size));
	fBytes.resize(start + size_t(old_form_padded_size(size)));
}

void
OldFormBuilder::_Note(size_t size)
{
	if (size > size_t(INT32_MAX))
		fOverflowed = true;
}

OldFormBuilder::Buffer::~Buffer()
{
	std::free(fData);
}

void
OldFormBuilder::Buffer::resize(size_t size)
{
	if (size > fCapacity) {
		// At least doubling keeps repeated appends cheap: from 4096, a need for 5000 gives 8192,
		// one for 10000 gives 10000.
		size_t capacity = std::max({size, 2 * fCapacity, size_t(4096)});
		// Kept apart from fData, so that on failure the old block is still owned and the
		// destructor frees it.
		void* grown = std::realloc(fData, capacity);
		if (grown == nullptr)
			throw std::bad_alloc();
		fData = static_cast<uint8*>(grown);
		fCapacity = capacity;
	}
	// Bytes left behind by an earlier shrink, as in EndField, would otherwise show up in the
	// padding.
	if (size > fSize)
		std::memset(fData + fSize, 0, size - fSize);
	fSize = size;
}

void
OldFormBuilder::Buffer::append(const void* data, size_t size)
{
	// The data must not point into this buffer, since resize may move the block.
	size_t start = fSize;
	resize(fSize + size);
	if (size > 0)
		std::memcpy(fData + start, data, size);
}

} // namespace BPrivate
