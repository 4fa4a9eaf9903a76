// The grid drawn over (or beside) the tiling: the grid plane carried into the tiling plane by the
// affine map x -> sum_k (x·e_k + g_k)·e_k (the closed form without rounding K, as tiling::grid_to_tiling
// has it), so each crossing lands within a bounded distance of its rhombus and the two pictures overlay,
// scaled to match.
#pragma once

#include "explorer_state.h"

#include <cstdint>
#include <vector>

namespace explorer {

// The map, for a multigrid whose directions are in radians.
struct GridMap {
    double a, b, c, d; // x' = [a b; c d]·x + shift
    Vec2 shift;
};
GridMap grid_map(const tiling::Multigrid &grid);
Vec2 grid_to_tiling_plane(const GridMap &map, Vec2 x);
Vec2 tiling_to_grid_plane(const GridMap &map, Vec2 p);

// The crossing of line n_r of family r with line n_s of family s, in the grid plane.
Vec2 grid_crossing(const tiling::Multigrid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s);

// A grid line as seen in the window: its family, number and the two window points where it leaves a
// rectangle a little larger than the window.
struct LineSegment {
    int family;
    std::int64_t line;
    Vec2 from;
    Vec2 to;
};
// Every line of every family that crosses the window (only lines first_line .. first_line + count - 1
// when count > 0: a complete patch's), or an empty list when there would be more than max_lines (zoomed
// too far out for lines to mean anything).
struct LineRange {
    std::int64_t first_line = 0;
    std::int64_t count = 0; // 0: every line
};
std::vector<LineSegment> visible_grid_lines(const tiling::Multigrid &grid, const View &view, int width,
                                            int height, std::size_t max_lines, LineRange range = {});

// The segment nearest to the window point within reach pixels, or -1.
int line_near(const std::vector<LineSegment> &lines, Vec2 pixel, double reach);

} // namespace explorer
