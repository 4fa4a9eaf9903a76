// Real-valued Screen coordinates to the raster kit's int pixels, for any value a configuration can
// produce: truncated toward zero as everywhere in the engine, with values far off the Screen first
// brought within PIXEL_LIMIT, so no conversion leaves the range of int. Within the limit nothing
// changes; beyond it only pixels far off the Screen could differ.
#pragma once

#include <optional>

// Far beyond the Screen and far inside int: truncation and the raster kit's arithmetic on such
// pixels never overflow.
constexpr double PIXEL_LIMIT = 1 << 30;

// v truncated toward zero after being clamped to [-PIXEL_LIMIT, PIXEL_LIMIT]; nothing for NaN.
std::optional<int> pixel_coordinate(double v);

// A segment with end points of real coordinates in any plane whose axes are the Screen's up to sign
// and shift.
struct RealSegment {
    double x0;
    double y0;
    double x1;
    double y1;
};

// The part of segment inside the square |x|, |y| <= PIXEL_LIMIT, cut in double precision along the
// same line; a segment inside the square is returned unchanged. Nothing when the segment misses the
// square or has a coordinate that is not finite.
std::optional<RealSegment> within_pixel_limit(const RealSegment &segment);
