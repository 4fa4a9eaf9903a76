// The fixed configuration of tetragrid_tiling.
#pragma once

#include "multigrid.h"

// Describes a four-family tiling with three lines per family, in which family 2 is named as the
// vertical one and so has its own extent rows, 399 and 50, and its own disc radius, 2 against 4
// for the crossings. Only families 1 and 3 have nonzero offsets. The three overrides are greys of
// levels 75, 200 and 130. The count of 3 must grow with the list if entry 4 or 5 is to be fixed
// too.
inline constexpr TilingConfig TETRAGRID_TILING_CONFIG = {
    .name = "tetragrid_tiling",
    // Entries 4 and 5 stay random: the discs of family 3 change colour from run to run.
    .palette_override_count = 3,
    .palette_overrides = {{
        {.index = 1, .red = 75, .green = 75, .blue = 75},
        {.index = 2, .red = 200, .green = 200, .blue = 200},
        {.index = 3, .red = 130, .green = 130, .blue = 130},
    }},
    .separate_grid_view = true,
    .border_before_tiles = false,
    .family_count = 4,
    .lines_per_family = 3,
    .star_directions = false,
    .pi_value = 3.14159,
    .vertical_family = 2,
    .offsets = {0.0f, 0.0611117f, 0.0f, 0.18167865f},
    .line_base = 1,
    .line_shift = 0,
    .grid_scale = 50,
    .grid_line_colour = GridLineColour::all_black,
    .centre_disc = false,
    .vertical_extent = {.first_row = 399, .second_row = 50},
    .reversal_rule = ReversalRule::by_angle,
    .crossing_disc_radius = 4,
    .radius_from_family = false,
    .vertical_disc_radius = 2,
    .crossing_disc_colour = DiscColour::palette_by_family,
    .flip_each_crossing = true,
    .edge_length = 40,
    .walk_start = {.x = 10, .y = 320},
    .mark_line_starts = true,
    .shape_candidates = 3,
    .shape_tolerance = 0.001,
    .has_seed_margins = false,
    .seed_margins = {.x_low = 0, .x_high = 0, .y_low = 0, .y_high = 0},
};
