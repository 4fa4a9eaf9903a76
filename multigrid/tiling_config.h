// TilingConfig: the constant record that makes one tiling program out of the engine. The engine holds
// no per-program value; every number that differs between the programs is a field here.
#pragma once

#include <array>

// The seven programs' engine sizes its fixed arrays by these (the general library in tiling/ has its
// own, larger limits: tiling::MAX_FAMILIES, a palette of tiling::PALETTE_COLOURS).
constexpr int ENGINE_MAX_FAMILIES = 10;
constexpr int MAX_LINES_PER_FAMILY = 10;
constexpr int MAX_CROSSINGS = (ENGINE_MAX_FAMILIES - 1) * MAX_LINES_PER_FAMILY; // crossings of one grid line
constexpr int ENGINE_PALETTE_SIZE = 100;
constexpr int MAX_PALETTE_OVERRIDES = 5;

// Palette entry index replaced by the fixed colour (red, green, blue), components 0 to 255.
struct PaletteOverride {
    int index;
    int red;
    int green;
    int blue;
};

enum class GridLineColour { all_black, palette_entry_1 };
enum class ReversalRule { by_index, by_angle };
enum class DiscColour { all_black, palette_by_family };

// Screen rows between which the vertical family's lines are drawn.
struct VerticalExtent {
    int first_row;
    int second_row;
};

// A point of the walk plane: pixels, x to the right, y upwards (row = 600 - y).
struct WalkPoint {
    float x;
    float y;
};

// A rhombus is filled only when x_low < cx < x_high and y_low < cy < y_high (all strict).
struct SeedMargins {
    float x_low;
    float x_high;
    float y_low;
    float y_high;
};

struct TilingConfig {
    const char *name; // window caption and error prefix

    // Run frame and palette.
    int palette_override_count;
    std::array<PaletteOverride, MAX_PALETTE_OVERRIDES> palette_overrides;
    bool separate_grid_view;
    bool border_before_tiles;

    // Grid families and grid view.
    int family_count;
    int lines_per_family;
    bool star_directions;
    double pi_value;
    int vertical_family; // -1: none
    std::array<float, ENGINE_MAX_FAMILIES> offsets;
    int line_base;
    double line_shift;
    double grid_scale; // pixels per grid unit
    GridLineColour grid_line_colour;
    bool centre_disc;
    VerticalExtent vertical_extent; // read only when there is a vertical family

    // Intersection lists and intersection view.
    ReversalRule reversal_rule;
    int crossing_disc_radius;
    bool radius_from_family;
    int vertical_disc_radius;
    DiscColour crossing_disc_colour;
    bool flip_each_crossing;

    // Tile walk.
    double edge_length; // pixels
    WalkPoint walk_start;
    bool mark_line_starts;

    // Tile classification and fill.
    int shape_candidates;
    double shape_tolerance;
    bool has_seed_margins;
    SeedMargins seed_margins; // read only when has_seed_margins
};
