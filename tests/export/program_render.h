// The windowed programs drawn in this test process, on the dummy-driver Screen, with the Screen
// captured wherever the program would flip and wait: the reference the exports must equal.
#pragma once

#include "multigrid.h"
#include "support/image.h"
#include "tiling_programs.h"

#include <cstdint>
#include <string>
#include <vector>

struct ProgramRender {
    std::vector<Image> views;                       // in order
    std::vector<TileVisit> visits;                  // every rhombus visit of a tiling program
    std::array<Color, ENGINE_PALETTE_SIZE> palette; // the Palette after the run
};

// srand(seed) on the opened Screen, then the program's views.
ProgramRender render_program(const std::string &program, unsigned seed);
