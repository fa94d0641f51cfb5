// Views drawing into bitmaps: the exact pixels of every drawing call in every mode, clipping to
// the view and its parents, the view tree, sizes and coordinates.
#include <View.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Font.h>

#include "render/DrawingModes.h"
#include "render/GlyphCache.h"
#include "render/Painter.h"
#include "render/PixelBuffer.h"
#include "support/Pixels.h"
#include "support/TestSeeds.h"
#include "InterfaceTestSupport.h"

namespace {

// The test colours are opaque, so they read back unchanged from a B_RGB32 bitmap too, where alpha
// becomes 255.
const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};
const rgb_color kRed = {220, 30, 30, 255};
const rgb_color kGreen = {30, 200, 60, 255};
const rgb_color kBlue = {40, 60, 220, 255};

// A bitmap with a view attached over all of it, filled with a background; the verbs draw
// through the view.
class Canvas {
public:
	// BRect includes its right and bottom edges, hence the minus one: a width of 8 is the range 0
	// to 7.
	Canvas(int32 width, int32 height, color_space space, rgb_color background) :
		fBitmap(BRect(0, 0, width - 1, height - 1), space, true),
		fView(new BView(fBitmap.Bounds(), "canvas", B_FOLLOW_ALL, 0)),
		fBackground(background)
	{
		// The fill comes before any drawing, because Mask() compares the pixels with this same
		// background.
		FillBitmap(&fBitmap, background);
		// The lock is held from here until the destructor, so the tests can draw through the view
		// without locking.
		fBitmap.Lock();
		// From here the bitmap owns the view, which is why the destructor does not delete it. A
		// test that removes the view takes over that duty.
		fBitmap.AddChild(fView);
	}
	// This body runs before the members are destroyed, so the bitmap is unlocked first and then
	// goes, taking the view along.
	~Canvas() { fBitmap.Unlock(); }

	BView* View() { return fView; }
	BBitmap* Bitmap() { return &fBitmap; }
	rgb_color At(int32 x, int32 y) { return PixelAt(&fBitmap, x, y); }
	// Whatever is drawn in the background colour itself does not show up here, so tests must draw
	// in another colour.
	std::vector<std::string> Mask() { return MaskOf(&fBitmap, fBackground); }

	void High(rgb_color color) { fView->SetHighColor(color); }
	void Mode(drawing_mode mode) { fView->SetDrawingMode(mode); }

private:
	// Must stay declared before fView: members are built in this order, and the view's frame is
	// taken from the finished bitmap's bounds.
	BBitmap fBitmap;
	BView* fView;
	rgb_color fBackground;
};

// Whether pixel (x, y) lies in the rounded rectangle of frame (l, t, r, b) and radii rx, ry:
// its centre inside the region [l, r + 1] × [t, b + 1] with each corner cut to the quarter
// ellipse centred rx, ry inside it. Written apart from the drawing code, from that rule.
bool
InRoundRect(int32 x, int32 y, int32 l, int32 t, int32 r, int32 b, double rx, double ry)
{
	// A pixel is judged by its centre, so pixel 0 stands at 0.5.
	double cx = x + 0.5;
	double cy = y + 0.5;
	if (cx < l || cx > r + 1 || cy < t || cy > b + 1)
		return false;
	// A radius can't exceed half the side. The frame (2, 3, 9, 6) is 8 × 4, so radii of 5 and 5
	// become 4 and 2.
	rx = std::min(rx, (r - l + 1) / 2.0);
	ry = std::min(ry, (b - t + 1) / 2.0);
	// Without a radius in either direction the corners are square, and the divisions below would
	// be by zero.
	if (rx <= 0 || ry <= 0)
		return true;
	// The centre is clamped to the box between the corner centres. Beside a straight edge one
	// distance is then 0: for pixel (10, 0) of (0, 0, 20, 14) with radii 4 and 3, ex equals cx,
	// and only (0.5 − 3) / 3 squared, 0.69, is left, which is inside.
	double ex = cx < l + rx ? l + rx : (cx > r + 1 - rx ? r + 1 - rx : cx);
	double ey = cy < t + ry ? t + ry : (cy > b + 1 - ry ? b + 1 - ry : cy);
	double dx = (cx - ex) / rx;
	double dy = (cy - ey) / ry;
	return dx * dx + dy * dy <= 1.0;
}

// The outline is what remains of the filled shape once the same shape, one pixel smaller on each
// side, is taken out.
bool
InRoundRectStroke(int32 x, int32 y, int32 l, int32 t, int32 r, int32 b, double rx, double ry)
{
	if (!InRoundRect(x, y, l, t, r, b, rx, ry))
		return false;
	// A frame at most two pixels across has no inside. Shrinking (0, 0, 1, 1) would give the
	// inverted (1, 1, 0, 0), so all its pixels belong to the outline.
	if (r - l + 1 <= 2 || b - t + 1 <= 2)
		return true;
	// Radii one smaller keep the corner centres in place, since l + 1 + rx − 1 is l + rx. A radius
	// below 1 stops at 0 instead of turning negative.
	return !InRoundRect(x, y, l + 1, t + 1, r - 1, b - 1, std::max(rx - 1, 0.0),
		std::max(ry - 1, 0.0));
}

// One string with a row per line makes a failed comparison print as two small pictures.
std::string
Join(const std::vector<std::string>& rows)
{
	std::string result;
	for (const std::string& row : rows)
		result += row + "\n";
	return result;
}

