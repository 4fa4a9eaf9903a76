// The grid carried into the window: every visible line and only those, at the right place.
#include "grid_overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <tuple>

namespace {

using explorer::Vec2;

TEST(GridOverlay, MapsBackAndForth)
{
    const tiling::Multigrid grid{{0, 0.7, 1.9, 2.6}, {0.1, -0.4, 0.25, 3}};
    const explorer::GridMap map = explorer::grid_map(grid);
    for (const Vec2 x : {Vec2{0, 0}, Vec2{3.5, -2}, Vec2{-1e4, 7e3}}) {
        const Vec2 back = explorer::tiling_to_grid_plane(map, explorer::grid_to_tiling_plane(map, x));
        // The allowance grows with the coordinate, as the rounding error does: 1e-9 near zero,
        // about 1e-5 at -1e4.
        EXPECT_NEAR(back.x, x.x, 1e-9 * (1 + std::abs(x.x)));
        EXPECT_NEAR(back.y, x.y, 1e-9 * (1 + std::abs(x.y)));
    }
    const Vec2 crossing = explorer::grid_crossing(grid, 1, 4, 3, -2);
    EXPECT_NEAR(crossing.x * std::cos(0.7) + crossing.y * std::sin(0.7) - 0.4, 4, 1e-12);
    EXPECT_NEAR(crossing.x * std::cos(2.6) + crossing.y * std::sin(2.6) + 3, -2, 1e-12);
}

// Checks the list from both sides: each segment's ends must lie on the line it claims to be, and
// each line met while sampling the window must be in the list. The generator has a fixed seed, so
// a failing trial can be run again.
TEST(GridOverlay, ListsEveryLineThatCrossesTheWindowAndOnlyThose)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int trial = 0; trial < 20; ++trial) {
        tiling::Multigrid grid;
        const int families = 3 + trial % 6;
        for (int k = 0; k < families; ++k) {
            grid.directions.push_back(k * std::numbers::pi / families);
            grid.offsets.push_back(unit(random) - 0.5);
        }
        const explorer::View view{.scale = 10 + 40 * unit(random),
                                  .centre = {100 * unit(random) - 50, 100 * unit(random) - 50},
                                  .rotate_degrees = 360 * unit(random)};
        const int width = 300;
        const int height = 200;
        const explorer::GridMap map = explorer::grid_map(grid);
        const std::vector<explorer::LineSegment> lines =
            explorer::visible_grid_lines(grid, view, width, height, 100000);
        ASSERT_FALSE(lines.empty());
        for (const explorer::LineSegment &segment : lines) {
            const double t = grid.directions[static_cast<std::size_t>(segment.family)];
            for (const Vec2 end : {segment.from, segment.to}) {
                const Vec2 x =
                    explorer::tiling_to_grid_plane(map, explorer::window_to_tiling(view, width, height, end));
                EXPECT_NEAR(x.x * std::cos(t) + x.y * std::sin(t) +
                                grid.offsets[static_cast<std::size_t>(segment.family)],
                            static_cast<double>(segment.line), 1e-6);
            }
        }
        // Reference: sample the window on a fine lattice; every line passing between two samples must
        // be listed (the value of the line's function changes across a whole number there).
        for (int k = 0; k < families; ++k) {
            const double t = grid.directions[static_cast<std::size_t>(k)];
            // The value is n for a point on line n of family k, so two neighbouring samples with n
            // between their values have that line passing between them.
            auto value = [&](double px, double py) {
                const Vec2 x = explorer::tiling_to_grid_plane(
                    map, explorer::window_to_tiling(view, width, height, {px, py}));
                return x.x * std::cos(t) + x.y * std::sin(t) + grid.offsets[static_cast<std::size_t>(k)];
            };
            for (int py = 0; py <= height; py += 10) {
                for (int px = 0; px < width; px += 10) {
                    const double a = value(px, py);
                    const double b = value(px + 10, py);
                    // Runs over the whole numbers between the two samples, whichever is larger:
                    // values 4.1 and 2.3 give n = 3 and 4.
                    for (double n = std::ceil(std::min(a, b)); n <= std::max(a, b); n += 1) {
                        bool listed = false;
                        for (const explorer::LineSegment &segment : lines) {
                            listed = listed ||
                                     (segment.family == k && segment.line == static_cast<std::int64_t>(n));
                        }
                        EXPECT_TRUE(listed) << "family " << k << " line " << n << " trial " << trial;
                    }
                }
            }
        }
        EXPECT_TRUE(explorer::visible_grid_lines(grid, view, width, height, 3).empty())
            << "over the limit: nothing rather than a part";
        // A patch's lines only: the same lines, cut to the range.
        const explorer::LineRange range{lines.front().line - 1, 3};
        std::size_t in_range = 0;
        for (const explorer::LineSegment &segment : lines) {
            in_range += segment.line >= range.first_line && segment.line < range.first_line + 3 ? 1 : 0;
        }
        ASSERT_GT(in_range, 0U);
        EXPECT_EQ(explorer::visible_grid_lines(grid, view, width, height, 100000, range).size(), in_range);
    }
}

