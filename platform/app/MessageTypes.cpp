/*
 * Answers questions about field types from one constant table, kTypes, which FindType searches
 * from the start on each call. A type the table lacks gives size 0 and null names, and swap_value
 * leaves its bytes alone. Adding a row is enough to make a type known to the functions below.
 */
#include "MessageTypes.h"

#include <algorithm>

#include <TypeConstants.h>

namespace BPrivate {

namespace {

struct TypeInfo {
	type_code type;
	// The constant's name, and a short lower-case one for the types modelled here (else null).
	const char* constantName;
	const char* name;
	// Bytes in one value (0: any), and bytes in each number a value holds (1: nothing to swap).
	size_t size;
	// Must not be 0: swap_value steps by it and would never end.
	size_t numberSize;
};

// A rect is 16 bytes made of 4-byte numbers, so its two sizes differ; an rgb_color is 4 bytes that
// are each a number of their own, so it is not swapped.
constexpr TypeInfo kTypes[] = {
	{B_BOOL_TYPE, "B_BOOL_TYPE", "bool", 1, 1},
	{B_INT8_TYPE, "B_INT8_TYPE", "int8", 1, 1},
	{B_UINT8_TYPE, "B_UINT8_TYPE", "uint8", 1, 1},
	{B_INT16_TYPE, "B_INT16_TYPE", "int16", 2, 2},
	{B_UINT16_TYPE, "B_UINT16_TYPE", "uint16", 2, 2},
	{B_INT32_TYPE, "B_INT32_TYPE", "int32", 4, 4},
	{B_UINT32_TYPE, "B_UINT32_TYPE", "uint32", 4, 4},
	{B_INT64_TYPE, "B_INT64_TYPE", "int64", 8, 8},
	{B_UINT64_TYPE, "B_UINT64_TYPE", "uint64", 8, 8},
	{B_FLOAT_TYPE, "B_FLOAT_TYPE", "float", 4, 4},
	{B_DOUBLE_TYPE, "B_DOUBLE_TYPE", "double", 8, 8},
	{B_POINT_TYPE, "B_POINT_TYPE", "point", 8, 4},
	{B_RECT_TYPE, "B_RECT_TYPE", "rect", 16, 4},
	{B_RGB_COLOR_TYPE, "B_RGB_COLOR_TYPE", "rgb_color", 4, 1},
	{B_STRING_TYPE, "B_STRING_TYPE", "string", 0, 1},
	{B_MESSAGE_TYPE, "B_MESSAGE_TYPE", "message", 0, 1},
	{B_RAW_TYPE, "B_RAW_TYPE", "raw", 0, 1},
	{B_REF_TYPE, "B_REF_TYPE", "ref", 0, 1},
	// Named, but carried as opaque bytes.
	{B_CHAR_TYPE, "B_CHAR_TYPE", nullptr, 0, 1},
	{B_COLOR_8_BIT_TYPE, "B_COLOR_8_BIT_TYPE", nullptr, 0, 1},
	{B_GRAYSCALE_8_BIT_TYPE, "B_GRAYSCALE_8_BIT_TYPE", nullptr, 0, 1},
	{B_MESSENGER_TYPE, "B_MESSENGER_TYPE", nullptr, 0, 1},
	{B_MIME_TYPE, "B_MIME_TYPE", nullptr, 0, 1},
	{B_MONOCHROME_1_BIT_TYPE, "B_MONOCHROME_1_BIT_TYPE", nullptr, 0, 1},
	{B_OFF_T_TYPE, "B_OFF_T_TYPE", nullptr, 0, 1},
	{B_PATTERN_TYPE, "B_PATTERN_TYPE", nullptr, 0, 1},
	{B_POINTER_TYPE, "B_POINTER_TYPE", nullptr, 0, 1},
	{B_RGB_32_BIT_TYPE, "B_RGB_32_BIT_TYPE", nullptr, 0, 1},
	{B_SIZE_T_TYPE, "B_SIZE_T_TYPE", nullptr, 0, 1},
	{B_SSIZE_T_TYPE, "B_SSIZE_T_TYPE", nullptr, 0, 1},
	{B_TIME_TYPE, "B_TIME_TYPE", nullptr, 0, 1},
};

const TypeInfo*
FindType(type_code type)
{
	for (const TypeInfo& info : kTypes) {
		if (info.type == type)
			return &info;
	}
	return nullptr;
}

} // namespace

size_t
fixed_type_size(type_code type)
{
	const TypeInfo* info = FindType(type);
	return info != nullptr ? info->size : 0;
}

void
swap_value(type_code type, void* value, size_t size)
{
	const TypeInfo* info = FindType(type);
	if (info == nullptr || info->numberSize == 1)
		return;
	uint8* bytes = static_cast<uint8*>(value);
	// A 10-byte B_POINT_TYPE value has numbers of 4 bytes: those at 0 and 4 are reversed, and 8 +
	// 4 is more than 10, so the last 2 bytes stay. An empty value ends the loop at once.
	for (size_t offset = 0; offset + info->numberSize <= size; offset += info->numberSize)
		std::reverse(bytes + offset, bytes + offset + info->numberSize);
}

const char*
type_name(type_code type)
{
	const TypeInfo* info = FindType(type);
	// A listed type carried as opaque bytes, such as B_CHAR_TYPE, gives null here although
	// type_constant_name finds a name for it.
	return info != nullptr ? info->name : nullptr;
}

const char*
type_constant_name(type_code type)
{
	const TypeInfo* info = FindType(type);
	return info != nullptr ? info->constantName : nullptr;
}

} // namespace BPrivate
