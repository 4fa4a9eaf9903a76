/*
 * Finds which lines of a multigrid cross the window, where to stroke them, and which stroke lies
 * nearest a pixel. Line n of family k is the set of grid-plane points p with p·e + offset = n,
 * where e is the family's unit normal; all the geometry here rests on that equation. The window's
 * corners are carried back to the grid plane to bound the line numbers, then each segment's ends
 * are carried forward to pixels. The picking step works on those pixel segments alone, so it needs
 * the list made for the current view.
 */
#include "grid_overlay.h"

#include <algorithm>
#include <cmath>

namespace explorer {

namespace {

// The direction is an angle in radians. Its unit length puts neighbouring lines of a family
// exactly 1 apart.
Vec2 normal(const tiling::Multigrid &grid, int k)
{
    const double t = grid.directions[static_cast<std::size_t>(k)];
    return {std::cos(t), std::sin(t)};
}

double offset(const tiling::Multigrid &grid, int k)
{
    return grid.offsets[static_cast<std::size_t>(k)];
}

} // namespace

Vec2 grid_crossing(const tiling::Multigrid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s)
{
    const Vec2 er = normal(grid, r);
    const Vec2 es = normal(grid, s);
    const double br = static_cast<double>(n_r) - offset(grid, r);
    const double bs = static_cast<double>(n_s) - offset(grid, s);
    const double det = er.x * es.y - er.y * es.x;
    return {(br * es.y - bs * er.y) / det, (er.x * bs - es.x * br) / det};
}

namespace {

// The window's corners (a margin larger) in the grid plane.
void window_in_grid_plane(const GridMap &map, const View &view, int width, int height, double margin,
                          Vec2 corners[4])
{
    const Vec2 window_corners[4] = {{-margin, -margin},
                                    {width + margin, -margin},
                                    {width + margin, height + margin},
                                    {-margin, height + margin}};
    for (int i = 0; i < 4; ++i) {
        corners[i] = tiling_to_grid_plane(map, window_to_tiling(view, width, height, window_corners[i]));
    }
}

} // namespace

// Four corners suffice because the line number varies linearly over the plane, so its extremes
// over the window fall on corners.
std::vector<FamilyExtent> family_extents(const tiling::Multigrid &grid, const View &view, int width,
                                         int height, double margin, LineRange range)
{
    Vec2 corners[4];
    window_in_grid_plane(grid_map(grid), view, width, height, margin, corners);
    std::vector<FamilyExtent> extents;
    for (int k = 0; k < static_cast<int>(grid.directions.size()); ++k) {
        const Vec2 e = normal(grid, k);
        const Vec2 along = {-e.y, e.x};
        double low = INFINITY;
        double high = -INFINITY;
        FamilyExtent extent;
        extent.t_low = INFINITY;
        extent.t_high = -INFINITY;
        for (const Vec2 &corner : corners) {
            const double value = corner.x * e.x + corner.y * e.y + offset(grid, k);
            low = std::min(low, value);
            high = std::max(high, value);
            const double t = corner.x * along.x + corner.y * along.y;
            extent.t_low = std::min(extent.t_low, t);
            extent.t_high = std::max(extent.t_high, t);
        }
        // Rounding inward keeps whole line numbers only: -1.3 to 2.7 gives -1 to 2, while 0.2 to
        // 0.8 gives first 1 and last 0, an empty family that later loops skip.
        extent.first = std::ceil(low);
        extent.last = std::floor(high);
        // A count of 0 means no limit.
        if (range.count > 0) {
            extent.first = std::max(extent.first, static_cast<double>(range.first_line));
            extent.last = std::min(extent.last, static_cast<double>(range.first_line + range.count - 1));
        }
        extents.push_back(extent);
    }
    return extents;
}

// Centres the numbers on 0, with the extra line on the negative side when even: 5 gives -2 to 2, 4
// gives -2 to 1.
LineRange patch_line_range(std::int64_t lines)
{
    return lines > 0 ? LineRange{-(lines / 2), lines} : LineRange{};
}

std::vector<LineSegment> visible_grid_lines(const tiling::Multigrid &grid, const View &view, int width,
                                            int height, std::size_t max_lines, LineRange range)
{
    const GridMap map = grid_map(grid);
    // The window, a few pixels larger so strokes at its edge are whole.
    const std::vector<FamilyExtent> extents = family_extents(grid, view, width, height, 4, range);
    std::vector<LineSegment> result;
    for (int k = 0; k < static_cast<int>(extents.size()); ++k) {
        const FamilyExtent &extent = extents[static_cast<std::size_t>(k)];
        const Vec2 e = normal(grid, k);
        const Vec2 along = {-e.y, e.x};
        // Counted before any segment of the family is built, and in doubles, so a far zoomed-out
        // view costs little. The answer is all or nothing: past the limit, families already
        // gathered are dropped too.
        if (extent.last - extent.first + 1 + static_cast<double>(result.size()) >
            static_cast<double>(max_lines)) {
            return {};
        }
        for (double n = extent.first; n <= extent.last; n += 1) {
            // The segment over the corners' extent along the line covers the window; a line through a
            // corner of that extent only may miss the window itself, which costs one stroke.
            const double a = n - offset(grid, k);
            // a times the normal is the line's point nearest the origin; t then slides along the
            // line.
            const Vec2 from = {a * e.x + extent.t_low * along.x, a * e.y + extent.t_low * along.y};
            const Vec2 to = {a * e.x + extent.t_high * along.x, a * e.y + extent.t_high * along.y};
            result.push_back({k, static_cast<std::int64_t>(n),
                              tiling_to_window(view, width, height, grid_to_tiling_plane(map, from)),
                              tiling_to_window(view, width, height, grid_to_tiling_plane(map, to))});
        }
    }
    return result;
}

// Returns an index into lines, not a line number, or -1 when nothing is within reach.
int line_near(const std::vector<LineSegment> &lines, Vec2 pixel, double reach)
{
    int best = -1;
    double best_distance = reach;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Vec2 a = lines[i].from;
        const Vec2 b = lines[i].to;
        const Vec2 ab = {b.x - a.x, b.y - a.y};
        const double length_squared = ab.x * ab.x + ab.y * ab.y;
        // A segment of no length is measured as its starting point, avoiding a division by zero.
        double t =
            length_squared > 0 ? ((pixel.x - a.x) * ab.x + (pixel.y - a.y) * ab.y) / length_squared : 0;
        // Keeps the nearest point on the segment: from (0,0) to (10,0), pixel (13,4) has t 1.3,
        // cut to 1, so the distance is 5, not 4.
        t = std::clamp(t, 0.0, 1.0);
        const double distance = std::hypot(a.x + t * ab.x - pixel.x, a.y + t * ab.y - pixel.y);
        // A distance equal to reach still counts, and of equally near lines the later wins.
        if (distance <= best_distance) {
            best_distance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

} // namespace explorer
