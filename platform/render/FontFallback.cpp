#include "FontFallback.h"

#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include <fontconfig/fontconfig.h>

#include "Fontconfig.h"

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

// With the lock held. Null when fontconfig cannot sort.
FcFontSet*
SortedFonts(const FontFace& primary)
{
	if (!start_fontconfig())
		return nullptr;
	FcPattern* pattern = FcPatternCreate();
	if (pattern == nullptr)
		return nullptr;
	FcPatternAddString(pattern, FC_FAMILY,
		reinterpret_cast<const FcChar8*>(primary.FamilyName().c_str()));
	if (!primary.StyleName().empty()) {
		FcPatternAddString(pattern, FC_STYLE,
			reinterpret_cast<const FcChar8*>(primary.StyleName().c_str()));
	}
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

// With the lock held.
const FontFace*
Choose(Fallbacks& state, PrimaryFallbacks& primary, uint32 codePoint)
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
		if (face != nullptr && face->DrawsAtAnySize() && face->HasCharacter(codePoint))
			return face;
	}
	return nullptr;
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
		auto [entry, added] = state.primaries.try_emplace(primary.Id());
		PrimaryFallbacks& fallbacks = entry->second;
		if (added)
			fallbacks.fonts = SortedFonts(primary);
		auto found = fallbacks.chosen.find(codePoint);
		if (found != fallbacks.chosen.end())
			return found->second != nullptr ? *found->second : primary;
		const FontFace* face = Choose(state, fallbacks, codePoint);
		if (fallbacks.chosen.size() >= kMaxRememberedCharacters)
			fallbacks.chosen.clear();
		fallbacks.chosen.emplace(codePoint, face);
		return face != nullptr ? *face : primary;
	} catch (const std::bad_alloc&) {
		// Out of memory the character shows as missing rather than failing the whole text.
		return primary;
	}
}

} // namespace BPrivate
