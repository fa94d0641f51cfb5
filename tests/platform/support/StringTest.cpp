/*
 * The tests check BString against tables of searches, replacements, copied ranges and removals,
 * and then against arguments that are null, out of range or part of the string itself. Each table
 * row works on a fresh string, so rows do not affect each other. The same rules come back
 * throughout: offsets and lengths are clamped to the text, a null pointer acts as an empty string,
 * and a NUL never becomes part of the content.
 */
#include <String.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The field last is the result of FindLast, which is called without an offset, so rows that differ
// only in fromOffset share it.
struct FindCase {
	const char* text;
	const char* pattern;
	int32 fromOffset;
	int32 first;
	int32 last;
};

// A negative offset searches from 0, and one at or past the end finds nothing. Matches may
// overlap: "aa" in "aaaa" is found at 1 when the search starts at 1, and its last match is at 2.
const FindCase kFindCases[] = {
	{"abcabc", "bc", 0, 1, 4},
	{"abcabc", "bc", 1, 1, 4},
	{"abcabc", "bc", 2, 4, 4},
	{"abcabc", "bc", 5, B_ERROR, 4},
	{"abcabc", "bc", 6, B_ERROR, 4},
	{"abcabc", "bc", 1000, B_ERROR, 4},
	{"abcabc", "bc", -5, 1, 4},
	{"abcabc", "abcabc", 0, 0, 0},
	{"abcabc", "abcabcd", 0, B_ERROR, B_ERROR},
	{"abcabc", "x", 0, B_ERROR, B_ERROR},
	{"aaaa", "aa", 0, 0, 2},
	{"aaaa", "aa", 1, 1, 2},
	{"", "a", 0, B_ERROR, B_ERROR},
	// An empty or missing pattern matches nowhere, so a loop stepping by its length ends.
	{"abc", "", 0, B_ERROR, B_ERROR},
	{"abc", nullptr, 0, B_ERROR, B_ERROR},
};

TEST(BStringTest, FindFirstAndLastFollowTheTable)
{
	for (const FindCase& test : kFindCases) {
		// A null pattern is printed as "(null)", because adding a null pointer to a std::string is
		// undefined.
		SCOPED_TRACE(std::string("text \"") + test.text + "\" pattern "
			+ (test.pattern != nullptr ? test.pattern : "(null)") + " from "
			+ std::to_string(test.fromOffset));
		BString text(test.text);
		EXPECT_EQ(test.first, text.FindFirst(test.pattern, test.fromOffset));
		EXPECT_EQ(test.last, text.FindLast(test.pattern));
	}
}

TEST(BStringTest, FindCharacterClampsOffsetAndNeverMatchesNul)
{
	BString text("a.b.c");
	EXPECT_EQ(1, text.FindFirst('.'));
	EXPECT_EQ(3, text.FindFirst('.', 2));
	EXPECT_EQ(1, text.FindFirst('.', -100));
	// The dots are at 1 and 3, so a search from 4 finds none.
	EXPECT_EQ(B_ERROR, text.FindFirst('.', 4));
	EXPECT_EQ(B_ERROR, text.FindFirst('.', 1 << 30));
	EXPECT_EQ(3, text.FindLast('.'));
	EXPECT_EQ(B_ERROR, text.FindLast('x'));
	// The terminator after the last character must not count as a match.
	EXPECT_EQ(B_ERROR, text.FindFirst('\0'));
	EXPECT_EQ(B_ERROR, text.FindLast('\0'));
}

struct ReplaceCase {
	const char* text;
	const char* pattern;
	const char* with;
	int32 fromOffset;
	const char* expected;
};

// With offset 2 the dash at 1 stays and the one at 3 is replaced. A null replacement removes the
// matches, just as an empty one does. In "aaa" the pattern "aa" matches once and leaves the last
// letter, which gives "ba".
const ReplaceCase kReplaceCases[] = {
	{"a-b-c", "-", "+", 0, "a+b+c"},
	{"a-b-c", "-", "--", 0, "a--b--c"},
	{"a-b-c", "-", "", 0, "abc"},
	{"a-b-c", "-", nullptr, 0, "abc"},
	{"a-b-c", "-", "+", 2, "a-b+c"},
	{"a-b-c", "-", "+", 4, "a-b-c"},
	{"a-b-c", "-", "+", 100, "a-b-c"},
	{"a-b-c", "-", "+", -3, "a+b+c"},
	// Matches do not overlap and a replacement is not searched again.
	{"aaaa", "aa", "b", 0, "bb"},
	{"aaa", "aa", "b", 0, "ba"},
	{"aaa", "a", "aa", 0, "aaaaaa"},
	{"abab", "ab", "abab", 0, "abababab"},
	{"abc", "", "x", 0, "abc"},
	{"abc", nullptr, "x", 0, "abc"},
	{"abc", "abcd", "x", 0, "abc"},
	{"", "a", "b", 0, ""},
	{"abc", "abc", "", 0, ""},
};

