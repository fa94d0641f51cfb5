// BMessage::Fields: the named fields of a message, kept in the order each was first added, each
// with a type code, a fixed-size or variable-size layout, and its values as bytes.
//
// The storage knows nothing of what the bytes mean; BMessage and the flattened forms check
// values before they reach it. Values of fixed-size fields lie back to back in one buffer. A
// message value is stored as the flattened bytes vorn itself writes. Like the message that owns
// it, a Fields object is used by one thread at a time.
#ifndef VORN_APP_MESSAGE_FIELDS_H
#define VORN_APP_MESSAGE_FIELDS_H

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <Message.h>

namespace BPrivate {

class MessageField {
public:
	MessageField(std::string_view name, type_code type, bool fixedSize);

	const std::string& Name() const { return fName; }
	type_code Type() const { return fType; }
	bool IsFixedSize() const { return fFixedSize; }
	int32 CountItems() const;
	// The size of every value of a fixed-size field; 0 while it has none.
	size_t ItemSize() const { return fItemSize; }
	// The bytes of all values together, without any framing.
	size_t DataSize() const { return fData.size(); }

	// index must be within 0 .. CountItems() - 1; the span stays valid until the field changes.
	std::span<const uint8> ItemAt(int32 index) const;

	// The caller sees to it that a fixed-size field only receives values of ItemSize() bytes
	// (any size for its first) and that no value is empty. The value may lie within the
	// field's own storage. A failed allocation throws std::bad_alloc and changes nothing.
	void AppendItem(const void* data, size_t size);
	void ReplaceItem(int32 index, const void* data, size_t size);
	void RemoveItem(int32 index);

	bool operator==(const MessageField& other) const;

private:
	bool _Overlaps(const void* data, size_t size) const;

	std::string fName;
	type_code fType;
	bool fFixedSize;
	size_t fItemSize;
	std::vector<uint8> fData;
	// Variable-size fields: the offset in fData just past each value.
	std::vector<size_t> fEnds;
};

} // namespace BPrivate

class BMessage::Fields {
public:
	Fields() = default;
	Fields(const Fields& other);
	Fields& operator=(const Fields& other);

	int32 CountFields() const { return int32(fFields.size()); }
	bool IsEmpty() const { return fFields.empty(); }
	BPrivate::MessageField& FieldAt(int32 index) { return *fFields[size_t(index)]; }
	const BPrivate::MessageField& FieldAt(int32 index) const { return *fFields[size_t(index)]; }

	// The field of that name, or nullptr.
	BPrivate::MessageField* Find(std::string_view name);
	const BPrivate::MessageField* Find(std::string_view name) const;
	// Its position in first-added order, or -1.
	int32 IndexOf(std::string_view name) const;

	// Appends a field with no values yet; no field may have the name already.
	BPrivate::MessageField& Add(std::string_view name, type_code type, bool fixedSize);
	void RemoveAt(int32 index);
	void Clear();

	bool operator==(const Fields& other) const;

private:
	void _CopyFrom(const Fields& other);

	// Fields live on the heap so that the names the index points into never move.
	std::vector<std::unique_ptr<BPrivate::MessageField>> fFields;
	std::unordered_map<std::string_view, BPrivate::MessageField*> fByName;
};

namespace BPrivate {

// The only way into a message's storage, for the message's own code and its formats.
class MessageAccess {
public:
	// A message that never held a field has no storage yet; this gives a shared empty one.
	static const BMessage::Fields& FieldsOf(const BMessage& message);
	// Creates the storage when the message has none; may throw std::bad_alloc.
	static BMessage::Fields& MutableFieldsOf(BMessage& message);
	// Replaces the whole storage; nullptr leaves the message empty.
	static void SetFields(BMessage& message, std::unique_ptr<BMessage::Fields> fields);
};

// The same what code and the same fields in the same order, each of the same type and layout
// with the same values byte for byte.
bool messages_equal(const BMessage& first, const BMessage& second);

} // namespace BPrivate

#endif
