// BMessage::Fields: the named fields of a message, kept in the order each was first added, each
// with a type code, a fixed-size or variable-size layout, and its values as bytes.
//
// The storage knows nothing of what the bytes mean; BMessage and the flattened forms check
// values before they reach it. It is laid out for messages of many small fields: a field keeps
// its name and its values in one block, held inside the field itself while they are small, so
// that reading a field of a few bytes allocates nothing of its own; a larger block read from a
// flattened message is cut from a few large chunks the fields share (ByteArena) rather than
// allocated on its own, and the field moves to a block of its own only when it outgrows it.
// The fields lie in chunks and are found by name through one open-addressed table of their
// positions. A message value
// is stored as the flattened bytes vorn itself writes. Like the message that owns it, a Fields
// object is used by one thread at a time.
#ifndef VORN_APP_MESSAGE_FIELDS_H
#define VORN_APP_MESSAGE_FIELDS_H

#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <Message.h>

namespace BPrivate {

// Blocks for the fields of one Fields object, cut from chunks that grow as they are used and
// freed all at once with it. Small blocks only: a large one is better allocated on its own.
class ByteArena {
public:
	ByteArena() = default;
	ByteArena(const ByteArena&) = delete;
	ByteArena& operator=(const ByteArena&) = delete;

	// Blocks larger than this are not cut from chunks: a field that holds one on its own frees
	// it when it no longer needs it.
	static constexpr size_t kLargestBlock = 64 * 1024;

	// size bytes, or nullptr when a block of that size is not cut from a chunk. A failed
	// allocation throws std::bad_alloc.
	uint8* Allocate(size_t size);
	// Room for blocks of size bytes in all, when they are known ahead, in one chunk of just
	// that size.
	void Reserve(size_t size);
	void Swap(ByteArena& other) noexcept;
	void Clear();

private:
	static constexpr size_t kFirstChunkSize = 4096;
	static constexpr size_t kLargestChunkSize = 1024 * 1024;

	std::vector<std::unique_ptr<uint8[]>> fChunks;
	uint8* fNext = nullptr;
	size_t fLeft = 0;
	size_t fNextChunkSize = kFirstChunkSize;
};

class MessageField {
public:
	// The name is 1 to 255 bytes without a NUL; the caller checks it.
	MessageField(std::string_view name, type_code type, bool fixedSize);
	MessageField(const MessageField& other);
	MessageField(MessageField&& other) noexcept;
	~MessageField();

	MessageField& operator=(const MessageField& other);
	MessageField& operator=(MessageField&& other) noexcept;

	std::string_view Name() const;
	// The name with a NUL after it, valid until the field is destroyed.
	const char* NameString() const;
	type_code Type() const { return fType; }
	bool IsFixedSize() const { return fFixedSize; }
	int32 CountItems() const { return int32(fCount); }
	// The size of every value of a fixed-size field; 0 while it has none.
	size_t ItemSize() const { return fItemSize; }
	// The bytes of all values together, without any framing.
	size_t DataSize() const { return fSize - _DataStart(); }

	// index must be within 0 .. CountItems() - 1; the span stays valid until the field changes.
	std::span<const uint8> ItemAt(int32 index) const
	{
		size_t start = _Start(index);
		return std::span<const uint8>(_Bytes() + _DataStart() + start, _End(index) - start);
	}

	// The caller sees to it that a fixed-size field only receives values of ItemSize() bytes
	// (any size for its first), that no value is empty, and that the field's data stays within
	// INT32_MAX bytes. The value may lie within the field's own storage. A failed allocation
	// throws std::bad_alloc and changes nothing. AppendItem gives where the stored copy lies,
	// valid until the field changes.
	uint8* AppendItem(const void* data, size_t size);
	// Room for values of size bytes in all, so that appending them allocates no more. With an
	// arena, a field that has no values yet and no block of its own takes its room from the
	// arena, which must outlive the field (the arena of the Fields it belongs to).
	void ReserveData(size_t size, ByteArena* arena = nullptr);
	void ReplaceItem(int32 index, const void* data, size_t size);
	void RemoveItem(int32 index);

	bool operator==(const MessageField& other) const;

	// Names and values of up to this many bytes together live inside the field.
	static constexpr size_t kInlineSize = 16;

