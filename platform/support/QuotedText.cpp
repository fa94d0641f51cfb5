/*
 * Walks the input one decoded code point at a time, using the start and end offsets of each to
 * copy its original bytes or to escape them.
 */
#include "QuotedText.h"

#include <SupportDefs.h>

#include "Utf8.h"

namespace BPrivate {

namespace {

const char kHexDigits[] = "0123456789abcdef";

bool
IsControl(uint32 codePoint)
{
	return codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F);
}

} // namespace

std::string
quoted_text(std::string_view bytes)
{
	std::string text = "\"";
	size_t offset = 0;
	while (offset < bytes.size()) {
		size_t start = offset;
		bool wellFormed;
		uint32 codePoint = decode_utf8(bytes.data(), bytes.size(), &offset, &wellFormed);
		if (codePoint == '"' || codePoint == '\\') {
			text += '\\';
			text += char(codePoint);
		} else if (codePoint == '\n') {
			text += "\\n";
		} else if (codePoint == '\t') {
			text += "\\t";
		} else if (codePoint == '\r') {
			text += "\\r";
		} else if (!wellFormed || IsControl(codePoint)) {
			// Escapes show bytes, not code points: the well-formed U+009F takes two bytes and
			// comes out as \xc2\x9f, while a stray 0x9F byte gives just \x9f.
			for (size_t i = start; i < offset; i++) {
				uint8 byte = uint8(bytes[i]);
				text += "\\x";
				text += kHexDigits[byte >> 4];
				text += kHexDigits[byte & 0x0F];
			}
		} else {
			text.append(bytes.data() + start, offset - start);
		}
	}
	text += '"';
	return text;
}

} // namespace BPrivate
