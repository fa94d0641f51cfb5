/// \file
/// Colours, patterns, colour spaces and drawing modes shared by the interface kit.
///
/// Plain values: any thread may use them.
///
/// Pixels of B_RGB32 and B_RGBA32 lie in memory as the bytes blue, green, red, alpha, that is a
/// little-endian uint32 0xAARRGGBB. The alpha byte of B_RGB32 carries no meaning; the drawing code
/// writes 255 there.
#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

#include <SupportDefs.h>

/// A colour as (red, green, blue, alpha); alpha 255 is opaque, 0 fully transparent.
struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	constexpr rgb_color& set_to(uint8 newRed, uint8 newGreen, uint8 newBlue, uint8 newAlpha = 255)
	{
		red = newRed;
		green = newGreen;
		blue = newBlue;
		alpha = newAlpha;
		return *this;
	}

	constexpr bool operator==(const rgb_color& other) const
	{
		return red == other.red && green == other.green && blue == other.blue
			&& alpha == other.alpha;
	}
	constexpr bool operator!=(const rgb_color& other) const { return !(*this == other); }
};

constexpr rgb_color
make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
{
	return rgb_color{red, green, blue, alpha};
}

/// An 8 × 8 pattern, one byte a row, the leftmost pixel in the highest bit: a set bit draws the
/// high colour, a clear bit the low colour.
struct pattern {
	uint8 data[8];
};

inline constexpr pattern B_SOLID_HIGH = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
inline constexpr pattern B_SOLID_LOW = {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
inline constexpr pattern B_MIXED_COLORS = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};

/// A fixed underlying type makes any value read from outside well-defined to hold.
enum color_space : uint32 {
	B_NO_COLOR_SPACE = 0x0000,
	B_GRAY8 = 0x0002,
	B_CMAP8 = 0x0004,
	B_RGB16 = 0x0005,
	B_RGB32 = 0x0008,
	B_RGB15 = 0x0010,
	B_RGB32_BIG = 0x1008,
	B_RGBA32 = 0x2008,
	B_RGBA32_BIG = 0x3008,
};

enum drawing_mode : uint32 {
	B_OP_COPY = 0,
	B_OP_OVER = 1,
	B_OP_ERASE = 2,
	B_OP_INVERT = 3,
	B_OP_ADD = 4,
	B_OP_SUBTRACT = 5,
	B_OP_BLEND = 6,
	B_OP_MIN = 7,
	B_OP_MAX = 8,
	B_OP_SELECT = 9,
	B_OP_ALPHA = 10,
};

/// The colour that B_RGB32 bitmaps use for "no pixel here"; B_OP_OVER skips it.
inline constexpr rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};
inline constexpr rgb_color B_TRANSPARENT_32_BIT = {0x77, 0x74, 0x77, 0x00};
/// The same colour as a B_RGBA32 pixel value (0xAARRGGBB).
inline constexpr uint32 B_TRANSPARENT_MAGIC_RGBA32 = 0x00777477;

#endif
