/*
 * Stores a message's named fields and finds them by name. A field keeps its name, a NUL and its
 * values in one run of bytes: inside the object, in a heap block of its own, or in a block lent by
 * the arena. Lookups hash the name and probe a table of positions, which must be rebuilt whenever
 * positions shift. Steps that can throw mostly come before the first change of state, so a failed
 * allocation leaves fields and table usable. The access functions at the end let a message go
 * without storage until something needs to write to it.
 */
#include "MessageFields.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace BPrivate {

namespace {

// Compares through std::less because < on pointers into unrelated blocks has no specified result.
// Both ranges are half-open, so data that starts exactly at storage + size does not overlap.
bool
Overlaps(const uint8* storage, size_t size, const void* data, size_t dataSize)
{
	std::less<const void*> before;
	const uint8* bytes = static_cast<const uint8*>(data);
	return size > 0 && before(bytes, storage + size) && before(storage, bytes + dataSize);
}

} // namespace

uint8*
ByteArena::Allocate(size_t size)
{
	if (size > kLargestBlock)
		return nullptr;
	// The bytes left in the current chunk serve any permitted block that fits; the limit of an
	// eighth applies only when a new chunk is due. With 4096 to come, 512 bytes start a chunk and
	// 513 give nullptr.
	if (size > fLeft) {
		// A block larger than an eighth of the chunk to come would waste too much of the one
		// it leaves.
		if (size > fNextChunkSize / 8)
			return nullptr;
		fChunks.reserve(fChunks.size() + 1);
		fChunks.push_back(std::make_unique_for_overwrite<uint8[]>(fNextChunkSize));
		// Set only once the chunk is owned by fChunks, so a throw above leaves the arena as it
		// was. The unused end of the previous chunk is given up, but blocks already cut from it
		// stay valid.
		fNext = fChunks.back().get();
		fLeft = fNextChunkSize;
		fNextChunkSize = std::min(2 * fNextChunkSize, kLargestChunkSize);
	}
	// Blocks are cut back to back without alignment, which suffices because they hold plain bytes.
	uint8* block = fNext;
	fNext += size;
	fLeft -= size;
	return block;
}

void
ByteArena::Reserve(size_t size)
{
	if (size <= fLeft)
		return;
	fChunks.reserve(fChunks.size() + 1);
	// Leaves fNextChunkSize alone, so a later Allocate that runs out still follows the usual
	// growth.
	fChunks.push_back(std::make_unique_for_overwrite<uint8[]>(size));
	fNext = fChunks.back().get();
	fLeft = size;
}

void
ByteArena::Swap(ByteArena& other) noexcept
{
	fChunks.swap(other.fChunks);
	std::swap(fNext, other.fNext);
	std::swap(fLeft, other.fLeft);
	std::swap(fNextChunkSize, other.fNextChunkSize);
}

// Ends the life of every block handed out, so no field may read a borrowed block afterwards.
void
ByteArena::Clear()
{
	fChunks.clear();
	fNext = nullptr;
	fLeft = 0;
	fNextChunkSize = kFirstChunkSize;
}

MessageField::MessageField(std::string_view name, type_code type, bool fixedSize) :
	fSize(uint32(name.size() + 1)),
	fCapacity(kInlineSize),
	fCount(0),
	fItemSize(0),
	fType(type),
	fNameLength(uint8(name.size())),
	fFixedSize(fixedSize)
{
	// A name of 15 bytes still fits inside with its NUL; one of 16 makes fSize 17 and needs the
	// heap before any value is added.
	if (fSize > kInlineSize) {
		fHeap = new uint8[fSize];
		fCapacity = fSize;
	}
	uint8* bytes = _Bytes();
	std::memcpy(bytes, name.data(), name.size());
	bytes[name.size()] = '\0';
}

