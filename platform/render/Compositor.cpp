#include "Compositor.h"

#include <algorithm>
#include <cstring>

namespace BPrivate {

namespace {

bool
same_rgb(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

} // namespace

Compositor::Compositor(drawing_mode mode, rgb_color high, rgb_color low, bool destinationHasAlpha)
	:
	fMode(mode),
	fHigh(high),
	fLow(low),
	fDestinationHasAlpha(destinationHasAlpha)
{
}

void
Compositor::Shape(uint8* pixel, bool highBit) const
{
	switch (fMode) {
		case B_OP_OVER:
		case B_OP_ERASE:
		case B_OP_INVERT:
		case B_OP_SELECT:
			if (highBit)
				_Apply(pixel, fHigh);
			break;
		default:
			_Apply(pixel, highBit ? fHigh : fLow);
			break;
	}
}

void
Compositor::ShapeRun(uint8* pixels, int32 count, bool highBit) const
{
	rgb_color source = highBit ? fHigh : fLow;
	if (fMode == B_OP_COPY || (fMode == B_OP_OVER && highBit)) {
		if (!fDestinationHasAlpha)
			source.alpha = 255;
		uint8 bytes[4];
		write_pixel(bytes, source);
		for (int32 i = 0; i < count; i++)
			std::memcpy(pixels + i * 4, bytes, 4);
		return;
	}
	if (fMode == B_OP_ALPHA) {
		const uint8 alpha = source.alpha;
		for (int32 i = 0; i < count; i++) {
			uint8* pixel = pixels + i * 4;
			pixel[kBlueByte] = blend_channel(source.blue, pixel[kBlueByte], alpha);
			pixel[kGreenByte] = blend_channel(source.green, pixel[kGreenByte], alpha);
			pixel[kRedByte] = blend_channel(source.red, pixel[kRedByte], alpha);
			pixel[kAlphaByte]
				= fDestinationHasAlpha ? blend_alpha(alpha, pixel[kAlphaByte]) : uint8(255);
		}
		return;
	}
	for (int32 i = 0; i < count; i++)
		Shape(pixels + i * 4, highBit);
}

void
Compositor::Source(uint8* pixel, rgb_color source, bool transparent) const
{
	if (fMode == B_OP_COPY) {
		_Write(pixel, source);
		return;
	}
	if (transparent)
		return;
	_Apply(pixel, source);
}

void
Compositor::Coverage(uint8* pixel, uint8 coverage) const
{
	if (coverage == 0)
		return;
	switch (fMode) {
		case B_OP_ALPHA:
		{
			rgb_color source = fHigh;
			source.alpha = multiply_alpha(fHigh.alpha, coverage);
			_Apply(pixel, source);
			break;
		}
		case B_OP_COPY:
		case B_OP_OVER:
			pixel[kBlueByte] = blend_channel(fHigh.blue, pixel[kBlueByte], coverage);
			pixel[kGreenByte] = blend_channel(fHigh.green, pixel[kGreenByte], coverage);
			pixel[kRedByte] = blend_channel(fHigh.red, pixel[kRedByte], coverage);
			pixel[kAlphaByte] = fDestinationHasAlpha
				? blend_channel(fHigh.alpha, pixel[kAlphaByte], coverage) : uint8(255);
			break;
		default:
			if (coverage >= 128)
				Shape(pixel, true);
			break;
	}
}

void
Compositor::_Write(uint8* pixel, rgb_color color) const
{
	if (!fDestinationHasAlpha)
		color.alpha = 255;
	write_pixel(pixel, color);
}

void
Compositor::_Apply(uint8* pixel, rgb_color source) const
{
	rgb_color old = read_pixel(pixel);
	switch (fMode) {
		case B_OP_COPY:
		case B_OP_OVER:
			_Write(pixel, source);
			break;
		case B_OP_ERASE:
			_Write(pixel, fLow);
			break;
		case B_OP_INVERT:
			old.red = 255 - old.red;
			old.green = 255 - old.green;
			old.blue = 255 - old.blue;
			_Write(pixel, old);
			break;
		case B_OP_SELECT:
			if (same_rgb(old, fHigh))
				_Write(pixel, fLow);
			else if (same_rgb(old, fLow))
				_Write(pixel, fHigh);
			break;
		case B_OP_ADD:
			old.red = uint8(std::min(255, old.red + source.red));
			old.green = uint8(std::min(255, old.green + source.green));
			old.blue = uint8(std::min(255, old.blue + source.blue));
			_Write(pixel, old);
			break;
		case B_OP_SUBTRACT:
			old.red = uint8(std::max(0, old.red - source.red));
			old.green = uint8(std::max(0, old.green - source.green));
			old.blue = uint8(std::max(0, old.blue - source.blue));
			_Write(pixel, old);
			break;
		case B_OP_BLEND:
			old.red = uint8((old.red + source.red + 1) / 2);
			old.green = uint8((old.green + source.green + 1) / 2);
			old.blue = uint8((old.blue + source.blue + 1) / 2);
			_Write(pixel, old);
			break;
		case B_OP_MIN:
			if (color_luma(source) < color_luma(old))
				_Write(pixel, source);
			break;
		case B_OP_MAX:
			if (color_luma(source) > color_luma(old))
				_Write(pixel, source);
			break;
		case B_OP_ALPHA:
			old.red = blend_channel(source.red, old.red, source.alpha);
			old.green = blend_channel(source.green, old.green, source.alpha);
			old.blue = blend_channel(source.blue, old.blue, source.alpha);
			old.alpha = blend_alpha(source.alpha, old.alpha);
			_Write(pixel, old);
			break;
	}
}

} // namespace BPrivate
