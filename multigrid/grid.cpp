#include "grid.h"

#include "palette.h"
#include "rasterkit.h"

#include <cmath>

Grid grid; // built once by build_grid, read-only afterwards

namespace {

// Angles k * pi / N; one family (the one at a right angle) keeps only positions.
void build_plain(const TilingConfig &config)
{
    const int n = config.family_count;
    for (int k = 0; k < n; ++k) {
        GridFamily &family = grid.families[static_cast<std::size_t>(k)];
        family.angle = static_cast<float>(k * config.pi_value / n);
        family.is_vertical = k == config.vertical_family;
        const double angle = family.angle;
        for (int j = 0; j < config.lines_per_family; ++j) {
            GridLine &line = family.lines[static_cast<std::size_t>(j)];
            line = GridLine{.slope = 0, .intercept = 0, .position = 0};
            if (family.is_vertical) {
                // The vertical family ignores its offset.
                line.position = static_cast<float>((j - config.line_base) - config.line_shift);
            } else {
                line.slope = static_cast<float>(std::tan(angle));
                // Numerator in double, in exactly this order; the quotient rounded once, to float.
                const double number = (config.line_base - j) +
                                      static_cast<double>(config.offsets[static_cast<std::size_t>(k)]) +
                                      config.line_shift;
                line.intercept = static_cast<float>(number / std::cos(angle));
            }
        }
    }
}

// Directions 2k * pi / N around the full circle, folded into [0, pi) and reordered by angle. A direction
// folded by pi keeps its slope but its intercepts change sign, and the offsets stay attached to the
// source directions, so the lines are numbered the other way round from the plain build.
void build_star(const TilingConfig &config)
{
    const int n = config.family_count;
    std::array<float, MAX_FAMILIES> folded_angle{};
    std::array<std::array<float, MAX_LINES_PER_FAMILY>, MAX_FAMILIES> slope{};
    std::array<std::array<float, MAX_LINES_PER_FAMILY>, MAX_FAMILIES> intercept{};
    for (int k = 0; k < n; ++k) {
        const std::size_t source = static_cast<std::size_t>(k);
        const double theta = (k + k) * config.pi_value / n;
        const float sine = static_cast<float>(std::sin(theta));
        const float minus_cosine = -static_cast<float>(std::cos(theta));
        folded_angle[source] =
            2 * k < n ? static_cast<float>(theta) : static_cast<float>(theta - config.pi_value);
        for (int j = 0; j < config.lines_per_family; ++j) {
            const std::size_t line = static_cast<std::size_t>(j);
            slope[source][line] = static_cast<float>(-static_cast<double>(sine) / minus_cosine);
            const double number =
                (j - config.line_base) + static_cast<double>(config.offsets[source]) + config.line_shift;
            intercept[source][line] = static_cast<float>(number / minus_cosine);
        }
    }
    // Family d takes source direction m = d * (N + 1) / 2 mod N (0, 3, 1, 4, 2 for N = 5): its folded
    // angle is d * pi / N.
    for (int d = 0; d < n; ++d) {
        const int m = d * ((n + 1) / 2) % n;
        const std::size_t source = static_cast<std::size_t>(m);
        const bool flipped = 2 * m >= n;
        GridFamily &family = grid.families[static_cast<std::size_t>(d)];
        family.angle = folded_angle[source];
        family.is_vertical = false;
        for (int j = 0; j < config.lines_per_family; ++j) {
            const std::size_t line = static_cast<std::size_t>(j);
            const float c = intercept[source][line];
            family.lines[line] =
                GridLine{.slope = slope[source][line], .intercept = flipped ? -c : c, .position = 0};
        }
    }
}

} // namespace

void build_grid(const TilingConfig &config)
{
    grid.family_count = config.family_count;
    grid.lines_per_family = config.lines_per_family;
    if (config.star_directions) {
        build_star(config);
    } else {
        build_plain(config);
    }
}

void draw_grid_view(const TilingConfig &config, const Grid &multigrid)
{
    const double s = config.grid_scale;
    const Color colour = config.grid_line_colour == GridLineColour::palette_entry_1 ? Palette[1] : black;
    for (int k = 0; k < multigrid.family_count; ++k) {
        const GridFamily &family = multigrid.families[static_cast<std::size_t>(k)];
        for (int j = 0; j < multigrid.lines_per_family; ++j) {
            const GridLine &line = family.lines[static_cast<std::size_t>(j)];
            if (family.is_vertical) {
                const int x = static_cast<int>(s * line.position + 400); // toward zero
                draw_line(x, config.vertical_extent.first_row, x, config.vertical_extent.second_row, black);
            } else {
                // Columns 100 and 700 are grid x = -300/s and +300/s; the ends may lie far off the Screen
                // and are truncated toward zero before draw_line clips them.
                const double m = line.slope;
                const double c = line.intercept;
                const int y_left = static_cast<int>(300 - (s * c - 300 * m));
                const int y_right = static_cast<int>(300 - (300 * m + s * c));
                draw_line(100, y_left, 700, y_right, colour);
            }
        }
    }
    if (config.centre_disc) {
        fill_disc(400, 300, 2, black);
    }
}

ScreenPoint grid_to_screen(double x, double y, double grid_scale)
{
    // Truncation toward zero, also for negative values.
    return ScreenPoint{.x = static_cast<int>(400 + grid_scale * x),
                       .y = static_cast<int>(300 - grid_scale * y)};
}