TEST(BViewTest, FillRectCoversBothEdgesInBothColourSpaces)
{
	for (color_space space : {B_RGB32, B_RGBA32}) {
		Canvas canvas(8, 6, space, kWhite);
		canvas.High(kRed);
		// Both edges count: columns 2 to 5 and rows 1 to 3 make 4 × 3 pixels.
		canvas.View()->FillRect(BRect(2, 1, 5, 3));
		EXPECT_EQ(Join(canvas.Mask()),
			"........\n"
			"..####..\n"
			"..####..\n"
			"..####..\n"
			"........\n"
			"........\n")
			<< "space " << space;
		// The mask tells only that a pixel changed. These two opposite corners check that it took
		// the right colour.
		EXPECT_EQ(canvas.At(2, 1), kRed);
		EXPECT_EQ(canvas.At(5, 3), kRed);
	}
}

TEST(BViewTest, StrokeRectDrawsTheOnePixelBorder)
{
	Canvas canvas(8, 6, B_RGB32, kWhite);
	canvas.High(kBlue);
	// Six columns by four rows, whose 4 × 2 inside must keep the background.
	canvas.View()->StrokeRect(BRect(1, 1, 6, 4));
	EXPECT_EQ(Join(canvas.Mask()),
		"........\n"
		".######.\n"
		".#....#.\n"
		".#....#.\n"
		".######.\n"
		"........\n");
}

TEST(BViewTest, RoundRectCornersAtChosenPixels)
{
	// The bubble's body: R = (0, 0, 20, 14) with radii 4 and 3, its pixels worked out by hand
	// from the corner ellipse centred at (4, 3).
	Canvas canvas(24, 18, B_RGB32, kWhite);
	canvas.High(kBlack);
	canvas.View()->FillRoundRect(BRect(0, 0, 20, 14), 4, 3);
	struct Point {
		int32 x;
		int32 y;
		bool covered;
	} points[] = {
		{0, 0, false}, // ((0.5 − 4) / 4)² + ((0.5 − 3) / 3)² = 1.46
		{1, 0, false}, // 0.39 + 0.69 = 1.09
		{2, 0, true}, // 0.14 + 0.69 = 0.84
		{0, 2, true}, // 0.77 + 0.03 = 0.79
		{0, 1, false}, // 0.77 + 0.25 = 1.02
		{1, 1, true}, // 0.39 + 0.25 = 0.64
		{0, 3, true}, // past the corner: the straight left edge
		{10, 0, true}, // the top edge
		{20, 7, true}, // the right edge, included
		{21, 7, false},
		{10, 14, true}, // the bottom edge, included
		{10, 15, false},
		{20, 14, false}, // the corners mirror (0, 0), (1, 0) and (0, 2)
		{19, 14, false},
		{20, 12, true},
	};
	for (const Point& point : points) {
		// Compares two truths, so one line serves covered and uncovered points. A covered pixel
		// must be fully black: a blended edge would fail.
		EXPECT_EQ(canvas.At(point.x, point.y) == kBlack, point.covered)
			<< "at (" << point.x << ", " << point.y << ")";
	}
}

TEST(BViewTest, RoundRectsMatchTheCornerRuleEverywhere)
{
	// The frames include radii larger than half the side, a 2 × 2 frame, and radii of 0. All end
	// short of the 26 × 20 canvas, so a shape drawn too large shows in the mask.
	struct Case {
		BRect frame;
		float xRadius;
		float yRadius;
	} cases[] = {
		{BRect(0, 0, 20, 14), 4, 3},
		{BRect(1, 1, 21, 15), 5, 5},
		{BRect(1, 1, 19, 13), 4, 3},
		{BRect(2, 3, 9, 6), 5, 5},
		{BRect(0, 0, 1, 1), 4, 3},
		{BRect(3, 2, 22, 16), 0, 0},
	};
	for (const Case& test : cases) {
		for (bool stroke : {false, true}) {
			// Each fill and each stroke gets a fresh canvas, so nothing from the previous shape is
			// left in the mask.
			Canvas canvas(26, 20, B_RGBA32, kWhite);
			canvas.High(kBlack);
			if (stroke)
				canvas.View()->StrokeRoundRect(test.frame, test.xRadius, test.yRadius);
			else
				canvas.View()->FillRoundRect(test.frame, test.xRadius, test.yRadius);
			// The expected picture is built pixel by pixel from the rule, in the same characters
			// as the mask. For the frame (0, 0, 1, 1) the radii shrink to 1, each centre scores
			// 0.25 + 0.25, and all four pixels are set.
			std::vector<std::string> expected;
			for (int32 y = 0; y < 20; y++) {
				std::string row;
				for (int32 x = 0; x < 26; x++) {
					int32 l = int32(test.frame.left);
					int32 t = int32(test.frame.top);
					int32 r = int32(test.frame.right);
					int32 b = int32(test.frame.bottom);
					bool in = stroke
						? InRoundRectStroke(x, y, l, t, r, b, test.xRadius, test.yRadius)
						: InRoundRect(x, y, l, t, r, b, test.xRadius, test.yRadius);
					row += in ? '#' : '.';
				}
				expected.push_back(row);
			}
			EXPECT_EQ(Join(canvas.Mask()), Join(expected))
				<< (stroke ? "stroke" : "fill") << " of (" << test.frame.left << ", "
				<< test.frame.top << ", " << test.frame.right << ", " << test.frame.bottom
				<< ") radii " << test.xRadius << ", " << test.yRadius;
		}
	}
}

