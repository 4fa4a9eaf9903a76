/*
 * Turns each row of the crossing table into a ribbon of rhombi, outlining every rhombus and then
 * filling it. For each family, walk_tiles first orients the edge vectors, then carries two points
 * A and B, one own edge apart, along each line; every table entry moves both by the crossed
 * family's edge. Points stay floats in a plane with y upwards and become Screen rows only when
 * drawn. The edge vectors and the walk point persist from one family to the next, so the families
 * must be walked in index order.
 */
#include "tile_walk.h"

#include "pixel_conversion.h"
#include "rasterkit.h"

#include <cmath>

namespace {

// Walk-plane point to Screen pixel: 600 - y is formed before the truncation toward zero.
std::optional<ScreenPoint> to_screen(WalkPoint p)
{
    const std::optional<int> x = pixel_coordinate(p.x);
    const std::optional<int> y = pixel_coordinate(600 - static_cast<double>(p.y));
    // Only a NaN coordinate ends here; an infinite one has been clamped to the limit.
    if (!x || !y) {
        return std::nullopt;
    }
    return ScreenPoint{.x = *x, .y = *y};
}

WalkPoint moved(WalkPoint p, const EdgeVector &e)
{
    return WalkPoint{.x = static_cast<float>(static_cast<double>(p.x) + e.dx),
                     .y = static_cast<float>(static_cast<double>(p.y) + e.dy)};
}

void draw_edge(WalkPoint from, WalkPoint to)
{
    const std::optional<RealSegment> cut = within_pixel_limit(
        {from.x, 600 - static_cast<double>(from.y), to.x, 600 - static_cast<double>(to.y)});
    if (cut) {
        draw_line(static_cast<int>(cut->x0), static_cast<int>(cut->y0), static_cast<int>(cut->x1),
                  static_cast<int>(cut->y1), black);
    }
}

// The opening edge alone truncates y before subtracting it from 600: for a y with a fractional part
// between 0 and 600 its rows lie one below those the other edges use for the same corners.
void draw_opening_edge(WalkPoint a, WalkPoint b)
{
    const std::optional<RealSegment> cut = within_pixel_limit({a.x, a.y, b.x, b.y});
    if (cut) {
        // For y = 100.5 this gives row 600 - 100 = 500, where draw_edge truncates 499.5 to 499.
        draw_line(static_cast<int>(cut->x0), 600 - static_cast<int>(cut->y0), static_cast<int>(cut->x1),
                  600 - static_cast<int>(cut->y1), black);
    }
}

} // namespace

// Each vector is the line direction (cos theta, sin theta) turned a quarter clockwise, so it
// stands perpendicular to its own family's lines: theta = 0 gives (0, -edge_length). Entries from
// family_count on stay zero.
EdgeVectors initial_edge_vectors(const TilingConfig &config, const Grid &grid)
{
    EdgeVectors edges{};
    for (int k = 0; k < grid.family_count; ++k) {
        const double theta = grid.families[k].angle;
        edges[k] = EdgeVector{
            .dx = static_cast<float>(std::sin(theta) * config.edge_length),
            .dy = static_cast<float>(std::cos(theta) * -config.edge_length),
        };
    }
    return edges;
}

// Changes signs only, starting from those the previous call left, so family i's own vector keeps
// the direction it was last given.
void orient_edge_vectors(const Grid &grid, int i, EdgeVectors &edges)
{
    const double theta = grid.families[i].angle;
    const double along_x = std::cos(theta);
    const double along_y = std::sin(theta);
    for (int j = 0; j < grid.family_count; ++j) {
        // The own vector is perpendicular to these lines, so its d would be rounding noise around
        // zero and could flip it arbitrarily.
        if (j == i) {
            continue;
        }
        EdgeVector &e = edges[j];
        const double d = along_x * e.dx + along_y * e.dy;
        if (d < 0) {
            e.dx = -e.dx;
            e.dy = -e.dy;
        }
    }
}

void walk_tiles(const TilingConfig &config, const Grid &grid, const CrossingTable &table,
                VisitTile visit_tile)
{
    // Each line has one entry per line of the other families: 5 families of 4 lines give 4 * 4 =
    // 16. Row entries beyond that are not read.
    const int crossings = (grid.family_count - 1) * grid.lines_per_family;
    EdgeVectors edges = initial_edge_vectors(config, grid);
    reset_shape_class();
    // Never reset between families: the two walks that reach a rhombus agree on its corners only
    // because each family starts where the one before it ended.
    WalkPoint p = config.walk_start;
    for (int i = 0; i < grid.family_count; ++i) {
        orient_edge_vectors(grid, i, edges);
        const EdgeVector &own = edges[i];
        for (int l = 0; l < grid.lines_per_family; ++l) {
            if (config.mark_line_starts) {
                if (const std::optional<ScreenPoint> mark = to_screen(p)) {
                    fill_disc(mark->x, mark->y, 1, black);
                }
            }
            WalkPoint a = p;
            WalkPoint b = moved(p, own);
            draw_opening_edge(a, b);
            const CrossingRow &row = table[i][l];
            for (int k = 0; k < crossings; ++k) {
                const int f = row[k];
                const EdgeVector &across = edges[f];
                // B' is B + e_f, never A' + e_own: A and B move independently.
                const WalkPoint a_next = moved(a, across);
                const WalkPoint b_next = moved(b, across);
                draw_edge(a, a_next);
                draw_edge(b, b_next);
                // This side closes the outline before the fill, which stops only at black, and
                // also serves as the opening side of the next rhombus.
                draw_edge(a_next, b_next);
                const RhombusFill fill = fill_rhombus(config, grid, own, across, a, b_next);
                if (visit_tile != nullptr) {
                    visit_tile(TileVisit{
                        .family = i,
                        .line = l,
                        .entry = k,
                        .crossing_family = f,
                        .a = a,
                        .b = b,
                        .a_next = a_next,
                        .b_next = b_next,
                        .centre_x = fill.centre_x,
                        .centre_y = fill.centre_y,
                        .shape_class = fill.shape_class,
                        .outcome = fill.outcome,
                    });
                }
                a = a_next;
                b = b_next;
            }
            // The next line starts one own edge from this line's start, not from the ribbon's end;
            // after 4 lines p has moved 4 own edges, and the next family begins there.
            p = moved(p, own);
        }
    }
}
