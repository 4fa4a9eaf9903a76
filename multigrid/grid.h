// Grid families and the grid view. Grid units, x to the right, y upwards; origin at pixel (400, 300).
#pragma once

#include "tiling_config.h"

#include <optional>

// Non-vertical family: y = slope * x + intercept. Vertical family: x = position.
struct GridLine {
    float slope;
    float intercept;
    float position;
};

struct GridFamily {
    float angle; // radians, in [0, pi), growing with the family index
    bool is_vertical;
    std::array<GridLine, MAX_LINES_PER_FAMILY> lines;
};

struct Grid {
    int family_count;
    int lines_per_family;
    std::array<GridFamily, ENGINE_MAX_FAMILIES> families;
};

extern Grid built_grid; // built once by build_grid, read-only afterwards

struct ScreenPoint {
    int x;
    int y;
};

// Fills built_grid from the config: the plain build, or the folded build of star_directions.
void build_grid(const TilingConfig &config);

// Every line of every family in index order, then the centre disc where configured. No clear, no flip.
void draw_grid_view(const TilingConfig &config, const Grid &grid);

// Pixel (400 + scale * x, 300 - scale * y), each coordinate truncated toward zero after being held
// within PIXEL_LIMIT (pixel_conversion.h); nothing when a coordinate is NaN.
std::optional<ScreenPoint> grid_to_screen(double x, double y, double grid_scale);