TEST(BViewTest, ModesWriteTheHighColourAsTheyShould)
{
	const rgb_color background = {100, 150, 200, 255};
	// An alpha of 128 tells the modes apart: it is either stored as it is or used to blend.
	const rgb_color high = {10, 20, 30, 128};
	struct Case {
		drawing_mode mode;
		color_space space;
		rgb_color expected;
	} cases[] = {
		// COPY and OVER write the high colour as it is; a B_RGB32 pixel's alpha becomes 255.
		{B_OP_COPY, B_RGBA32, {10, 20, 30, 128}},
		{B_OP_COPY, B_RGB32, {10, 20, 30, 255}},
		{B_OP_OVER, B_RGBA32, {10, 20, 30, 128}},
		{B_OP_OVER, B_RGB32, {10, 20, 30, 255}},
		// ALPHA: round(c·128/255 + old·127/255): red 10·0.502 + 100·0.498 = 54.82 → 55,
		// green 10.04 + 74.71 = 84.75 → 85, blue 15.06 + 99.61 = 114.67 → 115; alpha
		// 128 + 255·127/255 = 255.
		{B_OP_ALPHA, B_RGBA32, {55, 85, 115, 255}},
		{B_OP_ALPHA, B_RGB32, {55, 85, 115, 255}},
	};
	for (const Case& test : cases) {
		Canvas canvas(3, 3, test.space, background);
		canvas.Mode(test.mode);
		canvas.High(high);
		// A single pixel in the middle of a 3 × 3 canvas, so that a neighbour can be checked as
		// untouched.
		canvas.View()->FillRect(BRect(1, 1, 1, 1));
		EXPECT_EQ(canvas.At(1, 1), test.expected)
			<< "mode " << test.mode << " space " << test.space << " gave " << canvas.At(1, 1);
		EXPECT_EQ(canvas.At(0, 0), background);
	}
}

TEST(BViewTest, PatternsChooseBetweenHighAndLow)
{
	Canvas canvas(4, 2, B_RGB32, kWhite);
	canvas.High(kRed);
	canvas.View()->SetLowColor(kBlue);
	// This canvas is in the default mode, B_OP_COPY, in which clear pattern bits are painted with
	// the low colour. A solid low pattern therefore fills the row with blue.
	canvas.View()->FillRect(BRect(0, 0, 3, 0), B_SOLID_LOW);
	canvas.View()->FillRect(BRect(0, 1, 3, 1), B_MIXED_COLORS);
	EXPECT_EQ(canvas.At(0, 0), kBlue);
	EXPECT_EQ(canvas.At(3, 0), kBlue);
	// Row 1 of B_MIXED_COLORS is 0x55: the leftmost pixel clear.
	EXPECT_EQ(canvas.At(0, 1), kBlue);
	// 0x55 is 01010101 in binary, so the second pixel from the left is set and takes the high
	// colour.
	EXPECT_EQ(canvas.At(1, 1), kRed);

	// B_OP_OVER leaves the pattern's clear bits alone.
	Canvas over(4, 1, B_RGB32, kWhite);
	over.Mode(B_OP_OVER);
	over.High(kRed);
	over.View()->FillRect(BRect(0, 0, 3, 0), B_SOLID_LOW);
	EXPECT_EQ(over.At(0, 0), kWhite);
}

// The blend of B_OP_ALPHA against its formula, c × a / 255 + old × (1 − a / 255), for random
// colours: the result is that value rounded to the nearest integer, so within 0.5 of it.
TEST(BViewTest, AlphaBlendMatchesTheFormulaWithinHalfALevel)
{
	for (uint32 seed : TestSeeds()) {
		SeedTrace trace(seed);
		// All colours come from this one generator, so running a seed again with the same build
		// repeats them.
		std::mt19937 random(seed);
		std::uniform_int_distribution<int> byte(0, 255);

		for (color_space space : {B_RGB32, B_RGBA32}) {
			for (int32 round = 0; round < 64; round++) {
				// One row of 64 pixels tries each high colour on 64 different old ones, which
				// makes 64 × 64 = 4096 blends per colour space and seed.
				Canvas canvas(64, 1, space, kWhite);
				std::vector<rgb_color> old(64);
				for (int32 x = 0; x < 64; x++) {
					// The old colours are opaque, so the blended alpha must be 255 whatever the
					// high colour's alpha. They are kept in a vector because the drawing
					// overwrites them in the bitmap.
					old[x] = make_color(byte(random), byte(random), byte(random), 255);
					SetPixelAt(canvas.Bitmap(), x, 0, old[x]);
				}
				rgb_color high = make_color(byte(random), byte(random), byte(random), byte(random));
				canvas.Mode(B_OP_ALPHA);
				canvas.High(high);
				canvas.View()->FillRect(BRect(0, 0, 63, 0));

				// The reference is worked out in floating point and left unrounded. With 10 at
				// alpha 128 over 100 it is 54.82: a result of 55 is 0.18 away and passes, 54 is
				// 0.82 away and fails.
				double a = high.alpha / 255.0;
				for (int32 x = 0; x < 64; x++) {
					rgb_color got = canvas.At(x, 0);
					double red = high.red * a + old[x].red * (1 - a);
					double green = high.green * a + old[x].green * (1 - a);
					double blue = high.blue * a + old[x].blue * (1 - a);
					ASSERT_LE(std::fabs(got.red - red), 0.5);
					ASSERT_LE(std::fabs(got.green - green), 0.5);
					ASSERT_LE(std::fabs(got.blue - blue), 0.5);
					ASSERT_EQ(got.alpha, 255);
				}
			}
		}
	}
}

// Over a fully transparent pixel the old colour adds nothing, so the white is scaled down by its
// own alpha and the alpha is not raised to 255. This needs B_RGBA32, since a B_RGB32 pixel would
// read back as opaque.
TEST(BViewTest, AlphaBlendsOverTransparentPixelsBySourceOver)
{
	Canvas canvas(1, 1, B_RGBA32, make_color(0, 0, 0, 0));
	canvas.Mode(B_OP_ALPHA);
	canvas.High(make_color(255, 255, 255, 180));
	canvas.View()->FillRect(BRect(0, 0, 0, 0));
	// round(255 · 180 / 255) = 180 for the colour, alpha 180 + 0.
	EXPECT_EQ(canvas.At(0, 0), make_color(180, 180, 180, 180));
}

