// The bubble's label drawn by pixman, as a painter built on it would draw it: the patch copied
// with PIXMAN_OP_SRC, each round rectangle composited PIXMAN_OP_OVER in its premultiplied
// colour, and the text through pixman's glyph cache from the same glyph coverage vorn draws,
// laid out by vorn's layout. The shapes come in one of two forms:
//   kBoxes       crisp, like vorn's: the shape's pixel rows as a clip region of the patch, the
//                way a display server hands pixman its crisp fills; pixman only composites.
//   kTrapezoids  antialiased: the outline as trapezoids that pixman rasterises into an a8 mask.
//
// The geometry of the four shapes (boxes or trapezoids) is worked out once, as a path would be
// flattened once, so it costs pixman nothing; the patch copy, the rasterisation, the
// compositing and the text layout happen on every paint.
//
// Used by one thread at a time; the scene must outlive it.
#ifndef VORN_BENCH_PIXMAN_LABEL_H
#define VORN_BENCH_PIXMAN_LABEL_H

#include <vector>

#include <pixman.h>

#include "LabelScene.h"

namespace label_bench {

class PixmanLabel {
public:
	enum Shapes { kBoxes, kTrapezoids };

	PixmanLabel(LabelScene& scene, PixelBuffer& patch, Shapes shapes);
	~PixmanLabel();
	PixmanLabel(const PixmanLabel&) = delete;
	PixmanLabel& operator=(const PixmanLabel&) = delete;

	status_t InitCheck() const { return fStatus; }

	void Paint();

private:
	pixman_image_t* _GlyphImage(const Glyph& glyph);

	LabelScene& fScene;
	status_t fStatus;
	pixman_image_t* fScreen;
	Shapes fShapes;
	pixman_image_t* fPatch;
	// For kBoxes: the patch once for each shape, clipped to it.
	pixman_image_t* fShapePatches[LabelScene::kShapeCount];
	pixman_image_t* fColors[LabelScene::kShapeCount];
	pixman_image_t* fTextColor;
	std::vector<pixman_trapezoid_t> fTrapezoids[LabelScene::kShapeCount];
	pixman_glyph_cache_t* fGlyphCache;
	std::vector<pixman_glyph_t> fGlyphs;
};

} // namespace label_bench

#endif
