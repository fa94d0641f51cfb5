// The faces behind BFont: the system's sans-serif, bold and fixed-width fonts, found once per
// process.
//
// Any thread may call these; the faces are found under a once-only guard and never change.
#ifndef VORN_INTERFACE_FONT_PRIVATE_H
#define VORN_INTERFACE_FONT_PRIVATE_H

#include <Font.h>

#include "render/FontFace.h"

namespace BPrivate {

// The face that font draws and measures with; null when no font is installed (said once on
// standard error). A missing bold or fixed face is replaced by the plain one.
const FontFace* font_face(const BFont& font);

} // namespace BPrivate

#endif