// A 4 × 1 source: opaque red, transparent, half-transparent green, opaque blue.
BBitmap*
MakeSource(color_space space)
{
	// The caller owns the bitmap returned; the tests hold it in a unique_ptr.
	BBitmap* source = new BBitmap(BRect(0, 0, 3, 0), space);
	SetPixelAt(source, 0, 0, kRed);
	// B_RGB32 marks transparency by one special colour, B_RGBA32 by alpha 0. The 9s under that
	// alpha show whether a drawing call copied the pixel or skipped it.
	SetPixelAt(source, 1, 0, space == B_RGBA32 ? make_color(9, 9, 9, 0) : B_TRANSPARENT_COLOR);
	// Half transparency can't be expressed in B_RGB32, so there the pixel is plain opaque green.
	SetPixelAt(source, 2, 0, space == B_RGBA32 ? make_color(30, 200, 60, 128) : kGreen);
	SetPixelAt(source, 3, 0, kBlue);
	return source;
}

TEST(BViewTest, DrawBitmapOverSkipsTransparentPixelsOfBothColourSpaces)
{
	const rgb_color background = {100, 100, 100, 255};
	for (color_space sourceSpace : {B_RGB32, B_RGBA32}) {
		// All four pairs of source and target are tried, since the test for transparency depends
		// on the source's format and the writing on the target's.
		for (color_space targetSpace : {B_RGB32, B_RGBA32}) {
			std::unique_ptr<BBitmap> source(MakeSource(sourceSpace));
			Canvas canvas(4, 1, targetSpace, background);
			canvas.Mode(B_OP_OVER);
			canvas.View()->DrawBitmap(source.get(), BRect(0, 0, 3, 0), BRect(0, 0, 3, 0));
			EXPECT_EQ(canvas.At(0, 0), kRed);
			EXPECT_EQ(canvas.At(1, 0), background)
				<< "source " << sourceSpace << " target " << targetSpace;
			EXPECT_EQ(canvas.At(3, 0), kBlue);
		}
	}
}

TEST(BViewTest, DrawBitmapCopyKeepsTransparentPixelsAndAlphaBlendsByThem)
{
	const rgb_color background = {100, 100, 100, 255};
	std::unique_ptr<BBitmap> source(MakeSource(B_RGBA32));

	// No mode is set, so this is B_OP_COPY: the transparent pixel arrives with its colour and
	// alpha 0 intact.
	Canvas copy(4, 1, B_RGBA32, background);
	copy.View()->DrawBitmap(source.get(), BRect(0, 0, 3, 0), BRect(0, 0, 3, 0));
	EXPECT_EQ(copy.At(1, 0), make_color(9, 9, 9, 0));

	Canvas alpha(4, 1, B_RGB32, background);
	alpha.Mode(B_OP_ALPHA);
	alpha.View()->DrawBitmap(source.get(), BRect(0, 0, 3, 0), BRect(0, 0, 3, 0));
	// Alpha 0 gives the source no weight, so the 100s of the background stay.
	EXPECT_EQ(alpha.At(1, 0), background);
	// round(30·128/255 + 100·127/255) = 65, round(200·128/255 + 100·127/255) = 150,
	// round(60·128/255 + 100·127/255) = 80.
	EXPECT_EQ(alpha.At(2, 0), make_color(65, 150, 80, 255));
}

TEST(BViewTest, DrawBitmapDrawsOnlyWhatLiesInsideTheSourceAtOneToOne)
{
	// As a bitmap view draws an update rectangle that reaches past its bitmap.
	BBitmap source(BRect(0, 0, 3, 2), B_RGB32);
	FillBitmap(&source, kRed);
	Canvas canvas(8, 6, B_RGB32, kWhite);
	canvas.Mode(B_OP_OVER);
	// The source is 4 × 3, so only its columns 2 and 3 and rows 1 and 2 lie in the rectangle.
	// Those four pixels keep their places and are not stretched over the 5 × 4 destination.
	canvas.View()->DrawBitmap(&source, BRect(2, 1, 6, 4), BRect(2, 1, 6, 4));
	EXPECT_EQ(Join(canvas.Mask()),
		"........\n"
		"..##....\n"
		"..##....\n"
		"........\n"
		"........\n"
		"........\n");
}

TEST(BViewTest, DrawBitmapScalesToADestinationOfAnotherSize)
{
	BBitmap source(BRect(0, 0, 1, 0), B_RGB32);
	SetPixelAt(&source, 0, 0, kRed);
	SetPixelAt(&source, 1, 0, kBlue);
	Canvas canvas(4, 1, B_RGB32, kWhite);
	// Two columns spread over four: each source pixel is repeated twice, with no mixed colour
	// where red meets blue.
	canvas.View()->DrawBitmap(&source, source.Bounds(), BRect(0, 0, 3, 0));
	EXPECT_EQ(canvas.At(0, 0), kRed);
	EXPECT_EQ(canvas.At(1, 0), kRed);
	EXPECT_EQ(canvas.At(2, 0), kBlue);
	EXPECT_EQ(canvas.At(3, 0), kBlue);
}

TEST(BViewTest, DrawBitmapAtAPointDrawsAllOfIt)
{
	BBitmap source(BRect(0, 0, 1, 1), B_RGB32);
	FillBitmap(&source, kGreen);
	Canvas canvas(5, 4, B_RGB32, kWhite);
	canvas.View()->DrawBitmap(&source, BPoint(2, 1));
	// A null bitmap is accepted and draws nothing: the mask below still has a clear pixel at (0,
	// 0).
	canvas.View()->DrawBitmap(nullptr, BPoint(0, 0));
	EXPECT_EQ(Join(canvas.Mask()),
		".....\n"
		"..##.\n"
		"..##.\n"
		".....\n");
}

