/*
 * DecodeSequence reads one sequence, advancing *offset as it accepts bytes, and decode_utf8 judges
 * from its result and the distance moved whether the input was damaged; is_valid_utf8 repeats that
 * until the first damage or the end.
 */
#include "Utf8.h"

namespace BPrivate {

namespace {

uint32
DecodeSequence(const char* text, size_t length, size_t* offset)
{
	const uint8* bytes = reinterpret_cast<const uint8*>(text);
	size_t start = *offset;
	uint8 lead = bytes[start];
	*offset = start + 1;
	if (lead < 0x80)
		return lead;

	int32 count;
	uint32 codePoint;
	// The range the second byte must lie in excludes overlong forms, surrogates and values
	// past U+10FFFF.
	uint8 low = 0x80;
	uint8 high = 0xBF;
	// C0 and C1 could start only overlong forms and F5 to FF exceed U+10FFFF, so they end in the
	// last branch with stray continuation bytes.
	if (lead >= 0xC2 && lead <= 0xDF) {
		count = 1;
		codePoint = lead & 0x1F;
	} else if (lead >= 0xE0 && lead <= 0xEF) {
		count = 2;
		codePoint = lead & 0x0F;
		if (lead == 0xE0)
			low = 0xA0;
		else if (lead == 0xED)
			high = 0x9F;
	} else if (lead >= 0xF0 && lead <= 0xF4) {
		count = 3;
		codePoint = lead & 0x07;
		if (lead == 0xF0)
			low = 0x90;
		else if (lead == 0xF4)
			high = 0x8F;
	} else
		return kReplacementCharacter;

	for (int32 i = 0; i < count; i++) {
		size_t position = start + 1 + i;
		if (position >= length)
			return kReplacementCharacter;
		// A refused byte is not passed: E2 82 41 gives U+FFFD with *offset two on, and 41 then
		// decodes as A.
		uint8 next = bytes[position];
		if (next < low || next > high)
			return kReplacementCharacter;
		low = 0x80;
		high = 0xBF;
		// E2 82 AC builds 0x2, 0x82, then 0x20AC.
		codePoint = codePoint << 6 | (next & 0x3F);
		*offset = position + 1;
	}
	return codePoint;
}

} // namespace

uint32
decode_utf8(const char* text, size_t length, size_t* offset, bool* wellFormed)
{
	size_t start = *offset;
	uint32 codePoint = DecodeSequence(text, length, offset);
	if (wellFormed != nullptr) {
		// Damage always gives U+FFFD; the character itself is the only three bytes that do.
		*wellFormed = codePoint != kReplacementCharacter
			|| (*offset - start == 3 && static_cast<uint8>(text[start]) == 0xEF);
	}
	return codePoint;
}

bool
is_valid_utf8(std::string_view text)
{
	size_t offset = 0;
	while (offset < text.size()) {
		bool wellFormed;
		decode_utf8(text.data(), text.size(), &offset, &wellFormed);
		if (!wellFormed)
			return false;
	}
	return true;
}

} // namespace BPrivate
