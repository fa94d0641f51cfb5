// The table of the message's value types: for each type the message code knows, its code and
// the name of its constant, the size of its values, the numbers a value holds (which says how it
// is swapped, shown by PrintToStream and vorn-settings, and read back from text and JSON), and
// the vorn-settings set option that names it. Everything that treats values by their type reads
// this table; a type that is not in it is carried as opaque bytes.
//
// Values of every type are kept as bytes in the order of the machine that runs the code. Plain
// data and functions, safe from any thread.
#ifndef VORN_APP_MESSAGE_TYPES_H
#define VORN_APP_MESSAGE_TYPES_H

#include <cstddef>
#include <type_traits>

#include <SupportDefs.h>
#include <TypeConstants.h>

// The types BMessage has typed calls for (Add, Find, Replace and Has followed by the name): one
// line a type, its calls' name, its C++ type and its code. Message.h declares the calls and
// app/MessageValues.cpp defines them from this list; a C++ type stored otherwise than as its own
// bytes has a ValueTraits entry there.
#define VORN_MESSAGE_TYPED_CALLS(X) \
	X(Bool, bool, B_BOOL_TYPE) \
	X(Int8, int8, B_INT8_TYPE) \
	X(UInt8, uint8, B_UINT8_TYPE) \
	X(Int16, int16, B_INT16_TYPE) \
	X(UInt16, uint16, B_UINT16_TYPE) \
	X(Int32, int32, B_INT32_TYPE) \
	X(UInt32, uint32, B_UINT32_TYPE) \
	X(Int64, int64, B_INT64_TYPE) \
	X(UInt64, uint64, B_UINT64_TYPE) \
	X(Float, float, B_FLOAT_TYPE) \
	X(Double, double, B_DOUBLE_TYPE) \
	X(Point, BPoint, B_POINT_TYPE) \
	X(Rect, BRect, B_RECT_TYPE)