MessageField::MessageField(const MessageField& other) :
	fSize(other.fSize),
	fCapacity(kInlineSize),
	fCount(other.fCount),
	fItemSize(other.fItemSize),
	fType(other.fType),
	fNameLength(other.fNameLength),
	fFixedSize(other.fFixedSize)
{
	// Copied before the heap block is allocated: if a constructor throws, the destructor does not
	// run, and a block already held in fHeap would leak.
	std::unique_ptr<std::vector<uint32>> ends;
	if (other.fEnds != nullptr)
		ends = std::make_unique<std::vector<uint32>>(*other.fEnds);
	// A copy holds just what it needs.
	if (fSize > kInlineSize) {
		fHeap = new uint8[fSize];
		fCapacity = fSize;
	}
	std::memcpy(_Bytes(), other._Bytes(), fSize);
	fEnds = std::move(ends);
}

MessageField::MessageField(MessageField&& other) noexcept :
	fSize(other.fSize),
	fCapacity(other.fCapacity),
	fCount(other.fCount),
	fItemSize(other.fItemSize),
	fType(other.fType),
	fNameLength(other.fNameLength),
	fFixedSize(other.fFixedSize),
	fEnds(std::move(other.fEnds))
{
	// Copies the whole union, so it carries over either the inline bytes or the fHeap pointer,
	// whichever is in use.
	std::memcpy(fInline, other.fInline, kInlineSize);
	fBorrowed = other.fBorrowed;
	// Back at the inline capacity, the source no longer counts as holding a block, so its
	// destructor will not free the one taken over.
	other.fCapacity = kInlineSize;
	other.fBorrowed = false;
	other.fSize = 0;
	other.fCount = 0;
}

MessageField::~MessageField()
{
	_Release();
}

MessageField&
MessageField::operator=(const MessageField& other)
{
	// The temporary copy is complete before this field gives up anything, so a failed allocation
	// leaves it unchanged.
	if (this != &other)
		*this = MessageField(other);
	return *this;
}

MessageField&
MessageField::operator=(MessageField&& other) noexcept
{
	if (this == &other)
		return *this;
	_Release();
	std::memcpy(fInline, other.fInline, kInlineSize);
	fSize = other.fSize;
	fCapacity = other.fCapacity;
	fCount = other.fCount;
	fItemSize = other.fItemSize;
	fType = other.fType;
	fNameLength = other.fNameLength;
	fFixedSize = other.fFixedSize;
	fBorrowed = other.fBorrowed;
	fEnds = std::move(other.fEnds);
	other.fCapacity = kInlineSize;
	other.fBorrowed = false;
	other.fSize = 0;
	other.fCount = 0;
	return *this;
}

std::string_view
MessageField::Name() const
{
	return std::string_view(reinterpret_cast<const char*>(_Bytes()), fNameLength);
}

const char*
MessageField::NameString() const
{
	return reinterpret_cast<const char*>(_Bytes());
}

void
MessageField::_Reserve(size_t size)
{
	if (size <= fCapacity)
		return;
	if (size > UINT32_MAX)
		throw std::bad_alloc();
	// Doubling keeps repeated appends cheap: from 16 bytes, a need of 20 gives 32, while a need of
	// 100 gives 100. The cap keeps the result within the 32-bit fCapacity.
	size_t capacity = std::min<size_t>(UINT32_MAX, std::max<size_t>(size, 2 * size_t(fCapacity)));
	uint8* bytes = new uint8[capacity];
	std::memcpy(bytes, _Bytes(), fSize);
	_Release();
	fHeap = bytes;
	fCapacity = uint32(capacity);
}

// Gives up the block without bringing the contents back inside. A caller that keeps the field in
// use must have saved the bytes first and must set the storage again afterwards.
void
MessageField::_Release()
{
	if (fCapacity > kInlineSize && !fBorrowed)
		delete[] fHeap;
	fCapacity = kInlineSize;
	fBorrowed = false;
}