TEST(GridOverlay, FindsTheLineNearThePointer)
{
    const std::vector<explorer::LineSegment> lines = {
        {0, 1, {0, 10}, {100, 10}},
        {1, -2, {50, 0}, {50, 100}},
    };
    // The segments lie at y = 10 and at x = 50: (20, 13) is 3 from the first, (52, 80) is 2 from
    // the second, and (20, 40) is 30 from both, beyond the reach of 5, so the answer is -1.
    EXPECT_EQ(explorer::line_near(lines, {20, 13}, 5), 0);
    EXPECT_EQ(explorer::line_near(lines, {52, 80}, 5), 1);
    EXPECT_EQ(explorer::line_near(lines, {20, 40}, 5), -1);
    EXPECT_EQ(explorer::line_near(lines, {200, 10}, 5), -1) << "past the end of the segment";
}

} // namespace

namespace {

// Every crossing of the lines -range..range of every pair of families that lands inside the window
// (by a margin away from its edge, so the two ways of working the point out cannot disagree), against
// the walk line by line: each found once, none missed.
TEST(GridOverlay, VisitsEveryCrossingInTheWindowOnce)
{
    const tiling::Multigrid grid{{0, 0.7, 1.9, 2.6, 0.3}, {0.1, -0.4, 0.25, 3, 0.77}};
    const int width = 300;
    const int height = 200;
    for (const double degrees : {0.0, 33.0, -100.0}) {
        const explorer::View view{.scale = 25, .centre = {1.5, -2}, .rotate_degrees = degrees};
        std::set<std::tuple<int, std::int64_t, int, std::int64_t>> visited;
        explorer::for_each_visible_crossing(
            grid, view, width, height, 0, {}, [&](const explorer::VisibleCrossing &c) {
                // insert reports false for a crossing already in the set, so a second visit fails
                // here. The key puts family_r first and the lookups further down use r < s, so the
                // walk must name the lower family first as well.
                EXPECT_TRUE(visited.insert({c.family_r, c.line_r, c.family_s, c.line_s}).second);
            });
        const explorer::GridMap map = explorer::grid_map(grid);
        int inside = 0;
        for (int r = 0; r < 5; ++r) {
            for (int s = r + 1; s < 5; ++s) {
                // 81 line numbers in each of two families and 10 pairs of families make 65610
                // crossings, each placed in the window directly and not by the walk.
                for (std::int64_t n_r = -40; n_r <= 40; ++n_r) {
                    for (std::int64_t n_s = -40; n_s <= 40; ++n_s) {
                        const Vec2 p = explorer::tiling_to_window(
                            view, width, height,
                            explorer::grid_to_tiling_plane(map,
                                                           explorer::grid_crossing(grid, r, n_r, s, n_s)));
                        // A crossing within 0.01 pixels of the border counts as neither, and
                        // nothing is asserted about it.
                        const bool well_inside =
                            p.x > 0.01 && p.y > 0.01 && p.x < width - 0.01 && p.y < height - 0.01;
                        const bool well_outside =
                            p.x < -0.01 || p.y < -0.01 || p.x > width + 0.01 || p.y > height + 0.01;
                        if (well_inside) {
                            ++inside;
                            EXPECT_EQ(visited.count({r, n_r, s, n_s}), 1U)
                                << r << " " << n_r << " " << s << " " << n_s;
                        } else if (well_outside) {
                            EXPECT_EQ(visited.count({r, n_r, s, n_s}), 0U)
                                << r << " " << n_r << " " << s << " " << n_s;
                        }
                    }
                }
            }
        }
        // With too few crossings inside the window, a walk that misses some could pass unnoticed.
        EXPECT_GT(inside, 100) << degrees;
    }
}

} // namespace
