// The faces behind BFont: the system's sans-serif, bold and fixed-width fonts, found once per
// process.
//
// Any thread may call these; the faces are found under a once-only guard and never change.
#ifndef VORN_INTERFACE_FONT_PRIVATE_H
#define VORN_INTERFACE_FONT_PRIVATE_H

#include <cstring>

#include <Font.h>

#include "render/FontFace.h"

namespace BPrivate {

// The bytes of text that a call given length bytes of it takes: length, or fewer when a NUL
// comes first; 0 for a null text or a length not above 0.
inline size_t
text_length(const char* text, int32 length)
{
	if (text == nullptr || length <= 0)
		return 0;
	const void* end = std::memchr(text, '\0', size_t(length));
	return end != nullptr ? size_t(static_cast<const char*>(end) - text) : size_t(length);
}

// The face that font draws and measures with; null when no font is installed (said once on
// standard error). A missing bold or fixed face is replaced by the plain one.
const FontFace* font_face(const BFont& font);

// The size font's face is drawn and measured at: font's size, made smaller for the plain font
// when the system's sans-serif family had to be made smaller to fit a line (fitting_line_size).
float face_size(const BFont& font);

// A line of the plain font fits a label 17 pixels high (a one-pixel outline around rows 1 to
// 13, a shadow below) when, drawn with its baseline at ascent + kLineTop rounded to a row, its
// descent ends by kLineBottom, the top of the outline's bottom row. At the plain size, DejaVu
// Sans fits; Noto Sans, taller in both, does not.
constexpr float kLineTop = 2;
constexpr float kLineBottom = 14;
bool line_fits(const FontMetrics& metrics);

// The largest size not above size, in 64ths of a pixel, at which a line of face fits (1 when
// none does); size itself when it fits or is not a valid size.
float fitting_line_size(const FontFace& face, float size);

} // namespace BPrivate

#endif
