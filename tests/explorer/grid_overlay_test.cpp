// The grid carried into the window: every visible line and only those, at the right place.
#include "grid_overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

using explorer::Vec2;

TEST(GridOverlay, MapsBackAndForth)
{
    const tiling::Multigrid grid{{0, 0.7, 1.9, 2.6}, {0.1, -0.4, 0.25, 3}};
    const explorer::GridMap map = explorer::grid_map(grid);
    for (const Vec2 x : {Vec2{0, 0}, Vec2{3.5, -2}, Vec2{-1e4, 7e3}}) {
        const Vec2 back = explorer::tiling_to_grid_plane(map, explorer::grid_to_tiling_plane(map, x));
        EXPECT_NEAR(back.x, x.x, 1e-9 * (1 + std::abs(x.x)));
        EXPECT_NEAR(back.y, x.y, 1e-9 * (1 + std::abs(x.y)));
    }
    const Vec2 crossing = explorer::grid_crossing(grid, 1, 4, 3, -2);
    EXPECT_NEAR(crossing.x * std::cos(0.7) + crossing.y * std::sin(0.7) - 0.4, 4, 1e-12);
    EXPECT_NEAR(crossing.x * std::cos(2.6) + crossing.y * std::sin(2.6) + 3, -2, 1e-12);
}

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
            auto value = [&](double px, double py) {
                const Vec2 x = explorer::tiling_to_grid_plane(
                    map, explorer::window_to_tiling(view, width, height, {px, py}));
                return x.x * std::cos(t) + x.y * std::sin(t) + grid.offsets[static_cast<std::size_t>(k)];
            };
            for (int py = 0; py <= height; py += 10) {
                for (int px = 0; px < width; px += 10) {
                    const double a = value(px, py);
                    const double b = value(px + 10, py);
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
    EXPECT_EQ(explorer::line_near(lines, {20, 13}, 5), 0);
    EXPECT_EQ(explorer::line_near(lines, {52, 80}, 5), 1);
    EXPECT_EQ(explorer::line_near(lines, {20, 40}, 5), -1);
    EXPECT_EQ(explorer::line_near(lines, {200, 10}, 5), -1) << "past the end of the segment";
}

} // namespace