void
MessageField::ReserveData(size_t size, ByteArena* arena)
{
	size_t needed = _DataStart() + size;
	if (needed <= fCapacity)
		return;
	// Only a field without values borrows; one that already has some grows through _Reserve. A
	// refusal by the arena also ends there, with a block of the field's own.
	if (arena != nullptr && fCount == 0 && !fBorrowed && needed <= UINT32_MAX) {
		uint8* block = arena->Allocate(needed);
		if (block != nullptr) {
			// A long name may have a block of its own already.
			std::memcpy(block, _Bytes(), fSize);
			_Release();
			fHeap = block;
			// needed is above the old capacity and so above kInlineSize, which is what makes
			// _Bytes() choose fHeap.
			fCapacity = uint32(needed);
			fBorrowed = true;
			return;
		}
	}
	_Reserve(needed);
}

uint8*
MessageField::AppendItem(const void* data, size_t size)
{
	// _Reserve may free the very block data points into, so such a value is copied out first. The
	// copy cannot overlap, so this recurses only once.
	if (Overlaps(_Bytes(), fSize, data, size)) {
		std::vector<uint8> copy(static_cast<const uint8*>(data),
			static_cast<const uint8*>(data) + size);
		return AppendItem(copy.data(), size);
	}

	// Everything that can fail comes first, so that a failed allocation leaves the field as it
	// was.
	std::unique_ptr<std::vector<uint32>> ends;
	// Ends are kept from the second value on; a lone value simply ends at DataSize(). Values of 5
	// and 3 bytes give the ends 5 and 8. Room is reserved here so that the push_back calls below
	// cannot throw.
	if (!fFixedSize && fCount == 1) {
		ends = std::make_unique<std::vector<uint32>>();
		ends->reserve(4);
	} else if (!fFixedSize && fCount > 1 && fEnds->size() == fEnds->capacity())
		fEnds->reserve(2 * fEnds->size());
	_Reserve(size_t(fSize) + size);

	uint8* stored = _Bytes() + fSize;
	std::memcpy(stored, data, size);
	size_t oldEnd = DataSize();
	fSize += uint32(size);
	if (ends != nullptr) {
		ends->push_back(uint32(oldEnd));
		fEnds = std::move(ends);
	}
	if (fEnds != nullptr)
		fEnds->push_back(uint32(DataSize()));
	if (fFixedSize)
		fItemSize = uint32(size);
	fCount++;
	return stored;
}

void
MessageField::ReplaceItem(int32 index, const void* data, size_t size)
{
	if (Overlaps(_Bytes(), fSize, data, size)) {
		std::vector<uint8> copy(static_cast<const uint8*>(data),
			static_cast<const uint8*>(data) + size);
		ReplaceItem(index, copy.data(), size);
		return;
	}
	size_t start = _Start(index);
	size_t oldSize = _End(index) - start;
	if (size > oldSize)
		_Reserve(size_t(fSize) + size - oldSize);

	// Taken after _Reserve, which may have moved the block.
	uint8* value = _Bytes() + _DataStart() + start;
	size_t tail = DataSize() - start - oldSize;
	// The tail moves before the new value is written, as a longer value would overwrite its start.
	std::memmove(value + size, value + oldSize, tail);
	std::memcpy(value, data, size);
	// When the value shrinks, the unsigned arithmetic may wrap on the way, but the result cut to
	// 32 bits is right.
	fSize = uint32(fSize + size - oldSize);
	if (fEnds != nullptr) {
		// Every end from index on shifts by the difference: with ends 5, 8, 12, replacing value 1
		// by a single byte gives 5, 6, 10.
		for (size_t i = size_t(index); i < fEnds->size(); i++)
			(*fEnds)[i] = uint32((*fEnds)[i] + size - oldSize);
	}
}

