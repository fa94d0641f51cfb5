// The bubble's label as a benchmark scene: a 91 × 17 patch copied from a screen, the shadow,
// body, highlight and outline round rectangles in B_OP_ALPHA, and one line of 13 characters in
// the plain font, as the help bubble paints it. Every painter measured against vorn's draws
// this same scene.
//
// A scene is used by one thread at a time.
#ifndef VORN_BENCH_LABEL_SCENE_H
#define VORN_BENCH_LABEL_SCENE_H

#include <memory>
#include <string>

#include <GraphicsDefs.h>
#include <Rect.h>

#include "render/FontFace.h"
#include "render/GlyphCache.h"
#include "render/IntRect.h"
#include "render/PixelBuffer.h"

namespace label_bench {

using namespace BPrivate;

struct LabelShape {
	rgb_color color;
	BRect rect;
	float xRadius;
	float yRadius;
	bool stroke;
};

class LabelScene {
public:
	// The window of the bubble, inclusive: 91 × 17 pixels.
	static constexpr int32 kWidth = 90;
	static constexpr int32 kHeight = 16;
	static constexpr int32 kShapeCount = 4;

	LabelScene();

	// B_OK, or why the scene could not be set up (no font, no memory).
	status_t InitCheck() const { return fStatus; }

	const PixelBuffer& Screen() const { return fScreen; }
	// Where the patch lies on the screen.
	IntRect PatchFrame() const;
	const LabelShape& Shape(int32 index) const;

	const FontFace& Face() const { return *fFace; }
	float FontSize() const { return fFontSize; }
	const std::string& Text() const { return fText; }
	// The baseline point of the text in the patch.
	BPoint Baseline() const { return fBaseline; }
	GlyphCache& Cache() { return fCache; }

	// A fresh patch buffer of the label's size, in B_RGB32.
	status_t MakePatch(PixelBuffer* patch) const;

private:
	status_t fStatus;
	PixelBuffer fScreen;
	std::shared_ptr<FontFace> fFace;
	float fFontSize;
	std::string fText;
	BPoint fBaseline;
	GlyphCache fCache;
};

// Copies the patch out of the screen and paints the label over it with vorn's painter.
void paint_vorn_label(LabelScene& scene, PixelBuffer& patch);

} // namespace label_bench

#endif
