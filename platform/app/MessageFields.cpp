#include "MessageFields.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace BPrivate {

MessageField::MessageField(std::string_view name, type_code type, bool fixedSize)
	:
	fName(name),
	fType(type),
	fFixedSize(fixedSize),
	fItemSize(0)
{
}

int32
MessageField::CountItems() const
{
	if (fFixedSize)
		return fItemSize == 0 ? 0 : int32(fData.size() / fItemSize);
	return int32(fEnds.size());
}

std::span<const uint8>
MessageField::ItemAt(int32 index) const
{
	size_t position = size_t(index);
	if (fFixedSize)
		return std::span<const uint8>(fData.data() + position * fItemSize, fItemSize);
	size_t start = position == 0 ? 0 : fEnds[position - 1];
	return std::span<const uint8>(fData.data() + start, fEnds[position] - start);
}

bool
MessageField::_Overlaps(const void* data, size_t size) const
{
	std::less<const void*> before;
	const uint8* bytes = static_cast<const uint8*>(data);
	return !fData.empty() && before(bytes, fData.data() + fData.size())
		&& before(fData.data(), bytes + size);
}

void
MessageField::AppendItem(const void* data, size_t size)
{
	if (_Overlaps(data, size)) {
		std::vector<uint8> copy(static_cast<const uint8*>(data),
			static_cast<const uint8*>(data) + size);
		AppendItem(copy.data(), size);
		return;
	}
	// Room for the new end first, so that a failed allocation leaves the field as it was.
	if (!fFixedSize && fEnds.size() == fEnds.capacity())
		fEnds.reserve(std::max<size_t>(4, 2 * fEnds.size()));
	const uint8* bytes = static_cast<const uint8*>(data);
	fData.insert(fData.end(), bytes, bytes + size);
	if (fFixedSize)
		fItemSize = size;
	else
		fEnds.push_back(fData.size());
}

void
MessageField::ReplaceItem(int32 index, const void* data, size_t size)
{
	if (_Overlaps(data, size)) {
		std::vector<uint8> copy(static_cast<const uint8*>(data),
			static_cast<const uint8*>(data) + size);
		ReplaceItem(index, copy.data(), size);
		return;
	}
	const uint8* bytes = static_cast<const uint8*>(data);
	size_t position = size_t(index);
	if (fFixedSize) {
		std::memcpy(fData.data() + position * fItemSize, bytes, size);
		return;
	}

	size_t start = position == 0 ? 0 : fEnds[position - 1];
	size_t oldSize = fEnds[position] - start;
	if (size > oldSize)
		fData.insert(fData.begin() + ptrdiff_t(start + oldSize), size - oldSize, 0);
	else if (size < oldSize) {
		fData.erase(fData.begin() + ptrdiff_t(start + size),
			fData.begin() + ptrdiff_t(start + oldSize));
	}
	std::memcpy(fData.data() + start, bytes, size);
	for (size_t i = position; i < fEnds.size(); i++)
		fEnds[i] = fEnds[i] - oldSize + size;
}

void
MessageField::RemoveItem(int32 index)
{
	size_t position = size_t(index);
	if (fFixedSize) {
		auto start = fData.begin() + ptrdiff_t(position * fItemSize);
		fData.erase(start, start + ptrdiff_t(fItemSize));
		return;
	}

	size_t start = position == 0 ? 0 : fEnds[position - 1];
	size_t size = fEnds[position] - start;
	fData.erase(fData.begin() + ptrdiff_t(start), fData.begin() + ptrdiff_t(start + size));
	fEnds.erase(fEnds.begin() + ptrdiff_t(position));
	for (size_t i = position; i < fEnds.size(); i++)
		fEnds[i] -= size;
}

bool
MessageField::operator==(const MessageField& other) const
{
	return fName == other.fName && fType == other.fType && fFixedSize == other.fFixedSize
		&& fItemSize == other.fItemSize && fData == other.fData && fEnds == other.fEnds;
}

} // namespace BPrivate

using BPrivate::MessageField;

BMessage::Fields::Fields(const Fields& other)
{
	_CopyFrom(other);
}

BMessage::Fields&
BMessage::Fields::operator=(const Fields& other)
{
	if (this != &other) {
		Fields copy(other);
		fFields.swap(copy.fFields);
		fByName.swap(copy.fByName);
	}
	return *this;
}

MessageField*
BMessage::Fields::Find(std::string_view name)
{
	auto found = fByName.find(name);
	return found != fByName.end() ? found->second : nullptr;
}

const MessageField*
BMessage::Fields::Find(std::string_view name) const
{
	auto found = fByName.find(name);
	return found != fByName.end() ? found->second : nullptr;
}

int32
BMessage::Fields::IndexOf(std::string_view name) const
{
	const MessageField* field = Find(name);
	if (field == nullptr)
		return -1;
	for (size_t i = 0; i < fFields.size(); i++) {
		if (fFields[i].get() == field)
			return int32(i);
	}
	return -1;
}

MessageField&
BMessage::Fields::Add(std::string_view name, type_code type, bool fixedSize)
{
	auto field = std::make_unique<MessageField>(name, type, fixedSize);
	MessageField* added = field.get();
	if (fFields.size() == fFields.capacity())
		fFields.reserve(std::max<size_t>(8, 2 * fFields.size()));
	fByName.emplace(std::string_view(added->Name()), added);
	fFields.push_back(std::move(field));
	return *added;
}

void
BMessage::Fields::RemoveAt(int32 index)
{
	auto position = fFields.begin() + index;
	fByName.erase(std::string_view((*position)->Name()));
	fFields.erase(position);
}

void
BMessage::Fields::Clear()
{
	fByName.clear();
	fFields.clear();
}

bool
BMessage::Fields::operator==(const Fields& other) const
{
	if (fFields.size() != other.fFields.size())
		return false;
	for (size_t i = 0; i < fFields.size(); i++) {
		if (!(*fFields[i] == *other.fFields[i]))
			return false;
	}
	return true;
}

void
BMessage::Fields::_CopyFrom(const Fields& other)
{
	fFields.reserve(other.fFields.size());
	fByName.reserve(other.fFields.size());
	for (const auto& field : other.fFields) {
		fFields.push_back(std::make_unique<MessageField>(*field));
		fByName.emplace(std::string_view(fFields.back()->Name()), fFields.back().get());
	}
}

namespace BPrivate {

const BMessage::Fields&
MessageAccess::FieldsOf(const BMessage& message)
{
	static const BMessage::Fields kNoFields;
	return message.fFields != nullptr ? *message.fFields : kNoFields;
}

BMessage::Fields&
MessageAccess::MutableFieldsOf(BMessage& message)
{
	if (message.fFields == nullptr)
		message.fFields = std::make_unique<BMessage::Fields>();
	return *message.fFields;
}

void
MessageAccess::SetFields(BMessage& message, std::unique_ptr<BMessage::Fields> fields)
{
	message.fFields = std::move(fields);
}

bool
messages_equal(const BMessage& first, const BMessage& second)
{
	return first.what == second.what
		&& MessageAccess::FieldsOf(first) == MessageAccess::FieldsOf(second);
}

} // namespace BPrivate
