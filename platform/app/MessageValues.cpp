// BMessage's typed calls: each adds, finds, replaces or asks for one value of a C++ type
// through the raw calls, by way of one table saying how that type is stored.
#include <Message.h>

#include <cstring>
#include <new>
#include <vector>

#include <TypeConstants.h>

#include "MessageFields.h"
#include "MessageFormat.h"
#include "MessageFormatOld.h"

using BPrivate::MessageAccess;

namespace {

// The stored layout of a point: two floats back to back. BPoint is converted to and from it member
// by member, so the bytes in a message do not depend on how the class lays itself out.
struct PointValue {
	float x;
	float y;
};

struct RectValue {
	float left;
	float top;
	float right;
	float bottom;
};

// These sizes must equal the ones kTypes in MessageTypes.cpp gives for B_POINT_TYPE and
// B_RECT_TYPE. Padding between the floats would also become part of the stored value.
static_assert(sizeof(PointValue) == 8 && sizeof(RectValue) == 16);

// Per value type: the type code of its fields, and the bytes a value is stored as, in the
// machine's order.
template<typename Value>
struct ValueTraits;

// Serves the plain numbers, whose stored bytes are the value itself. The type code is a separate
// parameter because nothing in the C++ type leads to it.
template<typename Number, type_code kCode>
struct NumberTraits {
	using Stored = Number;
	static constexpr type_code kType = kCode;
	static Stored ToStored(Number value) { return value; }
	static Number FromStored(Stored stored) { return stored; }
};

// A bool goes in as one byte, 1 or 0, so the stored size does not hang on sizeof(bool). Coming
// back, any byte other than 0 counts as true: a 2 read from a message gives true.
template<>
struct ValueTraits<bool> {
	using Stored = uint8;
	static constexpr type_code kType = B_BOOL_TYPE;
	static Stored ToStored(bool value) { return value ? 1 : 0; }
	static bool FromStored(Stored stored) { return stored != 0; }
};

template<>
struct ValueTraits<int8> : NumberTraits<int8, B_INT8_TYPE> {};
template<>
struct ValueTraits<uint8> : NumberTraits<uint8, B_UINT8_TYPE> {};
template<>
struct ValueTraits<int16> : NumberTraits<int16, B_INT16_TYPE> {};
template<>
struct ValueTraits<uint16> : NumberTraits<uint16, B_UINT16_TYPE> {};
template<>
struct ValueTraits<int32> : NumberTraits<int32, B_INT32_TYPE> {};
template<>
struct ValueTraits<uint32> : NumberTraits<uint32, B_UINT32_TYPE> {};
template<>
struct ValueTraits<int64> : NumberTraits<int64, B_INT64_TYPE> {};
template<>
struct ValueTraits<uint64> : NumberTraits<uint64, B_UINT64_TYPE> {};
template<>
struct ValueTraits<float> : NumberTraits<float, B_FLOAT_TYPE> {};
template<>
struct ValueTraits<double> : NumberTraits<double, B_DOUBLE_TYPE> {};

template<>
struct ValueTraits<BPoint> {
	using Stored = PointValue;
	static constexpr type_code kType = B_POINT_TYPE;
	static Stored ToStored(BPoint point) { return PointValue{point.x, point.y}; }
	static BPoint FromStored(Stored stored) { return BPoint(stored.x, stored.y); }
};

template<>
struct ValueTraits<BRect> {
	using Stored = RectValue;
	static constexpr type_code kType = B_RECT_TYPE;
	static Stored ToStored(BRect rect)
	{
		return RectValue{rect.left, rect.top, rect.right, rect.bottom};
	}
	static BRect FromStored(Stored stored)
	{
		return BRect(stored.left, stored.top, stored.right, stored.bottom);
	}
};

// Turns the value into its stored form and hands those bytes to AddData, with the type code and
// size taken from the traits. Value is deduced from the argument, so the parameter type of each
// public call picks the type: an int16 argument adds 2 bytes under B_INT16_TYPE. A type without a
// ValueTraits specialization does not compile.
template<typename Value>
status_t
AddValue(BMessage& message, const char* name, Value value)
{
	using Traits = ValueTraits<Value>;
	typename Traits::Stored stored = Traits::ToStored(value);
	return message.AddData(name, Traits::kType, &stored, sizeof(stored));
}

// Looks the value up by name, type and index, then copies as many bytes as Stored holds out of it.
// Past the null check *value is always written: with the default first, then with the stored value
// if all goes well. A caller must therefore look at the status to tell a stored 0 from a missing
// value.
template<typename Value>
status_t
FindValue(const BMessage& message, const char* name, int32 index, Value* value)
{
	using Traits = ValueTraits<Value>;
	if (value == nullptr)
		return B_BAD_VALUE;
	// Code written for the platform reads the out-value after a failed find as the default.
	*value = Value();
	const void* data = nullptr;
	ssize_t size = 0;
	status_t status = message.FindData(name, Traits::kType, index, &data, &size);
	if (status != B_OK)
		return status;
	// A longer value (six doubles as one B_DOUBLE_TYPE value) gives its first number.
	typename Traits::Stored stored;
	// A value may be shorter than its type says, and copying a whole Stored from it would read
	// past its end. With 4 bytes under B_DOUBLE_TYPE, 4 is less than 8 and the find gives
	// B_BAD_DATA; 48 bytes pass and the first 8 are used.
	if (size_t(size) < sizeof(stored))
		return B_BAD_DATA;
	// Copied with memcpy, because data points at plain bytes that need not be aligned for Stored.
	std::memcpy(&stored, data, sizeof(stored));
	*value = Traits::FromStored(stored);
	return B_OK;
}

// Converts as AddValue does, so a replacement has the same type code and size as a value added
// from the same C++ type. The status is ReplaceData's own.
template<typename Value>
status_t
ReplaceValue(BMessage& message, const char* name, int32 index, Value value)
{
	using Traits = ValueTraits<Value>;
	typename Traits::Stored stored = Traits::ToStored(value);
	return message.ReplaceData(name, Traits::kType, index, &stored, sizeof(stored));
}

// Value appears in no parameter, so callers must name it themselves. Only the type code is taken
// from it; no value is converted.
template<typename Value>
bool
HasValue(const BMessage& message, const char* name, int32 index)
{
	return message.HasData(name, ValueTraits<Value>::kType, index);
}

// A message value is the message flattened as vorn writes it.
status_t
FlattenValue(const BMessage* message, std::vector<uint8>* bytes)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// flatten_old_form returns a vector and may throw for want of memory. The exception ends here,
	// because the callers pass on a status_t; *bytes then keeps what it held.
	try {
		*bytes = BPrivate::flatten_old_form(message->what, MessageAccess::FieldsOf(*message));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

} // namespace

status_t
BMessage::AddBool(const char* name, bool value)
{
	return AddValue(*this, name, value);
}

status_t
BMessage::AddInt8(const char* name, int8 value)
{
	return AddValue(*this, name, value);
}

status_t
BMessage::AddUInt8(const char* name, uint8 value)
{
	return AddValue(*this, name, value);
}

status_t
BMessage::AddInt16(const char* name, int16 value)
{
	return AddValue(*this, name, value);
}

status_t
BMessage::AddUInt16(const char* name, uint16 value)
{
	return AddValue(*this, name, value);
}

status_t
BMessage::AddInt32(const char* name, int32 value)
{
	return AddValue(*this, name, value);
}

status_t
BMessage::AddUInt32(const char* name, uint32 value)
{
	return AddValue(*this, name, value);
}

status_t
BMessage::AddInt64(const char* name, int64 value)
{
	return AddValue(*this, name, value);
}

status_t
BMessage::AddUInt64(const char* name, uint64 value)
{
	return AddValue(*this, name, value);
}

status_t
BMessage::AddFloat(const char* name, float value)
{
	return AddValue(*this, name, value);
}

status_t
BMessage::AddDouble(const char* name, double value)
{
	return AddValue(*this, name, value);
}

status_t
BMessage::AddPoint(const char* name, BPoint point)
{
	return AddValue(*this, name, point);
}

status_t
BMessage::AddRect(const char* name, BRect rect)
{
	return AddValue(*this, name, rect);
}

status_t
BMessage::AddString(const char* name, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	// The size counts the closing NUL, which a stored string must have: "abc" is added as 4 bytes
	// and a string of no characters as 1. The final false says that values of this field may
	// differ in size.
	return AddData(name, B_STRING_TYPE, string, ssize_t(strlen(string) + 1), false);
}

status_t
BMessage::AddString(const char* name, const BString& string)
{
	return AddData(name, B_STRING_TYPE, string.String(), string.Length() + 1, false);
}

// Adds the message as a flattened copy taken now, so later changes to *message do not reach the
// field. Flattening is over before AddData runs, so a message may even be added to itself: the
// value is its state before the call.
status_t
BMessage::AddMessage(const char* name, const BMessage* message)
{
	std::vector<uint8> bytes;
	status_t status = FlattenValue(message, &bytes);
	if (status != B_OK)
		return status;
	return AddData(name, B_MESSAGE_TYPE, bytes.data(), ssize_t(bytes.size()), false);
}

status_t
BMessage::FindBool(const char* name, bool* value) const
{
	// The number, point and rect finds without an index use index 0, the first value of the field.
	// Both kinds end in FindValue and share its rules for null and for failure.
	return FindValue(*this, name, 0, value);
}

status_t
BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	return FindValue(*this, name, index, value);
}

