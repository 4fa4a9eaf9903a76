/*
 * Checks the two steps that bring real coordinates into integer pixel range: pixel_coordinate
 * clamps and truncates one value, and within_pixel_limit cuts a segment to the square of
 * half-width PIXEL_LIMIT. Both are fed huge, infinite and NaN input, where a plain cast to int
 * would be undefined. Cut segments are judged by geometry instead of literal ends: off_line
 * measures how far a new end strays from the old line.
 */
#include "pixel_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE = std::numeric_limits<double>::infinity();

TEST(PixelCoordinate, TruncatesTowardZeroWithinTheLimit)
{
    struct Case {
        double v;
        std::optional<int> pixel;
    };
    // 1e9 still fits below 1 << 30 = 1073741824 and passes unchanged; larger magnitudes stop there
    // with their sign. NaN has no side to clamp to, hence the empty result.
    const std::vector<Case> cases = {
        {0, 0},
        {799.99, 799},
        {-0.99, 0},
        {-1.5, -1},
        {1e9, 1000000000},
        {PIXEL_LIMIT + 0.5, 1 << 30},
        {1e300, 1 << 30},
        {-1e300, -(1 << 30)},
        {INFINITE, 1 << 30},
        {-INFINITE, -(1 << 30)},
        {NOT_A_NUMBER, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pixel_coordinate(c.v), c.pixel) << c.v;
    }
}

// The cross product of the segment's direction with the way to p, relative to both lengths.
double off_line(const RealSegment &s, double px, double py)
{
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    const double ex = px - s.x0;
    const double ey = py - s.y0;
    return std::fabs(dx * ey - dy * ex) / (std::hypot(dx, dy) * std::hypot(ex, ey) + 1e-300);
}

TEST(WithinPixelLimit, CutsAlongTheSameLineAndKeepsInsideEnds)
{
    struct Case {
        RealSegment segment;
        bool kept; // some part lies inside the square
    };
    // Both ends may lie outside while the middle passes through, as from (-0.5, 1e12) to (799.5,
    // -1e12). An infinite end is refused even if the other end is inside.
    const std::vector<Case> cases = {
        {{100, 20.75, 700, -300.5}, true},  {{-0.5, 1e12, 799.5, -1e12}, true},
        {{100, 3e9, 700, 300}, true},       {{400, 300, 1e20, 1e20}, true},
        {{-1e15, -1e15, 1e15, 1e15}, true}, {{-1e15, 5, 1e15, 5}, true},
        {{2e9, 2e9, 3e9, -3e9}, false},     {{2e9, 0, 2e9, 10}, false},
        {{-2e9, -2e9, 2e9, -2.5e9}, false}, {{NOT_A_NUMBER, 0, 10, 10}, false},
        {{0, 0, 10, INFINITE}, false},
    };
    const auto inside = [](double v) { return std::fabs(v) <= PIXEL_LIMIT; };
    for (const Case &c : cases) {
        const RealSegment &s = c.segment;
        SCOPED_TRACE(testing::Message()
                     << "(" << s.x0 << ", " << s.y0 << ") to (" << s.x1 << ", " << s.y1 << ")");
        const std::optional<RealSegment> cut = within_pixel_limit(s);
        ASSERT_EQ(cut.has_value(), c.kept);
        if (!cut) {
            continue;
        }
        EXPECT_TRUE(inside(cut->x0) && inside(cut->y0) && inside(cut->x1) && inside(cut->y1));
        // An end inside the square is kept exactly; a cut end lies on the segment's line.
        if (inside(s.x0) && inside(s.y0)) {
            EXPECT_EQ(cut->x0, s.x0);
            EXPECT_EQ(cut->y0, s.y0);
        } else {
            EXPECT_LT(off_line(s, cut->x0, cut->y0), 1e-12);
        }
        if (inside(s.x1) && inside(s.y1)) {
            EXPECT_EQ(cut->x1, s.x1);
            EXPECT_EQ(cut->y1, s.y1);
        } else {
            EXPECT_LT(off_line(s, cut->x1, cut->y1), 1e-12);
        }
        // The direction stays that of the segment.
        EXPECT_GE((cut->x1 - cut->x0) * (s.x1 - s.x0) + (cut->y1 - cut->y0) * (s.y1 - s.y0), 0);
    }
}

} // namespace