	// The bytes of a field's block, its name with its NUL and its values.
	static size_t BlockSize(size_t nameLength, size_t dataSize)
	{
		return nameLength + 1 + dataSize;
	}

private:
	size_t _DataStart() const { return size_t(fNameLength) + 1; }
	uint8* _Bytes() { return fCapacity > kInlineSize ? fHeap : fInline; }
	const uint8* _Bytes() const { return fCapacity > kInlineSize ? fHeap : fInline; }
	// Where value index starts within the data, and where it ends.
	size_t _Start(int32 index) const
	{
		if (index == 0)
			return 0;
		if (fFixedSize)
			return size_t(index) * fItemSize;
		return (*fEnds)[size_t(index) - 1];
	}
	size_t _End(int32 index) const
	{
		if (fFixedSize)
			return (size_t(index) + 1) * fItemSize;
		return fEnds != nullptr ? (*fEnds)[size_t(index)] : DataSize();
	}
	// Makes room for at least size bytes in all, keeping what is stored.
	void _Reserve(size_t size);
	void _Release();

	union {
		uint8 fInline[kInlineSize];
		uint8* fHeap;
	};
	// Bytes in use (the name, its NUL, the values) and bytes held.
	uint32 fSize;
	uint32 fCapacity;
	uint32 fCount;
	uint32 fItemSize;
	type_code fType;
	uint8 fNameLength;
	bool fFixedSize;
	// fHeap lies in an arena, which frees it; the field does not.
	bool fBorrowed = false;
	// A variable-size field of more than one value: the end of each within the data.
	std::unique_ptr<std::vector<uint32>> fEnds;
};

} // namespace BPrivate

class B_HIDDEN BMessage::Fields {
public:
	Fields() = default;
	// A copy's fields hold their bytes on their own.
	Fields(const Fields& other) : fFields(other.fFields), fSlots(other.fSlots) {}
	Fields& operator=(const Fields& other);

	int32 CountFields() const { return int32(fFields.size()); }
	bool IsEmpty() const { return fFields.empty(); }
	BPrivate::MessageField& FieldAt(int32 index) { return fFields[size_t(index)]; }
	const BPrivate::MessageField& FieldAt(int32 index) const { return fFields[size_t(index)]; }

	// The field of that name, or nullptr.
	BPrivate::MessageField* Find(std::string_view name);
	const BPrivate::MessageField* Find(std::string_view name) const;
	// Its position in first-added order, or -1.
	int32 IndexOf(std::string_view name) const;

	// Appends a field with no values yet; no field may have the name already. The reference
	// stays valid until the field is removed. A failed allocation throws std::bad_alloc and
	// changes nothing.
	BPrivate::MessageField& Add(std::string_view name, type_code type, bool fixedSize);
	// The field of that name, or a new one as Add makes it, with *added saying which.
	BPrivate::MessageField& FindOrAdd(std::string_view name, type_code type, bool fixedSize,
		bool* added);
	void RemoveAt(int32 index);
	void Clear();

	// Room for the values of a field of these fields, as MessageField::ReserveData gives it,
	// taken from the fields' own arena where it can be. For many fields read at once.
	void ReserveData(BPrivate::MessageField& field, size_t size)
	{
		field.ReserveData(size, &fArena);
	}
	// Room for count fields, so that adding them does not grow the table of names, and for
	// blocks of blockBytes in all in the arena (BlockSize over the fields that do not hold
	// their bytes inside and whose block is cut from a chunk).
	void ReserveFields(size_t count, size_t blockBytes = 0);

	bool operator==(const Fields& other) const;

private:
	// A field's position in fFields with part of its name's hash, which spares most probes a
	// look at the field itself.
	struct Slot {
		uint32 hash;
		uint32 index;
	};

	// The slot of the table where name is, or the empty slot where it would go.
	size_t _Slot(std::string_view name, uint32 hash) const;
	void _Rebuild(size_t slotCount);

	// Before the fields, which may hold blocks of it, so that it is freed after them.
	BPrivate::ByteArena fArena;
	// Fields lie in chunks, so that adding one never moves the others.
	std::deque<BPrivate::MessageField> fFields;
	// A power of two in size, at most 3/4 full; index kEmpty where there is no field.
	std::vector<Slot> fSlots;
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
