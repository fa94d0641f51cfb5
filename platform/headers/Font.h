/// \file
/// BFont: a typeface at a size, as views draw and measure text with it; and the system's plain,
/// bold and fixed fonts.
///
/// A font is a value: one thread at a time uses a BFont object, while be_plain_font,
/// be_bold_font and be_fixed_font never change and any thread may read them. Sizes are in pixels
/// (points at 72 dpi). The faces come from the system's fonts (fontconfig's "sans", "sans:bold"
/// and "monospace"); glyphs are kept in a cache shared by all fonts, so measuring or drawing a
/// text seen before rasterises nothing.
///
/// When no font can be found, the first use says so once on standard error, and fonts then
/// measure every text as 0 wide, report a height of 0 and draw nothing.
#ifndef _FONT_H
#define _FONT_H

#include <SupportDefs.h>

/// The extent of a font's lines, in pixels: above the baseline, below it, and the gap between
/// one line's descent and the next line's ascent.
struct font_height {
	float ascent;
	float descent;
	float leading;
};

#define B_FONT_FAMILY_LENGTH 63
#define B_FONT_STYLE_LENGTH 63
typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

/// Which properties BView::SetFont takes from the font it is given.
enum {
	B_FONT_FAMILY_AND_STYLE = 0x00000001,
	B_FONT_SIZE = 0x00000002,
	B_FONT_ALL = 0x000001FF,
};

class B_EXPORT BFont {
public:
	/// The smallest and largest sizes a font takes; SetSize clamps to them.
	static constexpr float kMinSize = 1.0f;
	static constexpr float kMaxSize = 1000.0f;

	/// A copy of be_plain_font.
	BFont();
	BFont(const BFont& font);
	/// A copy of font, or of be_plain_font when font is null.
	explicit BFont(const BFont* font);
	BFont& operator=(const BFont& font);

	float Size() const;
	/// Clamped to kMinSize..kMaxSize; NaN leaves the size as it was.
	void SetSize(float size);

	/// The line extent at this size; all 0 when no font is installed.
	void GetHeight(font_height* height) const;
	/// The width in pixels of the text as DrawString lays it out: the sum of its shaped glyphs'
	/// unrounded advances, kerned and joined as the fonts say, characters the face lacks measured
	/// in their fallback fonts. length counts bytes of UTF-8 (stopping early at a NUL). 0 for null
	/// or empty text and when no font is installed. Control characters (tab, newline, ...) have
	/// no width.
	float StringWidth(const char* text) const;
	float StringWidth(const char* text, int32 length) const;

	/// The face's family and style names ("DejaVu Sans", "Book"), empty strings when no font is
	/// installed. Either pointer may be null.
	void GetFamilyAndStyle(font_family* family, font_style* style) const;

	bool operator==(const BFont& font) const;
	bool operator!=(const BFont& font) const { return !(*this == font); }

	void PrintToStream() const;

	/// Which of the system's faces a font uses; private to the platform.
	enum class Face : uint8 {
		kPlain,
		kBold,
		kFixed,
	};
	constexpr BFont(Face face, float size) : fFace(face), fSize(size) {}
	Face FaceKind() const { return fFace; }

private:
	Face fFace;
	float fSize;
};

/// The plain font: the system's sans-serif face at size 10, so that a line of it fits a label 17
/// pixels high; a family too tall for that gives way to DejaVu Sans, or without it is drawn and
/// measured smaller, its size still 10.
extern B_EXPORT const BFont* be_plain_font;
/// Bold and fixed-width faces at size 12.
extern B_EXPORT const BFont* be_bold_font;
extern B_EXPORT const BFont* be_fixed_font;

#endif
