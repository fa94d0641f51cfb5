// BMessage's typed calls: each adds, finds, replaces or asks for one value of a C++ type
// through the raw calls. Those of the numbers, bools, points and rectangles are made from the
// list of MessageTypes.h, four calls a type; strings and messages have their own.
#include <Message.h>

#include <cstring>
#include <new>
#include <vector>

#include <TypeConstants.h>

#include "MessageFields.h"
#include "MessageFormat.h"
#include "MessageFormatOld.h"
#include "MessageTypes.h"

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

// Per C++ type of the typed calls: the type code of its fields (from the list of
// MessageTypes.h), and the bytes a value is stored as, in the machine's order; a number is
// stored as itself.
template<typename Value>
struct ValueTraits {
	using Stored = Value;
	static Stored ToStored(Value value) { return value; }
	static Value FromStored(Stored stored) { return stored; }
};

template<>
struct ValueTraits<bool> {
	using Stored = uint8;
	static Stored ToStored(bool value) { return value ? 1 : 0; }
	static bool FromStored(Stored stored) { return stored != 0; }
};

template<>
struct ValueTraits<BPoint> {
	using Stored = PointValue;
	static Stored ToStored(BPoint point) { return PointValue{point.x, point.y}; }
	static BPoint FromStored(Stored stored) { return BPoint(stored.x, stored.y); }
};

template<>
struct ValueTraits<BRect> {
	using Stored = RectValue;
	static Stored ToStored(BRect rect)
	{
		return RectValue{rect.left, rect.top, rect.right, rect.bottom};
	}
	static BRect FromStored(Stored stored)
	{
		return BRect(stored.left, stored.top, stored.right, stored.bottom);
	}
};

template<typename Value>
constexpr type_code kTypeOf = 0;

#define VORN_TYPE_OF(name, Value, code) \
	template<> \
	constexpr type_code kTypeOf<Value> = code; \
	static_assert(sizeof(ValueTraits<Value>::Stored) == BPrivate::find_value_type(code)->size);
VORN_MESSAGE_TYPED_CALLS(VORN_TYPE_OF)
#undef VORN_TYPE_OF

template<typename Value>
status_t
AddValue(BMessage& message, const char* name, Value value)
{
	using Traits = ValueTraits<Value>;
	typename Traits::Stored stored = Traits::ToStored(value);
	return message.AddData(name, kTypeOf<Value>, &stored, sizeof(stored));
}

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
	status_t status = message.FindData(name, kTypeOf<Value>, index, &data, &size);
	if (status != B_OK)
		return status;
	// A longer value (six doubles as one B_DOUBLE_TYPE value) gives its first number.
	typename Traits::Stored stored;
	if (size_t(size) < sizeof(stored))
		return B_BAD_DATA;
	std::memcpy(&stored, data, sizeof(stored));
	*value = Traits::FromStored(stored);
	return B_OK;
}

template<typename Value>
status_t
ReplaceValue(BMessage& message, const char* name, int32 index, Value value)
{
	using Traits = ValueTraits<Value>;
	typename Traits::Stored stored = Traits::ToStored(value);
	return message.ReplaceData(name, kTypeOf<Value>, index, &stored, sizeof(stored));
}

template<typename Value>
bool
HasValue(const BMessage& message, const char* name, int32 index)
{
	return message.HasData(name, kTypeOf<Value>, index);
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

// The typed calls of each type of the list in MessageTypes.h.
#define VORN_DEFINE_TYPED_CALLS(Name, Value, code) \
	status_t BMessage::Add##Name(const char* name, Value value) \
	{ \
		return AddValue(*this, name, value); \
	} \
	status_t BMessage::Find##Name(const char* name, Value* value) const \
	{ \
		return FindValue(*this, name, 0, value); \
	} \
	status_t BMessage::Find##Name(const char* name, int32 index, Value* value) const \
	{ \
		return FindValue(*this, name, index, value); \
	} \
	status_t BMessage::Replace##Name(const char* name, Value value) \
	{ \
		return ReplaceValue(*this, name, 0, value); \
	} \
	status_t BMessage::Replace##Name(const char* name, int32 index, Value value) \
	{ \
		return ReplaceValue(*this, name, index, value); \
	} \
	bool BMessage::Has##Name(const char* name, int32 index) const \
	{ \
		return HasValue<Value>(*this, name, index); \
	}
VORN_MESSAGE_TYPED_CALLS(VORN_DEFINE_TYPED_CALLS)
#undef VORN_DEFINE_TYPED_CALLS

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
