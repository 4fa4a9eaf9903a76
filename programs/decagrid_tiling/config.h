// The fixed configuration of decagrid_tiling.
#pragma once

#include "multigrid.h"

// Holds the constants of one tiling: ten families of six lines with every offset zero, so that
// line_base and line_shift are the same for all families and no family is shifted on its own. The
// initialisers name their members, and C++ requires them in the order in which TilingConfig
// declares those members. The override count has to agree with the five palette entries listed,
// and the offsets list has one entry for each of the ten families.
inline constexpr TilingConfig DECAGRID_TILING_CONFIG = {
    .name = "decagrid_tiling",
    .palette_override_count = 5,
    .palette_overrides = {{
        {.index = 1, .red = 100, .green = 100, .blue = 100},
        {.index = 2, .red = 220, .green = 220, .blue = 220},
        {.index = 3, .red = 140, .green = 140, .blue = 140},
        {.index = 4, .red = 180, .green = 180, .blue = 180},
        {.index = 5, .red = 0, .green = 255, .blue = 255},
    }},
    .separate_grid_view = false,
    .border_before_tiles = true,
    .family_count = 10,
    .lines_per_family = 6,
    .star_directions = false,
    .pi_value = 3.14159,
    .vertical_family = 5,
    .offsets = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    .line_base = 2,
    .line_shift = 0.5,
    .grid_scale = 20,
    .grid_line_colour = GridLineColour::all_black,
    .centre_disc = false,
    .vertical_extent = {.first_row = 520, .second_row = 20},
    .reversal_rule = ReversalRule::by_angle,
    .crossing_disc_radius = 2,
    .radius_from_family = false,
    .vertical_disc_radius = 2,
    .crossing_disc_colour = DiscColour::palette_by_family,
    .flip_each_crossing = false,
    .edge_length = 14,
    .walk_start = {.x = 10, .y = 370},
    .mark_line_starts = true,
    .shape_candidates = 6,
    .shape_tolerance = 0.001,
    .has_seed_margins = true,
    .seed_margins = {.x_low = 0, .x_high = 790, .y_low = 0, .y_high = 590},
};