void
MessageField::RemoveItem(int32 index)
{
	size_t start = _Start(index);
	size_t size = _End(index) - start;
	uint8* value = _Bytes() + _DataStart() + start;
	std::memmove(value, value + size, DataSize() - start - size);
	fSize -= uint32(size);
	fCount--;
	if (fEnds == nullptr)
		return;
	// With ends 5, 8, 12, removing value 1 (3 bytes) leaves 5, 12, and the loop turns that into 5,
	// 9.
	fEnds->erase(fEnds->begin() + index);
	for (size_t i = size_t(index); i < fEnds->size(); i++)
		(*fEnds)[i] -= uint32(size);
	// AppendItem creates the ends anew when it finds one value, and operator== relies on fields of
	// equal count and layout both having ends or both lacking them.
	if (fCount <= 1)
		fEnds.reset();
}

bool
MessageField::operator==(const MessageField& other) const
{
	if (fType != other.fType || fFixedSize != other.fFixedSize || fCount != other.fCount
		|| fItemSize != other.fItemSize || fSize != other.fSize
		|| std::memcmp(_Bytes(), other._Bytes(), fSize) != 0) {
		return false;
	}
	// The same bytes can be divided differently: "ab", "c" and "a", "bc" differ only in their
	// ends.
	return fEnds == nullptr || *fEnds == *other.fEnds;
}

} // namespace BPrivate

using BPrivate::MessageField;

namespace {

constexpr uint32 kEmpty = UINT32_MAX;

// Names are short: they are hashed 8 bytes at a time, the rest byte by byte, and the whole
// mixed well into the low bits, which choose the slot.
uint32
HashOf(std::string_view name)
{
	constexpr uint64 kMultiplier = 0x9E3779B97F4A7C15ull;
	const char* bytes = name.data();
	size_t left = name.size();
	uint64 hash = uint64(left) * kMultiplier;
	for (; left >= 8; bytes += 8, left -= 8) {
		uint64 word;
		// memcpy reads the word whatever the alignment of the name. An 11-byte name takes one turn
		// here and leaves 3 bytes for rest.
		std::memcpy(&word, bytes, sizeof(word));
		hash = (hash ^ word) * kMultiplier;
		hash ^= hash >> 29;
	}
	uint64 rest = 0;
	for (size_t i = 0; i < left; i++)
		rest |= uint64(uint8(bytes[i])) << (8 * i);
	hash = (hash ^ rest) * kMultiplier;
	hash ^= hash >> 32;
	hash *= kMultiplier;
	hash ^= hash >> 29;
	return uint32(hash);
}

} // namespace

BMessage::Fields&
BMessage::Fields::operator=(const Fields& other)
{
	if (this != &other) {
		// The copy may throw before anything is swapped. Arena and fields are swapped together
		// because the old fields may borrow from the old arena; both are then destroyed with copy.
		Fields copy(other);
		fArena.Swap(copy.fArena);
		fFields.swap(copy.fFields);
		fSlots.swap(copy.fSlots);
	}
	return *this;
}

// Needs a table that is not empty, with a power of two as its size. The free quarter guarantees
// that probing ends; with 8 slots, hash 15 starts at slot 7 and goes on at 0.
size_t
BMessage::Fields::_Slot(std::string_view name, uint32 hash) const
{
	size_t mask = fSlots.size() - 1;
	size_t slot = hash & mask;
	while (fSlots[slot].index != kEmpty
		&& (fSlots[slot].hash != hash || fFields[fSlots[slot].index].Name() != name)) {
		slot = (slot + 1) & mask;
	}
	return slot;
}

