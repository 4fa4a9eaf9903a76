#include "tile_fill.h"

#include "palette.h"
#include "rasterkit.h"
#include "tile_walk.h"

#include <cmath>

namespace {

constexpr int NO_SHAPE_CLASS = -1;

int current_shape_class = NO_SHAPE_CLASS; // overwritten by each match, kept for the whole tile step

} // namespace

void reset_shape_class()
{
    current_shape_class = NO_SHAPE_CLASS;
}

RhombusFill fill_rhombus(const TilingConfig &config, const Grid &grid, const EdgeVector &own,
                         const EdgeVector &across, WalkPoint a, WalkPoint b_next)
{
    // |sin| of the angle between the edges, whatever their orientation. The divisor is held as a float.
    const float edge_squared = static_cast<float>(config.edge_length * config.edge_length);
    const double ratio =
        std::fabs(static_cast<double>(across.dy) * own.dx - static_cast<double>(across.dx) * own.dy) /
        edge_squared;

    // First match wins; with no match the class of the rhombus before stays.
    for (int c = 0; c < config.shape_candidates; ++c) {
        const double candidate = std::sin(static_cast<double>(grid.families[c].angle));
        if (std::fabs(ratio - candidate) < config.shape_tolerance) {
            current_shape_class = c;
            break;
        }
    }

    // The midpoint of the diagonal A B', in Screen coordinates (row = 600 - y).
    RhombusFill result{
        .centre_x = static_cast<float>((static_cast<double>(a.x) + b_next.x) * 0.5),
        .centre_y = static_cast<float>(((600 - static_cast<double>(a.y)) + 600 - b_next.y) * 0.5),
        .shape_class = current_shape_class,
        .outcome = FillOutcome::filled,
    };

    if (config.has_seed_margins) {
        const SeedMargins &m = config.seed_margins;
        const bool inside = m.x_low < result.centre_x && result.centre_x < m.x_high &&
                            m.y_low < result.centre_y && result.centre_y < m.y_high;
        if (!inside) {
            result.outcome = FillOutcome::outside_margins;
            return result;
        }
    }

    // Toward zero, so a centre above -1 still gives row or column 0. Without margins (or with margins
    // wider than the Screen) nothing else keeps the seed on the Screen, and a NaN centre is on none.
    const bool on_screen = result.centre_x > -1.0f && result.centre_x < static_cast<float>(SCREEN_WIDTH) &&
                           result.centre_y > -1.0f && result.centre_y < static_cast<float>(SCREEN_HEIGHT);
    if (!on_screen) {
        result.outcome = FillOutcome::seed_off_screen;
        return result;
    }
    // A seed on an outline, or in a rhombus already coloured by its first visit, is not white.
    const int sx = static_cast<int>(result.centre_x);
    const int sy = static_cast<int>(result.centre_y);
    if (get_pixel(sx, sy) != white) {
        result.outcome = FillOutcome::seed_not_white;
        return result;
    }
    if (current_shape_class == NO_SHAPE_CLASS) {
        result.outcome = FillOutcome::no_shape_class;
        return result;
    }
    flood_fill(sx, sy, Palette[current_shape_class], black);
    return result;
}
