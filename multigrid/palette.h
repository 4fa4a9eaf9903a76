// The Palette: 100 random Colours with the program's fixed entries.
#pragma once

#include "rasterkit.h"
#include "tiling_config.h"

extern std::array<Color, ENGINE_PALETTE_SIZE> Palette; // built once by build_palette, read-only afterwards

// Entry i from three rand() results (blue, green, red: the low eight bits of each, in that order), for i =
// 0 to 99, so the first 300 results after whatever seeding came before; then the overrides. Needs the
// Screen (SDL_MapRGB of its format).
void build_palette(const TilingConfig &config);
