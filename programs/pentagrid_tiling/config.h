// The fixed configuration of pentagrid_tiling.
#pragma once

#include "multigrid.h"

inline constexpr TilingConfig PENTAGRID_TILING_CONFIG = {
    .name = "pentagrid_tiling",
    .palette_override_count = 5,
    .palette_overrides = {{
        {.index = 1, .red = 255, .green = 0, .blue = 0},
        {.index = 2, .red = 0, .green = 255, .blue = 0},
        {.index = 3, .red = 255, .green = 0, .blue = 0},
        {.index = 4, .red = 0, .green = 0, .blue = 255},
        {.index = 5, .red = 0, .green = 255, .blue = 255},
    }},
    .separate_grid_view = true,
    .border_before_tiles = false,
    .family_count = 5,
    .lines_per_family = 8,
    .star_directions = true,
    .pi_value = 3.141592653589793,
    .vertical_family = -1,
    // Offsets belong to the source directions 0 to 4, before the fold reorders them.
    .offsets = {0.0f, -0.26f, -0.6209f, -0.7905f, -0.8286f},
    .line_base = 4,
    .line_shift = 0.5,
    .grid_scale = 50,
    .grid_line_colour = GridLineColour::palette_entry_1,
    .centre_disc = true,
    .vertical_extent = {.first_row = 0, .second_row = 0},
    .reversal_rule = ReversalRule::by_index,
    .crossing_disc_radius = 0,
    .radius_from_family = true,
    .vertical_disc_radius = 0,
    .crossing_disc_colour = DiscColour::all_black,
    .flip_each_crossing = false,
    .edge_length = 20,
    .walk_start = {.x = 10, .y = 370},
    .mark_line_starts = false,
    .shape_candidates = 3,
    .shape_tolerance = 0.01,
    .has_seed_margins = true,
    .seed_margins = {.x_low = 10, .x_high = 790, .y_low = 10, .y_high = 590},
};
