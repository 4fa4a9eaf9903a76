// The walk along each line (and, for a few families, the direct evaluation of each crossing) against the
// library's per-crossing decision: every rhombus's K-vector (through its vertex index, its key, a
// random-weighted sum of the K-vector, and its position), its singular flag, and for a complete patch
// every crossing once, on random grids, grids with exact ties, grids a hair away from them, and lines
// far out; and the AVX2 and portable code giving the same bits.
#include "private/plan.h"
#include "test_grids.h"
#include "tiling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <tuple>

namespace {

// The rhombus of one crossing with each other K_k from exact_side, positions relative to origin with
// K-vector reference ref (the patch's centre: every K_k less first + lines / 2; a cover: the origin).
struct Expected {
    long double x = 0, y = 0;
    std::int64_t index = 0;
    std::uint64_t key = 0;
    bool singular = false;
};

Expected per_crossing(const tiling::PreparedGrid &grid, const tiling::Rhombus &rh,
                      const tiling::Region &region, tiling::Vec2 origin)
{
    tiling::detail::SideCounts counts;
    const bool patch = region.kind == tiling::Region::Kind::complete_patch;
    const std::int64_t first = region.patch.first_line;
    const std::int64_t last = first + region.patch.lines - 1;
    const long double centre = patch ? static_cast<long double>(first) + region.patch.lines / 2.0L : 0;
    Expected e;
    e.x = -static_cast<long double>(origin.x) * !patch;
    e.y = -static_cast<long double>(origin.y) * !patch;
    for (int k = 0; k < grid.families; ++k) {
        std::int64_t kk = k == rh.family_r ? rh.line_r : rh.line_s;
        if (k != rh.family_r && k != rh.family_s) {
            const tiling::detail::Side side =
                tiling::detail::exact_side(grid, rh.family_r, rh.line_r, rh.family_s, rh.line_s, k, counts);
            kk = patch ? std::clamp(side.k, first, last + 1) : side.k;
            e.singular = e.singular || (side.near && (!patch || (side.line >= first && side.line <= last)));
        }
        const tiling::Vec2 n = grid.normals[static_cast<std::size_t>(k)];
        e.x += (static_cast<long double>(kk) - centre) * n.x;
        e.y += (static_cast<long double>(kk) - centre) * n.y;
        if (!grid.star_signs.empty()) {
            e.index += grid.star_signs[static_cast<std::size_t>(k)] > 0 ? kk : 1 - kk;
        }
        e.key += static_cast<std::uint64_t>(kk) * grid.vertex_key_steps[static_cast<std::size_t>(k)];
    }
    return e;
}

testing::AssertionResult walk_matches_per_crossing(const tiling::Multigrid &multigrid,
                                                   const tiling::Region &region, std::size_t &singular)
{
    const tiling::PreparedGrid grid = tiling::prepare_grid(multigrid);
    const tiling::Vec2 origin = tiling::region_origin(grid, region);
    const std::vector<tiling::Rhombus> rhombi = generate_all(grid, region, nullptr, 3);
    std::set<std::tuple<int, int, std::int64_t, std::int64_t>> crossings;
    for (const tiling::Rhombus &rh : rhombi) {
        const Expected e = per_crossing(grid, rh, region, origin);
        const long double error = std::max(std::abs(rh.base.x - e.x), std::abs(rh.base.y - e.y));
        if (rh.index != e.index || rh.key != e.key || error > 1e-9L || rh.singular != e.singular) {
            std::ostringstream out;
            out << "rhombus (" << rh.family_r << " " << rh.line_r << ", " << rh.family_s << " " << rh.line_s
                << "): index " << rh.index << " key " << rh.key << " singular " << rh.singular << " off by "
                << static_cast<double>(error) << ", per crossing index " << e.index << " key " << e.key
                << " singular " << e.singular << " on " << describe(multigrid, region);
            return testing::AssertionFailure() << out.str();
        }
        if (!crossings.emplace(rh.family_r, rh.family_s, rh.line_r, rh.line_s).second) {
            return testing::AssertionFailure() << "a crossing twice on " << describe(multigrid, region);
        }
        singular += rh.singular ? 1 : 0;
    }
    if (region.kind == tiling::Region::Kind::complete_patch) {
        const auto n = static_cast<std::size_t>(grid.families);
        const auto lines = static_cast<std::size_t>(region.patch.lines);
        if (rhombi.size() != n * (n - 1) / 2 * lines * lines) {
            return testing::AssertionFailure()
                   << rhombi.size() << " rhombi on " << describe(multigrid, region);
        }
    }
    return testing::AssertionSuccess();
}

// A patch of about 4000 rhombi with its first line at `first`, and a cover of about 3000 around the
// tiling-plane point (cx, cy).
std::vector<tiling::Region> regions_for(int n, std::int64_t first, double cx, double cy)
{
    tiling::Region patch = tiling::complete_patch(
        std::max<std::int64_t>(2, std::llround(std::sqrt(4000.0 / (n * (n - 1) / 2)))));
    patch.patch.first_line = first;
    const double half = (std::sqrt(3000.0 * 3.14159 / (n * n)) + 1) / 2;
    return {patch, tiling::cover_rect(cx - half, cy - half * 0.8, cx + half, cy + half * 0.8)};
}

TEST(Walk, MatchesPerCrossingOnRandomGrids)
{
    Random random{1729};
    for (int trial = 0; trial < 24; ++trial) {
        const int n = 3 + random.below(38);
        const tiling::Multigrid grid = random_multigrid(random, n, trial % 2 == 0);
        for (const tiling::Region &region : regions_for(
                 n, random.below(21) - 10, (random.uniform() - 0.5) * 200, (random.uniform() - 0.5) * 200)) {
            std::size_t singular = 0;
            ASSERT_TRUE(walk_matches_per_crossing(grid, region, singular));
        }
    }
}

// Regular directions with offsets 0 or in quarters: lines that meet exactly as stored, or within a
// rounding of cos and sin, everywhere (N up to 16 evaluates each crossing directly, beyond walks).
TEST(Walk, MatchesPerCrossingWhereLinesMeet)
{
    Random random{12};
    std::size_t singular = 0;
    for (const int n : {3, 4, 5, 6, 8, 10, 12, 16, 20, 24}) {
        tiling::Multigrid zero = tiling::regular_multigrid(n, 0);
        tiling::Multigrid quarters = tiling::regular_multigrid(n, 0);
        for (double &g : quarters.offsets) {
            g = (random.below(9) - 4) / 4.0;
        }
        for (const tiling::Multigrid &grid : {zero, quarters}) {
            for (const tiling::Region &region : regions_for(n, -3, 0.5, -0.25)) {
                ASSERT_TRUE(walk_matches_per_crossing(grid, region, singular));
            }
        }
    }
    EXPECT_GT(singular, 100U);
}

// Those grids with every offset moved by its own 1e-15 to 1e-7, near the origin and with lines near
// 10^6: crossings closer than the double value of their order can tell.
TEST(Walk, MatchesPerCrossingAHairFromMeeting)
{
    Random random{31};
    std::size_t singular = 0;
    for (const double apart : {1e-15, 1e-13, 1e-11, 1e-9, 1e-7}) {
        for (const int n : {4, 5, 7, 10, 16, 20}) {
            tiling::Multigrid grid = tiling::regular_multigrid(n, 0);
            for (double &g : grid.offsets) {
                g += (random.below(2) == 0 ? -1 : 1) * apart * (1 + random.uniform());
            }
            for (const std::int64_t first : {std::int64_t{-2}, std::int64_t{999998}}) {
                const double far = static_cast<double>(first) * n / 2;
                for (const tiling::Region &region : regions_for(n, first, first > 0 ? far : 0.25, 0.5)) {
                    ASSERT_TRUE(walk_matches_per_crossing(grid, region, singular));
                }
            }
        }
    }
    EXPECT_GT(singular, 100U);
}

// The direct evaluation's AVX2 and portable code: the same rhombi to the bit and the same singular
// points, for few families, ties included.
TEST(Walk, PortableCodeGivesTheSameBits)
{
    Random random{8};
    for (const int n : {3, 5, 8, 12}) {
        for (const tiling::Multigrid &grid :
             {random_multigrid(random, n, false), tiling::regular_multigrid(n, 0)}) {
            const tiling::PreparedGrid prepared = tiling::prepare_grid(grid);
            for (const tiling::Region &region : regions_for(n, -3, 0.5, -0.25)) {
                tiling::GenerateResult fast_result, portable_result;
                const std::vector<tiling::Rhombus> fast = generate_all(prepared, region, &fast_result);
                tiling::detail::force_portable_walk(true);
                const std::vector<tiling::Rhombus> portable =
                    generate_all(prepared, region, &portable_result);
                tiling::detail::force_portable_walk(false);
                ASSERT_EQ(fast.size(), portable.size()) << describe(grid, region);
                for (std::size_t i = 0; i < fast.size(); ++i) {
                    const tiling::Rhombus &a = fast[i];
                    const tiling::Rhombus &b = portable[i];
                    ASSERT_TRUE(a.base.x == b.base.x && a.base.y == b.base.y && a.line_r == b.line_r &&
                                a.line_s == b.line_s && a.index == b.index && a.key == b.key &&
                                a.family_r == b.family_r && a.family_s == b.family_s &&
                                a.singular == b.singular)
                        << "rhombus " << i << " on " << describe(grid, region);
                }
                ASSERT_EQ(fast_result.singular_points.size(), portable_result.singular_points.size());
            }
        }
    }
}

} // namespace
