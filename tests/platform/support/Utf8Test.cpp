/*
 * The tests decode UTF-8 one code point at a time and compare the results with a table of intact
 * and damaged byte strings. The caller owns the offset, and each call moves it past the bytes it
 * used. A second pass over the table checks the flag that tells damage from a real U+FFFD, and
 * is_valid_utf8 has to agree with it.
 */
#include "support/Utf8.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace BPrivate;

struct DecodeCase {
	const char* name;
	std::string bytes;
	std::vector<uint32> codePoints;
};

// Some literals are split because a hex escape takes in every hex digit after it, so "\x80b" would
// be read as one escape. Bytes that cannot begin a valid sequence are replaced one by one: E0 80
// 80 gives three replacements, while the valid start E2 82 gives one.
const DecodeCase kCases[] = {
	{"ascii", "Hi\t", {'H', 'i', '\t'}},
	{"two bytes", "\xC3\xA9", {0xE9}},
	{"three bytes", "\xE2\x82\xAC", {0x20AC}},
	{"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
	{"the last code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
	{"a stray continuation byte",
		"a\x80"
		"b",
		{'a', 0xFFFD, 'b'}},
	{"an impossible byte",
		"\xFF"
		"a",
		{0xFFFD, 'a'}},
	{"an overlong two-byte form", "\xC0\x80", {0xFFFD, 0xFFFD}},
	{"an overlong three-byte form", "\xE0\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
	{"a surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
	{"past U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
	// The valid start of a sequence is one replacement; the byte that broke it decodes anew.
	{"a sequence broken by ascii",
		"\xE2\x82"
		"A",
		{0xFFFD, 'A'}},
	{"a sequence cut by the end", "x\xE2\x82", {'x', 0xFFFD}},
	{"a lone lead byte at the end", "\xF0", {0xFFFD}},
	{"a nul byte", std::string("a\0b", 3), {'a', 0, 'b'}},
};

TEST(Utf8Test, DecodesWellFormedAndDamagedText)
{
	for (const DecodeCase& test : kCases) {
		std::vector<uint32> decoded;
		size_t offset = 0;
		while (offset < test.bytes.size()) {
			size_t before = offset;
			decoded.push_back(decode_utf8(test.bytes.data(), test.bytes.size(), &offset));
			// Without progress on each call this loop would never end, so the check has to stop
			// the test.
			ASSERT_GT(offset, before) << test.name;
			ASSERT_LE(offset, test.bytes.size()) << test.name;
		}
		EXPECT_EQ(decoded, test.codePoints) << test.name;
	}
}

TEST(Utf8Test, TellsDamageFromTheReplacementCharacter)
{
	// In the table, every U+FFFD stands for damage.
	for (const DecodeCase& test : kCases) {
		bool damaged = false;
		size_t offset = 0;
		while (offset < test.bytes.size()) {
			bool wellFormed = true;
			uint32 codePoint
				= decode_utf8(test.bytes.data(), test.bytes.size(), &offset, &wellFormed);
			// This comparison holds only because no row of the table contains an intact U+FFFD.
			EXPECT_EQ(wellFormed, codePoint != kReplacementCharacter) << test.name;
			damaged = damaged || !wellFormed;
		}
		EXPECT_EQ(is_valid_utf8(test.bytes), !damaged) << test.name;
	}

	const std::string replacement = "a\xEF\xBF\xBD";
	size_t offset = 1;
	// Starting at false shows that the decoder sets the flag on success too.
	bool wellFormed = false;
	EXPECT_EQ(decode_utf8(replacement.data(), replacement.size(), &offset, &wellFormed),
		kReplacementCharacter);
	EXPECT_TRUE(wellFormed);
	EXPECT_TRUE(is_valid_utf8(replacement));
	EXPECT_FALSE(is_valid_utf8("a\xEF\xBF"));
	EXPECT_TRUE(is_valid_utf8(""));
}

TEST(Utf8Test, NeverReadsPastTheLength)
{
	// The buffer holds a whole sequence, but the length given cuts it.
	const char bytes[] = "\xE2\x82\xAC";
	size_t offset = 0;
	// Both remaining bytes are used up as one replacement, and the third byte is not looked at.
	EXPECT_EQ(decode_utf8(bytes, 2, &offset), kReplacementCharacter);
	EXPECT_EQ(offset, 2u);
}

} // namespace
