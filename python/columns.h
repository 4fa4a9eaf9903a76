// The rhombi of a region as columns, one row per rhombus (what the Python module hands to numpy without
// a copy per rhombus), and the counts that follow from their vertex keys. Plain C++: no Python here.
#pragma once

#include "tiling.h"

#include <cstdint>
#include <vector>

namespace columns {

// Where each field of a row goes: row i's corners at corners[8i .. 8i + 7] (x, y of corner 0, then 1, 2,
// 3, in rhombus_corners order), its families at families[2i], [2i + 1] (r < s), and so on.
struct ColumnPointers {
    double *corners;
    std::int32_t *families;
    std::int64_t *lines;
    std::int64_t *index;
    std::int32_t *shape_class;
    std::uint64_t *keys; // vertex key of corner 0
};

// Every rhombus of a complete patch at its row in the order family pair, then line of r, then line of s
// (each crossing's place is known before the walk), written by the workers at once, so no thread waits
// for another. The columns hold rhombus_count_bound rows. Rows of a cancelled run are
// left unwritten.
tiling::GenerateResult patch_columns(const tiling::PreparedGrid &grid, const tiling::Region &patch,
                                     const tiling::GenerateOptions &options, const ColumnPointers &to);

// Every rhombus of any region in the library's order, at rows 0, 1, .. (result.rhombi of them) of
// columns that hold `capacity` rows, rhombus_count_bound of the region. A region with more rhombi
// throws std::length_error, leaving the rows beyond the capacity unwritten.
tiling::GenerateResult region_columns(const tiling::PreparedGrid &grid, const tiling::Region &region,
                                      const tiling::GenerateOptions &options, const ColumnPointers &to,
                                      std::uint64_t capacity);

// The four corners' vertex keys of every row (rows x 4), from the keys of corner 0.
std::vector<std::uint64_t> corner_keys(const tiling::PreparedGrid &grid, const std::int32_t *families,
                                       const std::uint64_t *keys, std::uint64_t rows);

// Distinct vertices and edges of the rows (a vertex by its key, an edge by its lower end and family).
struct Counts {
    std::uint64_t vertices = 0;
    std::uint64_t edges = 0;
};
Counts count_vertices_and_edges(const tiling::PreparedGrid &grid, const std::int32_t *families,
                                const std::uint64_t *keys, std::uint64_t rows);

} // namespace columns