status_t
BMessage::FindInt8(const char* name, int8* value) const
{
	return FindValue(*this, name, 0, value);
}

status_t
BMessage::FindInt8(const char* name, int32 index, int8* value) const
{
	return FindValue(*this, name, index, value);
}

status_t
BMessage::FindUInt8(const char* name, uint8* value) const
{
	return FindValue(*this, name, 0, value);
}

status_t
BMessage::FindUInt8(const char* name, int32 index, uint8* value) const
{
	return FindValue(*this, name, index, value);
}

status_t
BMessage::FindInt16(const char* name, int16* value) const
{
	return FindValue(*this, name, 0, value);
}

status_t
BMessage::FindInt16(const char* name, int32 index, int16* value) const
{
	return FindValue(*this, name, index, value);
}

status_t
BMessage::FindUInt16(const char* name, uint16* value) const
{
	return FindValue(*this, name, 0, value);
}

status_t
BMessage::FindUInt16(const char* name, int32 index, uint16* value) const
{
	return FindValue(*this, name, index, value);
}

status_t
BMessage::FindInt32(const char* name, int32* value) const
{
	return FindValue(*this, name, 0, value);
}

status_t
BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	return FindValue(*this, name, index, value);
}

status_t
BMessage::FindUInt32(const char* name, uint32* value) const
{
	return FindValue(*this, name, 0, value);
}

