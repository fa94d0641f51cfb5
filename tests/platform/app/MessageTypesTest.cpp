/*
 * Checks the table of value types and the functions that answer from a type code: its names, its
 * fixed size and the byte swapping of its numbers. The first two tests use codes and byte arrays
 * written out by hand, so they state results independently of the table. The last walks
 * kValueTypes itself and checks rules that must hold between the fields of one entry.
 */
#include <app/MessageTypes.h>

#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <TypeConstants.h>

namespace {

using namespace BPrivate;

struct TypeCase {
	type_code type;
	const char* constantName;
	// Null for the types carried as opaque bytes.
	const char* name;
	// Zero for a type without a fixed size, whether it has a name, as strings and messages do, or
	// is opaque.
	size_t size;
};

const TypeCase kCases[] = {
	{B_BOOL_TYPE, "B_BOOL_TYPE", "bool", 1},
	{B_INT32_TYPE, "B_INT32_TYPE", "int32", 4},
	{B_UINT64_TYPE, "B_UINT64_TYPE", "uint64", 8},
	{B_DOUBLE_TYPE, "B_DOUBLE_TYPE", "double", 8},
	{B_RECT_TYPE, "B_RECT_TYPE", "rect", 16},
	{B_RGB_COLOR_TYPE, "B_RGB_COLOR_TYPE", "rgb_color", 4},
	{B_STRING_TYPE, "B_STRING_TYPE", "string", 0},
	{B_MESSAGE_TYPE, "B_MESSAGE_TYPE", "message", 0},
	{B_CHAR_TYPE, "B_CHAR_TYPE", nullptr, 0},
	{B_MIME_TYPE, "B_MIME_TYPE", nullptr, 0},
	{B_POINTER_TYPE, "B_POINTER_TYPE", nullptr, 0},
	{B_TIME_TYPE, "B_TIME_TYPE", nullptr, 0},
};

// Lets a null name be compared by content like any other, since building a std::string from a null
// pointer is undefined.
std::string
OrNull(const char* text)
{
	return text != nullptr ? text : "(null)";
}

TEST(MessageTypesTest, NameTheTypesAndSizeTheModelledOnes)
{
	for (const TypeCase& test : kCases) {
		SCOPED_TRACE(test.constantName);
		EXPECT_EQ(OrNull(type_constant_name(test.type)), test.constantName);
		EXPECT_EQ(OrNull(type_name(test.type)), OrNull(test.name));
		EXPECT_EQ(fixed_type_size(test.type), test.size);
	}
	const type_code unknown = B_FOUR_CHAR_CODE("XYZW");
	EXPECT_EQ(type_constant_name(unknown), nullptr);
	EXPECT_EQ(type_name(unknown), nullptr);
	EXPECT_EQ(fixed_type_size(unknown), 0u);
}

TEST(MessageTypesTest, SwapsOnlyTheNumbersOfModelledTypes)
{
	uint8 rect[16];
	for (size_t i = 0; i < sizeof(rect); i++)
		rect[i] = uint8(i);
	// The rect is swapped as four numbers of 4 bytes: bytes 4 5 6 7 become 7 6 5 4, while the
	// numbers keep their places.
	swap_value(B_RECT_TYPE, rect, sizeof(rect));
	const uint8 swapped[16] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};
	// Built from a pair of pointers, the strings keep zero bytes. Read as C strings, the swapped
	// bytes would end at index 3.
	EXPECT_EQ(std::string(rect, rect + 16), std::string(swapped, swapped + 16));

	// Named but opaque: a time is kept exactly as its bytes came.
	uint8 time[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	swap_value(B_TIME_TYPE, time, sizeof(time));
	const uint8 same[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	EXPECT_EQ(std::string(time, time + 8), std::string(same, same + 8));
}

// What the code that reads the table counts on.
TEST(MessageTypesTest, TableGivesEveryTypeALayoutItsReadersKnow)
{
	for (size_t i = 0; i < std::size(kValueTypes); i++) {
		const ValueType& type = kValueTypes[i];
		SCOPED_TRACE(type.constantName);
		// Compares addresses, so two entries sharing a type code fail: the lookup can't return
		// both.
		EXPECT_EQ(find_value_type(type.type), &type) << "a type is in the table once";
		// Must stop the test, because the remainder taken below divides by this number.
		ASSERT_GT(type.numberSize, 0u);
		EXPECT_TRUE(type.form != ValueForm::kReal || type.numberSize == 4 || type.numberSize == 8);
		if (holds_numbers(type)) {
			EXPECT_TRUE(type.numberSize == 1 || type.numberSize == 2 || type.numberSize == 4
				|| type.numberSize == 8);
			// A size of zero would pass the remainder check, as 0 % 4 is 0, so it is ruled out
			// first.
			ASSERT_GT(type.size, 0u);
			EXPECT_EQ(type.size % type.numberSize, 0u);
			// A value of several numbers names each; a value of one has no names.
			EXPECT_EQ(type.parts != nullptr, number_count(type) > 1);
		} else {
			EXPECT_EQ(type.numberSize, 1u);
			EXPECT_EQ(type.parts, nullptr);
		}
		EXPECT_TRUE(type.form != ValueForm::kBool || type.size == 1);
		// set writes every type it can read back, and tells integers by their range.
		bool settable = type.form != ValueForm::kMessage && type.form != ValueForm::kBytes;
		EXPECT_EQ(type.option.name != nullptr, settable);
		if (type.option.name == nullptr)
			continue;
		// An integer type with named parts doesn't count here, so its option must have an expected
		// text.
		bool integer = (type.form == ValueForm::kSigned || type.form == ValueForm::kUnsigned)
			&& type.parts == nullptr;
		EXPECT_NE(type.option.argument, nullptr);
		EXPECT_EQ(type.option.expected == nullptr, integer);
		EXPECT_TRUE(!integer || type.option.help == nullptr);
	}
}

} // namespace
