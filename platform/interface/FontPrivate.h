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

} // namespace BPrivate

#endif
