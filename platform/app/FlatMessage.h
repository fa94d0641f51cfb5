// A message read in place from vorn's own flattened form: the old little-endian form as
// BMessage::Flatten writes it, which is also how a message stores the messages inside it. The
// fields and values are views into the bytes, so that printing walks nested messages where they
// lie instead of reading each level anew into a message of its own, which would copy and read
// everything below it once for every level above.
//
// The bytes are expected to have been checked already (as a message's stored values are); the
// reader still checks every size against them, and stops where they go wrong.
#ifndef VORN_APP_FLAT_MESSAGE_H
#define VORN_APP_FLAT_MESSAGE_H

#include <cstddef>
#include <span>
#include <string_view>

#include <SupportDefs.h>

namespace BPrivate {

struct FlatField {
	std::string_view name;
	type_code type = 0;
	int32 count = 0;
	bool fixedSize = false;
	// The values as they lie: back to back for a fixed-size field, else each a 4-byte size, its
	// bytes and padding to a multiple of 8.
	std::span<const uint8> data;
};

// The values of one field, in order.
class FlatValues {
public:
	explicit FlatValues(const FlatField& field);

	// The next value; false after the last, or where the data goes wrong.
	bool Next(std::span<const uint8>* value);

private:
	const FlatField& fField;
	size_t fPosition = 0;
	int32 fIndex = 0;
};

class FlatMessage {
public:
	// Reads the header; IsValid says whether it was one.
	explicit FlatMessage(std::span<const uint8> bytes);

	bool IsValid() const { return fValid; }
	uint32 What() const { return fWhat; }
	// Walks the fields to count them.
	int32 CountFields() const;

	// The fields, in order.
	class Cursor {
	public:
		explicit Cursor(const FlatMessage& message);
		// The next field; false after the last, or where the bytes go wrong.
		bool Next(FlatField* field);

	private:
		std::span<const uint8> fBytes;
		size_t fPosition;
	};

private:
	std::span<const uint8> fBytes;
	size_t fFieldsStart = 0;
	uint32 fWhat = 0;
	bool fValid = false;
};

} // namespace BPrivate

#endif
