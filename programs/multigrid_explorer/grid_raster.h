// The grid pane drawn straight into the picture's pixels: anti-aliased one-pixel lines blended over
// what is there, and small opaque squares on the crossings. Far cheaper than a general path
// rasteriser for thousands of long lines and hundreds of thousands of squares.
#pragma once

#include "grid_overlay.h"

#include <cstdint>

namespace explorer {

// A rectangle of ARGB32 pixels (opaque), row-major with stride pixels per row.
struct PixelPane {
    std::uint32_t *pixels;
    int width;
    int height;
    int stride;
};

struct GridColours {
    tiling::Rgb line;
    double line_alpha;
    tiling::Rgb crossing;
};

// Blends the segment a-b (pane pixels, centres at half-integers) as a one-pixel anti-aliased line.
void blend_line(const PixelPane &pane, Vec2 a, Vec2 b, tiling::Rgb colour, double alpha);

// The grid pane of a view: the lines (none when more than MAX_GRID_LINES would show) and, when
// crossings is set, a 3x3 square on every crossing in the pane.
void draw_grid_pixels(const PixelPane &pane, const tiling::Multigrid &grid, const View &view, LineRange range,
                      bool crossings, const GridColours &colours);

} // namespace explorer