// With a new size, positions are unchanged and the stored hashes are reused. With the same size,
// nothing is allocated and every name is hashed again, as RemoveAt needs once positions have
// shifted.
void
BMessage::Fields::_Rebuild(size_t slotCount)
{
	std::vector<Slot> old;
	if (slotCount != fSlots.size()) {
		old.assign(slotCount, Slot{0, kEmpty});
		old.swap(fSlots);
	} else
		std::fill(fSlots.begin(), fSlots.end(), Slot{0, kEmpty});

	// The hashes kept in the old table spare hashing every name again.
	size_t mask = fSlots.size() - 1;
	auto insert = [&](uint32 hash, uint32 index) {
		size_t slot = hash & mask;
		while (fSlots[slot].index != kEmpty)
			slot = (slot + 1) & mask;
		fSlots[slot] = Slot{hash, index};
	};
	if (!old.empty()) {
		for (const Slot& slot : old) {
			if (slot.index != kEmpty)
				insert(slot.hash, slot.index);
		}
		return;
	}
	for (size_t i = 0; i < fFields.size(); i++)
		insert(HashOf(fFields[i].Name()), uint32(i));
}

MessageField*
BMessage::Fields::Find(std::string_view name)
{
	int32 index = IndexOf(name);
	return index >= 0 ? &fFields[size_t(index)] : nullptr;
}

const MessageField*
BMessage::Fields::Find(std::string_view name) const
{
	int32 index = IndexOf(name);
	return index >= 0 ? &fFields[size_t(index)] : nullptr;
}

int32
BMessage::Fields::IndexOf(std::string_view name) const
{
	if (fSlots.empty())
		return -1;
	uint32 index = fSlots[_Slot(name, HashOf(name))].index;
	return index != kEmpty ? int32(index) : -1;
}

MessageField&
BMessage::Fields::Add(std::string_view name, type_code type, bool fixedSize)
{
	bool added;
	return FindOrAdd(name, type, fixedSize, &added);
}

// An existing field is returned as it is, with type and fixedSize ignored, so the caller has to
// compare them. 8 slots take 6 fields; the seventh doubles the table, since 4 * 7 exceeds 3 * 8.
MessageField&
BMessage::Fields::FindOrAdd(std::string_view name, type_code type, bool fixedSize, bool* added)
{
	// The table grows first: if the field then cannot be made, the table still holds the
	// fields there are.
	if (4 * (fFields.size() + 1) > 3 * fSlots.size())
		_Rebuild(std::max<size_t>(8, 2 * fSlots.size()));
	uint32 hash = HashOf(name);
	Slot& slot = fSlots[_Slot(name, hash)];
	*added = slot.index == kEmpty;
	if (!*added)
		return fFields[slot.index];
	fFields.emplace_back(name, type, fixedSize);
	// Written only after the field exists, so a throw in emplace_back leaves the slot empty.
	slot = Slot{hash, uint32(fFields.size() - 1)};
	return fFields.back();
}

void
BMessage::Fields::RemoveAt(int32 index)
{
	fFields.erase(fFields.begin() + index);
	// Fields behind index have moved down by one, so the positions in the table no longer match.
	_Rebuild(fSlots.size());
}

void
BMessage::Fields::Clear()
{
	fFields.clear();
	fSlots.clear();
	fArena.Clear();
}

void
BMessage::Fields::ReserveFields(size_t count, size_t blockBytes)
{
	fArena.Reserve(blockBytes);
	// Starts from the present size, so the table never shrinks. count is the total of fields, not
	// the number to add: 7 gives 16 slots.
	size_t slotCount = std::max<size_t>(8, fSlots.size());
	while (4 * count > 3 * slotCount)
		slotCount *= 2;
	if (slotCount != fSlots.size())
		_Rebuild(slotCount);
}

bool
BMessage::Fields::operator==(const Fields& other) const
{
	// Arena and table are left out: they depend on how the fields were built up, not on what they
	// hold.
	return fFields == other.fFields;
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
	// Destroys the previous storage, and with it every field that references were taken to.
	message.fFields = std::move(fields);
}

bool
messages_equal(const BMessage& first, const BMessage& second)
{
	// Going through FieldsOf makes a message without storage equal to one whose storage holds no
	// fields.
	return first.what == second.what
		&& MessageAccess::FieldsOf(first) == MessageAccess::FieldsOf(second);
}

} // namespace BPrivate
