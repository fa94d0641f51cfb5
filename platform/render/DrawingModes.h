// Which drawing modes exist: the one place that knows the last of them, for the calls that
// take a mode from their caller (BView::SetDrawingMode, Painter::SetDrawingMode) to refuse one
// they cannot draw. A new mode goes into drawing_mode (GraphicsDefs.h), moves kLastDrawingMode
// if it is the last, and gets its rule in Compositor (its switches name every mode).
#ifndef VORN_RENDER_DRAWING_MODES_H
#define VORN_RENDER_DRAWING_MODES_H

#include <GraphicsDefs.h>

namespace BPrivate {

inline constexpr drawing_mode kLastDrawingMode = B_OP_ALPHA;

// Whether mode is one of drawing_mode's values; they run from 0 to kLastDrawingMode.
constexpr bool
is_drawing_mode(drawing_mode mode)
{
	return uint32(mode) <= uint32(kLastDrawingMode);
}

} // namespace BPrivate

#endif