TEST(BStringTest, ReplaceAllFollowsTheTable)
{
	for (const ReplaceCase& test : kReplaceCases) {
		SCOPED_TRACE(
			std::string("text \"") + test.text + "\" from " + std::to_string(test.fromOffset));
		BString text(test.text);
		text.ReplaceAll(test.pattern, test.with, test.fromOffset);
		EXPECT_STREQ(test.expected, text.String());
		// Comparing the length as well catches a stored length that no longer fits the text, which
		// a comparison up to the NUL would miss.
		EXPECT_EQ(int32(strlen(test.expected)), text.Length());
	}
}

TEST(BStringTest, ReplaceAllAcceptsArgumentsPointingIntoItself)
{
	BString text("xyxy");
	// The pattern is the "xy" at offset 2 and the replacement is the whole "xyxy", both inside the
	// string being changed. Two matches of four characters each give eight, provided that neither
	// argument changes while the result is built.
	text.ReplaceAll(text.String() + 2, text.String(), 0);
	EXPECT_STREQ("xyxyxyxy", text.String());
}

TEST(BStringTest, ReplaceAllCharactersStartsAtTheOffsetAndRefusesNul)
{
	BString text("a.b.c");
	// The dot at 1 lies before the offset and stays.
	text.ReplaceAll('.', '/', 2);
	EXPECT_STREQ("a.b/c", text.String());
	text.ReplaceAll('.', '/', -1);
	EXPECT_STREQ("a/b/c", text.String());
	// A NUL in the middle would cut the text short, so the call must change nothing.
	text.ReplaceAll('/', '\0');
	EXPECT_STREQ("a/b/c", text.String());
	EXPECT_EQ(5, text.Length());
}

// A negative start uses up part of the length: from -2 with length 4 the range covers -2 to 1, and
// only "he" lies in the string. Start plus length may exceed an int32, as with 6 and INT32_MAX,
// and must still give the rest of the text.
struct RangeCase {
	int32 fromOffset;
	int32 length;
	const char* expected;
};

// Taken from "hello world".
const RangeCase kRangeCases[] = {
	{0, 5, "hello"},
	{6, 5, "world"},
	{6, 100, "world"},
	{6, INT32_MAX, "world"},
	{10, 1, "d"},
	{11, 1, ""},
	{12, 1, ""},
	{INT32_MAX, INT32_MAX, ""},
	{0, 0, ""},
	{3, -1, ""},
	{-2, 4, "he"},
	{-10, 4, ""},
	{INT32_MIN, INT32_MAX, ""},
	{0, 11, "hello world"},
};

TEST(BStringTest, CopyIntoClampsTheRangeToTheString)
{
	const BString source("hello world");
	for (const RangeCase& test : kRangeCases) {
		SCOPED_TRACE(
			"from " + std::to_string(test.fromOffset) + " length " + std::to_string(test.length));
		// The earlier content shows that an empty range clears the target instead of leaving it as
		// it was.
		BString into("previous");
		EXPECT_EQ(&into, &source.CopyInto(into, test.fromOffset, test.length));
		EXPECT_STREQ(test.expected, into.String());

		// Sixteen bytes are more than the longest result of 11, so the byte after the copy can be
		// inspected in every row.
		std::vector<char> buffer(16, '#');
		source.CopyInto(buffer.data(), test.fromOffset, test.length);
		size_t count = strlen(test.expected);
		EXPECT_EQ(std::string(test.expected), std::string(buffer.data(), count));
		// Nothing is written past the copied bytes, not even a NUL.
		EXPECT_EQ('#', buffer[count]);
	}
}

TEST(BStringTest, CopyIntoItselfKeepsTheRange)
{
	BString text("hello world");
	// Source and target are one object, so the range has to be read before the text is replaced.
	text.CopyInto(text, 6, 5);
	EXPECT_STREQ("world", text.String());
	// There is no result to compare; the call only has to return without touching the null buffer.
	text.CopyInto(nullptr, 0, 3);
}

// Clamping works as for copying: from -2 with length 3 only index 0 is inside, so just the "a"
// goes. A range that ends before the string, such as -5 with length 3, removes nothing.
struct RemoveCase {
	int32 from;
	int32 length;
	const char* expected;
};

// Taken from "abcdef".
const RemoveCase kRemoveCases[] = {
	{0, 2, "cdef"},
	{2, 2, "abef"},
	{4, 100, "abcd"},
	{4, INT32_MAX, "abcd"},
	{6, 1, "abcdef"},
	{100, 1, "abcdef"},
	{2, 0, "abcdef"},
	{2, -3, "abcdef"},
	{-2, 3, "bcdef"},
	{-5, 3, "abcdef"},
	{INT32_MIN, INT32_MAX, "abcdef"},
	{0, 6, ""},
};

TEST(BStringTest, RemoveClampsTheRangeToTheString)
{
	for (const RemoveCase& test : kRemoveCases) {
		SCOPED_TRACE(
			"from " + std::to_string(test.from) + " length " + std::to_string(test.length));
		BString text("abcdef");
		text.Remove(test.from, test.length);
		EXPECT_STREQ(test.expected, text.String());
	}
}

