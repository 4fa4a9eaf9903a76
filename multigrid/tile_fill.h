// Tile classification and fill: the shape class of a rhombus from the angle between its edges, and the
// flood fill from its centre in the class colour.
#pragma once

#include "grid.h"
#include "tiling_config.h"

struct EdgeVector; // the walk's, tile_walk.h

enum class FillOutcome {
    filled,
    outside_margins,
    seed_off_screen, // the centre pixel lies off the Screen: there is nothing to fill from
    seed_not_white,
    no_shape_class, // no candidate has matched yet in this tile step: there is no colour to use
};

struct RhombusFill {
    float centre_x; // Screen coordinates before truncation
    float centre_y;
    int shape_class; // the current shape class after the call; -1 before any match
    FillOutcome outcome;
};

// Forgets the current shape class; the tile walk calls it once at its start.
void reset_shape_class();

// The rhombus with edges own and across and corners A and B' (walk plane): classify (the class
// persists between calls when nothing matches), test the centre against the margins, and flood-fill
// from the centre pixel when it is white.
RhombusFill fill_rhombus(const TilingConfig &config, const Grid &grid, const EdgeVector &own,
                         const EdgeVector &across, WalkPoint a, WalkPoint b_next);
