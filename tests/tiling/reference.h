// The tests' own reference for the tiling library: the closed form for one crossing at a time, on the
// same stored lines (the double normals cos t_k, sin t_k and the double offsets): lambda_k from the
// crossing point solved in exact rationals wherever long double cannot tell its ceiling, with exact
// ties broken by the documented perturbation (offset g_j moved by eps^(j+1)), its lowest power found
// by differentiating lambda_k.
#pragma once

#include "tiling.h"

#include <cstdint>
#include <vector>

namespace reference {

struct Grid {
    int n = 0;
    std::vector<long double> t, cx, cy, g; // cx, cy: the double normals, widened
    std::vector<int> signs;                // the vertex index's tiling::star_signs, empty without one
};
Grid make_grid(const tiling::Multigrid &grid);

// lambda_k = x·e_k + g_k at the crossing of line n_r of family r and line n_s of family s.
long double lambda(const Grid &grid, int r, long double n_r, int s, long double n_s, int k);

// K_k at the crossing: the exact ceiling of lambda_k, or for a line exactly through the crossing the
// side the perturbation gives.
std::int64_t side(const Grid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s, int k);

// Whether line m of family k passes within tiling::SINGULAR_DISTANCE of the crossing (exactly).
bool near(const Grid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s, int k, std::int64_t m);

struct Rhombus {
    long double base_x, base_y; // sum_k (K_k - centre_k)·e_k
    std::int64_t index;         // the vertex index of the K-vector (0 without one)
    std::vector<std::int64_t> k_vector;
};

// The rhombus of a crossing, K clamped to [clamp_first, clamp_last] when clamp, positions relative to
// sum_k centre·e_k + shift.
Rhombus rhombus(const Grid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s, bool clamp,
                std::int64_t clamp_first, std::int64_t clamp_last, long double centre, long double shift_x,
                long double shift_y);

// Every point of the complete patch's lines where three or more lines pass within SINGULAR_DISTANCE,
// by brute force: each crossing against every line of every other family. Lines sorted by family.
struct Point {
    std::vector<tiling::SingularLine> lines;
    long double x, y;
};
std::vector<Point> singular_points(const Grid &grid, std::int64_t first_line, std::int64_t lines);

} // namespace reference
