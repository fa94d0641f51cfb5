/*
 * Paints the label scene with pixman, as a counterpart to vorn's painter. The constructor prepares
 * what does not change between paints: images over the screen and patch pixels, solid colours, the
 * shapes as clip regions or trapezoids, and a pixman glyph cache filled from the scene's glyphs.
 * Paint then copies the background, blends the shapes in order and composites the text. It relies
 * on a constructor that ended with B_OK.
 */
#include "PixmanLabel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "render/RoundRect.h"
#include "render/Text.h"

namespace label_bench {

namespace {

// A position in patch coordinates where whole numbers are the borders between pixels, not pixel
// centres.
struct Point {
	double x;
	double y;
};

// Straight segments per quarter ellipse: the chords stay within 1/40 pixel of the arc at the
// label's radii.
constexpr int32 kArcSegments = 8;

// The left edge of shape's region from top to bottom, each corner a chord polygon of its
// quarter ellipse; the right edge is its mirror image.
std::vector<Point>
LeftEdge(const RoundRectShape& shape)
{
	const IntRect& frame = shape.Frame();
	double rx = shape.XRadius();
	double ry = shape.YRadius();
	double top = frame.top;
	// The frame is inclusive, so a last row of 14 ends at height 15.
	double bottom = frame.bottom + 1.0;
	double left = frame.left;
	std::vector<Point> points;
	// Runs from (left + rx, top) at k = 0 to (left, top + ry) at k = 8. The second loop goes on
	// from (left, bottom - ry) to (left + rx, bottom), so the points never go upwards and the
	// straight side is the segment between the loops.
	for (int32 k = 0; k <= kArcSegments; k++) {
		double angle = std::numbers::pi / 2 * k / kArcSegments;
		points.push_back({left + rx - rx * std::sin(angle), top + ry - ry * std::cos(angle)});
	}
	for (int32 k = 0; k <= kArcSegments; k++) {
		double angle = std::numbers::pi / 2 * k / kArcSegments;
		points.push_back({left + rx - rx * std::cos(angle), bottom - ry + ry * std::sin(angle)});
	}
	return points;
}

std::vector<Point>
Mirrored(const std::vector<Point>& edge, const IntRect& frame)
{
	std::vector<Point> points = edge;
	// Maps left to right + 1: in a frame from 0 to 88, x = 0 becomes 89 and x = 4 becomes 85.
	double axis = frame.left + frame.right + 1.0;
	for (Point& point : points)
		point.x = axis - point.x;
	return points;
}

// The segment of edge that spans the height y, as a pixman line.
pixman_line_fixed_t
SegmentAt(const std::vector<Point>& edge, double y)
{
	size_t i = 0;
	// Skips segments that end at or above y and those without height, which arise where a radius
	// is 0 or the corners meet. The bound leaves the last segment as the fallback, so i + 1 stays
	// valid.
	while (i + 2 < edge.size() && !(edge[i + 1].y > y && edge[i].y < edge[i + 1].y))
		i++;
	pixman_line_fixed_t line;
	line.p1.x = pixman_double_to_fixed(edge[i].x);
	line.p1.y = pixman_double_to_fixed(edge[i].y);
	line.p2.x = pixman_double_to_fixed(edge[i + 1].x);
	line.p2.y = pixman_double_to_fixed(edge[i + 1].y);
	return line;
}

// The lines may reach beyond top and bottom; pixman uses only the part between the two.
void
AddTrapezoid(std::vector<pixman_trapezoid_t>* trapezoids, double top, double bottom,
	pixman_line_fixed_t left, pixman_line_fixed_t right)
{
	pixman_trapezoid_t trapezoid;
	trapezoid.top = pixman_double_to_fixed(top);
	trapezoid.bottom = pixman_double_to_fixed(bottom);
	trapezoid.left = left;
	trapezoid.right = right;
	trapezoids->push_back(trapezoid);
}

// The region of shape, or for a stroke the ring between it and its inner shape, as
// trapezoids that do not overlap.
std::vector<pixman_trapezoid_t>
ShapeTrapezoids(const RoundRectShape& shape, bool stroke)
{
	std::vector<Point> outerLeft = LeftEdge(shape);
	std::vector<Point> outerRight = Mirrored(outerLeft, shape.Frame());
	RoundRectShape inner = shape.Inner();
	// With no room for an inner shape, a stroke is built as the whole region.
	bool ring = stroke && inner.Frame().IsValid() && shape.Frame().Width() > 2
		&& shape.Frame().Height() > 2;
	std::vector<Point> innerLeft;
	std::vector<Point> innerRight;
	// Every height at which some edge changes segment. Between two neighbouring heights each edge
	// is one straight line, so a band needs no further cutting.
	std::vector<double> heights;
	for (const Point& point : outerLeft)
		heights.push_back(point.y);
	if (ring) {
		innerLeft = LeftEdge(inner);
		innerRight = Mirrored(innerLeft, inner.Frame());
		for (const Point& point : innerLeft)
			heights.push_back(point.y);
	}
	// unique drops only adjacent equals, so the sort must come first. Removing duplicates avoids
	// bands of no height.
	std::sort(heights.begin(), heights.end());
	heights.erase(std::unique(heights.begin(), heights.end()), heights.end());

	std::vector<pixman_trapezoid_t> trapezoids;
	double innerTop = ring ? inner.Frame().top : 0;
	double innerBottom = ring ? inner.Frame().bottom + 1.0 : 0;
	for (size_t i = 0; i + 1 < heights.size(); i++) {
		double top = heights[i];
		double bottom = heights[i + 1];
		// The middle lies strictly inside the band, so it picks one segment where the band's own
		// ends could belong to two.
		double middle = (top + bottom) / 2;
		pixman_line_fixed_t left = SegmentAt(outerLeft, middle);
		pixman_line_fixed_t right = SegmentAt(outerRight, middle);
		// The inner top and bottom are among the heights, so a band is either beside the hole,
		// giving a left and a right wall, or clear of it, giving one full-width piece.
		if (ring && middle > innerTop && middle < innerBottom) {
			AddTrapezoid(&trapezoids, top, bottom, left, SegmentAt(innerLeft, middle));
			AddTrapezoid(&trapezoids, top, bottom, SegmentAt(innerRight, middle), right);
		} else
			AddTrapezoid(&trapezoids, top, bottom, left, right);
	}
	return trapezoids;
}

// The pixel rows of shape as one box a span.
std::vector<pixman_box32_t>
ShapeBoxes(const RoundRectShape& shape, bool stroke)
{
	std::vector<pixman_box32_t> boxes;
	const IntRect& frame = shape.Frame();
	for (int32 y = frame.top; y <= frame.bottom; y++) {
		PixelSpan spans[2];
		// A stroked row can have two spans, its left and right walls; a filled row has one or
		// none.
		int32 count = stroke ? shape.StrokeSpans(y, spans) : shape.RowSpan(y, spans) ? 1 : 0;
		// Spans include their right pixel while pixman's boxes exclude right and bottom: columns 4
		// to 84 in row 0 become the box 4, 0, 85, 1.
		for (int32 i = 0; i < count; i++)
			boxes.push_back(pixman_box32_t{spans[i].left, y, spans[i].right + 1, y + 1});
	}
	return boxes;
}

// pixman's colours are premultiplied, 16 bits a channel.
pixman_image_t*
SolidImage(rgb_color color)
{
	// Rounds to 8 bits first, then widens by 257 so that 255 becomes 65535. White at alpha 180
	// gives 180, then 46260.
	auto premultiply
		= [&](uint8 channel) { return uint16(std::lround(channel * color.alpha / 255.0) * 257); };
	pixman_color_t value = {premultiply(color.red), premultiply(color.green),
		premultiply(color.blue), uint16(color.alpha * 257)};
	return pixman_image_create_solid_fill(&value);
}

// pixman keys its glyphs by pointer and never writes through the key.
void*
GlyphKey(const PlacedGlyph& placed)
{
	// The key matches only while the scene's cache hands out the same Glyph object to the
	// constructor and to Paint.
	return const_cast<Glyph*>(placed.glyph.get());
}

IntRect
ShapeFrame(const LabelShape& shape)
{
	IntRect frame;
	round_rect(shape.rect, &frame);
	return frame;
}

} // namespace

// fStatus starts as B_NO_MEMORY, so each early return before the text layout reports failure
// without setting it. The images made here over scene and patch use those pixels in place, so both
// buffers must keep their memory while this object paints.
PixmanLabel::PixmanLabel(LabelScene& scene, PixelBuffer& patch, Shapes shapes) :
	fScene(scene),
	fStatus(B_NO_MEMORY),
	fScreen(nullptr),
	fShapes(shapes),
	fPatch(nullptr),
	fShapePatches{},
	fColors{},
	fTextColor(nullptr),
	fGlyphCache(nullptr)
{
	const PixelBuffer& screen = scene.Screen();
	fScreen = pixman_image_create_bits(PIXMAN_x8r8g8b8, screen.Width(), screen.Height(),
		reinterpret_cast<uint32_t*>(screen.Bits()), screen.BytesPerRow());
	fPatch = pixman_image_create_bits(PIXMAN_x8r8g8b8, patch.Width(), patch.Height(),
		reinterpret_cast<uint32_t*>(patch.Bits()), patch.BytesPerRow());
	for (int32 i = 0; i < LabelScene::kShapeCount; i++) {
		const LabelShape& shape = scene.Shape(i);
		fColors[i] = SolidImage(shape.color);
		RoundRectShape round(ShapeFrame(shape), shape.xRadius, shape.yRadius);
		if (shapes == kTrapezoids) {
			fTrapezoids[i] = ShapeTrapezoids(round, shape.stroke);
			continue;
		}
		// Each shape gets its own image over the same patch pixels, because a clip region belongs
		// to an image. Paint then need not change clips between shapes.
		fShapePatches[i] = pixman_image_create_bits(PIXMAN_x8r8g8b8, patch.Width(), patch.Height(),
			reinterpret_cast<uint32_t*>(patch.Bits()), patch.BytesPerRow());
		if (fShapePatches[i] == nullptr)
			return;
		std::vector<pixman_box32_t> boxes = ShapeBoxes(round, shape.stroke);
		pixman_region32_t region;
		bool made = pixman_region32_init_rects(&region, boxes.data(), int(boxes.size()));
		bool clipped = made && pixman_image_set_clip_region32(fShapePatches[i], &region);
		// The image keeps its own copy of the region, so the local one is released here on success
		// and failure alike.
		pixman_region32_fini(&region);
		if (!clipped)
			return;
	}
	fTextColor = SolidImage(make_color(0, 0, 0, 255));
	fGlyphCache = pixman_glyph_cache_create();
	if (fScreen == nullptr || fPatch == nullptr || fTextColor == nullptr || fGlyphCache == nullptr)
		return;
	for (pixman_image_t* color : fColors) {
		if (color == nullptr)
			return;
	}

	// pixman's cache holds its own copy of each glyph, keyed by the glyph vorn's cache made.
	std::vector<PlacedGlyph> glyphs;
	const std::string& text = scene.Text();
	fStatus = layout_text(scene.Face(), scene.FontSize(), text.data(), text.size(), &scene.Cache(),
		&glyphs, nullptr);
	if (fStatus != B_OK)
		return;
	// pixman accepts insertions only while the cache is frozen.
	pixman_glyph_cache_freeze(fGlyphCache);
	for (const PlacedGlyph& placed : glyphs) {
		const Glyph& glyph = *placed.glyph;
		// Passes over glyphs without pixels and letters already stored: the second "t" of
		// "settings" finds the first one's entry.
		if (glyph.width == 0 || glyph.height == 0
			|| pixman_glyph_cache_lookup(fGlyphCache, GlyphKey(placed), nullptr) != nullptr)
			continue;
		pixman_image_t* image = _GlyphImage(glyph);
		// pixman subtracts the origin from the drawing position, hence the negated left: a glyph
		// with left 1 gets origin -1, and at pen column 5 its bitmap starts at column 6.
		if (image == nullptr
			|| pixman_glyph_cache_insert(fGlyphCache, GlyphKey(placed), nullptr, -glyph.left,
				   glyph.top, image)
				== nullptr) {
			fStatus = B_NO_MEMORY;
		}
		// The cache has copied the pixels, so this reference is dropped whether or not the
		// insertion worked.
		if (image != nullptr)
			pixman_image_unref(image);
	}
	pixman_glyph_cache_thaw(fGlyphCache);
	// Lets Paint fill the list without growing it, as long as there is at most one glyph a byte of
	// text.
	fGlyphs.reserve(text.size());
}

// An early return in the constructor leaves some members null, so each is tested. Dropping the
// images does not free the screen or patch pixels, which belong to their PixelBuffers.
PixmanLabel::~PixmanLabel()
{
	if (fGlyphCache != nullptr)
		pixman_glyph_cache_destroy(fGlyphCache);
	for (pixman_image_t* image : {fScreen, fPatch, fTextColor}) {
		if (image != nullptr)
			pixman_image_unref(image);
	}
	for (pixman_image_t* color : fColors) {
		if (color != nullptr)
			pixman_image_unref(color);
	}
	for (pixman_image_t* shapePatch : fShapePatches) {
		if (shapePatch != nullptr)
			pixman_image_unref(shapePatch);
	}
}

// Returns a new image that the caller must release, or null when pixman has no memory for it.
pixman_image_t*
PixmanLabel::_GlyphImage(const Glyph& glyph)
{
	pixman_image_t* image
		= pixman_image_create_bits(PIXMAN_a8, glyph.width, glyph.height, nullptr, 0);
	if (image == nullptr)
		return nullptr;
	uint8* bits = reinterpret_cast<uint8*>(pixman_image_get_data(image));
	int stride = pixman_image_get_stride(image);
	// pixman pads rows to multiples of four bytes while the coverage is packed: a glyph 5 wide has
	// a stride of 8, so the rows are copied one at a time.
	for (int32 y = 0; y < glyph.height; y++) {
		std::memcpy(bits + y * stride, glyph.coverage.data() + size_t(y) * glyph.width,
			size_t(glyph.width));
	}
	return image;
}

void
PixmanLabel::Paint()
{
	IntRect frame = fScene.PatchFrame();
	// Overwrites the whole patch with the screen's pixels, which removes the label of the previous
	// paint before anything is blended.
	pixman_image_composite32(PIXMAN_OP_SRC, fScreen, nullptr, fPatch, frame.left, frame.top, 0, 0,
		0, 0, frame.Width(), frame.Height());
	for (int32 i = 0; i < LabelScene::kShapeCount; i++) {
		if (fShapes == kBoxes) {
			// The fill spans the whole patch, but the clip of this shape's image lets only its
			// boxes through.
			pixman_image_composite32(PIXMAN_OP_OVER, fColors[i], nullptr, fShapePatches[i], 0, 0, 0,
				0, 0, 0, frame.Width(), frame.Height());
			continue;
		}
		// pixman draws the trapezoids into an 8-bit mask first, which gives the partly covered
		// pixels at the edges.
		pixman_composite_trapezoids(PIXMAN_OP_OVER, fColors[i], fPatch, PIXMAN_a8, 0, 0, 0, 0,
			int(fTrapezoids[i].size()), fTrapezoids[i].data());
	}

	std::vector<PlacedGlyph> glyphs;
	const std::string& text = fScene.Text();
	float width = 0;
	// The text is laid out again on each paint, so that work is part of what is timed.
	if (layout_text(fScene.Face(), fScene.FontSize(), text.data(), text.size(), &fScene.Cache(),
			&glyphs, &width)
		!= B_OK)
		return;
	int32 baseline;
	round_coordinate(fScene.Baseline().y, &baseline);
	fGlyphs.clear();
	for (const PlacedGlyph& placed : glyphs) {
		const void* glyph = pixman_glyph_cache_lookup(fGlyphCache, GlyphKey(placed), nullptr);
		// Glyphs without pixels were not stored by the constructor and have nothing to draw.
		if (glyph == nullptr)
			continue;
		int32 column;
		// Each pen position is rounded to a whole column from the unrounded sum, so rounding
		// errors do not add up along the line.
		round_coordinate(fScene.Baseline().x + placed.penX, &column);
		fGlyphs.push_back(pixman_glyph_t{column, baseline, glyph});
	}
	// Blends each glyph straight onto the patch, with no mask gathered for the whole line.
	pixman_composite_glyphs_no_mask(PIXMAN_OP_OVER, fTextColor, fPatch, 0, 0, 0, 0, fGlyphCache,
		int(fGlyphs.size()), fGlyphs.data());
}

} // namespace label_bench
