// Shared helpers of the engine tests: the table of tiling programs, the flip counter, and a tile step
// run that records every rhombus visit.
#pragma once

#include "multigrid.h"
#include "support/screen.h"
#include "tiling_programs.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

// Flips since the first call, counted by the raster kit's flip observer, which the first call sets.
int flip_count();

// A white Screen, the Palette from srand(seed), and built_grid.
void prepare_grid(const TilingConfig &config, unsigned seed);

// Palette from a fixed seed, built_grid, intersections (drawn, then cleared away), border where configured:
// the Screen and program-wide state exactly as the run leaves them before the tile step.
void prepare_tile_step(const TilingConfig &config);

// prepare_tile_step, then walk_tiles recording every visit in order.
std::vector<TileVisit> walk_and_record(const TilingConfig &config);

// The Screen pixel of a walk-plane point, as every edge but the opening edge draws it.
ScreenPoint walk_to_screen(WalkPoint p);

// Equal pictures, or the first differing pixel with both values.
testing::AssertionResult same_pictures(const std::vector<Color> &actual, const std::vector<Color> &expected);

// The grid with only family k of the built grid, its lines first to last (or only line l when l >= 0).
Grid single_family(int k, int l = -1);
