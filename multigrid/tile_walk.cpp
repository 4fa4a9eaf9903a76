#include "tile_walk.h"

#include "rasterkit.h"

#include <cmath>

namespace {

// Walk-plane point to Screen pixel: 600 - y is formed before the truncation toward zero.
ScreenPoint to_screen(WalkPoint p)
{
    return ScreenPoint{.x = static_cast<int>(p.x), .y = static_cast<int>(600 - static_cast<double>(p.y))};
}

WalkPoint moved(WalkPoint p, const EdgeVector &e)
{
    return WalkPoint{.x = static_cast<float>(static_cast<double>(p.x) + e.dx),
                     .y = static_cast<float>(static_cast<double>(p.y) + e.dy)};
}

void draw_edge(WalkPoint from, WalkPoint to)
{
    const ScreenPoint a = to_screen(from);
    const ScreenPoint b = to_screen(to);
    draw_line(a.x, a.y, b.x, b.y, black);
}

// The opening edge alone truncates y before subtracting it from 600: for a y with a fractional part
// between 0 and 600 its rows lie one below those the other edges use for the same corners.
void draw_opening_edge(WalkPoint a, WalkPoint b)
{
    draw_line(static_cast<int>(a.x), 600 - static_cast<int>(a.y), static_cast<int>(b.x),
              600 - static_cast<int>(b.y), black);
}

} // namespace

EdgeVectors initial_edge_vectors(const TilingConfig &config, const Grid &multigrid)
{
    EdgeVectors edges{};
    for (int k = 0; k < multigrid.family_count; ++k) {
        const double theta = multigrid.families[static_cast<std::size_t>(k)].angle;
        edges[static_cast<std::size_t>(k)] = EdgeVector{
            .dx = static_cast<float>(std::sin(theta) * config.edge_length),
            .dy = static_cast<float>(std::cos(theta) * -config.edge_length),
        };
    }
    return edges;
}

void orient_edge_vectors(const Grid &multigrid, int i, EdgeVectors &edges)
{
    const double theta = multigrid.families[static_cast<std::size_t>(i)].angle;
    const double along_x = std::cos(theta);
    const double along_y = std::sin(theta);
    for (int j = 0; j < multigrid.family_count; ++j) {
        if (j == i) {
            continue;
        }
        EdgeVector &e = edges[static_cast<std::size_t>(j)];
        const double d = along_x * e.dx + along_y * e.dy;
        if (d < 0) {
            e.dx = -e.dx;
            e.dy = -e.dy;
        }
    }
}

void walk_tiles(const TilingConfig &config, const Grid &multigrid, const CrossingTable &table,
                VisitTile visit_tile)
{
    const int crossings = (multigrid.family_count - 1) * multigrid.lines_per_family;
    EdgeVectors edges = initial_edge_vectors(config, multigrid);
    reset_shape_class();
    // Never reset between families: the two walks that reach a rhombus agree on its corners only
    // because each family starts where the one before it ended.
    WalkPoint p = config.walk_start;
    for (int i = 0; i < multigrid.family_count; ++i) {
        orient_edge_vectors(multigrid, i, edges);
        const EdgeVector &own = edges[static_cast<std::size_t>(i)];
        for (int l = 0; l < multigrid.lines_per_family; ++l) {
            if (config.mark_line_starts) {
                const ScreenPoint mark = to_screen(p);
                fill_disc(mark.x, mark.y, 1, black);
            }
            WalkPoint a = p;
            WalkPoint b = moved(p, own);
            draw_opening_edge(a, b);
            const CrossingRow &row = table[static_cast<std::size_t>(i)][static_cast<std::size_t>(l)];
            for (int k = 0; k < crossings; ++k) {
                const int f = row[static_cast<std::size_t>(k)];
                const EdgeVector &across = edges[static_cast<std::size_t>(f)];
                // B' is B + e_f, never A' + e_own: A and B move independently.
                const WalkPoint a_next = moved(a, across);
                const WalkPoint b_next = moved(b, across);
                draw_edge(a, a_next);
                draw_edge(b, b_next);
                draw_edge(a_next, b_next);
                const RhombusFill fill = fill_rhombus(config, multigrid, i, f, edges, a, b_next);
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
            p = moved(p, own);
        }
    }
}
