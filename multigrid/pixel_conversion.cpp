#include "pixel_conversion.h"

#include <algorithm>
#include <cmath>

std::optional<int> pixel_coordinate(double v)
{
    if (std::isnan(v)) {
        return std::nullopt;
    }
    return static_cast<int>(std::clamp(v, -PIXEL_LIMIT, PIXEL_LIMIT)); // toward zero
}

std::optional<RealSegment> within_pixel_limit(const RealSegment &segment)
{
    const RealSegment &s = segment;
    if (!std::isfinite(s.x0) || !std::isfinite(s.y0) || !std::isfinite(s.x1) || !std::isfinite(s.y1)) {
        return std::nullopt;
    }
    const auto inside = [](double v) { return v >= -PIXEL_LIMIT && v <= PIXEL_LIMIT; };
    if (inside(s.x0) && inside(s.y0) && inside(s.x1) && inside(s.y1)) {
        return s;
    }
    // The parameter range [t0, t1] of the points x0 + t dx, y0 + t dy inside the square, narrowed
    // by each of its four sides in turn.
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    double t0 = 0;
    double t1 = 1;
    const auto narrow = [&](double towards, double room) {
        // The side is crossed where towards * t = room; inside while towards * t <= room.
        if (towards == 0) {
            return room >= 0;
        }
        const double t = room / towards;
        if (towards < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        return t0 <= t1;
    };
    if (!narrow(-dx, s.x0 + PIXEL_LIMIT) || !narrow(dx, PIXEL_LIMIT - s.x0) ||
        !narrow(-dy, s.y0 + PIXEL_LIMIT) || !narrow(dy, PIXEL_LIMIT - s.y0)) {
        return std::nullopt;
    }
    // An end point inside the square stays exactly as it was; rounding may leave a cut one a hair
    // outside.
    const auto at = [](double start, double delta, double t) {
        return std::clamp(start + t * delta, -PIXEL_LIMIT, PIXEL_LIMIT);
    };
    RealSegment cut = s;
    if (t0 > 0) {
        cut.x0 = at(s.x0, dx, t0);
        cut.y0 = at(s.y0, dy, t0);
    }
    if (t1 < 1) {
        cut.x1 = at(s.x0, dx, t1);
        cut.y1 = at(s.y0, dy, t1);
    }
    return cut;
}
