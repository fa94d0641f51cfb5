// FontFace: one font file loaded with FreeType, found by family through fontconfig or opened by
// path; gives the font's metrics at a size and rasterises its glyphs.
//
// Any thread may use a face: every call into FreeType holds one process-wide lock. Faces are
// shared through std::shared_ptr; one lives as long as someone draws with it.
//
// Sizes are in pixels (points at 72 dpi) and must lie in (0, kMaxSize]; glyphs are rasterised
// at the size rounded to 1/64 pixel. Glyphs are hinted lightly (vertically only), so their
// advances are the font's own, unrounded.
//
// Each face also carries a HarfBuzz font for shaping at the design size (one unit a font unit),
// read from the same file: by HarfBuzz's own OpenType code for an OpenType or TrueType font, by
// HarfBuzz's FreeType functions on a FreeType face of their own for any other (Type 1, say).
// Shaping makes no call on this face's FreeType face, so it holds no lock and never changes the
// size FreeType rasterises at.
#ifndef VORN_RENDER_FONT_FACE_H
#define VORN_RENDER_FONT_FACE_H

#include <memory>
#include <string>
#include <vector>

#include <SupportDefs.h>

struct FT_FaceRec_;
struct hb_font_t;

namespace BPrivate {

struct FontMetrics {
	// Pixels above the baseline, below it, and the gap between one line's descent and the next
	// line's ascent (never negative).
	float ascent = 0;
	float descent = 0;
	float leading = 0;
};

// A glyph placed from the pen on the baseline: as 8-bit coverage, 0 (none) to 255 (full), for
// the high colour to fill; or, for a colour glyph (an emoji, say), as pixels of its own colours.
struct Glyph {
	// From the pen to the first column, and from the baseline up to the first row.
	int32 left = 0;
	int32 top = 0;
	int32 width = 0;
	int32 height = 0;
	// How far the pen moves after the glyph, in pixels.
	float advance = 0;
	// width × height bytes, row by row from the top; empty for a colour glyph.
	std::vector<uint8> coverage;
	// A colour glyph's width × height pixels, row by row from the top, each blue, green, red and
	// alpha as in a B_RGBA32 bitmap (not premultiplied); empty for a coverage glyph.
	std::vector<uint8> colors;

	bool IsColor() const { return !colors.empty(); }
	size_t ByteSize() const { return coverage.size() + colors.size(); }
};

class FontFace {
public:
	static constexpr float kMaxSize = 1024;
	// "sans": DejaVu Sans on Debian.
	static constexpr const char* kDefaultFamily = "sans";

	// Finds a font of family (kDefaultFamily when null; and, when style is not null, of that
	// style, say "Bold": the style is a preference, the family is not) with fontconfig and opens
	// it. The generic families "sans", "sans-serif", "serif", "monospace" and "mono" take
	// whatever fontconfig maps them to; any other family must be one of the found font's family
	// names (case aside), so that a missing family is reported rather than silently replaced.
	// Returns B_OK with *face set; B_BAD_VALUE for a null face; B_NAME_NOT_FOUND when no such
	// font is installed; an error of Open. On failure *face is untouched and, unless
	// reportMissing is false and no such font is installed, a line on stderr says what was
	// looked for.
	static status_t Find(const char* family, const char* style, std::shared_ptr<FontFace>* face,
		bool reportMissing = true);

	// Opens face number index of the font file at path (a collection holds several). Returns
	// B_OK with *face set; B_ENTRY_NOT_FOUND (no such file), B_BAD_DATA (not a font FreeType
	// reads, or no such face in it), B_NO_MEMORY or B_ERROR. On failure *face is untouched and a
	// line on stderr names the path.
	static status_t Open(const char* path, std::shared_ptr<FontFace>* face, int32 index = 0);

	~FontFace();
	FontFace(const FontFace&) = delete;
	FontFace& operator=(const FontFace&) = delete;

	// Unique in the process, never reused: the glyph cache's key for this face.
	uint32 Id() const { return fId; }
	const std::string& Path() const { return fPath; }
	int32 Index() const { return fIndex; }
	const std::string& FamilyName() const { return fFamily; }
	const std::string& StyleName() const { return fStyle; }

	static bool IsValidSize(float size) { return size > 0 && size <= kMaxSize; }
	// Whether glyphs can be drawn at any size: outlines, or a colour font's bitmaps (an emoji
	// font's, say), which are drawn at their nearest strike and scaled. A font of monochrome
	// bitmaps draws at its own sizes only.
	bool DrawsAtAnySize() const { return fScalable || fColorStrikes; }
	// Whether the font draws its glyphs in colours of its own: colour bitmaps or colour layers.
	bool HasColor() const { return fColor; }
	// The size in 1/64 pixels at which glyphs are rasterised; 0 for an invalid size.
	static int32 SizeKey(float size);

	// The metrics at size; all 0 for an invalid size.
	FontMetrics Metrics(float size) const;

	// The glyph for a Unicode code point; 0 (the font's "missing" glyph) when it has none.
	uint32 GlyphIndex(uint32 codePoint) const;
	// Whether the font has a glyph of its own for the code point, as shaping sees it. Takes no
	// lock.
	bool HasCharacter(uint32 codePoint) const;

	// The font that HarfBuzz shapes with, at a scale of one font unit, never null; and the
	// size of the font's em square in those units (1000 for a font without OpenType tables).
	// A font without OpenType tables has no ligatures, kerning or mark positions of its own:
	// HarfBuzz shapes it by its characters' glyphs and advances.
	hb_font_t* ShapingFont() const { return fShapingFont; }
	int32 UnitsPerEm() const { return fUnitsPerEm; }

	// Rasterises glyph index at size into *glyph: a colour glyph for a colour font's bitmaps and
	// layered glyphs (COLR), coverage otherwise. Returns B_OK; B_BAD_VALUE for an invalid size;
	// B_NO_MEMORY; B_ERROR when FreeType fails on the glyph or the size. On failure *glyph is
	// untouched.
	status_t Rasterize(uint32 index, float size, Glyph* glyph) const;

private:
	FontFace(FT_FaceRec_* face, hb_font_t* shapingFont, std::string path, int32 index);

	// With the FreeType lock held: sets the face to draw at size (its strike, for a font of
	// bitmap strikes) and returns the factor from the face's pixels to size's; 0 when it cannot.
	double _SetSize(float size) const;
	// With the FreeType lock held: selects the strike glyphs of size are drawn from and returns
	// the factor from that strike's pixels to size's; 0 when no strike can be selected.
	double _SelectStrike(float size) const;

	FT_FaceRec_* fFace;
	hb_font_t* fShapingFont;
	int32 fUnitsPerEm;
	uint32 fId;
	std::string fPath;
	int32 fIndex;
	std::string fFamily;
	std::string fStyle;
	bool fScalable;
	bool fColor;
	// A colour font drawn from bitmap strikes (CBDT, sbix) rather than from outlines.
	bool fColorStrikes;
};

} // namespace BPrivate

#endif
