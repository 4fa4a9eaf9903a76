// The fixed configuration of decagrid_tiling_offsets.
#pragma once

#include "multigrid.h"

// Holds the constants of one tiling: ten families of ten lines, in which families 0 and 5 have
// offset zero and the other eight each have a different offset. The offsets are listed by family
// number, so exchanging two of them changes the grid. When family_count or the number of palette
// overrides changes, the matching list has to change with it. Members stay in the order in which
// TilingConfig declares them, as C++ requires of designated initialisers.
inline constexpr TilingConfig DECAGRID_TILING_OFFSETS_CONFIG = {
    .name = "decagrid_tiling_offsets",
    .palette_override_count = 5,
    .palette_overrides = {{
        {.index = 1, .red = 50, .green = 50, .blue = 50},
        {.index = 2, .red = 250, .green = 250, .blue = 250},
        {.index = 3, .red = 100, .green = 100, .blue = 100},
        {.index = 4, .red = 200, .green = 200, .blue = 200},
        {.index = 5, .red = 150, .green = 150, .blue = 150},
    }},
    .separate_grid_view = false,
    .border_before_tiles = true,
    .family_count = 10,
    .lines_per_family = 10,
    .star_directions = false,
    .pi_value = 3.14159,
    .vertical_family = 5,
    .offsets = {0.0f, 0.1011117f, 0.17167865f, 0.2554399f, 0.4687966f, 0.0f, 0.3786579f, 0.56778944f,
                0.4321111f, 0.7234568f},
    .line_base = 5,
    .line_shift = 0,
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
    .edge_length = 20,
    .walk_start = {.x = -150, .y = 450},
    .mark_line_starts = true,
    .shape_candidates = 6,
    .shape_tolerance = 0.001,
    .has_seed_margins = true,
    .seed_margins = {.x_low = 0, .x_high = 790, .y_low = 0, .y_high = 590},
};
