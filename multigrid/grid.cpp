#include "grid.h"

#include "palette.h"
#include "pixel_conversion.h"
#include "rasterkit.h"

#include <cmath>

Grid built_grid; // built once by build_grid, read-only afterwards

namespace {

// Angles k * pi / N; one family (the one at a right angle) keeps only positions.
void build_plain(const TilingConfig &config)
{
    const int n = config.family_count;
    for (int k = 0; k < n; ++k) {
        GridFamily &family = built_grid.families[k];
        family.angle = static_cast<float>(k * config.pi_value / n);
        family.is_vertical = k == config.vertical_family;
        const double angle = family.angle;
        for (int j = 0; j < config.lines_per_family; ++j) {
            GridLine &line = family.lines[j];
            line = GridLine{.slope = 0, .intercept = 0, .position = 0};
            if (family.is_vertical) {
                // The vertical family ignores its offset.
                line.position = static_cast<float>((j - config.line_base) - config.line_shift);
            } else {
                line.slope = static_cast<float>(std::tan(angle));
                // Numerator in double, in exactly this order; the quotient rounded once, to float.
                const double number =
                    (config.line_base - j) + static_cast<double>(config.offsets[k]) + config.line_shift;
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
    std::array<float, ENGINE_MAX_FAMILIES> folded_angle{};
    std::array<std::array<float, MAX_LINES_PER_FAMILY>, ENGINE_MAX_FAMILIES> slope{};
    std::array<std::array<float, MAX_LINES_PER_FAMILY>, ENGINE_MAX_FAMILIES> intercept{};
    for (int k = 0; k < n; ++k) {
        const double theta = (k + k) * config.pi_value / n;
        const float sine = static_cast<float>(std::sin(theta));
        const float minus_cosine = -static_cast<float>(std::cos(theta));
        folded_angle[k] = 2 * k < n ? static_cast<float>(theta) : static_cast<float>(theta - config.pi_value);
        for (int j = 0; j < config.lines_per_family; ++j) {
            slope[k][j] = static_cast<float>(-static_cast<double>(sine) / minus_cosine);
            const double number =
                (j - config.line_base) + static_cast<double>(config.offsets[k]) + config.line_shift;
            intercept[k][j] = static_cast<float>(number / minus_cosine);
        }
    }
    // Family d takes source direction m = d * (N + 1) / 2 mod N (0, 3, 1, 4, 2 for N = 5): its folded
    // angle is d * pi / N.
    for (int d = 0; d < n; ++d) {
        const int m = d * ((n + 1) / 2) % n;
        const bool flipped = 2 * m >= n;
        GridFamily &family = built_grid.families[d];
        family.angle = folded_angle[m];
        family.is_vertical = false;
        for (int j = 0; j < config.lines_per_family; ++j) {
            const float c = intercept[m][j];
            family.lines[j] = GridLine{.slope = slope[m][j], .intercept = flipped ? -c : c, .position = 0};
        }
    }
}

} // namespace

void build_grid(const TilingConfig &config)
{
    built_grid.family_count = config.family_count;
    built_grid.lines_per_family = config.lines_per_family;
    if (config.star_directions) {
        build_star(config);
    } else {
        build_plain(config);
    }
}

void draw_grid_view(const TilingConfig &config, const Grid &grid)
{
    const double s = config.grid_scale;
    const Color colour = config.grid_line_colour == GridLineColour::palette_entry_1 ? Palette[1] : black;
    for (int k = 0; k < grid.family_count; ++k) {
        const GridFamily &family = grid.families[k];
        for (int j = 0; j < grid.lines_per_family; ++j) {
            const GridLine &line = family.lines[j];
            if (family.is_vertical) {
                if (const std::optional<int> x = pixel_coordinate(s * line.position + 400)) {
                    draw_line(*x, config.vertical_extent.first_row, *x, config.vertical_extent.second_row,
                              black);
                }
            } else {
                // Columns 100 and 700 are grid x = -300/s and +300/s; the ends may lie far off the Screen
                // and are truncated toward zero before draw_line clips them.
                const double m = line.slope;
                const double c = line.intercept;
                const std::optional<RealSegment> cut =
                    within_pixel_limit({100, 300 - (s * c - 300 * m), 700, 300 - (300 * m + s * c)});
                if (cut) {
                    draw_line(static_cast<int>(cut->x0), static_cast<int>(cut->y0), static_cast<int>(cut->x1),
                              static_cast<int>(cut->y1), colour);
                }
            }
        }
    }
    if (config.centre_disc) {
        fill_disc(400, 300, 2, black);
    }
}

std::optional<ScreenPoint> grid_to_screen(double x, double y, double grid_scale)
{
    // Truncation toward zero, also for negative values.
    const std::optional<int> px = pixel_coordinate(400 + grid_scale * x);
    const std::optional<int> py = pixel_coordinate(300 - grid_scale * y);
    if (!px || !py) {
        return std::nullopt;
    }
    return ScreenPoint{.x = *px, .y = *py};
}
