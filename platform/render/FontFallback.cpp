#include "FontFallback.h"

#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include <fontconfig/fontconfig.h>

#include "Fontconfig.h"
#include "Graphemes.h"

namespace BPrivate {

namespace {

// The most characters remembered per font before the memory starts over: enough for any
// script's text, and a bound against text that walks all of Unicode.
constexpr size_t kMaxRememberedCharacters = 16384;

struct PrimaryFallbacks {
	// fontconfig's fonts for the primary's family and style, best first, each adding coverage
	// the ones before it lack; null when fontconfig had none.
	FcFontSet* fonts = nullptr;
	// The chosen face per character; null for "no font has it".
	std::unordered_map<uint32, const FontFace*> chosen;
};

struct Fallbacks {
	std::mutex lock;
	// By FontFace::Id of the primary. Ids are never reused, so an entry of a closed face is
	// only never asked again.
	std::unordered_map<uint32, PrimaryFallbacks> primaries;
	// By path and face index: each file opened once.
	std::unordered_map<std::string, std::shared_ptr<FontFace>> faces;
};

// Never destroyed: windows may draw text while the process exits.
Fallbacks&
SharedFallbacks()
{
	static Fallbacks* sFallbacks = new Fallbacks;
	return *sFallbacks;
}

// The key of the emoji fonts' entry in Fallbacks::primaries, which no face has.
constexpr uint32 kEmojiFonts = 0;

// With the lock held. fontconfig's order of fonts for family and style (when not empty), colour
// fonts first when color; null when fontconfig cannot sort.
FcFontSet*
SortedFonts(const std::string& family, const std::string& style, bool color)
{
	if (!start_fontconfig())
		return nullptr;
	FcPattern* pattern = FcPatternCreate();
	if (pattern == nullptr)
		return nullptr;
	FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
	if (!style.empty())
		FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
	if (color)
		FcPatternAddBool(pattern, FC_COLOR, FcTrue);
	FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result = FcResultNoMatch;
	FcFontSet* fonts = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
	FcPatternDestroy(pattern);
	return fonts;
}

// A bitmap font draws at the sizes of its strikes only; text is drawn at any size.
bool
IsScalable(FcPattern* font)
{
	FcBool scalable = FcFalse;
	return FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable == FcTrue;
}

// With the lock held. The face of font, opened on first use; null when it does not open.
const FontFace*
OpenFace(Fallbacks& state, FcPattern* font)
{
	FcChar8* file = nullptr;
	if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
		return nullptr;
	int index = 0;
	FcPatternGetInteger(font, FC_INDEX, 0, &index);
	const char* path = reinterpret_cast<const char*>(file);
	std::string key = std::string(path) + '\n' + std::to_string(index);
	auto found = state.faces.find(key);
	if (found != state.faces.end())
		return found->second.get();
	std::shared_ptr<FontFace> face;
	// A font that does not open is remembered as null, so that it is not tried again.
	FontFace::Open(path, &face, index);
	return state.faces.emplace(key, std::move(face)).first->second.get();
}

// With the lock held. The first font of primary's order that has codePoint; with colorOnly, the
// first colour font.
const FontFace*
Choose(Fallbacks& state, PrimaryFallbacks& primary, uint32 codePoint, bool colorOnly = false)
{
	if (primary.fonts == nullptr)
		return nullptr;
	for (int i = 0; i < primary.fonts->nfont; i++) {
		FcPattern* font = primary.fonts->fonts[i];
		FcCharSet* characters = nullptr;
		if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch
			|| !FcCharSetHasChar(characters, codePoint) || !IsScalable(font)) {
			continue;
		}
		const FontFace* face = OpenFace(state, font);
		// fontconfig calls a colour bitmap font scalable; one of monochrome bitmaps that
		// slipped through cannot draw at the text's size.
		if (face != nullptr && face->DrawsAtAnySize() && face->HasCharacter(codePoint)
			&& (!colorOnly || face->HasColor())) {
			return face;
		}
	}
	return nullptr;
}

// With the lock held. The remembered or new choice for codePoint among the fonts of key (a
// primary's id, or kEmojiFonts); null for none.
const FontFace*
Remembered(Fallbacks& state, const FontFace* primary, uint32 codePoint)
{
	uint32 key = primary != nullptr ? primary->Id() : kEmojiFonts;
	auto [entry, added] = state.primaries.try_emplace(key);
	PrimaryFallbacks& fallbacks = entry->second;
	if (added) {
		// fontconfig's generic family of emoji fonts, as its own configuration names them.
		fallbacks.fonts = primary != nullptr
			? SortedFonts(primary->FamilyName(), primary->StyleName(), false)
			: SortedFonts("emoji", std::string(), true);
	}
	auto found = fallbacks.chosen.find(codePoint);
	if (found != fallbacks.chosen.end())
		return found->second;
	const FontFace* face = Choose(state, fallbacks, codePoint, primary == nullptr);
	if (fallbacks.chosen.size() >= kMaxRememberedCharacters)
		fallbacks.chosen.clear();
	fallbacks.chosen.emplace(codePoint, face);
	return face;
}

bool
HasAll(const FontFace& face, const uint32* characters, size_t count)
{
	for (size_t i = 0; i < count; i++) {
		if (!is_default_ignorable(characters[i]) && !face.HasCharacter(characters[i]))
			return false;
	}
	return true;
}

} // namespace

const FontFace&
fallback_face(const FontFace& primary, uint32 codePoint)
{
	if (primary.HasCharacter(codePoint))
		return primary;

	Fallbacks& state = SharedFallbacks();
	std::lock_guard<std::mutex> locker(state.lock);
	try {
		const FontFace* face = Remembered(state, &primary, codePoint);
		return face != nullptr ? *face : primary;
	} catch (const std::bad_alloc&) {
		// Out of memory the character shows as missing rather than failing the whole text.
		return primary;
	}
}

const FontFace*
emoji_face(uint32 codePoint)
{
	Fallbacks& state = SharedFallbacks();
	std::lock_guard<std::mutex> locker(state.lock);
	try {
		return Remembered(state, nullptr, codePoint);
	} catch (const std::bad_alloc&) {
		return nullptr;
	}
}

const FontFace&
cluster_face(const FontFace& primary, const uint32* characters, size_t count)
{
	if (count == 0)
		return primary;
	if (is_emoji_cluster(characters, count)) {
		const FontFace* emoji = emoji_face(characters[0]);
		if (emoji != nullptr && HasAll(*emoji, characters, count))
			return *emoji;
	}
	const FontFace& base = fallback_face(primary, characters[0]);
	if (count == 1 || HasAll(base, characters, count))
		return base;
	if (&base != &primary && HasAll(primary, characters, count))
		return primary;
	// The first font chosen for one of the other characters that has them all.
	for (size_t i = 1; i < count; i++) {
		if (is_default_ignorable(characters[i]))
			continue;
		const FontFace& face = fallback_face(primary, characters[i]);
		if (HasAll(face, characters, count))
			return face;
	}
	return base;
}

} // namespace BPrivate