status_t
BMessage::FindUInt32(const char* name, int32 index, uint32* value) const
{
	return FindValue(*this, name, index, value);
}

status_t
BMessage::FindInt64(const char* name, int64* value) const
{
	return FindValue(*this, name, 0, value);
}

status_t
BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
	return FindValue(*this, name, index, value);
}

status_t
BMessage::FindUInt64(const char* name, uint64* value) const
{
	return FindValue(*this, name, 0, value);
}

status_t
BMessage::FindUInt64(const char* name, int32 index, uint64* value) const
{
	return FindValue(*this, name, index, value);
}

status_t
BMessage::FindFloat(const char* name, float* value) const
{
	return FindValue(*this, name, 0, value);
}

status_t
BMessage::FindFloat(const char* name, int32 index, float* value) const
{
	return FindValue(*this, name, index, value);
}

// Does not convert between number types: it asks for B_DOUBLE_TYPE, so a value added with
// AddFloat, stored under B_FLOAT_TYPE, is not what it looks for.
status_t
BMessage::FindDouble(const char* name, double* value) const
{
	return FindValue(*this, name, 0, value);
}

status_t
BMessage::FindDouble(const char* name, int32 index, double* value) const
{
	return FindValue(*this, name, index, value);
}

status_t
BMessage::FindPoint(const char* name, BPoint* point) const
{
	return FindValue(*this, name, 0, point);
}

status_t
BMessage::FindPoint(const char* name, int32 index, BPoint* point) const
{
	return FindValue(*this, name, index, point);
}

status_t
BMessage::FindRect(const char* name, BRect* rect) const
{
	return FindValue(*this, name, 0, rect);
}

status_t
BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
	return FindValue(*this, name, index, rect);
}

status_t
BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

status_t
BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const void* data = nullptr;
	ssize_t size = 0;
	status_t status = FindData(name, B_STRING_TYPE, index, &data, &size);
	*string = static_cast<const char*>(data);
	// After a failed find *string is whatever FindData left in data, which started as null. After
	// a good one it points at the stored bytes themselves, so the caller must not free it and may
	// use it only while the message is unchanged.
	return status;
}

status_t
BMessage::FindString(const char* name, BString* string) const
{
	return FindString(name, 0, string);
}

status_t
BMessage::FindString(const char* name, int32 index, BString* string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	// Left unset here because FindString, given an address that is not null, assigns it whether or
	// not the find succeeds.
	const char* text;
	status_t status = FindString(name, index, &text);
	try {
		// The caller's old text is replaced after a failed find too, as FindValue does with
		// numbers. If the assignment runs out of memory, B_NO_MEMORY is returned in place of the
		// find's own status.
		string->SetTo(status == B_OK ? text : "");
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return status;
}

status_t
BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t
BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	const void* data = nullptr;
	ssize_t size = 0;
	// Unlike the typed finds above, a failed lookup returns before *message is touched, so the
	// caller's message keeps its old content.
	status_t status = FindData(name, B_MESSAGE_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// The stored bytes were checked when they were stored; a copy is read back from them.
	return BPrivate::unflatten_message(data, size_t(size), message, nullptr);
}

status_t
BMessage::ReplaceBool(const char* name, bool value)
{
	return ReplaceValue(*this, name, 0, value);
}

status_t
BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
	return ReplaceValue(*this, name, index, value);
}

status_t
BMessage::ReplaceInt8(const char* name, int8 value)
{
	return ReplaceValue(*this, name, 0, value);
}

