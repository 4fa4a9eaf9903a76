// Inside the tiling library: the side of a crossing relative to a line of a third family, decided on
// the numbers as stored (the double normals and offsets are exact binary fractions, and the lines they
// describe are one real arrangement). The walk's double value settles almost every side; this is the
// path for the rest: the triple function in double-double arithmetic with a proven error bound, and
// exact integer arithmetic (GMP) where even that bound cannot tell the sign.
#pragma once

#include "tiling.h"

#include <cstdint>

namespace tiling::detail {

// A double-double: hi + lo, |lo| at most half an ulp of hi.
struct TwoDouble {
    double hi;
    double lo;
};

// a x b to 2^-104 of its size (the two products are exact, their difference rounded once).
TwoDouble cross_product(Vec2 a, Vec2 b);

// e_i x e_j of the double normals: prepare_grid's table of cross_product.
TwoDouble pair_cross(const PreparedGrid &grid, int i, int j);
long double pair_cross_long(const PreparedGrid &grid, int i, int j);

// Side tests by path, for the benchmark: all of them, those the double value left to the refined
// path, and those that took exact arithmetic.
struct SideCounts {
    std::uint64_t tests = 0;
    std::uint64_t refined = 0;
    std::uint64_t exact = 0;
};

struct Side {
    std::int64_t k;    // K_k = ceil(lambda_k), ties broken by the perturbation g_j + eps^(j+1)
    bool near;         // a line of family k passes within SINGULAR_DISTANCE of the crossing
    std::int64_t line; // that line when near
};

// K_k at the crossing of line n_r of family r with line n_s of family s (r < s, k neither), exact.
Side exact_side(const PreparedGrid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s, int k,
                SideCounts &counts);

// The crossing of line n_a of family a with line n_b of family b (a and b in either order) against
// line m of a third family k, exact: the test exact_side makes for each line it considers, and the one
// that orders two crossings along a line (private/plan.h).
struct LineSide {
    bool above; // lambda_k > m, ties broken by the perturbation
    bool near;  // |lambda_k - m| <= SINGULAR_DISTANCE
};
LineSide line_side(const PreparedGrid &grid, int a, std::int64_t n_a, int b, std::int64_t n_b, int k,
                   std::int64_t m, SideCounts &counts);

// The exact sign of D = (n_a - g_a)·C_bc + (n_b - g_b)·C_ca + (n_c - g_c)·C_ab (C_ij = e_i x e_j of the
// double normals), in integers: the zero test behind every tie.
int exact_triple_sign(const PreparedGrid &grid, int a, std::int64_t n_a, int b, std::int64_t n_b, int c,
                      std::int64_t n_c);

} // namespace tiling::detail
