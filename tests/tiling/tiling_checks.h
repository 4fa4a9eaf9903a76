// The checks the tiling tests share, each returning the first fault with the grid and region that
// replay it.
#pragma once

#include "test_grids.h"
#include "tiling.h"

#include <gtest/gtest.h>

// Every rhombus of a complete patch equals the exact reference, each crossing comes once, and the
// rhombi form a tiling of the 2N-gon: interior edges shared by two rhombi on opposite sides, 2NL
// boundary edges, V - E + F = 1 (vertices told apart by their keys) and the area of the 2N-gon.
testing::AssertionResult complete_patch_is_exact(const tiling::Multigrid &multigrid,
                                                 const tiling::Region &region);

// The cover's rhombi equal the exact reference; the crossings are exactly those whose rhombus meets the
// rectangle (ignoring rhombi within 1e-7 of merely touching it); no edge has two rhombi on one side;
// V - E + F = 1; 300 random points of the rectangle lie in exactly one rhombus.
testing::AssertionResult cover_is_exact(const tiling::Multigrid &multigrid, const tiling::Region &region,
                                        Random &random, tiling::GenerateResult *result_out = nullptr);