status_t
BMessage::ReplaceInt8(const char* name, int32 index, int8 value)
{
	return ReplaceValue(*this, name, index, value);
}

status_t
BMessage::ReplaceInt16(const char* name, int16 value)
{
	return ReplaceValue(*this, name, 0, value);
}

status_t
BMessage::ReplaceInt16(const char* name, int32 index, int16 value)
{
	return ReplaceValue(*this, name, index, value);
}

status_t
BMessage::ReplaceInt32(const char* name, int32 value)
{
	return ReplaceValue(*this, name, 0, value);
}

status_t
BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
	return ReplaceValue(*this, name, index, value);
}

status_t
BMessage::ReplaceInt64(const char* name, int64 value)
{
	return ReplaceValue(*this, name, 0, value);
}

status_t
BMessage::ReplaceInt64(const char* name, int32 index, int64 value)
{
	return ReplaceValue(*this, name, index, value);
}

status_t
BMessage::ReplaceFloat(const char* name, float value)
{
	return ReplaceValue(*this, name, 0, value);
}

status_t
BMessage::ReplaceFloat(const char* name, int32 index, float value)
{
	return ReplaceValue(*this, name, index, value);
}

status_t
BMessage::ReplaceDouble(const char* name, double value)
{
	return ReplaceValue(*this, name, 0, value);
}

status_t
BMessage::ReplaceDouble(const char* name, int32 index, double value)
{
	return ReplaceValue(*this, name, index, value);
}

status_t
BMessage::ReplacePoint(const char* name, BPoint point)
{
	return ReplaceValue(*this, name, 0, point);
}

status_t
BMessage::ReplacePoint(const char* name, int32 index, BPoint point)
{
	return ReplaceValue(*this, name, index, point);
}

status_t
BMessage::ReplaceRect(const char* name, BRect rect)
{
	return ReplaceValue(*this, name, 0, rect);
}

status_t
BMessage::ReplaceRect(const char* name, int32 index, BRect rect)
{
	return ReplaceValue(*this, name, index, rect);
}

status_t
BMessage::ReplaceString(const char* name, const char* string)
{
	return ReplaceString(name, 0, string);
}

status_t
BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	// The new size includes the NUL, as in AddString, and need not equal the old value's: "ab" is
	// passed as 3 bytes whatever was there before.
	return ReplaceData(name, B_STRING_TYPE, index, string, ssize_t(strlen(string) + 1));
}

status_t
BMessage::ReplaceString(const char* name, const BString& string)
{
	return ReplaceString(name, 0, string);
}

status_t
BMessage::ReplaceString(const char* name, int32 index, const BString& string)
{
	return ReplaceData(name, B_STRING_TYPE, index, string.String(), string.Length() + 1);
}

status_t
BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
	return ReplaceMessage(name, 0, message);
}

status_t
BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
	// Flattened in full before ReplaceData is called, so a null message or a lack of memory here
	// leaves the field as it was. It also lets a message replace one of its own values with a copy
	// of itself.
	std::vector<uint8> bytes;
	status_t status = FlattenValue(message, &bytes);
	if (status != B_OK)
		return status;
	return ReplaceData(name, B_MESSAGE_TYPE, index, bytes.data(), ssize_t(bytes.size()));
}

bool
BMessage::HasBool(const char* name, int32 index) const
{
	// The type is part of the question: this asks for a B_BOOL_TYPE value at index, not merely for
	// a field called name.
	return HasValue<bool>(*this, name, index);
}

bool
BMessage::HasInt8(const char* name, int32 index) const
{
	return HasValue<int8>(*this, name, index);
}

bool
BMessage::HasInt16(const char* name, int32 index) const
{
	return HasValue<int16>(*this, name, index);
}

bool
BMessage::HasInt32(const char* name, int32 index) const
{
	return HasValue<int32>(*this, name, index);
}

bool
BMessage::HasInt64(const char* name, int32 index) const
{
	return HasValue<int64>(*this, name, index);
}

bool
BMessage::HasFloat(const char* name, int32 index) const
{
	return HasValue<float>(*this, name, index);
}

bool
BMessage::HasDouble(const char* name, int32 index) const
{
	return HasValue<double>(*this, name, index);
}

bool
BMessage::HasPoint(const char* name, int32 index) const
{
	return HasValue<BPoint>(*this, name, index);
}

bool
BMessage::HasRect(const char* name, int32 index) const
{
	return HasValue<BRect>(*this, name, index);
}

bool
BMessage::HasString(const char* name, int32 index) const
{
	// Strings and messages have no ValueTraits, so their type codes are given to HasData directly.
	return HasData(name, B_STRING_TYPE, index);
}

bool
BMessage::HasMessage(const char* name, int32 index) const
{
	// Nothing is unflattened here; that waits for FindMessage.
	return HasData(name, B_MESSAGE_TYPE, index);
}
