// Tile classification and fill: the shape class of a rhombus from the angle between its edges, and the
// flood fill from its centre in the class colour.
#pragma once

#include "grid.h"
#include "tiling_config.h"

// The rhombus edge of one family in pixels, walk plane (y upwards).
struct EdgeVector {
    float dx;
    float dy;
};

using EdgeVectors = std::array<EdgeVector, MAX_FAMILIES>;

enum class FillOutcome {
    filled,
    outside_margins,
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

// The rhombus walked along family i across family f with corners A and B' (walk plane): classify (the
// class persists between calls when nothing matches), test the centre against the margins, and
// flood-fill from the centre pixel when it is white.
RhombusFill fill_rhombus(const TilingConfig &config, const Grid &multigrid, int i, int f,
                         const EdgeVectors &edges, WalkPoint a, WalkPoint b_next);
