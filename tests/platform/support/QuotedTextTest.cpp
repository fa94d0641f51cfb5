/*
 * Checks that quoted_text puts its input in double quotes, keeps printable ASCII and well-formed
 * UTF-8, and escapes quotes, backslashes, control characters and malformed bytes.
 */
#include "support/QuotedText.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct QuoteCase {
	const char* name;
	std::string bytes;
	std::string quoted;
};

// Bytes containing a NUL need an explicit length, or the string would end there. In a broken
// sequence only the bad bytes are escaped: e2 82 becomes two escapes and the Z after it stays.
const QuoteCase kCases[] = {
	{"plain text", "volume 3", "\"volume 3\""},
	{"quotes and backslashes", "say \"a\\b\"", "\"say \\\"a\\\\b\\\"\""},
	{"the named controls", "a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
	{"a nul and an escape", std::string("\0\x1b[2J", 5), "\"\\x00\\x1b[2J\""},
	{"delete", "\x7f", "\"\\x7f\""},
	// C1 controls are whole UTF-8 characters, but terminals act on them.
	{"a C1 control", "\xc2\x9b[1m", "\"\\xc2\\x9b[1m\""},
	{"well-formed non-ASCII", "caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
	{"the replacement character itself", "\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
	{"a byte that is no UTF-8", "a\xffz", "\"a\\xffz\""},
	{"a sequence broken by ASCII", "\xe2\x82Z", "\"\\xe2\\x82Z\""},
	{"a sequence cut by the end", "x\xf0\x9f", "\"x\\xf0\\x9f\""},
	{"an overlong slash", "\xc0\xaf", "\"\\xc0\\xaf\""},
	{"nothing", "", "\"\""},
};

TEST(QuotedTextTest, EscapesWhatCouldActOnATerminal)
{
	for (const QuoteCase& test : kCases)
		EXPECT_EQ(BPrivate::quoted_text(test.bytes), test.quoted) << test.name;
}

} // namespace
