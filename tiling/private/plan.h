// Inside the tiling library: a region cut into units of work (a run of lines of one family, or one
// piece of one long line), and the walk that turns one unit into rhombi. Units are numbered in the one
// fixed order of the output; their boundaries depend on the region only, never on the thread count.
#pragma once

#include "private/side.h"
#include "tiling.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tiling::detail {

// The lines of family r that can hold a crossing of the region, each walked from crossing to crossing
// with every other family; the crossings with families s > r are its rhombi. A unit is a run of lines,
// or (for lines with more crossings than a unit holds) one of the pieces a line is cut into, so every
// unit holds about the same number of crossings.
struct FamilyLines {
    int r;
    std::int64_t row_first, row_last; // inclusive; row_last < row_first when the family has none
    double crossings;                 // about the crossings along one line, every other family
    std::int64_t rows_per_unit;
    std::int64_t pieces; // units along one line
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
    std::vector<FamilyLines> families;
    double rhombus_bound = 0; // exact for a complete patch, an upper bound for a cover
    std::uint64_t units = 0;
};

RegionPlan plan_region(const PreparedGrid &grid, const Region &region);

// The range [v0, v1] of v = x·ev over the points x of the parallelogram with x·eu = u; false when
// that line misses it.
bool row_span(const std::array<Vec2, 4> &polygon, Vec2 eu, Vec2 ev, double u, double &v0, double &v1);

// A cover's spans (the lines a family has across the candidate parallelogram, the stretch of a line
// inside it) are widened by this much (times 1 + |end|) at each end, so that a line or a crossing the
// span's rounding would put just outside is still taken: one too many only lists rhombi of the tiling
// just beyond the cover (off the picture), one too few would leave a hole at the picture's edge. It
// decides which rhombi are listed, never which exist.
constexpr long double SPAN_MARGIN = 1e-7L;
static_assert(static_cast<double>(SPAN_MARGIN) == 1e-7);

struct Unit {
    const FamilyLines *lines;
    std::int64_t row_first, row_last;
    std::int64_t piece; // of lines->pieces
};
Unit unit_at(const RegionPlan &plan, std::uint64_t index);

// Walks one unit in order (lines ascending, each along its direction (-e_r.y, e_r.x)), handing batches
// of at least BATCH to flush and the rest at the end (with an empty flush, the whole unit is appended
// to batch); appends the singular points the unit reports and adds its decisions to counts: every
// crossing walked as a test, every call of line_side as a refined one.
constexpr std::size_t BATCH = 4096;
using Flush = std::function<void(std::span<const Rhombus> batch)>;

// What a walk reuses from unit to unit, one per worker and owned by it: freed with the worker, and
// never thread-local storage, whose first use in a thread aborts the process when memory is short.
class WalkScratch {
  public:
    WalkScratch();
    ~WalkScratch();
    WalkScratch(const WalkScratch &) = delete;
    WalkScratch &operator=(const WalkScratch &) = delete;
    struct Tables;
    std::unique_ptr<Tables> tables;
};

void walk_unit(const PreparedGrid &grid, const RegionPlan &plan, const Unit &unit,
               std::vector<Rhombus> &batch, std::vector<SingularPoint> &singular, SideCounts &counts,
               const Flush &flush, WalkScratch &scratch);

// Tests only: true makes the walk use its portable code where it would use AVX2 (the same output).
void force_portable_walk(bool portable);

} // namespace tiling::detail