TEST(BViewTest, DrawingIsCutToTheViewAndItsParents)
{
	BBitmap bitmap(BRect(0, 0, 9, 7), B_RGB32, true);
	FillBitmap(&bitmap, kWhite);
	BView* parent = new BView(BRect(1, 1, 6, 5), "parent", B_FOLLOW_NONE, 0);
	// The frame is in the parent's coordinates and reaches beyond the parent's right and bottom
	// edges, so the child's own size does not set those limits.
	BView* child = new BView(BRect(2, 2, 12, 12), "child", B_FOLLOW_NONE, 0);
	parent->AddChild(child);
	bitmap.Lock();
	bitmap.AddChild(parent);
	child->SetHighColor(kRed);
	// Far larger than both views, so the edges in the result come from the clipping alone: columns
	// 3 to 6, rows 3 to 5.
	child->FillRect(BRect(-100, -100, 100, 100));
	bitmap.Unlock();
	// The child starts at (3, 3) in the bitmap and its parent ends at (6, 5).
	std::vector<std::string> mask = MaskOf(&bitmap, kWhite);
	EXPECT_EQ(Join(mask),
		"..........\n"
		"..........\n"
		"..........\n"
		"...####...\n"
		"...####...\n"
		"...####...\n"
		"..........\n"
		"..........\n");
}

TEST(BViewTest, AViewAttachedToNothingDrawsNothing)
{
	BView view(BRect(0, 0, 9, 9), "alone", B_FOLLOW_NONE, 0);
	// With no bitmap or window behind the view, the drawing calls have to return without doing
	// anything.
	view.FillRect(BRect(0, 0, 9, 9));
	view.DrawString("text", BPoint(1, 8));
	view.DrawBitmap(nullptr, BRect(0, 0, 1, 1), BRect(0, 0, 1, 1));
	EXPECT_EQ(view.Window(), nullptr);

	Canvas canvas(4, 4, B_RGB32, kWhite);
	BView* detached = canvas.View();
	// Removing the view hands it back to the test. The assertion matters because the view is
	// deleted below and must no longer belong to the bitmap by then.
	ASSERT_TRUE(canvas.Bitmap()->RemoveChild(detached));
	detached->SetHighColor(kRed);
	detached->FillRect(BRect(0, 0, 3, 3));
	EXPECT_EQ(canvas.At(0, 0), kWhite) << "a detached view no longer draws into the bitmap";
	// The canvas will not delete this view any more, and its View() must not be used after this.
	delete detached;
}

TEST(BViewTest, DrawStringIsAntialiasedAndItsCoverageScalesTheAlpha)
{
	Canvas canvas(60, 20, B_RGB32, kWhite);
	canvas.Mode(B_OP_ALPHA);
	canvas.High(make_color(0, 0, 0, 255));
	canvas.View()->DrawString("Hello", BPoint(2, 14));

	int32 full = 0;
	int32 partial = 0;
	for (int32 y = 0; y < 20; y++) {
		for (int32 x = 0; x < 60; x++) {
			rgb_color color = canvas.At(x, y);
			// Black on white must give pure greys: antialiasing works on whole pixels, with no
			// colour fringes.
			EXPECT_EQ(color.red, color.green);
			if (color.red == 0)
				full++;
			else if (color.red < 255)
				partial++;
			if (color.red < 255) {
				// The baseline at 14 is the lower edge of row 13, and no letter of "Hello" goes
				// below it.
				EXPECT_LT(y, 14) << "no ink below the baseline of \"Hello\"";
				EXPECT_GE(x, 2);
			}
		}
	}
	EXPECT_GT(full, 0);
	EXPECT_GT(partial, 0) << "the edges are antialiased";

	// At alpha 128 the darkest pixel is the blend of full coverage:
	// round(255 · 127 / 255) = 127.
	Canvas half(60, 20, B_RGB32, kWhite);
	half.Mode(B_OP_ALPHA);
	half.High(make_color(0, 0, 0, 128));
	half.View()->DrawString("Hello", BPoint(2, 14));
	// Starts at white, so if nothing were drawn the result would be 255 and the test would fail.
	int darkest = 255;
	for (int32 y = 0; y < 20; y++) {
		for (int32 x = 0; x < 60; x++)
			darkest = std::min(darkest, int(half.At(x, y).red));
	}
	EXPECT_EQ(darkest, 127);
}

TEST(BViewTest, DrawStringAdvancesThePenByTheTextWidth)
{
	Canvas canvas(80, 20, B_RGB32, kWhite);
	BView* view = canvas.View();
	// The pen ends at the starting point plus the text's width, and its height does not change.
	view->DrawString("Hello", BPoint(3, 14));
	EXPECT_FLOAT_EQ(view->PenLocation().x, 3 + be_plain_font->StringWidth("Hello"));
	EXPECT_EQ(view->PenLocation().y, 14);
	// Without a point, drawing goes on from the pen, so the second string starts where the first
	// one ended.
	view->DrawString(" again");
	EXPECT_FLOAT_EQ(view->PenLocation().x,
		3 + be_plain_font->StringWidth("Hello") + be_plain_font->StringWidth(" again"));
}

TEST(BViewTest, TextSeenBeforeRasterisesNothing)
{
	Canvas canvas(80, 20, B_RGB32, kWhite);
	canvas.View()->DrawString("Cached text", BPoint(1, 14));
	// The default cache is shared by the whole process, so the test compares with the count after
	// the first drawing and not with a fixed number.
	uint64 before = BPrivate::GlyphCache::Default().RasterizationCount();
	// The same text at another whole-pixel position has to reuse the glyphs, and so does measuring
	// it.
	canvas.View()->DrawString("Cached text", BPoint(5, 15));
	be_plain_font->StringWidth("Cached text");
	EXPECT_EQ(BPrivate::GlyphCache::Default().RasterizationCount(), before);
}

