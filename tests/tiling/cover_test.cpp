// Covers of a rectangle against a brute-force reference: every crossing of every pair of lines near
// the rectangle, turned into its rhombus by the closed form, kept when the rhombus meets the
// rectangle.
#include "reference.h"
#include "test_grids.h"
#include "tiling.h"
#include "tiling_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace {

using Crossing = std::tuple<int, int, std::int64_t, std::int64_t>;

TEST(CoverRect, MatchesBruteForceOnRandomGrids)
{
    Random random{77};
    for (int trial = 0; trial < 30; ++trial) {
        const int n = 3 + random.below(62);
        const tiling::Multigrid grid = random_multigrid(random, n, trial % 2 == 1);
        // About 3000 rhombi: the crossing density is sum_{i<j} |sin(t_i - t_j)| ~ N²/pi.
        const double side = std::sqrt(3000.0 * 3.14159 / (n * n)) + 1;
        const double cx = (random.uniform() - 0.5) * 100;
        const double cy = (random.uniform() - 0.5) * 100;
        const double w = side * (0.5 + random.uniform());
        const double h = side * side / w;
        ASSERT_TRUE(
            cover_is_exact(grid, tiling::cover_rect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2), random));
    }
}

// Far from the grid's origin (the crossings' lines near 10^6, and near 10^4 where a complete patch of
// 10^4 lines has its rim) positions still hold 1e-9 of an edge.
TEST(CoverRect, FarFromTheOriginStaysExact)
{
    Random random{5};
    for (const int n : {3, 5, 8, 13, 24}) {
        for (const double distance : {1e4, 1e6, 1e7}) {
            const tiling::Multigrid grid = random_multigrid(random, n, n % 2 == 0);
            const double angle = random.uniform() * 6.283;
            const double cx = distance * n / 2 * std::cos(angle);
            const double cy = distance * n / 2 * std::sin(angle);
            ASSERT_TRUE(cover_is_exact(grid, tiling::cover_rect(cx - 1.5, cy - 1, cx + 1.5, cy + 1), random));
        }
    }
}

// A long rectangle has rows longer than a unit, so its units split rows; its rhombi are exactly those
// of the shorter rectangles it is made of (whose rows fit in one unit), on one thread and on several.
TEST(CoverRect, LongRowsSplitIntoUnitsLoseNothing)
{
    Random random{3};
    const tiling::Multigrid multigrid = random_multigrid(random, 3, true);
    const tiling::PreparedGrid grid = tiling::prepare_grid(multigrid);
    // Family 0's lines are vertical, so its rows along the rectangle are about 40000 long.
    const double x0 = 0.25, x1 = 0.75, y0 = -40000, y1 = 40000;
    std::set<Crossing> pieces;
    for (int i = 0; i < 20; ++i) {
        const tiling::Region piece =
            tiling::cover_rect(x0, y0 + (y1 - y0) * i / 20, x1, y0 + (y1 - y0) * (i + 1) / 20);
        for (const tiling::Rhombus &r : generate_all(grid, piece)) {
            pieces.emplace(r.family_r, r.family_s, r.line_r, r.line_s);
        }
    }
    for (const int threads : {1, 5}) {
        std::set<Crossing> whole;
        for (const tiling::Rhombus &r :
             generate_all(grid, tiling::cover_rect(x0, y0, x1, y1), nullptr, threads)) {
            EXPECT_TRUE(whole.emplace(r.family_r, r.family_s, r.line_r, r.line_s).second);
        }
        EXPECT_GT(whole.size(), 80000U);
        EXPECT_TRUE(whole == pieces) << whole.size() << " rhombi instead of " << pieces.size();
    }
}

TEST(CoverRect, SingularGridsCoverAndReportTheirPoints)
{
    Random random{9};
    struct Case {
        int n;
        double cx, cy, half;
        bool holds_origin_polygon; // the rectangle holds the centre of the origin's 2N-gon
    };
    for (const Case c : {Case{4, 0, 0, 4, true}, Case{5, 0, 0, 3, true}, Case{5, 0.3, -0.2, 2, false},
                         Case{10, 0, 0, 2, false}, Case{10, 0.5, 3.2, 1, true}, Case{12, 1, 1, 1.5, false}}) {
        SCOPED_TRACE(testing::Message() << "N=" << c.n << " centre " << c.cx << "," << c.cy);
        const tiling::Multigrid grid = tiling::regular_multigrid(c.n, 0);
        const tiling::Region region =
            tiling::cover_rect(c.cx - c.half, c.cy - c.half, c.cx + c.half, c.cy + c.half);
        tiling::GenerateResult result;
        ASSERT_TRUE(cover_is_exact(grid, region, random, &result));
        const std::vector<tiling::Rhombus> rhombi = generate_all(tiling::prepare_grid(grid), region);

        // The brute force's points whose 2m-gon has a rhombus in the cover are exactly the reported ones.
        const reference::Grid ref = reference::make_grid(grid);
        std::vector<reference::Point> expected;
        for (const reference::Point &q : reference::singular_points(ref, -12, 25)) {
            const auto on_point = [&](const tiling::Rhombus &rh) {
                int hit = 0;
                for (const tiling::SingularLine &l : q.lines) {
                    hit += (l.family == rh.family_r && l.line == rh.line_r) ||
                           (l.family == rh.family_s && l.line == rh.line_s);
                }
                return hit == 2;
            };
            if (std::any_of(rhombi.begin(), rhombi.end(), on_point)) {
                expected.push_back(q);
            }
        }
        ASSERT_EQ(result.singular_points.size(), expected.size());
        bool origin = false;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const tiling::SingularPoint &p = result.singular_points[i];
            ASSERT_EQ(p.lines.size(), expected[i].lines.size());
            for (std::size_t j = 0; j < p.lines.size(); ++j) {
                EXPECT_EQ(p.lines[j].family, expected[i].lines[j].family);
                EXPECT_EQ(p.lines[j].line, expected[i].lines[j].line);
            }
            EXPECT_NEAR(p.position.x, static_cast<double>(expected[i].x), 1e-9);
            EXPECT_NEAR(p.position.y, static_cast<double>(expected[i].y), 1e-9);
            origin = origin || p.lines.size() == static_cast<std::size_t>(c.n);
        }
        if (c.holds_origin_polygon) {
            EXPECT_TRUE(origin);
        }
    }
}

} // namespace
