/*
 * Keeps a message's named, typed fields in one owned Fields object, whose pointer is null until
 * something needs it, and turns them to and from flat bytes. Lookups go through FindField and
 * FindItem, which settle the order in which errors are found; values to be stored go through
 * PrepareValue before AddData or ReplaceData touches a field. Flattening measures the whole
 * message first and then writes it in one pass. Unflattening first learns the size that the header
 * claims, and hands just that many bytes to the reader.
 */
#include <Message.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <TypeConstants.h>

#include "MessageFields.h"
#include "MessageFormat.h"
#include "MessageFormatOld.h"
#include "MessageReader.h"

using BPrivate::MessageAccess;
using BPrivate::MessageField;

namespace {

// Streams are read in pieces of this size, or of the size already read when that is more, so
// a header that claims more bytes than the stream holds costs at most about twice the memory
// of what the stream actually gave.
constexpr size_t kReadChunkSize = 64 * 1024;

// Names are 1 to 255 bytes, the most the old form's one-byte length can say.
bool
IsValidName(const char* name)
{
	if (name == nullptr)
		return false;
	// The scan stops at 256 bytes, so an overlong name is refused without being read to its end:
	// 255 bytes pass, while 256 or more give 256 and fail, as does an empty name with 0.
	size_t length = strnlen(name, 256);
	return length > 0 && length <= 255;
}

// The field named name, or the reason there is none.
status_t
FindField(const BMessage::Fields& fields, const char* name, const MessageField** field)
{
	if (!IsValidName(name))
		return B_BAD_VALUE;
	*field = fields.Find(name);
	return *field != nullptr ? B_OK : B_NAME_NOT_FOUND;
}

// The field's value at index, or the reason there is none.
status_t
FindItem(const BMessage::Fields& fields, const char* name, type_code type, int32 index,
	std::span<const uint8>* item)
{
	const MessageField* field = nullptr;
	status_t status = FindField(fields, name, &field);
	if (status != B_OK)
		return status;
	// The type is tested before the index, so a wrong type with a bad index gives B_BAD_TYPE.
	// B_ANY_TYPE accepts whatever type the field has.
	if (type != B_ANY_TYPE && field->Type() != type)
		return B_BAD_TYPE;
	if (index < 0 || index >= field->CountItems())
		return B_BAD_INDEX;
	*item = field->ItemAt(index);
	return B_OK;
}

// A message value is stored as vorn flattens it, after reading it back one level down, so the
// nesting bound holds for everything a message can hold. Anything else is stored as given.
status_t
PrepareValue(type_code type, const void* data, ssize_t numBytes, std::vector<uint8>* canonical,
	std::span<const uint8>* value)
{
	if (data == nullptr || numBytes <= 0)
		return B_BAD_VALUE;
	// B_ANY_TYPE is the wildcard of the lookups, so it cannot be the type of a value being stored.
	if (type == B_ANY_TYPE)
		return B_BAD_TYPE;
	const uint8* bytes = static_cast<const uint8*>(data);
	size_t size = size_t(numBytes);
	if (!BPrivate::is_acceptable_value(type, bytes, size))
		return B_BAD_VALUE;

	if (type == B_MESSAGE_TYPE) {
		// The value now points into canonical, not into the caller's data, so the caller has to
		// keep canonical alive until the value is stored. Its size may differ from numBytes; later
		// checks must use value.size().
		if (BPrivate::canonical_message_value(bytes, size, canonical) != B_OK)
			return B_BAD_VALUE;
		*value = std::span<const uint8>(*canonical);
		return B_OK;
	}

	*value = std::span<const uint8>(bytes, size);
	return B_OK;
}

} // namespace

BMessage::BMessage() : what(0)
{
}

BMessage::BMessage(uint32 what) : what(what)
{
}

BMessage::BMessage(const BMessage& other) :
	what(other.what),
	fFields(other.fFields != nullptr ? std::make_unique<Fields>(*other.fFields) : nullptr)
{
}

BMessage::~BMessage()
{
}

// The fields are copied before anything is changed, so an allocation that throws leaves this
// message as it was.
BMessage&
BMessage::operator=(const BMessage& other)
{
	if (this != &other) {
		std::unique_ptr<Fields> fields
			= other.fFields != nullptr ? std::make_unique<Fields>(*other.fFields) : nullptr;
		what = other.what;
		fFields = std::move(fields);
	}
	return *this;
}

