/*
 * Builds a reproducible screen and text, and paints the label on a patch of that screen with
 * vorn's Painter. The constructor fills the screen, finds the font and places the baseline,
 * stopping at the first failure. The shapes are kept in a fixed table that other painters read
 * through Shape.
 */
#include "LabelScene.h"

#include <cmath>
#include <cstring>

#include "render/Painter.h"

namespace label_bench {

namespace {

// The bubble's colours and shapes, R being (0, 0, kWidth − 2, kHeight − 2).
const LabelShape kShapes[LabelScene::kShapeCount] = {
	{{0, 0, 0, 20}, BRect(1, 1, LabelScene::kWidth - 1, LabelScene::kHeight - 1), 5, 5, false},
	{{255, 255, 255, 180}, BRect(0, 0, LabelScene::kWidth - 2, LabelScene::kHeight - 2), 4, 3,
		false},
	{{255, 255, 255, 220}, BRect(1, 1, LabelScene::kWidth - 2, LabelScene::kHeight - 2), 4, 3,
		true},
	{{0, 0, 0, 150}, BRect(0, 0, LabelScene::kWidth - 2, LabelScene::kHeight - 2), 4, 3, true},
};

constexpr int32 kScreenWidth = 1024;
constexpr int32 kScreenHeight = 768;
// The patch spans columns 402 to 492 and rows 288 to 304, well inside the screen.
constexpr int32 kPatchLeft = 402;
constexpr int32 kPatchTop = 288;
// The plain font's size.
constexpr float kPlainSize = 10;

} // namespace

// After a failure fFace may still be null, so InitCheck must give B_OK before Face is used.
LabelScene::LabelScene() :
	fStatus(B_OK),
	fFontSize(kPlainSize),
	fText("Save settings"),
	fBaseline(0, 0)
{
	fStatus = fScreen.SetTo(kScreenWidth, kScreenHeight, B_RGB32);
	if (fStatus != B_OK)
		return;
	// A desktop with something on it: smooth ramps and a fine grain, so that every blend
	// meets many different old values.
	for (int32 y = 0; y < kScreenHeight; y++) {
		uint8* row = fScreen.View().RowAt(y);
		for (int32 x = 0; x < kScreenWidth; x++) {
			// Bytes run blue, green, red. The grain stays within 152 to 215, and the ramps reach
			// 255 at the last column and row.
			row[x * 4 + 0] = uint8(152 + (x ^ y) % 64);
			row[x * 4 + 1] = uint8(x * 255 / (kScreenWidth - 1));
			row[x * 4 + 2] = uint8(y * 255 / (kScreenHeight - 1));
			row[x * 4 + 3] = 255;
		}
	}
	fStatus = FontFace::Find(FontFace::kDefaultFamily, nullptr, &fFace);
	if (fStatus != B_OK)
		return;
	FontMetrics metrics = fFace->Metrics(fFontSize);
	fBaseline = BPoint(5, metrics.ascent + 2);
}

IntRect
LabelScene::PatchFrame() const
{
	return IntRect(kPatchLeft, kPatchTop, kPatchLeft + kWidth, kPatchTop + kHeight);
}

const LabelShape&
LabelScene::Shape(int32 index) const
{
	return kShapes[index];
}

status_t
LabelScene::MakePatch(PixelBuffer* patch) const
{
	// kWidth and kHeight are inclusive offsets, hence one more pixel each way: 91 by 17.
	return patch->SetTo(kWidth + 1, kHeight + 1, B_RGB32);
}

void
paint_vorn_label(LabelScene& scene, PixelBuffer& patch)
{
	// As the screen's ReadBitmap does: row by row.
	IntRect frame = scene.PatchFrame();
	const PixelBufferView& screen = scene.Screen().View();
	for (int32 y = 0; y < patch.Height(); y++) {
		// Covers the previous label completely, so each paint blends over the same old pixels.
		std::memcpy(patch.View().RowAt(y), screen.PixelAt(frame.left, frame.top + y),
			size_t(patch.Width()) * 4);
	}

	Painter painter(patch.View());
	painter.SetDrawingMode(B_OP_ALPHA);
	// The shapes are translucent and overlap, so the table's order is part of the picture.
	for (int32 i = 0; i < LabelScene::kShapeCount; i++) {
		const LabelShape& shape = scene.Shape(i);
		painter.SetHighColor(shape.color);
		if (shape.stroke)
			painter.StrokeRoundRect(shape.rect, shape.xRadius, shape.yRadius);
		else
			painter.FillRoundRect(shape.rect, shape.xRadius, shape.yRadius);
	}
	painter.SetHighColor(make_color(0, 0, 0, 255));
	const std::string& text = scene.Text();
	// The scene's cache carries glyphs from one paint to the next.
	painter.DrawString(scene.Face(), scene.FontSize(), text.data(), text.size(), scene.Baseline(),
		&scene.Cache());
}

} // namespace label_bench
