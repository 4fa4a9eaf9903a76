// The windowed programs drawn in this test process, on the dummy-driver Screen, with the Screen
// captured wherever the program would flip and wait: the reference the exports must equal.
#pragma once

#include "multigrid.h"

#include <cstdint>
#include <string>
#include <vector>

struct ProgramRender {
    std::vector<std::vector<std::uint8_t>> views; // red, green, blue bytes per view, in order
    std::vector<TileVisit> visits;                // every rhombus visit of a tiling program
    std::array<Color, PALETTE_SIZE> palette;      // the Palette after the run
};

// The tiling configuration of a tiling program, null for pentagrid_index_map.
const TilingConfig *tiling_config_of(const std::string &program);

// srand(seed) on the opened Screen, then the program's views.
ProgramRender render_program(const std::string &program, unsigned seed);

// The Screen as red, green, blue bytes.
std::vector<std::uint8_t> screen_rgb();