// A view takes the modes a painter draws, and no other: both ask render/DrawingModes.h.
TEST(BViewTest, TakesTheDrawingModesThePainterDraws)
{
	BView view(BRect(0, 0, 9, 9), "view", B_FOLLOW_ALL, B_WILL_DRAW);
	// The painter needs something to draw into; one pixel is enough, as only its answer about the
	// mode is used.
	BPrivate::PixelBuffer pixels;
	ASSERT_EQ(pixels.SetTo(1, 1, B_RGB32), B_OK);
	BPrivate::Painter painter(pixels.View());
	// Runs two values past the last mode, so refusals are tested as well.
	for (uint32 mode = 0; mode <= uint32(BPrivate::kLastDrawingMode) + 2; mode++) {
		SCOPED_TRACE(mode);
		// Goes back to B_OP_COPY each time, so a refused mode reads as B_OP_COPY and not as the
		// mode accepted one turn earlier.
		view.SetDrawingMode(B_OP_COPY);
		view.SetDrawingMode(drawing_mode(mode));
		// The painter reports a refusal by its status, while the view ignores the mode without a
		// word. The checks below make sure the two agree.
		bool drawn = painter.SetDrawingMode(drawing_mode(mode)) == B_OK;
		EXPECT_EQ(drawn, mode <= uint32(BPrivate::kLastDrawingMode));
		EXPECT_EQ(view.DrawingMode(), drawn ? drawing_mode(mode) : B_OP_COPY);
	}
}

TEST(BViewTest, StartsWithThePlatformsDefaults)
{
	// Nothing is set and the view is attached to nothing, so these values come from the
	// constructor.
	BView view(BRect(0, 0, 9, 9), "view", B_FOLLOW_ALL, B_WILL_DRAW);
	EXPECT_EQ(view.HighColor(), kBlack);
	EXPECT_EQ(view.LowColor(), kWhite);
	EXPECT_EQ(view.ViewColor(), kWhite);
	EXPECT_EQ(view.DrawingMode(), B_OP_COPY);
	EXPECT_EQ(view.ResizingMode(), uint32(B_FOLLOW_ALL));
	EXPECT_EQ(view.Flags(), uint32(B_WILL_DRAW));
	BFont font;
	view.GetFont(&font);
	EXPECT_EQ(font, *be_plain_font);
	EXPECT_STREQ(view.Name(), "view");
	EXPECT_EQ(view.Parent(), nullptr);
}

TEST(BViewTest, ChildrenFollowTheirParentsResize)
{
	// The parent grows by 20 and 5. Following both sides moves only the far edges, 19 to 39 and 19
	// to 24. Following just the right moves the child whole, from 10–19 to 30–39, at the same
	// width.
	struct Case {
		uint32 mode;
		BRect expected;
	} cases[] = {
		{B_FOLLOW_NONE, BRect(10, 10, 19, 19)},
		{B_FOLLOW_ALL, BRect(10, 10, 39, 24)},
		{B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(30, 10, 39, 19)},
		{B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(10, 15, 19, 24)},
		{B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 39, 24)},
	};
	BView parent(BRect(0, 0, 49, 29), "parent", B_FOLLOW_NONE, 0);
	std::vector<BView*> children;
	for (const Case& test : cases) {
		// The parent owns the children and deletes them at the end of the test; the vector only
		// keeps pointers for the checks.
		BView* child = new BView(BRect(10, 10, 19, 19), nullptr, test.mode, 0);
		parent.AddChild(child);
		children.push_back(child);
	}
	parent.ResizeBy(20, 5);
	EXPECT_EQ(parent.Frame(), BRect(0, 0, 69, 34));
	for (size_t i = 0; i < children.size(); i++)
		EXPECT_EQ(children[i]->Frame(), cases[i].expected)
			<< "mode 0x" << std::hex << cases[i].mode;
}

TEST(BViewTest, FrameEventsReportMovesAndResizes)
{
	class Recorder : public BView {
	public:
		// The frame hooks are asked for through B_FRAME_EVENTS.
		Recorder() : BView(BRect(0, 0, 9, 9), "recorder", B_FOLLOW_NONE, B_FRAME_EVENTS) {}
		void FrameMoved(BPoint where) override { moves.push_back(where); }
		void FrameResized(float width, float height) override
		{
			sizes.push_back(BPoint(width, height));
		}
		std::vector<BPoint> moves;
		std::vector<BPoint> sizes;
	};
	Recorder view;
	view.MoveTo(5, 6);
	view.ResizeTo(20, 30);
	// The size is already 20 × 30, so no second event may come: just one entry is expected below.
	view.ResizeTo(20, 30);
	ASSERT_EQ(view.moves.size(), 1u);
	EXPECT_EQ(view.moves[0], BPoint(5, 6));
	ASSERT_EQ(view.sizes.size(), 1u);
	EXPECT_EQ(view.sizes[0], BPoint(20, 30));
	// Sizes are right minus left, so a width of 20 from 5 ends at 25. The bounds keep their origin
	// at (0, 0) however far the view moves.
	EXPECT_EQ(view.Frame(), BRect(5, 6, 25, 36));
	EXPECT_EQ(view.Bounds(), BRect(0, 0, 20, 30));
}