TEST(BStringTest, TruncateOnlyShortens)
{
	BString text("abcdef");
	text.Truncate(10);
	EXPECT_STREQ("abcdef", text.String());
	text.Truncate(3);
	EXPECT_STREQ("abc", text.String());
	// A negative length acts as 0 and empties the string.
	text.Truncate(-1);
	EXPECT_STREQ("", text.String());
	EXPECT_TRUE(text.IsEmpty());
}

TEST(BStringTest, BuildingStopsAtNulAndMaxLength)
{
	const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
	EXPECT_EQ(2, BString(bytes).Length());
	// The length of 5 is only an upper bound, since the NUL at index 2 ends the text first.
	EXPECT_EQ(2, BString(bytes, 5).Length());
	EXPECT_STREQ("a", BString(bytes, 1).String());
	EXPECT_STREQ("", BString(bytes, 0).String());
	EXPECT_STREQ("", BString(bytes, -4).String());

	// maxLength bounds the read: the source need not be NUL-terminated.
	const char unterminated[] = {'x', 'y', 'z'};
	EXPECT_STREQ("xy", BString(unterminated, 2).String());
	BString appended("w");
	appended.Append(unterminated, 3);
	EXPECT_STREQ("wxyz", appended.String());
	// A negative length adds nothing and must not be taken as "up to the NUL", because this array
	// has none.
	appended.Append(unterminated, -1);
	EXPECT_STREQ("wxyz", appended.String());
}

TEST(BStringTest, NullArgumentsActAsEmpty)
{
	BString text(nullptr);
	EXPECT_STREQ("", text.String());
	EXPECT_EQ(0, text.Length());
	EXPECT_STREQ("", BString(nullptr, 10).String());

	text = "abc";
	text += static_cast<const char*>(nullptr);
	text.Prepend(nullptr);
	text.Append(nullptr, 5);
	EXPECT_STREQ("abc", text.String());
	EXPECT_FALSE(text == static_cast<const char*>(nullptr));

	text.SetTo(nullptr);
	EXPECT_STREQ("", text.String());
	// Null compares equal to an empty string but, as shown above, not to "abc".
	EXPECT_TRUE(text == static_cast<const char*>(nullptr));
	text = static_cast<const char*>(nullptr);
	EXPECT_TRUE(text.IsEmpty());
}

TEST(BStringTest, NulCharacterAddsNothing)
{
	BString text("ab");
	text += '\0';
	EXPECT_EQ(2, text.Length());
	// Assigning a NUL leaves an empty string, not one that holds a single zero byte.
	text = '\0';
	EXPECT_EQ(0, text.Length());
	text = 'q';
	EXPECT_STREQ("q", text.String());
}

TEST(BStringTest, SetToAndPrependAcceptTheirOwnCharacters)
{
	BString text("hello");
	// The argument points into the text that is being replaced, so it has to be copied before that
	// storage is overwritten or released.
	text.SetTo(text.String() + 2);
	EXPECT_STREQ("llo", text.String());
	text.Prepend(text.String());
	EXPECT_STREQ("llollo", text.String());
	// Two characters from offset 1 of "llollo" are "lo".
	text.SetTo(text.String() + 1, 2);
	EXPECT_STREQ("lo", text.String());
	text += text;
	EXPECT_STREQ("lolo", text.String());
	const BString& alias = text;
	// Through the reference this is a self-assignment, which has to keep the text.
	text = alias;
	EXPECT_STREQ("lolo", text.String());
}

TEST(BStringTest, ByteAtOutsideTheStringIsNul)
{
	BString text("ab");
	EXPECT_EQ('a', text[0]);
	EXPECT_EQ('b', text.ByteAt(1));
	// Index 2 equals the length and gives NUL, as do negative and very large indexes.
	EXPECT_EQ('\0', text[2]);
	EXPECT_EQ('\0', text[-1]);
	EXPECT_EQ('\0', text.ByteAt(INT32_MAX));
}

TEST(BStringTest, CompareOrdersBytesAsUnsigned)
{
	BString plain("z");
	// The first byte, 0xC3, is 195 unsigned and sorts after 'z' at 122. As a signed char it would
	// be -61 and sort before it.
	BString high("\xc3\xa9");
	EXPECT_LT(plain.Compare(high), 0);
	EXPECT_GT(high.Compare(plain), 0);
	EXPECT_TRUE(plain < high);
	EXPECT_EQ(0, BString("abc").Compare(BString("abc")));
	EXPECT_LT(BString("ab").Compare(BString("abc")), 0);
	EXPECT_TRUE(BString("abc") != "abd");
	EXPECT_TRUE(BString("abc") == BString("abc"));
}

TEST(BStringTest, MovedFromStringIsEmpty)
{
	BString source("a long enough text to live outside the small buffer");
	BString moved(std::move(source));
	EXPECT_STREQ("a long enough text to live outside the small buffer", moved.String());
	// Reading a moved-from object is intended here: BString has to leave it empty, not just in
	// some valid state.
	EXPECT_STREQ("", source.String());
	// The emptied string has to accept a new value again.
	source = std::move(moved);
	EXPECT_EQ(0, moved.Length());
	EXPECT_EQ(std::string_view("a long enough text to live outside the small buffer"),
		source.View());
}

} // namespace
