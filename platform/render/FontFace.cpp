/*
 * Finds font files through fontconfig, opens each one twice, in FreeType for rasterising and in
 * HarfBuzz for shaping, and turns glyphs into coverage or colour pixels. Find resolves a family to
 * a path and face index and passes them to Open, which builds the FontFace. Metrics and Rasterize
 * set the FreeType face's size through _SetSize when they need it, and must keep sFreeTypeLock
 * until they have read the results, because size and glyph slot are state shared by all users of
 * the face. The shaping font is made immutable at creation and is used without that lock.
 */
#include "FontFace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <new>
#include <strings.h>
#include <sys/stat.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include "Fontconfig.h"
#include "GlyphScale.h"

namespace BPrivate {

namespace {

// FreeType's library and faces are not thread-safe; every use of them holds this lock.
std::mutex sFreeTypeLock;
// Created by the first Open that needs it and then shared by all faces.
FT_Library sFreeType = nullptr;
std::atomic<uint32> sNextFaceId{1};

// With sFreeTypeLock held.
FT_Library
FreetypeLibrary()
{
	// A failed start leaves the pointer null, so the next call tries again.
	if (sFreeType == nullptr && FT_Init_FreeType(&sFreeType) != 0)
		sFreeType = nullptr;
	return sFreeType;
}

// Generic names are aliases that fontconfig maps to a real font. The match carries the real font's
// name, so comparing families would wrongly reject it.
bool
IsGenericFamily(const char* family)
{
	static const char* const kGeneric[] = {"sans", "sans-serif", "serif", "monospace", "mono"};
	for (const char* name : kGeneric) {
		if (strcasecmp(family, name) == 0)
			return true;
	}
	return false;
}

bool
MatchHasFamily(FcPattern* match, const char* family)
{
	FcChar8* name = nullptr;
	// A font may list several family names, for example in different languages. The loop ends when
	// fontconfig reports no string at index.
	for (int index = 0; FcPatternGetString(match, FC_FAMILY, index, &name) == FcResultMatch;
		 index++) {
		if (strcasecmp(reinterpret_cast<const char*>(name), family) == 0)
			return true;
	}
	return false;
}

// Returns a copy, because the string fontconfig hands out belongs to match and dies with it.
std::string
FirstFamily(FcPattern* match)
{
	FcChar8* name = nullptr;
	if (FcPatternGetString(match, FC_FAMILY, 0, &name) != FcResultMatch)
		return std::string();
	return reinterpret_cast<const char*>(name);
}

// Finds the file of family (and style) with fontconfig: B_OK with *path and the face's *index,
// or B_NAME_NOT_FOUND.
status_t
FindFontFile(const char* family, const char* style, std::string* path, int32* index,
	std::string* offered)
{
	if (!start_fontconfig())
		return B_ERROR;
	FcPattern* pattern = FcPatternCreate();
	if (pattern == nullptr)
		return B_NO_MEMORY;
	FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
	if (style != nullptr)
		FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
	FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
	// fontconfig needs both substitutions, in this order, before FcFontMatch: the first applies
	// the configuration's aliases and rules, the second fills in the properties still unset.
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result = FcResultNoMatch;
	FcPattern* match = FcFontMatch(nullptr, pattern, &result);
	FcPatternDestroy(pattern);
	if (match == nullptr)
		return B_NAME_NOT_FOUND;

	status_t status = B_NAME_NOT_FOUND;
	// FcFontMatch returns the closest font even when the family is not installed. The name it
	// offers is recorded before the check below, so that Find can mention it when the family is
	// refused.
	FcChar8* file = nullptr;
	*offered = FirstFamily(match);
	if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
		&& (IsGenericFamily(family) || MatchHasFamily(match, family))) {
		*path = reinterpret_cast<const char*>(file);
		// Stays 0, the file's first face, if the match has no index.
		int faceIndex = 0;
		FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
		*index = faceIndex;
		status = B_OK;
	}
	FcPatternDestroy(match);
	return status;
}

void
CopyBitmap(const FT_Bitmap& bitmap, Glyph* glyph)
{
	glyph->width = int32(bitmap.width);
	glyph->height = int32(bitmap.rows);
	// Starting from zero means that a pixel mode the switch does not handle yields an empty glyph
	// of the right size.
	glyph->coverage.assign(size_t(glyph->width) * size_t(glyph->height), 0);
	int pitch = bitmap.pitch;
	for (int32 y = 0; y < glyph->height; y++) {
		// A negative pitch stores the rows bottom up.
		const uint8* row = pitch >= 0 ? bitmap.buffer + ptrdiff_t(y) * pitch
									  : bitmap.buffer + ptrdiff_t(glyph->height - 1 - y) * -pitch;
		uint8* target = glyph->coverage.data() + size_t(y) * glyph->width;
		for (int32 x = 0; x < glyph->width; x++) {
			switch (bitmap.pixel_mode) {
				case FT_PIXEL_MODE_GRAY:
					// Other grey depths are stretched to 0..255: with 5 levels, a value of 2
					// becomes 2 * 255 / 4 = 127. The std::max keeps the divisor from being 0.
					target[x] = bitmap.num_grays == 256
						? row[x]
						: uint8(row[x] * 255 / std::max(1, bitmap.num_grays - 1));
					break;
				case FT_PIXEL_MODE_MONO:
					// The leftmost pixel is the top bit of each byte: column 10 is read from byte
					// 1 with mask 0x80 >> 2 = 0x20.
					target[x] = (row[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
					break;
				default:
					break;
			}
		}
	}
}

// A colour bitmap (BGRA, premultiplied) as a colour glyph, scaled by scale.
void
CopyColorBitmap(const FT_GlyphSlot slot, double scale, Glyph* glyph)
{
	const FT_Bitmap& bitmap = slot->bitmap;
	// source only borrows the slot's buffer, which the next glyph load on the face may overwrite,
	// so the caller must still hold the lock.
	ColorBitmap source{bitmap.buffer, int32(bitmap.width), int32(bitmap.rows), bitmap.pitch,
		slot->bitmap_left, slot->bitmap_top};
	scale_color_bitmap(source, scale, glyph);
}

bool
HasTable(FT_Face face, FT_ULong tag)
{
	// With no buffer and a length of 0, FreeType reports the table's size without copying it.
	FT_ULong length = 0;
	return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

// A font for shaping at one unit a font unit, or null when out of memory. HarfBuzz reads
// OpenType and TrueType files itself; any other font FreeType reads (Type 1, say) is shaped
// through HarfBuzz's FreeType functions, which open the file a second time in a FreeType of
// HarfBuzz's own, so that shaping still needs none of this file's lock.
hb_font_t*
CreateShapingFont(const char* path, int32 index)
{
	// A file that cannot be read becomes an empty blob. Its face has no glyphs, so the font takes
	// the FreeType route below.
	hb_blob_t* blob = hb_blob_create_from_file_or_fail(path);
	if (blob == nullptr)
		blob = hb_blob_get_empty();
	hb_face_t* face = hb_face_create(blob, unsigned(index));
	// The face holds its own reference to the blob, and the font one to the face, so the local
	// references can be dropped at once.
	hb_blob_destroy(blob);
	bool openType = hb_face_get_glyph_count(face) > 0;
	hb_font_t* font = hb_font_create(face);
	hb_face_destroy(face);
	// HarfBuzz signals a failed creation by returning its shared empty font rather than null.
	if (font == hb_font_get_empty())
		return nullptr;
	// Scale and pixel size stay unset: positions come out in font units and unhinted (the
	// FreeType functions then work at a size of one 64th of a pixel a unit, unhinted).
	if (!openType)
		hb_ft_font_set_funcs(font);
	// An immutable font can be shared by threads that shape at the same time.
	hb_font_make_immutable(font);
	return font;
}

} // namespace

FontFace::FontFace(FT_FaceRec_* face, hb_font_t* shapingFont, std::string path, int32 index) :
	fFace(face),
	fShapingFont(shapingFont),
	fUnitsPerEm(int32(hb_face_get_upem(hb_font_get_face(shapingFont)))),
	fId(sNextFaceId.fetch_add(1)),
	fPath(std::move(path)),
	fIndex(index)
{
	// FreeType leaves these names null when the font has none, and a std::string must not be
	// assigned from null.
	if (face->family_name != nullptr)
		fFamily = face->family_name;
	if (face->style_name != nullptr)
		fStyle = face->style_name;
	fScalable = FT_IS_SCALABLE(face);
	// True for colour bitmaps as well as colour layers; fColorStrikes then picks out the fonts
	// drawn from bitmaps.
	fColor = FT_HAS_COLOR(face);
	// An sbix font may carry outlines too, often empty ones: its bitmaps are what it shows.
	fColorStrikes = fColor && FT_HAS_FIXED_SIZES(face)
		&& (!fScalable || HasTable(face, FT_MAKE_TAG('s', 'b', 'i', 'x')));
}

FontFace::~FontFace()
{
	hb_font_destroy(fShapingFont);
	// Taken only now, since the HarfBuzz font does not use fFace. Closing a face changes the
	// shared library's list of faces, so that step needs the lock.
	std::lock_guard<std::mutex> locker(sFreeTypeLock);
	FT_Done_Face(fFace);
}

status_t
FontFace::Find(const char* family, const char* style, std::shared_ptr<FontFace>* face,
	bool reportMissing)
{
	if (face == nullptr)
		return B_BAD_VALUE;
	if (family == nullptr)
		family = kDefaultFamily;
	std::string path;
	int32 index = 0;
	std::string offered;
	status_t status;
	try {
		status = FindFontFile(family, style, &path, &index, &offered);
	} catch (const std::bad_alloc&) {
		status = B_NO_MEMORY;
	}
	if (status != B_OK) {
		// Only a missing family can be passed over silently; other failures are printed whatever
		// reportMissing says.
		if (status == B_NAME_NOT_FOUND && !reportMissing)
			return status;
		std::fprintf(stderr, "vorn: no font of family \"%s\"%s%s%s found%s%s%s\n", family,
			style != nullptr ? ", style \"" : "", style != nullptr ? style : "",
			style != nullptr ? "\"" : "", offered.empty() ? "" : " (the closest is \"",
			offered.c_str(), offered.empty() ? "" : "\")");
		return status;
	}
	return Open(path.c_str(), face, index);
}

status_t
FontFace::Open(const char* path, std::shared_ptr<FontFace>* face, int32 index)
{
	if (path == nullptr || face == nullptr || index < 0)
		return B_BAD_VALUE;
	struct stat info;
	// Also turns away directories and devices, which exist but cannot be font files.
	if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
		std::fprintf(stderr, "vorn: no font file \"%s\"\n", path);
		return B_ENTRY_NOT_FOUND;
	}

	FT_Face ftFace = nullptr;
	FT_Error error;
	{
		// The lock covers only the library's start and the opening of the face; it is released
		// before the error is examined.
		std::lock_guard<std::mutex> locker(sFreeTypeLock);
		FT_Library library = FreetypeLibrary();
		if (library == nullptr) {
			std::fprintf(stderr, "vorn: FreeType did not start, cannot open \"%s\"\n", path);
			return B_ERROR;
		}
		error = FT_New_Face(library, path, index, &ftFace);
	}
	if (error != 0) {
		std::fprintf(stderr, "vorn: \"%s\" is not a font that can be read (FreeType error %d)\n",
			path, error);
		if (error == FT_Err_Out_Of_Memory)
			return B_NO_MEMORY;
		// The file passed the check above but could not be opened, for instance for lack of
		// permission or because it has since been removed.
		if (error == FT_Err_Cannot_Open_Resource)
			return B_ENTRY_NOT_FOUND;
		return B_BAD_DATA;
	}

	hb_font_t* shapingFont = CreateShapingFont(path, index);
	try {
		if (shapingFont == nullptr)
			throw std::bad_alloc();
		face->reset(new FontFace(ftFace, shapingFont, path, index));
	} catch (const std::bad_alloc&) {
		hb_font_destroy(shapingFont);
		std::lock_guard<std::mutex> locker(sFreeTypeLock);
		FT_Done_Face(ftFace);
		return B_NO_MEMORY;
	}
	return B_OK;
}

int32
FontFace::SizeKey(float size)
{
	if (!IsValidSize(size))
		return 0;
	// A size of 12.3 gives round(787.2) = 787. A tiny size such as 0.001 would round to 0, the
	// value for an invalid size, so the result is at least 1.
	return std::max(int32(1), int32(std::lround(double(size) * 64)));
}

FontMetrics
FontFace::Metrics(float size) const
{
	FontMetrics metrics;
	if (!IsValidSize(size))
		return metrics;
	float ascent;
	float descent;
	float height;
	// Design metrics scale linearly: an ascender of 1900 in an em of 2048 units is 14.84 pixels at
	// size 16. FreeType counts the descender as negative below the baseline, hence the change of
	// sign.
	if ((fScalable || fColorStrikes) && fFace->units_per_EM > 0) {
		// The design metrics never change once the face is open; no lock needed.
		float scale = size / fFace->units_per_EM;
		ascent = fFace->ascender * scale;
		descent = -fFace->descender * scale;
		height = fFace->height * scale;
	} else {
		// Held from setting the size to the last read of the metrics, or another thread could
		// select a different size in between.
		std::lock_guard<std::mutex> locker(sFreeTypeLock);
		double scale = _SetSize(size);
		if (scale == 0)
			return metrics;
		ascent = float(fFace->size->metrics.ascender / 64.0 * scale);
		descent = float(-fFace->size->metrics.descender / 64.0 * scale);
		height = float(fFace->size->metrics.height / 64.0 * scale);
	}
	metrics.ascent = ascent;
	metrics.descent = descent;
	// A font's line height may be less than ascent plus descent, and the gap must not become
	// negative.
	metrics.leading = std::max(0.0f, height - ascent - descent);
	return metrics;
}

uint32
FontFace::GlyphIndex(uint32 codePoint) const
{
	std::lock_guard<std::mutex> locker(sFreeTypeLock);
	return FT_Get_Char_Index(fFace, codePoint);
}

bool
FontFace::HasCharacter(uint32 codePoint) const
{
	hb_codepoint_t glyph = 0;
	// HarfBuzz may succeed with glyph 0, the missing glyph, which does not count as having the
	// character.
	return hb_font_get_nominal_glyph(fShapingFont, codePoint, &glyph) && glyph != 0;
}

double
FontFace::_SetSize(float size) const
{
	if (fColorStrikes)
		return _SelectStrike(size);
	// A width of 0 means the same as the height. At 72 dpi a point is a pixel, so the key in 1/64
	// pixel goes in unchanged, and the factor is 1 because glyphs come out at the wanted size.
	return FT_Set_Char_Size(fFace, 0, SizeKey(size), 72, 72) == 0 ? 1 : 0;
}

double
FontFace::_SelectStrike(float size) const
{
	// The smallest strike at least as large as size, so that the bitmap is shrunk; else the
	// largest one.
	int32 wanted = SizeKey(size);
	int32 best = -1;
	for (int32 i = 0; i < fFace->num_fixed_sizes; i++) {
		FT_Pos strike = fFace->available_sizes[i].y_ppem;
		if (strike <= 0)
			continue;
		if (best < 0) {
			best = i;
			continue;
		}
		FT_Pos chosen = fFace->available_sizes[best].y_ppem;
		bool fits = strike >= wanted;
		bool chosenFits = chosen >= wanted;
		// A strike that is large enough beats one that is not; between two large enough the
		// smaller wins, between two too small the larger. For size 32 with strikes of 20, 64 and
		// 128 pixels, 20 is taken first, 64 replaces it and 128 does not.
		if (fits != chosenFits ? fits : (fits ? strike < chosen : strike > chosen))
			best = i;
	}
	if (best < 0 || FT_Select_Size(fFace, best) != 0)
		return 0;
	// Both values are in 1/64 pixel, so the units cancel: size 32 from a 64-pixel strike gives
	// 2048 / 4096 = 0.5.
	return double(wanted) / double(fFace->available_sizes[best].y_ppem);
}

status_t
FontFace::Rasterize(uint32 index, float size, Glyph* glyph) const
{
	if (!IsValidSize(size))
		return B_BAD_VALUE;
	// Built up locally and moved out at the end, so that no failure on the way touches *glyph.
	Glyph result;
	try {
		// Size, glyph slot and bitmap all belong to the shared face, so the lock is kept until the
		// pixels have been copied.
		std::lock_guard<std::mutex> locker(sFreeTypeLock);
		double scale = _SetSize(size);
		if (scale == 0)
			return B_ERROR;
		FT_Int32 flags = FT_LOAD_TARGET_LIGHT | (fColor ? FT_LOAD_COLOR : 0);
		FT_Error error = FT_Load_Glyph(fFace, index, flags);
		if (error == FT_Err_Out_Of_Memory)
			return B_NO_MEMORY;
		if (error != 0)
			return B_ERROR;
		FT_GlyphSlot slot = fFace->glyph;
		// The linear advance is unhinted, in 1/65536 pixel. Bitmap fonts use the slot's advance,
		// in 1/64 pixel of the strike, brought to the wanted size by scale.
		if (fScalable && !fColorStrikes)
			result.advance = slot->linearHoriAdvance / 65536.0f;
		else
			result.advance = float(slot->advance.x / 64.0 * scale);
		// Glyphs from embedded bitmaps arrive already rendered; outlines and other formats still
		// have to be drawn.
		if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
			// With FT_LOAD_COLOR, a glyph of colour layers renders as one colour bitmap.
			error = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);
			if (error == FT_Err_Out_Of_Memory)
				return B_NO_MEMORY;
			if (error != 0)
				return B_ERROR;
		}
		if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
			CopyColorBitmap(slot, scale, &result);
		} else {
			result.left = slot->bitmap_left;
			result.top = slot->bitmap_top;
			CopyBitmap(slot->bitmap, &result);
		}
	} catch (const std::bad_alloc&) {
		// The pixel vectors can run out of memory while being filled; the lock has been released
		// by then.
		return B_NO_MEMORY;
	}
	*glyph = std::move(result);
	return B_OK;
}

} // namespace BPrivate
