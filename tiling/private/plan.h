// Inside the tiling library: a region cut into units of work (one family pair, a run of its lines of
// family r), and the walk that turns one unit into rhombi. Units are numbered in the one fixed order
// of the output; their boundaries depend on the region only, never on the thread count.
#pragma once

#include "private/side.h"
#include "tiling.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tiling::detail {

// The rows (lines n_r of family r) of one family pair that can hold a crossing of the region. A unit
// is a run of rows, or (for rows longer than a unit) a run of one row's columns (lines n_s, counted
// from the row's first candidate), so every unit holds about the same number of crossings.
struct PairRows {
    int r, s;
    std::int64_t row_first, row_last; // inclusive; row_last < row_first when the pair has none
    double crossings;                 // bound on the pair's candidate crossings
    std::int64_t rows_per_unit;
    std::int64_t columns_per_unit;
    std::uint64_t column_units; // units across one row
    std::uint64_t first_unit;
};

struct RegionPlan {
    bool clamp = false; // complete patch: K_k clamped to [line_first, line_last + 1]
    std::int64_t line_first = 0, line_last = 0;
    Vec2 origin{0, 0};
    // base = sum_k (K_k - reference[k])·e_k - residual, so positions stay small far from the origin.
    std::vector<std::int64_t> reference;
    Vec2 residual{0, 0};
    double line_bound = 0; // |n| of any line whose side can matter is at most this
    // Cover only: the grid-plane parallelogram holding every crossing whose rhombus can meet the
    // rectangle, and the rectangle relative to the origin.
    std::array<Vec2, 4> candidates{};
    CoverRect rect{};
    std::vector<PairRows> pairs;
    std::uint64_t units = 0;
};

RegionPlan plan_region(const PreparedGrid &grid, const Region &region);

// The range [v0, v1] of v = x·e_s over the points x of the parallelogram with x·e_r = u; false when
// that line misses it.
bool row_span(const std::array<Vec2, 4> &polygon, Vec2 er, Vec2 es, double u, double &v0, double &v1);

struct Unit {
    const PairRows *pair;
    std::int64_t row_first, row_last;
    std::int64_t column_skip; // candidates of each row before the unit's first
    std::int64_t columns;     // at most this many candidates of each row
};
Unit unit_at(const RegionPlan &plan, std::uint64_t index);

// Walks one unit in order (rows ascending, then n_s ascending), handing full batches to flush and the
// rest at the end (with an empty flush, the whole unit stays in batch); appends the singular points
// the unit reports and adds its side tests to counts.
constexpr std::size_t BATCH = 4096;
using Flush = std::function<void(std::vector<Rhombus> &batch)>;
void walk_unit(const PreparedGrid &grid, const RegionPlan &plan, const Unit &unit,
               std::vector<Rhombus> &batch, std::vector<SingularPoint> &singular, SideCounts &counts,
               const Flush &flush);

} // namespace tiling::detail
