// A message written in the old little-endian form from its parts as they come, byte for byte as
// write_old_form writes the same message: a field at a time, a value at a time, and each message
// inside written in place where its value goes. For a reader that has a message's parts one by
// one (the JSON of vorn-settings load) and need not hold them as messages first: the bytes are
// the only copy, however many messages the whole holds.
//
// Each size a header gives is filled in when its part ends. The count of a field's values is
// given when the field begins, and its record is laid out with the long sizes; a field whose data
// ends up within 255 bytes moves down to the short ("mini") sizes, which moves at most 510 bytes.
//
// The caller gives parts that make a message vorn can hold: names of 1 to 255 bytes without NUL,
// none twice in a message, values that are not empty, of one size in a fixed-size field, a string
// ending in its NUL, a message value as vorn flattens it, no B_MESSAGE_TYPE field of fixed size.
// A size past what the form's 32-bit sizes say is noted (Overflowed): the bytes then hold no
// message.
//
// The bytes grow in place where they can: a large block is moved by the system's page tables
// (realloc), not copied, so that the message takes its own size and no more while it grows.
//
// Plain data on the caller's object, used by one thread at a time.
#ifndef VORN_APP_OLD_FORM_BUILDER_H
#define VORN_APP_OLD_FORM_BUILDER_H

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include <SupportDefs.h>

namespace BPrivate {

class OldFormBuilder {
public:
	OldFormBuilder() = default;
	OldFormBuilder(const OldFormBuilder&) = delete;
	OldFormBuilder& operator=(const OldFormBuilder&) = delete;

	// Begins the outermost message, or the next value of the open field, a B_MESSAGE_TYPE one.
	void BeginMessage(uint32 what);
	// Ends the innermost open message: its size and checksum are written.
	void EndMessage();

	// Begins a field of the innermost open message, of which count values follow (at least 1).
	void BeginField(std::string_view name, type_code type, bool fixedSize, size_t count);
	// The next value of the open field, as a message stores it (numbers in the host's order).
	void AddValue(std::span<const uint8> value);
	// Ends the open field, once its count values were given.
	void EndField();

	// The bytes the values of the open field take so far, without the framing of each: what
	// the form's 32-bit signed sizes limit to INT32_MAX.
	size_t FieldDataSize() const { return fFields.back().data; }

	// Whether a message or the data of a field grew past INT32_MAX bytes, which the form cannot
	// say: the bytes then hold no message.
	bool Overflowed() const { return fOverflowed; }

	// The message written so far; the whole once the outermost has ended.
	std::span<const uint8> Bytes() const { return fBytes.View(); }

private:
	// Where an open message starts (its header), and for one inside a value, where that value's
	// size lies.
	struct OpenMessage {
		size_t start;
		size_t valueSizeAt;
	};

	// Where a field's record starts and its data, what it is, and its values' bytes so far
	// without their framing. The fields of the messages around a message value stay open while
	// it is written.
	struct OpenField {
		size_t start;
		size_t dataStart;
		size_t count;
		size_t data = 0;
		type_code type;
		bool fixedSize;
	};

	void _Append(const void* data, size_t size);
	void _AppendUInt32(uint32 value);
	void _PutUInt32(size_t at, uint32 value);
	// Makes size the framed size of a value that starts at start, padding it with zeros.
	void _EndVariableValue(size_t start, size_t size);
	void _Note(size_t size);

	// Bytes that grow by realloc, new ones zeroed. A failed allocation throws std::bad_alloc.
	class Buffer {
	public:
		Buffer() = default;
		Buffer(const Buffer&) = delete;
		Buffer& operator=(const Buffer&) = delete;
		~Buffer();

		size_t size() const { return fSize; }
		uint8* data() { return fData; }
		uint8& operator[](size_t index) { return fData[index]; }
		std::span<const uint8> View() const { return {fData, fSize}; }
		void resize(size_t size);
		void append(const void* data, size_t size);

	private:
		uint8* fData = nullptr;
		size_t fSize = 0;
		size_t fCapacity = 0;
	};

	Buffer fBytes;
	std::vector<OpenMessage> fMessages;
	std::vector<OpenField> fFields;
	bool fOverflowed = false;
};

} // namespace BPrivate

#endif
