#include "intersections.h"

#include "palette.h"
#include "rasterkit.h"

CrossingTable crossing_table; // [family][line][k]: written by build_intersections only

namespace {

// Not exactly half of pi: the vertical family's float angle lies just above it, which is why that
// family is never tested.
constexpr double RIGHT_ANGLE = 1.570795;
constexpr int LAST_FORWARD_FAMILY = 2; // by_index reverses the families after it

const GridLine &line_of(const Grid &grid, int f, int l)
{
    return grid.families[f].lines[l];
}

} // namespace

IntersectionList fill_intersection_list(const Grid &grid, int f, int l)
{
    IntersectionList list{};
    const bool own_vertical = grid.families[f].is_vertical;
    const GridLine &own = line_of(grid, f, l);
    int k = 0;
    for (int o = 0; o < grid.family_count; ++o) {
        if (o == f) {
            continue;
        }
        const bool other_vertical = grid.families[o].is_vertical;
        for (int m = 0; m < grid.lines_per_family; ++m) {
            const GridLine &other = line_of(grid, o, m);
            float param;
            if (own_vertical) {
                // The y at which the crossed line meets x = position.
                param = static_cast<float>(static_cast<double>(other.slope) * own.position + other.intercept);
            } else if (other_vertical) {
                param = other.position;
            } else {
                // The x where the two lines meet, in double from the floats, rounded once.
                param = static_cast<float>((static_cast<double>(other.intercept) - own.intercept) /
                                           (static_cast<double>(own.slope) - other.slope));
            }
            list.crossing_param[k] = param;
            list.crossing_family[k] = o;
            ++k;
        }
    }
    list.crossing_count = k;
    return list;
}

bool list_reversed(const TilingConfig &config, const Grid &grid, int f)
{
    const GridFamily &family = grid.families[f];
    if (family.is_vertical) {
        return false;
    }
    if (config.reversal_rule == ReversalRule::by_index) {
        return f > LAST_FORWARD_FAMILY;
    }
    return static_cast<double>(family.angle) > RIGHT_ANGLE;
}

void order_intersection_list(IntersectionList &list, bool reverse)
{
    const int n = list.crossing_count;
    auto exchange = [&list](int i, int j) {
        const float param = list.crossing_param[i];
        list.crossing_param[i] = list.crossing_param[j];
        list.crossing_param[j] = param;
        const int family = list.crossing_family[i];
        list.crossing_family[i] = list.crossing_family[j];
        list.crossing_family[j] = family;
    };
    // This exact exchange sort: its exchanges decide the order of equal parameters. A NaN compares as
    // not greater and is never moved by its own comparison.
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (list.crossing_param[i] > list.crossing_param[j]) {
                exchange(i, j);
            }
        }
    }
    if (reverse) {
        for (int k = 0; k < n - 1 - k; ++k) {
            exchange(k, n - 1 - k);
        }
    }
}

void draw_intersection_list(const TilingConfig &config, const Grid &grid, int f, int l,
                            const IntersectionList &list)
{
    const bool own_vertical = grid.families[f].is_vertical;
    const GridLine &own = line_of(grid, f, l);
    const int radius = config.radius_from_family ? f
                       : own_vertical            ? config.vertical_disc_radius
                                                 : config.crossing_disc_radius;
    const Color colour =
        config.crossing_disc_colour == DiscColour::palette_by_family ? Palette[f + 1] : black;
    for (int k = 0; k < list.crossing_count; ++k) {
        const double param = list.crossing_param[k];
        // The y of a crossing on a non-vertical line comes from this line's own equation and is never
        // stored: it stays in double until it becomes a pixel row.
        const double gx = own_vertical ? static_cast<double>(own.position) : param;
        const double gy = own_vertical ? param : static_cast<double>(own.slope) * gx + own.intercept;
        if (const std::optional<ScreenPoint> centre = grid_to_screen(gx, gy, config.grid_scale)) {
            fill_disc(centre->x, centre->y, radius, colour);
        }
        if (config.flip_each_crossing && !own_vertical) {
            flip_screen();
        }
    }
}

void build_intersections(const TilingConfig &config, const Grid &grid)
{
    for (int f = 0; f < grid.family_count; ++f) {
        const bool reverse = list_reversed(config, grid, f);
        for (int l = 0; l < grid.lines_per_family; ++l) {
            IntersectionList list = fill_intersection_list(grid, f, l);
            order_intersection_list(list, reverse);
            draw_intersection_list(config, grid, f, l, list);
            CrossingRow &row = crossing_table[f][l];
            for (int k = 0; k < list.crossing_count; ++k) {
                row[k] = list.crossing_family[k];
            }
        }
    }
}
