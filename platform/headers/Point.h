/// \file
/// BPoint: a point in pixel coordinates, two 32-bit floats.
#ifndef _POINT_H
#define _POINT_H

#include <SupportDefs.h>

// Holds a position or an offset as two floats and does arithmetic on it without rounding or range
// checks, so fractions and negative values pass through. BRect is only declared here because
// Rect.h includes this header and needs the complete BPoint; the declaration is enough for
// ConstrainTo's by-value parameter.
class BRect;

class B_EXPORT BPoint {
public:
	float x;
	float y;

	constexpr BPoint() : x(0), y(0) {}
	constexpr BPoint(float newX, float newY) : x(newX), y(newY) {}

	void Set(float newX, float newY)
	{
		x = newX;
		y = newY;
	}
	/// Moves the point to the nearest point inside rect.
	void ConstrainTo(BRect rect);
	void PrintToStream() const;

	constexpr BPoint operator+(const BPoint& other) const
	{
		return BPoint(x + other.x, y + other.y);
	}
	constexpr BPoint operator-(const BPoint& other) const
	{
		return BPoint(x - other.x, y - other.y);
	}
	constexpr BPoint operator-() const { return BPoint(-x, -y); }
	BPoint& operator+=(const BPoint& other)
	{
		x += other.x;
		y += other.y;
		return *this;
	}
	BPoint& operator-=(const BPoint& other)
	{
		x -= other.x;
		y -= other.y;
		return *this;
	}
	// Exact float comparison: results of different roundings may differ, and a NaN coordinate
	// makes a point unequal even to itself.
	constexpr bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
	constexpr bool operator!=(const BPoint& other) const { return !(*this == other); }
};

inline constexpr BPoint B_ORIGIN(0, 0);

#endif