TEST(BViewTest, ResizeToPreferredAsksTheVirtualGetPreferredSize)
{
	class Sized : public BView {
	public:
		Sized() : BView(BRect(0, 0, 9, 9), "sized", B_FOLLOW_NONE, 0) {}
		void GetPreferredSize(float* width, float* height) override
		{
			*width = 31;
			*height = 15;
		}
	};
	Sized view;
	// The base class has to call the override: its own answer would leave the view at 9 × 9.
	view.ResizeToPreferred();
	EXPECT_EQ(view.Bounds(), BRect(0, 0, 31, 15));

	BView plain(BRect(0, 0, 9, 4), "plain", B_FOLLOW_NONE, 0);
	// The starting values of -1 show that both results are really written. A plain view prefers
	// the size it has, right minus left and bottom minus top.
	float width = -1;
	float height = -1;
	plain.GetPreferredSize(&width, &height);
	EXPECT_EQ(width, 9);
	EXPECT_EQ(height, 4);
}

TEST(BViewTest, ConvertsBetweenViewParentAndTargetCoordinates)
{
	BBitmap bitmap(BRect(0, 0, 49, 49), B_RGB32, true);
	BView* parent = new BView(BRect(10, 20, 40, 40), "parent", B_FOLLOW_NONE, 0);
	BView* child = new BView(BRect(3, 4, 10, 10), "child", B_FOLLOW_NONE, 0);
	parent->AddChild(child);
	bitmap.Lock();
	bitmap.AddChild(parent);
	// Going to the parent adds the child's corner (3, 4); coming back subtracts it.
	EXPECT_EQ(child->ConvertToParent(BPoint(1, 1)), BPoint(4, 5));
	EXPECT_EQ(child->ConvertFromParent(BPoint(4, 5)), BPoint(1, 1));
	// A bitmap counts as lying at the screen's origin.
	EXPECT_EQ(child->ConvertToScreen(BPoint(0, 0)), BPoint(13, 24));
	EXPECT_EQ(child->ConvertFromScreen(BRect(13, 24, 14, 25)), BRect(0, 0, 1, 1));
	// The position is given in screen coordinates. The child starts at (10 + 3, 20 + 4) = (13,
	// 24), so GetMouse must answer (400 − 13, 300 − 24) = (387, 276). It also accepts null for the
	// buttons.
	set_mouse_position(400, 300);
	BPoint where;
	child->GetMouse(&where, nullptr);
	EXPECT_EQ(where, BPoint(387, 276));
	bitmap.Unlock();
}

TEST(BViewTest, TheTreeRefusesViewsThatAreAttachedOrItsOwnAncestors)
{
	BView* top = new BView(BRect(0, 0, 9, 9), "top", B_FOLLOW_NONE, 0);
	BView* middle = new BView(BRect(0, 0, 9, 9), "middle", B_FOLLOW_NONE, 0);
	BView* bottom = new BView(BRect(0, 0, 9, 9), "bottom", B_FOLLOW_NONE, 0);
	BView* sibling = new BView(BRect(0, 0, 9, 9), "sibling", B_FOLLOW_NONE, 0);
	top->AddChild(middle);
	middle->AddChild(bottom);
	// The second argument names the view to insert before, so sibling comes ahead of middle
	// although it was added later.
	top->AddChild(sibling, middle);

	// Each of these four calls must leave the tree as it is: the first would close a loop, the
	// second would make a view its own child, the third would give bottom two parents, and the
	// last adds null.
	bottom->AddChild(top);
	bottom->AddChild(bottom);
	top->AddChild(bottom);
	top->AddChild(nullptr);
	EXPECT_EQ(top->CountChildren(), 2);
	EXPECT_EQ(top->ChildAt(0), sibling);
	EXPECT_EQ(top->ChildAt(1), middle);
	EXPECT_EQ(top->ChildAt(2), nullptr);
	EXPECT_EQ(sibling->NextSibling(), middle);
	EXPECT_EQ(middle->NextSibling(), nullptr);
	EXPECT_EQ(bottom->Parent(), middle);
	// The search goes below the direct children, since bottom is a grandchild of top.
	EXPECT_EQ(top->FindView("bottom"), bottom);
	EXPECT_EQ(top->FindView("nothing"), nullptr);

	// Only the direct parent can remove a view, and bottom belongs to middle.
	EXPECT_FALSE(top->RemoveChild(bottom));
	EXPECT_TRUE(bottom->RemoveSelf());
	EXPECT_EQ(bottom->Parent(), nullptr);
	EXPECT_FALSE(bottom->RemoveSelf());
	// Once removed, bottom belongs to the test again. Deleting top then takes middle and sibling
	// with it.
	delete bottom;
	delete top;
}