// The index counts only the fields of the requested type. With fields of types A, B, A, asking for
// A at index 1 passes the first A (matching becomes 1), skips B and gives the third field.
status_t
BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
	int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	const Fields& fields = MessageAccess::FieldsOf(*this);
	int32 matching = 0;
	for (int32 i = 0; i < fields.CountFields(); i++) {
		const MessageField& field = fields.FieldAt(i);
		if (typeRequested != B_ANY_TYPE && field.Type() != typeRequested)
			continue;
		if (matching++ != index)
			continue;
		// This is the field's own string with its const cast away, not a copy: the caller must
		// neither write to it nor free it.
		if (nameFound != nullptr)
			*nameFound = const_cast<char*>(field.NameString());
		if (typeFound != nullptr)
			*typeFound = field.Type();
		if (countFound != nullptr)
			*countFound = field.CountItems();
		return B_OK;
	}
	// B_BAD_TYPE means that no field has the requested type; B_BAD_INDEX means that there are
	// some, but too few. An empty message asked for B_ANY_TYPE gives B_BAD_INDEX.
	return matching == 0 && typeRequested != B_ANY_TYPE ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t
BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	const MessageField* field = nullptr;
	status_t status = FindField(MessageAccess::FieldsOf(*this), name, &field);
	if (status != B_OK)
		return status;
	if (typeFound != nullptr)
		*typeFound = field->Type();
	if (countFound != nullptr)
		*countFound = field->CountItems();
	return B_OK;
}

status_t
BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
	const MessageField* field = nullptr;
	status_t status = FindField(MessageAccess::FieldsOf(*this), name, &field);
	if (status != B_OK)
		return status;
	if (typeFound != nullptr)
		*typeFound = field->Type();
	if (fixedSize != nullptr)
		*fixedSize = field->IsFixedSize();
	return B_OK;
}

// Counts fields, not values: a name holding five values counts once.
int32
BMessage::CountNames(type_code type) const
{
	const Fields& fields = MessageAccess::FieldsOf(*this);
	if (type == B_ANY_TYPE)
		return fields.CountFields();
	int32 count = 0;
	for (int32 i = 0; i < fields.CountFields(); i++) {
		if (fields.FieldAt(i).Type() == type)
			count++;
	}
	return count;
}

bool
BMessage::IsEmpty() const
{
	return MessageAccess::FieldsOf(*this).IsEmpty();
}

status_t
BMessage::MakeEmpty()
{
	// Only the fields go; what keeps its value.
	fFields.reset();
	return B_OK;
}

status_t
BMessage::RemoveName(const char* name)
{
	if (!IsValidName(name))
		return B_BAD_VALUE;
	if (fFields == nullptr)
		return B_NAME_NOT_FOUND;
	int32 index = fFields->IndexOf(name);
	if (index < 0)
		return B_NAME_NOT_FOUND;
	fFields->RemoveAt(index);
	return B_OK;
}

status_t
BMessage::RemoveData(const char* name, int32 index)
{
	if (!IsValidName(name))
		return B_BAD_VALUE;
	if (fFields == nullptr)
		return B_NAME_NOT_FOUND;
	int32 position = fFields->IndexOf(name);
	if (position < 0)
		return B_NAME_NOT_FOUND;
	MessageField& field = fFields->FieldAt(position);
	if (index < 0 || index >= field.CountItems())
		return B_BAD_INDEX;
	// Removing the only value removes the field too, so no field is left without values and the
	// name is no longer found.
	if (field.CountItems() == 1)
		fFields->RemoveAt(position);
	else
		field.RemoveItem(index);
	return B_OK;
}

ssize_t
BMessage::FlattenedSize() const
{
	return ssize_t(BPrivate::old_form_size(MessageAccess::FieldsOf(*this)));
}

status_t
BMessage::Flatten(char* buffer, ssize_t size) const
{
	// In the test below, size < 0 comes before the cast, which would turn -1 into a huge size that
	// seems to have room.
	size_t needed = BPrivate::old_form_size(MessageAccess::FieldsOf(*this));
	// The form's sizes are 32-bit signed numbers.
	if (buffer == nullptr || size < 0 || size_t(size) < needed || needed > size_t(INT32_MAX))
		return B_BAD_VALUE;
	BPrivate::write_old_form(what, MessageAccess::FieldsOf(*this), reinterpret_cast<uint8*>(buffer),
		needed);
	return B_OK;
}

