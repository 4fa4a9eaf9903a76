// Inside the tiling library: the direct way for a few families (up to DIRECT_MAX_FAMILIES; the walk,
// walk.cpp, follows each line from crossing to crossing beyond). Each rhombus's K-vector comes straight
// from its crossing, four crossings of a row at a time (lanes of AVX2, or the same arithmetic one lane
// at a time), which costs less than sorting a line's crossings while N - 2 sides are few. At the
// crossing of (r, n_r) and (s, n_s), lambda_k = a_k·n_r + b_k·n_s + c_k (e_k = a_k·e_r + b_k·e_s) is
// trusted when it lies farther from a whole number than `band`: twice a proven bound on its error
// against the exact lambda_k of the stored lines, plus SINGULAR_DISTANCE; a crossing with any side
// closer is decided side by side by exact_side.
#pragma once

#include "private/plan.h"
#include "tiling.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tiling::detail {

constexpr int DIRECT_MAX_FAMILIES = 16; // measured: the walk is faster from about 20

// Family k at the pair (r, s).
struct PairTerm {
    double a, b, c, band, ex, ey, reference;
    double index_sign; // the family's star sign, 0 without a vertex index
    std::uint64_t step;
    int k;
};

// The families other than r and s at the pair (r, s): terms first .. first + count - 1 of the line's
// one table, so a line's pairs take one allocation, kept from unit to unit.
struct PairFamilies {
    std::size_t first = 0;
    std::size_t count = 0;
    std::int64_t reversed = 0; // families of sign -1 among them: each K_k enters the index as 1 - K_k
};

// The part of the vertex index (see star_signs) that families r and s give a crossing of line n_r
// and line n_s, with the ones its other families' reversals add; 0 without an index.
std::int64_t index_of_pair(const PreparedGrid &grid, const PairFamilies &p, int r, std::int64_t n_r, int s,
                           std::int64_t n_s);

// Appends family k's coefficients at the pair (r, s) to terms, with the band of their double
// evaluation for every line the region can hold (the bound is argued where it is computed).
void add_family(std::vector<PairTerm> &terms, PairFamilies &p, const PreparedGrid &grid,
                const RegionPlan &plan, int r, int s, int k);

// Four crossings (n_s + 0 .. 3) of one row of one pair.
struct Group {
    const double *row_c;
    const PairTerm *terms;
    std::size_t families;
    bool clamp;
    double low, high; // K_k clamped to these for a complete patch
    double row_x, row_y, esx, esy, reference_s;
};
struct GroupSums {
    double x[4], y[4], index[4];
    std::uint64_t key[4];
};

// The lanes (bits) of the group's four crossings with a side too close to call, and every lane's sums;
// AVX2 where the processor has it, else (or after force_portable_walk(true)) the same operations one
// lane at a time, which give the same bits.
using GroupFunction = int (*)(const Group &g, double n_s, GroupSums &out);
GroupFunction group_function();

} // namespace tiling::detail
