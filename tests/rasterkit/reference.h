// Plain references for the drawing primitives, shared by the tests and the fuzz targets. They are
// written differently from the raster kit on purpose: the line from its closed form, the fill as
// the straightforward recursion.
#pragma once

#include "rasterkit.h"

#include <compare>
#include <set>
#include <vector>

struct Pixel {
    long long x;
    long long y;
    friend auto operator<=>(const Pixel &, const Pixel &) = default;
};

using PixelSet = std::set<Pixel>;

// The staircase from (x0, y0) to (x1, y1) in walking order, unclipped: after i major steps the
// minor coordinate has moved floor(i * minor / major) steps, and each minor step is a pixel of its
// own at the major coordinate of the step that caused it. Walks up to 2^31 steps long.
std::vector<Pixel> reference_line(long long x0, long long y0, long long x1, long long y1);

// The span fill as plain recursion, one C call per start; its depth grows with the region, so it
// is only for small regions.
void recursive_flood_fill(int x, int y, Color fill, Color border);