status_t
BMessage::Flatten(std::vector<char>* buffer, size_t maxSize) const
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	const Fields& fields = MessageAccess::FieldsOf(*this);
	size_t needed = BPrivate::old_form_size(fields);
	if (needed > maxSize || needed > size_t(INT32_MAX)) {
		// Emptied so that the buffer's earlier contents cannot be taken for this message.
		buffer->clear();
		return B_BAD_VALUE;
	}
	try {
		// Every byte is written: the old ones need not be cleared, only not copied.
		if (needed > buffer->capacity())
			std::vector<char>().swap(*buffer);
		buffer->resize(needed);
	} catch (const std::bad_alloc&) {
		// Only growing can fail, and by then the swap has let the old storage go, so the buffer is
		// empty here as well.
		return B_NO_MEMORY;
	}
	BPrivate::write_old_form(what, fields, reinterpret_cast<uint8*>(buffer->data()), needed);
	return B_OK;
}

status_t
BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
	// Set first, so that each failure before or during the write reports 0 bytes.
	if (size != nullptr)
		*size = 0;
	if (stream == nullptr)
		return B_BAD_VALUE;
	const Fields& fields = MessageAccess::FieldsOf(*this);
	size_t needed = BPrivate::old_form_size(fields);
	if (needed > size_t(INT32_MAX))
		return B_BAD_VALUE;
	std::vector<uint8> bytes;
	try {
		bytes.resize(needed);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	BPrivate::write_old_form(what, fields, bytes.data(), needed);

	// One write of the whole message: a writer killed part-way leaves either nothing new or a
	// torn write of one message, never a message assembled from several writes.
	ssize_t written = stream->Write(bytes.data(), bytes.size());
	if (written < 0)
		return status_t(written);
	if (size != nullptr)
		*size = written;
	// A short write is an error, but size already tells how many bytes went out.
	return size_t(written) == bytes.size() ? status_t(B_OK) : status_t(B_PARTIAL_WRITE);
}

status_t
BMessage::Unflatten(const char* buffer, ssize_t size)
{
	if (buffer == nullptr || size < 0)
		return B_BAD_VALUE;
	// The message at the start of the buffer; bytes after the size it claims are not looked at.
	size_t claimed;
	status_t status = BPrivate::flattened_message_size(buffer, size_t(size), &claimed);
	if (status != B_OK)
		return status;
	// With a buffer of 100 bytes, a claim of 80 reads the first 80, and a claim of 120 is refused
	// as cut short.
	if (claimed > size_t(size))
		return B_BAD_DATA;
	return BPrivate::unflatten_message(buffer, claimed, this, nullptr);
}