TEST(BViewTest, AHookMayDeleteAnotherViewOfItsTree)
{
	using interface_test::DeletingView;
	enum class Layout {
		// second is a child of first, a top view of the bitmap.
		kChild,
		// first and second are the children of a top view.
		kSiblings,
		// first and second are top views of the bitmap.
		kTopViews,
	};
	// What sets off the hook: being attached, a resize of the parent, or the bitmap's destruction.
	enum class Action { kAttach, kResizeParent, kDeleteBitmap };
	struct Case {
		const char* what;
		DeletingView::Hook hook;
		Layout layout;
		Action action;
	} cases[] = {
		{"AttachedToWindow deletes a child", DeletingView::kAttached, Layout::kChild,
			Action::kAttach},
		{"FrameResized deletes the next sibling", DeletingView::kResized, Layout::kSiblings,
			Action::kResizeParent},
		{"DetachedFromWindow deletes a child", DeletingView::kDetached, Layout::kChild,
			Action::kDeleteBitmap},
		{"DetachedFromWindow deletes the next sibling", DeletingView::kDetached, Layout::kSiblings,
			Action::kDeleteBitmap},
		{"DetachedFromWindow deletes the next top view", DeletingView::kDetached, Layout::kTopViews,
			Action::kDeleteBitmap},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		int32 deletions = 0;
		BBitmap* bitmap = new BBitmap(BRect(0, 0, 19, 19), B_RGB32, true);
		DeletingView* first = new DeletingView(BRect(0, 0, 9, 9), "first", &deletions);
		DeletingView* second = new DeletingView(BRect(10, 0, 19, 9), "second", &deletions);
		// Must come before the views are added, because the attach hook already runs inside
		// AddChild.
		first->DeleteFrom(test.hook, second);
		BView* parent = nullptr;
		bitmap->Lock();
		switch (test.layout) {
			case Layout::kChild:
				// The child goes in first, so that it is already there to be deleted when first is
				// attached to the bitmap.
				first->AddChild(second);
				bitmap->AddChild(first);
				break;
			case Layout::kSiblings:
				parent = new BView(bitmap->Bounds(), "parent", B_FOLLOW_NONE, 0);
				parent->AddChild(first);
				parent->AddChild(second);
				bitmap->AddChild(parent);
				break;
			case Layout::kTopViews:
				bitmap->AddChild(first);
				bitmap->AddChild(second);
				break;
		}
		switch (test.action) {
			case Action::kAttach:
				// Nothing is left to trigger here: the hook ran when first was added above, and
				// second is already gone.
				EXPECT_EQ(deletions, 1);
				EXPECT_EQ(first->CountChildren(), 0);
				break;
			case Action::kResizeParent:
				// The hook deletes second while the parent is still going through its children.
				// The parent must finish with one child, and first must have grown by 5 both ways,
				// from 9 to 14.
				parent->ResizeBy(5, 5);
				EXPECT_EQ(deletions, 1);
				EXPECT_EQ(parent->CountChildren(), 1);
				EXPECT_EQ(first->Frame(), BRect(0, 0, 14, 14));
				break;
			case Action::kDeleteBitmap:
				break;
		}
		bitmap->Unlock();
		delete bitmap;
		// Whoever deletes second, each view must go exactly once. A leak would leave the count
		// below 2, and a double deletion would push it above.
		EXPECT_EQ(deletions, 2);
	}
}

TEST(BViewTest, AViewAHookAddsToADyingBitmapIsDeletedWithIt)
{
	class Adding : public BView {
	public:
		Adding(BBitmap* bitmap, int32* deletions) :
			BView(BRect(0, 0, 3, 3), "adding", B_FOLLOW_NONE, 0),
			fBitmap(bitmap),
			fDeletions(deletions)
		{
		}
		// Counts into a variable of the test, which therefore has to outlive the bitmap and its
		// views.
		~Adding() override { (*fDeletions)++; }
		void DetachedFromWindow() override
		{
			// The added view gets a null bitmap, so its own hook adds nothing more and the chain
			// ends after one.
			if (fBitmap != nullptr)
				fBitmap->AddChild(new Adding(nullptr, fDeletions));
			// Cleared so that this view adds at most one other, even if its hook runs again.
			fBitmap = nullptr;
		}

	private:
		BBitmap* fBitmap;
		int32* fDeletions;
	};

	int32 deletions = 0;
	BBitmap* bitmap = new BBitmap(BRect(0, 0, 3, 3), B_RGB32, true);
	bitmap->Lock();
	bitmap->AddChild(new Adding(bitmap, &deletions));
	bitmap->Unlock();
	delete bitmap;
	// The first view and the one added during the destruction must both be deleted by the bitmap.
	EXPECT_EQ(deletions, 2);
}

TEST(BViewTest, SetViewColorAndSetDrawingModeAreVirtual)
{
	class Overriding : public BView {
	public:
		Overriding() : BView(BRect(0, 0, 1, 1), "overriding", B_FOLLOW_NONE, 0) {}
		void SetViewColor(rgb_color color) override
		{
			viewColorCalls++;
			// Passes the call on to the base class, so the colour is really stored and can be
			// checked below.
			BView::SetViewColor(color);
		}
		void SetDrawingMode(drawing_mode mode) override
		{
			modeCalls++;
			BView::SetDrawingMode(mode);
		}
		int32 viewColorCalls = 0;
		int32 modeCalls = 0;
	};
	Overriding view;
	// The calls go through a base pointer. If the methods were not virtual, the counters would
	// stay at 0.
	BView* base = &view;
	base->SetViewColor(kBlue);
	base->SetDrawingMode(B_OP_OVER);
	EXPECT_EQ(view.viewColorCalls, 1);
	EXPECT_EQ(view.modeCalls, 1);
	EXPECT_EQ(base->ViewColor(), kBlue);
	EXPECT_EQ(base->DrawingMode(), B_OP_OVER);
	// The value is beyond the known modes, so the mode set before must remain.
	base->SetDrawingMode(drawing_mode(99));
	EXPECT_EQ(base->DrawingMode(), B_OP_OVER) << "an unknown mode is ignored";
}

TEST(BViewTest, FontSizeAndHeightFollowSetFontSize)
{
	BView view(BRect(0, 0, 9, 9), "text", B_FOLLOW_NONE, 0);
	view.SetFontSize(12);
	BFont font;
	view.GetFont(&font);
	EXPECT_EQ(font.Size(), 12);
	font_height viewHeight;
	font_height fontHeight;
	view.GetFontHeight(&viewHeight);
	font.GetHeight(&fontHeight);
	EXPECT_EQ(viewHeight.ascent, fontHeight.ascent);
	EXPECT_FLOAT_EQ(view.StringWidth("abc"), font.StringWidth("abc"));

	BFont bold(be_bold_font);
	// B_FONT_SIZE limits what is taken from the bold font to its size, so the face must still be
	// plain afterwards.
	view.SetFont(&bold, B_FONT_SIZE);
	view.GetFont(&font);
	EXPECT_EQ(font.Size(), bold.Size());
	EXPECT_EQ(font.FaceKind(), BFont::Face::kPlain);
}

} // namespace
