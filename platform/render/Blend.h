// The arithmetic of blending one 8-bit channel, and the byte order of 32-bit pixels.
//
// Pure functions: any thread may call them.
//
// Rounding: every blend is exactly rounded to the nearest integer. With 255 odd, x / 255 for an
// integer x is never halfway between two integers, so there is no tie to break:
//   blend_channel(c, old, a) = round((c·a + old·(255 − a)) / 255)
// which differs from the real value c·a/255 + old·(1 − a/255) by at most 127/255 < 0.5.
#ifndef VORN_RENDER_BLEND_H
#define VORN_RENDER_BLEND_H

#include <GraphicsDefs.h>

namespace BPrivate {

// Byte offsets within a B_RGB32 / B_RGBA32 pixel.
inline constexpr int32 kBlueByte = 0;
inline constexpr int32 kGreenByte = 1;
inline constexpr int32 kRedByte = 2;
inline constexpr int32 kAlphaByte = 3;

// round(value / 255) for 0 <= value <= 65025, without a division.
constexpr uint32
divide_by_255(uint32 value)
{
	value += 128;
	return (value + (value >> 8)) >> 8;
}

// A channel of colour source drawn with alpha over destination:
// round(source · alpha / 255 + destination · (1 − alpha / 255)).
constexpr uint8
blend_channel(uint8 source, uint8 destination, uint8 alpha)
{
	return uint8(divide_by_255(uint32(source) * alpha + uint32(destination) * (255 - alpha)));
}

// The alpha left in a B_RGBA32 pixel after drawing with alpha over it (source-over):
// round(alpha + destinationAlpha · (1 − alpha / 255)).
constexpr uint8
blend_alpha(uint8 alpha, uint8 destinationAlpha)
{
	return blend_channel(255, destinationAlpha, alpha);
}

// round(a · b / 255): coverage scaling an alpha.
constexpr uint8
multiply_alpha(uint8 a, uint8 b)
{
	return uint8(divide_by_255(uint32(a) * b));
}

inline rgb_color
read_pixel(const uint8* pixel)
{
	return rgb_color{pixel[kRedByte], pixel[kGreenByte], pixel[kBlueByte], pixel[kAlphaByte]};
}

inline void
write_pixel(uint8* pixel, rgb_color color)
{
	pixel[kBlueByte] = color.blue;
	pixel[kGreenByte] = color.green;
	pixel[kRedByte] = color.red;
	pixel[kAlphaByte] = color.alpha;
}

// The pixel value 0xAARRGGBB of color.
constexpr uint32
pixel_value(rgb_color color)
{
	return uint32(color.alpha) << 24 | uint32(color.red) << 16 | uint32(color.green) << 8
		| uint32(color.blue);
}

} // namespace BPrivate

#endif
