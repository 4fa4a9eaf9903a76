// The index map: the square from -3 to 3 sampled on a fine lattice, every sample's pixel painted in
// the colour of its pentagrid index, 150 pixels per unit, the plane's origin at pixel (400, 390),
// y upwards.
#pragma once

#include "rasterkit.h"

#include <array>

constexpr int INDEX_COLOR_COUNT = 10;

// Indexed by the pentagrid index; entries 1 to 4 are mapped by draw_index_map, the others stay 0.
extern std::array<Color, INDEX_COLOR_COUNT> index_colors;

constexpr float MAP_START = -3.0f;
constexpr double MAP_STEP = 0.0009;
constexpr float MAP_STOP = 3.0f;

// px = a·150 + 400 and py = 390 − 150·b, formed exactly in extended precision and truncated toward
// zero. Only 1 <= px <= 799 and 1 <= py <= 599 are painted: column 0 and row 0 never are.
int map_column(float a);
int map_row(float b);

// After open_display: maps index_colors 1 to 4 in this order, clears the Screen to white and paints
// the map. Every sample's index is computed; each pixel gets the colour of the last sample that
// falls in it (the largest a in its column, then the largest b in its row). Nothing is flipped.
void draw_index_map();