status_t
BMessage::Unflatten(BDataIO* stream)
{
	if (stream == nullptr)
		return B_BAD_VALUE;

	try {
		// Four bytes are enough to learn how long the header is. A stream that ends within them is
		// no message; one that ends later is a damaged message, hence B_BAD_DATA from there on.
		std::vector<uint8> bytes(4);
		size_t got = 0;
		status_t status = stream->ReadExactly(bytes.data(), 4, &got);
		if (status == B_PARTIAL_READ)
			return B_NOT_A_MESSAGE;
		if (status != B_OK)
			return status;

		size_t headerLength = BPrivate::size_header_length(bytes.data());
		if (headerLength == 0)
			return B_NOT_A_MESSAGE;
		bytes.resize(headerLength);
		status = stream->ReadExactly(bytes.data() + 4, headerLength - 4);
		if (status == B_PARTIAL_READ)
			return B_BAD_DATA;
		if (status != B_OK)
			return status;

		size_t claimed;
		status = BPrivate::flattened_message_size(bytes.data(), bytes.size(), &claimed);
		if (status != B_OK)
			return status;
		// More bytes than the claim have been taken from the stream already, and the loop below
		// would not run to notice it.
		if (claimed < headerLength)
			return B_BAD_DATA;

		// Exactly the claimed bytes, so whatever follows the message in the stream stays unread.
		while (bytes.size() < claimed) {
			size_t start = bytes.size();
			// For a claim of 307200 bytes after a 16-byte header, the pieces are 65536, 65552,
			// 131104 and then the remaining 44992: each is at most the larger of the chunk size
			// and what has been read.
			size_t piece = std::min(claimed - start, std::max(kReadChunkSize, start));
			bytes.resize(start + piece);
			status = stream->ReadExactly(bytes.data() + start, piece);
			if (status == B_PARTIAL_READ)
				return B_BAD_DATA;
			if (status != B_OK)
				return status;
		}
		return BPrivate::unflatten_message(bytes.data(), bytes.size(), this, nullptr);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

status_t
BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	bool isFixedSize, int32 count)
{
	// count only says how many values are to come; the storage grows as they do.
	(void)count;
	if (!IsValidName(name))
		return B_BAD_VALUE;

	bool created = false;
	try {
		std::vector<uint8> canonical;
		std::span<const uint8> value;
		status_t status = PrepareValue(type, data, numBytes, &canonical, &value);
		if (status != B_OK)
			return status;

		// Reached only with an acceptable value, so a refused one does not create a field.
		Fields& fields = MessageAccess::MutableFieldsOf(*this);
		MessageField* field = fields.Find(name);
		if (field != nullptr) {
			if (field->Type() != type)
				return B_BAD_TYPE;
			if (field->IsFixedSize() && value.size() != field->ItemSize())
				return B_BAD_VALUE;
			// The form's counts and sizes are 32-bit signed numbers.
			if (field->CountItems() == INT32_MAX
				|| value.size() > size_t(INT32_MAX) - field->DataSize()) {
				// Subtracting from the limit avoids a sum that could pass it: with 10 bytes left,
				// a value of 10 fits and one of 11 is refused.
				return B_BAD_VALUE;
			}
		} else if (value.size() > size_t(INT32_MAX)) {
			return B_BAD_VALUE;
		} else {
			// The first value decides whether the field is fixed-size; isFixedSize is ignored on
			// later calls. Messages are never fixed-size, since their flattened sizes vary.
			field = &fields.Add(name, type, isFixedSize && type != B_MESSAGE_TYPE);
			created = true;
		}
		field->AppendItem(value.data(), value.size());
		return B_OK;
	} catch (const std::bad_alloc&) {
		// The field made by this call is the last one. Left in place, it would be a name without
		// any value.
		if (created)
			fFields->RemoveAt(fFields->CountFields() - 1);
		return B_NO_MEMORY;
	}
}

status_t
BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
	ssize_t* numBytes) const
{
	// Past this check the outputs are cleared before the lookup, so a failed search leaves null
	// and 0 rather than old values. On success data points at the stored bytes, with no copy made
	// here.
	if (data == nullptr)
		return B_BAD_VALUE;
	*data = nullptr;
	if (numBytes != nullptr)
		*numBytes = 0;
	std::span<const uint8> item;
	status_t status = FindItem(MessageAccess::FieldsOf(*this), name, type, index, &item);
	if (status != B_OK)
		return status;
	*data = item.data();
	if (numBytes != nullptr)
		*numBytes = ssize_t(item.size());
	return B_OK;
}

status_t
BMessage::FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

status_t
BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
	ssize_t numBytes)
{
	if (!IsValidName(name) || data == nullptr || numBytes <= 0)
		return B_BAD_VALUE;
	// Unlike AddData, this never creates a field.
	if (fFields == nullptr)
		return B_NAME_NOT_FOUND;
	MessageField* field = fFields->Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	// B_ANY_TYPE is no wildcard here; the type must be the field's own.
	if (field->Type() != type)
		return B_BAD_TYPE;
	if (index < 0 || index >= field->CountItems())
		return B_BAD_INDEX;

	try {
		std::vector<uint8> canonical;
		std::span<const uint8> value;
		status_t status = PrepareValue(type, data, numBytes, &canonical, &value);
		if (status != B_OK)
			return status;
		if (field->IsFixedSize() && value.size() != field->ItemSize())
			return B_BAD_VALUE;
		// Only growth counts against the limit, and the first test keeps the unsigned subtraction
		// from wrapping. Replacing 8 bytes by 20 needs room for 12 more; replacing 20 by 8 needs
		// none.
		if (value.size() > field->ItemAt(index).size()
			&& value.size() - field->ItemAt(index).size() > size_t(INT32_MAX) - field->DataSize()) {
			return B_BAD_VALUE;
		}
		field->ReplaceItem(index, value.data(), value.size());
		return B_OK;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

status_t
BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
	return ReplaceData(name, type, 0, data, numBytes);
}

// Uses the same lookup as FindData, so both agree on which values exist.
bool
BMessage::HasData(const char* name, type_code type, int32 index) const
{
	std::span<const uint8> item;
	return FindItem(MessageAccess::FieldsOf(*this), name, type, index, &item) == B_OK;
}
