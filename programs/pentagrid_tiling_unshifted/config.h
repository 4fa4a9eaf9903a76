// The fixed configuration of pentagrid_tiling_unshifted.
#pragma once

#include "multigrid.h"

// Describes a five-family tiling whose offsets are all zero, so no family is displaced against
// another by its offset; line_shift is a separate value and stays 0.5. Palette entries 1 and 4 are
// the same blue. The short pi_value is about 0.0000027 below pi, so adding digits would slightly
// alter any direction computed from it. Designated initialisers must keep the order in which
// TilingConfig declares its fields, so a new field goes in at its declared place.
inline constexpr TilingConfig PENTAGRID_TILING_UNSHIFTED_CONFIG = {
    .name = "pentagrid_tiling_unshifted",
    .palette_override_count = 5,
    .palette_overrides = {{
        {.index = 1, .red = 0, .green = 0, .blue = 255},
        {.index = 2, .red = 0, .green = 255, .blue = 0},
        {.index = 3, .red = 255, .green = 0, .blue = 0},
        {.index = 4, .red = 0, .green = 0, .blue = 255},
        {.index = 5, .red = 0, .green = 255, .blue = 255},
    }},
    .separate_grid_view = false,
    .border_before_tiles = false,
    .family_count = 5,
    .lines_per_family = 10,
    .star_directions = false,
    .pi_value = 3.14159,
    .vertical_family = -1,
    .offsets = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    .line_base = 4,
    .line_shift = 0.5,
    .grid_scale = 50,
    .grid_line_colour = GridLineColour::all_black,
    .centre_disc = true,
    .vertical_extent = {.first_row = 0, .second_row = 0},
    .reversal_rule = ReversalRule::by_angle,
    .crossing_disc_radius = 2,
    .radius_from_family = false,
    .vertical_disc_radius = 0,
    .crossing_disc_colour = DiscColour::all_black,
    .flip_each_crossing = false,
    .edge_length = 16,
    .walk_start = {.x = 10, .y = 370},
    .mark_line_starts = true,
    .shape_candidates = 3,
    .shape_tolerance = 0.001,
    .has_seed_margins = true,
    .seed_margins = {.x_low = 0, .x_high = 790, .y_low = 0, .y_high = 590},
};