namespace BPrivate {

// What the bytes of a value are.
enum class ValueForm : uint8 {
	// One byte: 0 is false, anything else true (shown as its bytes when not 0 or 1).
	kBool,
	// Numbers of numberSize bytes each: signed or unsigned integers, or IEEE reals (4 bytes a
	// float, 8 a double).
	kSigned,
	kUnsigned,
	kReal,
	// The characters and one NUL.
	kString,
	// A whole flattened message.
	kMessage,
	// Bytes nothing here looks inside.
	kBytes,
};

// How vorn-settings set takes a value of the type on its command line.
struct SetOption {
	// "--int32", or nullptr for a type set cannot write; another spelling of it, or nullptr.
	const char* name;
	const char* otherName;
	// How the help writes the value ("X,Y"); what it may be, for errors, and the help's words
	// for it (nullptr: the same), both nullptr for integers, which are told by their range.
	const char* argument;
	const char* expected;
	const char* help;
	// The value may leave out its last number, which is then the largest one (a colour's alpha:
	// opaque).
	bool lastPartOptional;
};

struct ValueType {
	type_code type;
	// "B_INT32_TYPE"; and "int32", a short name for the types modelled here (nullptr for those
	// carried as opaque bytes).
	const char* constantName;
	const char* name;
	// Bytes in every value, or 0 when a value may have any size.
	size_t size;
	ValueForm form;
	// Bytes in each number a value holds: swapping a value reverses each (1: nothing to swap).
	size_t numberSize;
	// The names of the numbers of a value of several ("x", "y"), as vorn-settings shows them, or
	// nullptr for a value of one number. PrintToStream shows the numbers as "(1, 2)", after
	// printPrefix ("rgb").
	const char* const* parts;
	const char* printPrefix;
	SetOption option;
};

inline constexpr const char* kPointParts[] = {"x", "y"};
inline constexpr const char* kRectParts[] = {"left", "top", "right", "bottom"};
inline constexpr const char* kColorParts[] = {"red", "green", "blue", "alpha"};

// In the order in which vorn-settings set --help names the options.
inline constexpr ValueType kValueTypes[] = {
	{B_BOOL_TYPE, "B_BOOL_TYPE", "bool", 1, ValueForm::kBool, 1, nullptr, "",
		{"--bool", nullptr, "VALUE", "true, false, 1 or 0", nullptr, false}},
	{B_INT8_TYPE, "B_INT8_TYPE", "int8", 1, ValueForm::kSigned, 1, nullptr, "",
		{"--int8", nullptr, "VALUE", nullptr, nullptr, false}},
	{B_INT16_TYPE, "B_INT16_TYPE", "int16", 2, ValueForm::kSigned, 2, nullptr, "",
		{"--int16", nullptr, "VALUE", nullptr, nullptr, false}},
	{B_INT32_TYPE, "B_INT32_TYPE", "int32", 4, ValueForm::kSigned, 4, nullptr, "",
		{"--int32", nullptr, "VALUE", nullptr, nullptr, false}},
	{B_INT64_TYPE, "B_INT64_TYPE", "int64", 8, ValueForm::kSigned, 8, nullptr, "",
		{"--int64", nullptr, "VALUE", nullptr, nullptr, false}},
	{B_UINT8_TYPE, "B_UINT8_TYPE", "uint8", 1, ValueForm::kUnsigned, 1, nullptr, "",
		{"--uint8", nullptr, "VALUE", nullptr, nullptr, false}},
	{B_UINT16_TYPE, "B_UINT16_TYPE", "uint16", 2, ValueForm::kUnsigned, 2, nullptr, "",
		{"--uint16", nullptr, "VALUE", nullptr, nullptr, false}},
	{B_UINT32_TYPE, "B_UINT32_TYPE", "uint32", 4, ValueForm::kUnsigned, 4, nullptr, "",
		{"--uint32", nullptr, "VALUE", nullptr, nullptr, false}},
	{B_UINT64_TYPE, "B_UINT64_TYPE", "uint64", 8, ValueForm::kUnsigned, 8, nullptr, "",
		{"--uint64", nullptr, "VALUE", nullptr, nullptr, false}},
	{B_FLOAT_TYPE, "B_FLOAT_TYPE", "float", 4, ValueForm::kReal, 4, nullptr, "",
		{"--float", nullptr, "VALUE", "a real number within the range of a float",
			"a real, such as 0.5, -3e7, NaN, Infinity (32-bit)", false}},
	{B_DOUBLE_TYPE, "B_DOUBLE_TYPE", "double", 8, ValueForm::kReal, 8, nullptr, "",
		{"--double", nullptr, "VALUE", "a real number within the range of a double",
			"the same, 64-bit", false}},
	{B_POINT_TYPE, "B_POINT_TYPE", "point", 8, ValueForm::kReal, 4, kPointParts, "",
		{"--point", nullptr, "X,Y", "two reals X,Y", "a point of two reals (32-bit each)", false}},
	{B_RECT_TYPE, "B_RECT_TYPE", "rect", 16, ValueForm::kReal, 4, kRectParts, "",
		{"--rect", nullptr, "L,T,R,B", "four reals LEFT,TOP,RIGHT,BOTTOM",
			"a rectangle: left, top, right, bottom (32-bit reals)", false}},
	{B_RGB_COLOR_TYPE, "B_RGB_COLOR_TYPE", "rgb_color", 4, ValueForm::kUnsigned, 1, kColorParts,
		"rgb",
		{"--colour", "--color", "R,G,B[,A]",
			"RED,GREEN,BLUE or RED,GREEN,BLUE,ALPHA, each 0 to 255",
			"an rgb_color, each part 0 to 255; alpha is 255 unless given", true}},
	{B_STRING_TYPE, "B_STRING_TYPE", "string", 0, ValueForm::kString, 1, nullptr, "",
		{"--string", nullptr, "VALUE", "any text", "the bytes as given", false}},
	{B_MESSAGE_TYPE, "B_MESSAGE_TYPE", "message", 0, ValueForm::kMessage, 1, nullptr, "", {}},
	{B_RAW_TYPE, "B_RAW_TYPE", "raw", 0, ValueForm::kBytes, 1, nullptr, "", {}},
	{B_REF_TYPE, "B_REF_TYPE", "ref", 0, ValueForm::kBytes, 1, nullptr, "", {}},
	// Named, but carried as opaque bytes.
	{B_CHAR_TYPE, "B_CHAR_TYPE", nullptr, 0, ValueForm::kBytes, 1, nullptr, "", {}},
	{B_COLOR_8_BIT_TYPE, "B_COLOR_8_BIT_TYPE", nullptr, 0, ValueForm::kBytes, 1, nullptr, "", {}},
	{B_GRAYSCALE_8_BIT_TYPE, "B_GRAYSCALE_8_BIT_TYPE", nullptr, 0, ValueForm::kBytes, 1, nullptr,
		"", {}},
	{B_MESSENGER_TYPE, "B_MESSENGER_TYPE", nullptr, 0, ValueForm::kBytes, 1, nullptr, "", {}},
	{B_MIME_TYPE, "B_MIME_TYPE", nullptr, 0, ValueForm::kBytes, 1, nullptr, "", {}},
	{B_MONOCHROME_1_BIT_TYPE, "B_MONOCHROME_1_BIT_TYPE", nullptr, 0, ValueForm::kBytes, 1, nullptr,
		"", {}},
	{B_OFF_T_TYPE, "B_OFF_T_TYPE", nullptr, 0, ValueForm::kBytes, 1, nullptr, "", {}},
	{B_PATTERN_TYPE, "B_PATTERN_TYPE", nullptr, 0, ValueForm::kBytes, 1, nullptr, "", {}},
	{B_POINTER_TYPE, "B_POINTER_TYPE", nullptr, 0, ValueForm::kBytes, 1, nullptr, "", {}},
	{B_RGB_32_BIT_TYPE, "B_RGB_32_BIT_TYPE", nullptr, 0, ValueForm::kBytes, 1, nullptr, "", {}},
	{B_SIZE_T_TYPE, "B_SIZE_T_TYPE", nullptr, 0, ValueForm::kBytes, 1, nullptr, "", {}},
	{B_SSIZE_T_TYPE, "B_SSIZE_T_TYPE", nullptr, 0, ValueForm::kBytes, 1, nullptr, "", {}},
	{B_TIME_TYPE, "B_TIME_TYPE", nullptr, 0, ValueForm::kBytes, 1, nullptr, "", {}},
};

// The table's entry for type, or nullptr for a type it does not hold.
constexpr const ValueType*
find_value_type(type_code type)
{
	for (const ValueType& entry : kValueTypes) {
		if (entry.type == type)
			return &entry;
	}
	return nullptr;
}

// Whether the type's values are numbers (kSigned, kUnsigned, kReal), and how many a value of
// the type's size holds.
constexpr bool
holds_numbers(const ValueType& type)
{
	return type.form == ValueForm::kSigned || type.form == ValueForm::kUnsigned
		|| type.form == ValueForm::kReal;
}

constexpr size_t
number_count(const ValueType& type)
{
	return type.size / type.numberSize;
}

// Calls visit(std::type_identity<Number>()) with the C++ type of the numbers of a type that
// holds numbers (int8 ... uint64, float, double), and returns what it returns.
template<typename Visit>
decltype(auto)
visit_number_type(const ValueType& type, Visit&& visit)
{
	if (type.form == ValueForm::kReal) {
		if (type.numberSize == sizeof(float))
			return visit(std::type_identity<float>());
		return visit(std::type_identity<double>());
	}
	bool isSigned = type.form == ValueForm::kSigned;
	switch (type.numberSize) {
		case 1:
			return isSigned ? visit(std::type_identity<int8>())
							: visit(std::type_identity<uint8>());
		case 2:
			return isSigned ? visit(std::type_identity<int16>())
							: visit(std::type_identity<uint16>());
		case 4:
			return isSigned ? visit(std::type_identity<int32>())
							: visit(std::type_identity<uint32>());
		default:
			return isSigned ? visit(std::type_identity<int64>())
							: visit(std::type_identity<uint64>());
	}
}

// The size in bytes of every value of type, or 0 when the type's values may have any size or
// the type is not one this code models.
size_t fixed_type_size(type_code type);

// Reverses the byte order of each number inside one value of type, in place. A value of a
// fixed-size type may have another size than the type's (the platform's programs store six
// doubles as one B_DOUBLE_TYPE value): every whole number in it is reversed, and a tail shorter
// than one number is left as it is. Values of other types (strings, messages, raw and unknown
// bytes) are left exactly as they are.
void swap_value(type_code type, void* value, size_t size);

// A short lower-case name for a modelled type ("int32", "string"), or nullptr for any other.
const char* type_name(type_code type);

// The name of the type's constant ("B_INT32_TYPE") for every type TypeConstants.h names, or
// nullptr for any other.
const char* type_constant_name(type_code type);

} // namespace BPrivate

#endif
