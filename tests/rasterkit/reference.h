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

// The pixels of the same staircase that lie on the Screen, for end points anywhere in int: the
// closed form evaluated at each Screen column (x major) or row (y major) that the walk crosses.
PixelSet reference_line_on_screen(long long x0, long long y0, long long x1, long long y1);

// The half-widths of the rows of the disc of radius r (r >= 0) from row offset lowest (0 is the
// centre row, r the top and bottom rows) up to r, found by the plain trace: the outline stepped
// from (0, r), x when |e_x| < |e_y| and y otherwise (e = x^2 + y^2 - r^2), each pass filling its
// two rows from -x to x, plus the four extreme pixels. The trace stops below lowest, so the rims
// of huge discs come cheaply; element k is the half-width of offset lowest + k.
std::vector<long long> reference_disc_widths(long long r, long long lowest);

// The span fill as plain recursion, one C call per start; its depth grows with the region, so it
// is only for small regions.
void recursive_flood_fill(int x, int y, Color fill, Color border);
