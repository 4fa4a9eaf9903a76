// Shared by the tiling tests: the tests' own random generator, random grids, running a generation
// into a vector, and a description of a grid and region that replays a failure.
#pragma once

#include "tiling.h"

#include <cstdint>
#include <string>
#include <vector>

// splitmix64, so the grids do not change with the standard library.
struct Random {
    std::uint64_t state;
    std::uint64_t next();
    double uniform(); // [0, 1)
    int below(int n);
};

// N families with offsets in [-2, 2); directions k·pi/N, or each moved at random within its own
// sector (so no two come near parallel).
tiling::Multigrid random_multigrid(Random &random, int n, bool regular);

// Every rhombus generate delivers, in order; the result's other fields through result.
std::vector<tiling::Rhombus> generate_all(const tiling::PreparedGrid &grid, const tiling::Region &region,
                                          tiling::GenerateResult *result = nullptr, int threads = 1);

// Directions, offsets and region, printed so that they read back exactly.
std::string describe(const tiling::Multigrid &grid, const tiling::Region &region);
