// The grid drawn over (or beside) the tiling: the grid plane carried into the tiling plane by the
// affine map x -> sum_k (x·e_k + g_k)·e_k (the closed form without rounding K: tiling::GridToTiling),
// so each crossing lands within a bounded distance of its rhombus and the two pictures overlay,
// scaled to match.
#pragma once

#include "explorer_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace explorer {

// The tiling library's map, for a multigrid whose directions are in radians.
using GridMap = tiling::GridToTiling;
inline GridMap grid_map(const tiling::Multigrid &grid)
{
    return tiling::grid_to_tiling_map(grid);
}
inline Vec2 grid_to_tiling_plane(const GridMap &map, Vec2 x)
{
    return map.point(x);
}
inline Vec2 tiling_to_grid_plane(const GridMap &map, Vec2 p)
{
    return map.inverse(p);
}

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
// Beyond this many lines in a window, lines would be a grey wash: none are drawn.
constexpr std::size_t MAX_GRID_LINES = 6000;

// The lines of a complete patch of `lines` lines per family (-(L / 2) onwards, as tiling::complete_patch
// makes it); every line for 0 (a cover).
LineRange patch_line_range(std::int64_t lines);
std::vector<LineSegment> visible_grid_lines(const tiling::Multigrid &grid, const View &view, int width,
                                            int height, std::size_t max_lines, LineRange range = {});

// Every crossing of two lines of different families that lies in the width x height window (within
// margin pixels of it), each once, with its window point: worked out line by line from the range of
// the other family's lines along it, so the cost follows the crossings shown. Lines as for
// visible_grid_lines (range limits a complete patch's).
struct VisibleCrossing {
    Vec2 at; // window pixels
    int family_r;
    std::int64_t line_r;
    int family_s;
    std::int64_t line_s;
};
template <typename Visit>
void for_each_visible_crossing(const tiling::Multigrid &grid, const View &view, int width, int height,
                               double margin, LineRange range, Visit &&visit);

// The segment nearest to the window point within reach pixels, or -1.
int line_near(const std::vector<LineSegment> &lines, Vec2 pixel, double reach);

// The lines' extent over the window, per family: what for_each_visible_crossing walks.
struct FamilyExtent {
    double first = 0; // line numbers first .. last cross the window's bounding box in the grid plane
    double last = -1;
    double t_low = 0; // the box's extent along the lines' direction
    double t_high = 0;
};
std::vector<FamilyExtent> family_extents(const tiling::Multigrid &grid, const View &view, int width,
                                         int height, double margin, LineRange range);

template <typename Visit>
void for_each_visible_crossing(const tiling::Multigrid &grid, const View &view, int width, int height,
                               double margin, LineRange range, Visit &&visit)
{
    const std::vector<FamilyExtent> extents = family_extents(grid, view, width, height, margin, range);
    const GridMap map = grid_map(grid);
    const int families = static_cast<int>(extents.size());
    for (int r = 0; r < families; ++r) {
        const FamilyExtent &er = extents[static_cast<std::size_t>(r)];
        const double tr = grid.directions[static_cast<std::size_t>(r)];
        const Vec2 normal_r = {std::cos(tr), std::sin(tr)};
        const Vec2 along_r = {-normal_r.y, normal_r.x};
        for (int s = r + 1; s < families; ++s) {
            const FamilyExtent &es = extents[static_cast<std::size_t>(s)];
            const double ts = grid.directions[static_cast<std::size_t>(s)];
            const Vec2 normal_s = {std::cos(ts), std::sin(ts)};
            const double g_s = grid.offsets[static_cast<std::size_t>(s)];
            // The crossing's window point is affine in the two line numbers: worked out once a pair.
            const auto window_point = [&](std::int64_t n_r, std::int64_t n_s) {
                return tiling_to_window(view, width, height,
                                        grid_to_tiling_plane(map, grid_crossing(grid, r, n_r, s, n_s)));
            };
            const Vec2 origin = window_point(0, 0);
            const Vec2 step_r = {window_point(1, 0).x - origin.x, window_point(1, 0).y - origin.y};
            const Vec2 step_s = {window_point(0, 1).x - origin.x, window_point(0, 1).y - origin.y};
            for (double n_r = er.first; n_r <= er.last; n_r += 1) {
                // Along line n_r, the other family's value x·e_s + g_s is linear in t.
                const double a = n_r - grid.offsets[static_cast<std::size_t>(r)];
                const double base = a * (normal_r.x * normal_s.x + normal_r.y * normal_s.y) + g_s;
                const double slope = along_r.x * normal_s.x + along_r.y * normal_s.y;
                const double v0 = base + slope * er.t_low;
                const double v1 = base + slope * er.t_high;
                const double low = std::max(std::ceil(std::min(v0, v1)), es.first);
                const double high = std::min(std::floor(std::max(v0, v1)), es.last);
                const Vec2 row = {origin.x + n_r * step_r.x, origin.y + n_r * step_r.y};
                for (double n_s = low; n_s <= high; n_s += 1) {
                    const Vec2 p = {row.x + n_s * step_s.x, row.y + n_s * step_s.y};
                    if (p.x >= -margin && p.y >= -margin && p.x <= width + margin && p.y <= height + margin) {
                        visit(VisibleCrossing{p, r, static_cast<std::int64_t>(n_r), s,
                                              static_cast<std::int64_t>(n_s)});
                    }
                }
            }
        }
    }
}

} // namespace explorer
