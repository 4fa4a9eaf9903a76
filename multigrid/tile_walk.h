// The tile walk: every crossing becomes a rhombus, each line's crossings a ribbon of rhombi.
#pragma once

#include "grid.h"
#include "intersections.h"
#include "tile_fill.h"
#include "tiling_config.h"

// The rhombus edge of one family in pixels, walk plane (y upwards).
struct EdgeVector {
    float dx;
    float dy;
};

using EdgeVectors = std::array<EdgeVector, ENGINE_MAX_FAMILIES>;

// One rhombus visit, as walk_tiles saw it right after fill_rhombus.
struct TileVisit {
    int family;
    int line;
    int entry; // index k in crossing_table[family][line]
    int crossing_family;
    WalkPoint a;
    WalkPoint b;
    WalkPoint a_next; // A + e_f
    WalkPoint b_next; // B + e_f
    float centre_x;
    float centre_y;
    int shape_class;
    FillOutcome outcome;
};

using VisitTile = void (*)(const TileVisit &visit);

// Initial EdgeVector of each family: (sin theta, -cos theta) * edge_length, each product stored as float.
EdgeVectors initial_edge_vectors(const TilingConfig &config, const Grid &grid);

// Negates every other family's vector that points backwards along family i's lines (d < 0 strictly).
void orient_edge_vectors(const Grid &grid, int i, EdgeVectors &edges);

// Outlines and fills every rhombus, families and lines in index order, the walk point carrying over
// from one family to the next. Draws into the Screen; neither clears nor flips.
void walk_tiles(const TilingConfig &config, const Grid &grid, const CrossingTable &table,
                VisitTile visit_tile = nullptr);
