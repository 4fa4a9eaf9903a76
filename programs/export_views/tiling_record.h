// The whole tiling of one tiling program as the tile walk computed it, one record per rhombus, kept
// for the SVG picture and the summary.
#pragma once

#include <array>
#include <cstdint>

// The largest tiling of the five programs: ten families of ten lines, C(10, 2) * 10 * 10 rhombi.
constexpr int MAX_EXPORT_RHOMBI = 4500;
// Shape classes run from 0 to shape_candidates - 1; no program has more than six.
constexpr int MAX_SHAPE_CLASSES = 10;

// One rhombus. The corners are A, B, B', A' in that order around the rhombus, in Screen orientation:
// x is the walk-plane float, y is 600 - (walk-plane float) formed in double (exact for these corners).
struct ExportRhombus {
    std::array<double, 4> x;
    std::array<double, 4> y;
    int shape_class;
    std::uint8_t red; // the Palette colour of the shape class
    std::uint8_t green;
    std::uint8_t blue;
};

struct TilingRecord {
    int family_count;
    int lines_per_family;
    int rhombus_count;
    std::array<ExportRhombus, MAX_EXPORT_RHOMBI> rhombi;
};

// The extent of all corners, in Screen pixels (y downwards); all zero when there is no rhombus.
struct CornerBounds {
    double left;
    double top;
    double right;
    double bottom;
};

CornerBounds corner_bounds(const TilingRecord &tiling);
