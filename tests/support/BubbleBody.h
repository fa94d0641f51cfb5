// A point of the help bubble's label that only the shadow and the body cover (left of its text,
// inside every edge), and its colour there from the blending rules: drawn over an opaque
// colour, as the headless display and an X screen without a compositor show it, and kept
// premultiplied in a window a compositor blends over what lies behind it.
#ifndef VORN_TESTS_BUBBLE_BODY_H
#define VORN_TESTS_BUBBLE_BODY_H

#include <GraphicsDefs.h>

#include "render/Blend.h"

// From the bubble's top-left corner.
inline constexpr int kBodyX = 3;
inline constexpr int kBodyY = 7;

// The shadow (0, 0, 0, 20), then the body (255, 255, 255, 180), each blended over what is there.
inline constexpr rgb_color kBodyShadow = {0, 0, 0, 20};
inline constexpr rgb_color kBody = {255, 255, 255, 180};

inline uint8
BodyChannelOver(uint8 under)
{
	using BPrivate::blend_channel;
	return blend_channel(kBody.red, blend_channel(kBodyShadow.red, under, kBodyShadow.alpha),
		kBody.alpha);
}

// Over an opaque colour.
inline rgb_color
BodyOver(rgb_color under)
{
	return rgb_color{BodyChannelOver(under.red), BodyChannelOver(under.green),
		BodyChannelOver(under.blue), 255};
}

// Over nothing: the window's premultiplied pixel, colour and alpha.
inline rgb_color
BodyPremultiplied()
{
	using BPrivate::blend_alpha;
	uint8 channel = BodyChannelOver(0);
	return rgb_color{channel, channel, channel,
		blend_alpha(kBody.alpha, blend_alpha(kBodyShadow.alpha, 0))};
}

// That pixel as a compositor blends it over under: premultiplied source-over.
inline rgb_color
BodyComposited(rgb_color under)
{
	rgb_color body = BodyPremultiplied();
	auto channel = [&](uint8 source, uint8 below) {
		return uint8(source + BPrivate::multiply_alpha(below, uint8(255 - body.alpha)));
	};
	return rgb_color{channel(body.red, under.red), channel(body.green, under.green),
		channel(body.blue, under.blue), 255};
}

#endif
