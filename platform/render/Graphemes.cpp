#include "Graphemes.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <new>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace BPrivate {

namespace {

struct BreakIteratorCloser {
	void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// One iterator a thread, made on first use: opening one costs more than breaking a line.
UBreakIterator*
CharacterBreaks()
{
	thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> sIterator;
	if (sIterator == nullptr) {
		UErrorCode status = U_ZERO_ERROR;
		sIterator.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
		if (U_FAILURE(status))
			sIterator.reset();
	}
	return sIterator.get();
}

bool
Has(uint32 codePoint, UProperty property)
{
	return u_hasBinaryProperty(UChar32(codePoint), property);
}

} // namespace

std::vector<size_t>
grapheme_clusters(const std::vector<uint32>& characters)
{
	std::vector<size_t> starts;
	// Below U+0300 (the combining marks) every character is a cluster of its own: most Latin
	// text needs no more rules than that.
	if (std::all_of(characters.begin(), characters.end(), [](uint32 c) { return c < 0x300; })) {
		starts.resize(characters.size() + 1);
		std::iota(starts.begin(), starts.end(), size_t(0));
		return starts;
	}
	// ICU breaks UTF-16: each unit remembers the character it belongs to.
	std::vector<UChar> units;
	std::vector<size_t> characterOf;
	units.reserve(characters.size());
	characterOf.reserve(characters.size() + 1);
	for (size_t i = 0; i < characters.size(); i++) {
		UChar32 codePoint = UChar32(characters[i]);
		if (codePoint > 0x10FFFF || U_IS_SURROGATE(codePoint))
			codePoint = 0xFFFD;
		if (U_IS_BMP(codePoint)) {
			units.push_back(UChar(codePoint));
			characterOf.push_back(i);
		} else {
			units.push_back(U16_LEAD(codePoint));
			units.push_back(U16_TRAIL(codePoint));
			characterOf.push_back(i);
			characterOf.push_back(i);
		}
	}
	characterOf.push_back(characters.size());

	UBreakIterator* iterator = CharacterBreaks();
	UErrorCode status = U_ZERO_ERROR;
	if (iterator != nullptr && !units.empty())
		ubrk_setText(iterator, units.data(), int32_t(units.size()), &status);
	if (iterator == nullptr || units.empty() || U_FAILURE(status)) {
		// Without ICU's rules every character stands alone.
		for (size_t i = 0; i < characters.size(); i++)
			starts.push_back(i);
		starts.push_back(characters.size());
		return starts;
	}
	for (int32_t unit = ubrk_first(iterator); unit != UBRK_DONE; unit = ubrk_next(iterator))
		starts.push_back(characterOf[size_t(unit)]);
	ubrk_setText(iterator, nullptr, 0, &status);
	return starts;
}

bool
is_emoji_cluster(const uint32* characters, size_t count)
{
	// Below U+00A9 (the copyright sign) no character is an emoji but as a keycap's base.
	if (count == 0 || (count == 1 && characters[0] < 0xA9))
		return false;
	uint32 base = characters[0];
	bool pictographs = Has(base, UCHAR_EXTENDED_PICTOGRAPHIC);
	bool joined = false;
	for (size_t i = 1; i < count; i++) {
		uint32 codePoint = characters[i];
		if (codePoint == 0xFE0E && i == 1)
			return false;
		if (codePoint == 0xFE0F || codePoint == 0x20E3)
			return true;
		if (Has(codePoint, UCHAR_EMOJI_MODIFIER) && Has(base, UCHAR_EMOJI_MODIFIER_BASE))
			return true;
		// A tag sequence: a flag of a region (a black flag and tags).
		if (codePoint >= 0xE0020 && codePoint <= 0xE007F && pictographs)
			return true;
		if (codePoint == 0x200D)
			joined = true;
		else if (joined && pictographs && Has(codePoint, UCHAR_EXTENDED_PICTOGRAPHIC))
			return true;
	}
	return Has(base, UCHAR_EMOJI_PRESENTATION) || Has(base, UCHAR_REGIONAL_INDICATOR);
}

bool
is_default_ignorable(uint32 codePoint)
{
	return codePoint == 0x200C || codePoint == 0x200D
		|| (codePoint >= 0xFE00 && codePoint <= 0xFE0F)
		|| (codePoint >= 0xE0000 && codePoint <= 0xE0FFF);
}

} // namespace BPrivate
