// Intersection lists: the crossings of every grid line ordered along its family's direction, the
// crossing discs of the intersection view, and the crossing_table the tile walk reads.
#pragma once

#include "grid.h"
#include "tiling_config.h"

// The crossings of one grid line: where each lies on the line (x, or y on a vertical line) and which
// family the crossed line belongs to.
struct IntersectionList {
    int crossing_count;
    std::array<float, MAX_CROSSINGS> crossing_param;
    std::array<int, MAX_CROSSINGS> crossing_family;
};

using CrossingRow = std::array<int, MAX_CROSSINGS>;
using CrossingTable = std::array<std::array<CrossingRow, MAX_LINES_PER_FAMILY>, ENGINE_MAX_FAMILIES>;

extern CrossingTable crossing_table; // [family][line][k]: written by build_intersections only

// Every line of every family in index order: fill, order, draw, store its families in crossing_table.
void build_intersections(const TilingConfig &config, const Grid &grid);

// The list of line l of family f in fill order: the other families ascending, their lines ascending.
IntersectionList fill_intersection_list(const Grid &grid, int f, int l);

// Whether the lists of family f run against ascending x: by_index above family 2, by_angle above
// 1.570795; never for the vertical family.
bool list_reversed(const TilingConfig &config, const Grid &grid, int f);

// Exchange sort by crossing_param (strict >, equal values never exchanged), then reversal if asked.
void order_intersection_list(IntersectionList &list, bool reverse);

// One disc per entry in list order; with flip_each_crossing a flip after each disc of a non-vertical
// family's line.
void draw_intersection_list(const TilingConfig &config, const Grid &grid, int f, int l,
                            const IntersectionList &list);
