/*
 * Checks the walk that lays rhombi along the lines of a multigrid: the order of its visits, the
 * points where families start, the corners of tiles and the pixels left on the Screen. Most tests
 * pass a configuration to walk_and_record and hold the recorded visits against crossing_table,
 * sums of edge vectors or pixels. The grid, the crossing table and the Screen are shared by all
 * the tests, so each round compares its results before the next configuration is walked. The two
 * tests that record nothing call fresh_white_screen and build_grid themselves before they use
 * built_grid.
 */
#include "engine_fixture.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The walk-plane start of each family's first line, from the recorded visits.
std::vector<WalkPoint> family_starts(const std::vector<TileVisit> &visits, int families)
{
    // A family without a first visit keeps its value-initialised point, so a missing family shows
    // as a wrong start and not as a shorter vector.
    std::vector<WalkPoint> starts(static_cast<std::size_t>(families));
    for (const TileVisit &v : visits) {
        if (v.line == 0 && v.entry == 0) {
            starts[v.family] = v.a;
        }
    }
    return starts;
}

} // namespace

TEST(TileWalk, VisitsEveryCrossingOfEveryLineInTableOrder)
{
    for (const TilingConfig *program : TILING_PROGRAMS) {
        const TilingConfig &config = *program;
        SCOPED_TRACE(config.name);
        const std::vector<TileVisit> visits = walk_and_record(config);
        const int n = config.family_count;
        const int lines = config.lines_per_family;
        // Lines of one family are parallel, so a line meets only those of the other n - 1
        // families. Five families of 8 lines give 4 * 8 = 32 crossings on a line and 5 * 8 * 32 =
        // 1280 visits.
        const int crossings = (n - 1) * lines;
        // This has to stop the test on failure, because the loops below index visits without
        // checking its end.
        ASSERT_EQ(static_cast<int>(visits.size()), n * lines * crossings);
        std::size_t index = 0;
        for (int i = 0; i < n; ++i) {
            for (int l = 0; l < lines; ++l) {
                for (int k = 0; k < crossings; ++k, ++index) {
                    const TileVisit &v = visits[index];
                    ASSERT_EQ(v.family, i);
                    ASSERT_EQ(v.line, l);
                    ASSERT_EQ(v.entry, k);
                    ASSERT_EQ(v.crossing_family, crossing_table[i][l][k]);
                }
            }
        }
    }
}

TEST(TileWalk, FamiliesStartWhereTheFamilyBeforeEnded)
{
    // Family i starts at walk_start + L * (e_0 + ... + e_(i-1)) with the initial vectors.
    std::vector<WalkPoint> pentagrid;
    for (const TilingConfig *program : TILING_PROGRAMS) {
        const TilingConfig &config = *program;
        SCOPED_TRACE(config.name);
        const std::vector<TileVisit> visits = walk_and_record(config);
        // The vectors are derived from built_grid, so this comes after the walk of the same
        // configuration.
        const EdgeVectors initial = initial_edge_vectors(config, built_grid);
        const std::vector<WalkPoint> starts = family_starts(visits, config.family_count);
        // The expected start is summed in double while the walk's points are floats, which is why
        // the comparison below allows 0.01.
        double x = config.walk_start.x;
        double y = config.walk_start.y;
        for (int i = 0; i < config.family_count; ++i) {
            EXPECT_NEAR(starts[i].x, x, 0.01) << "family " << i;
            EXPECT_NEAR(starts[i].y, y, 0.01) << "family " << i;
            // Added after the comparison, so family 0 is held against walk_start itself. For the
            // pentagrid e_0 is (0, -20), and 8 lines take y from 370 to 370 - 160 = 210, the start
            // of family 1.
            x += config.lines_per_family * static_cast<double>(initial[i].dx);
            y += config.lines_per_family * static_cast<double>(initial[i].dy);
        }
        if (&config == &PENTAGRID_TILING_CONFIG) {
            pentagrid = starts;
            // Exact, unlike the next family's start: no step has been added to the first point
            // yet.
            EXPECT_EQ(starts[0].x, 10.0f);
            EXPECT_EQ(starts[0].y, 370.0f);
            EXPECT_NEAR(starts[1].x, 10.0, 1e-4);
            EXPECT_NEAR(starts[1].y, 210.0, 1e-4);
        }
        // Reads the starts saved in an earlier round, so PENTAGRID_TILING_CONFIG must come before
        // this configuration in TILING_PROGRAMS; otherwise pentagrid is still empty when it is
        // indexed.
        if (&config == &PENTAGRID_TILING_UNSHIFTED_CONFIG) {
            // 10 lines of 16 pixels and 8 lines of 20 pixels: the same start points.
            for (std::size_t i = 0; i < 5; ++i) {
                EXPECT_NEAR(starts[i].x, pentagrid[i].x, 0.01) << "family " << i;
                EXPECT_NEAR(starts[i].y, pentagrid[i].y, 0.01) << "family " << i;
            }
        }
        if (&config == &DECAGRID_TILING_OFFSETS_CONFIG) {
            EXPECT_EQ(starts[0].x, -150.0f);
            EXPECT_EQ(starts[0].y, 450.0f);
        }
    }
}

TEST(TileWalk, PentagridFirstRhombusCorners)
{
    const std::vector<TileVisit> visits = walk_and_record(PENTAGRID_TILING_CONFIG);
    const EdgeVectors initial = initial_edge_vectors(PENTAGRID_TILING_CONFIG, built_grid);
    EXPECT_EQ(initial[0].dx, 0.0f);
    EXPECT_EQ(initial[0].dy, -20.0f);
    const double pi = 3.141592653589793;
    for (int k = 1; k < 5; ++k) {
        // Vector k is the downward vector of length 20 turned by k * 36 degrees: e_1 is about
        // (11.756, -16.180) and e_4 about (11.756, 16.180).
        EXPECT_NEAR(initial[k].dx, 20 * std::sin(k * pi / 5), 1e-5) << k;
        EXPECT_NEAR(initial[k].dy, -20 * std::cos(k * pi / 5), 1e-5) << k;
    }
    const TileVisit &first = visits.front();
    EXPECT_EQ(first.crossing_family, 4);
    // Walk y grows upwards and Screen y downwards, so a = (10, 370) lands on row 600 - 370 = 230
    // and b, one e_0 further, on row 250. Adding e_4 to a gives (21.756, 386.180); 600 - 386.180 =
    // 213.820 is truncated to row 213. Truncating before the subtraction would give 214.
    const ScreenPoint a = walk_to_screen(first.a);
    const ScreenPoint b = walk_to_screen(first.b);
    const ScreenPoint a_next = walk_to_screen(first.a_next);
    const ScreenPoint b_next = walk_to_screen(first.b_next);
    EXPECT_EQ(std::vector<int>({a.x, a.y, b.x, b.y}), std::vector<int>({10, 230, 10, 250}));
    EXPECT_EQ(std::vector<int>({a_next.x, a_next.y, b_next.x, b_next.y}),
              std::vector<int>({21, 213, 21, 233}));
    // The four corners and (15, 221), which lies about halfway between a and a_next, so a side is
    // tested as well as its ends. The pixels are read after the whole walk and must still be black
    // then.
    for (const auto &[x, y] :
         std::vector<std::pair<int, int>>{{10, 230}, {10, 250}, {21, 213}, {21, 233}, {15, 221}}) {
        EXPECT_EQ(get_pixel(x, y), black) << x << ", " << y;
    }
}

// While family i is walked the vectors of the families before it are reversed, those after it have
// their initial value; nothing is reversed back.
TEST(OrientEdgeVectors, ReversesExactlyTheFamiliesAlreadyWalked)
{
    for (const TilingConfig *program : TILING_PROGRAMS) {
        const TilingConfig &config = *program;
        SCOPED_TRACE(config.name);
        fresh_white_screen();
        build_grid(config);
        const EdgeVectors initial = initial_edge_vectors(config, built_grid);
        EdgeVectors edges = initial;
        for (int i = 0; i < config.family_count; ++i) {
            // The same edges are handed on from round to round, so a call may turn only the family
            // just finished. At i = 2 vector 1 turns and vector 0 must stay reversed; reversing
            // both would bring vector 0 back to its initial value and fail here.
            orient_edge_vectors(built_grid, i, edges);
            for (int j = 0; j < config.family_count; ++j) {
                const float sign = j < i ? -1.0f : 1.0f;
                // Changing the sign of a float is exact, so no tolerance is needed. A zero
                // component passes too, since -0.0 equals 0.0.
                EXPECT_EQ(edges[j].dx, sign * initial[j].dx) << "walking " << i << ", vector " << j;
                EXPECT_EQ(edges[j].dy, sign * initial[j].dy) << "walking " << i << ", vector " << j;
            }
        }
    }
}

TEST(TileWalk, TetragridCornersStayInsideTheScreen)
{
    const std::vector<TileVisit> visits = walk_and_record(TETRAGRID_TILING_CONFIG);
    // Starting limits far outside any Screen position, so the first corner replaces all four.
    int min_x = 1 << 30, max_x = -(1 << 30), min_y = 1 << 30, max_y = -(1 << 30);
    for (const TileVisit &v : visits) {
        for (WalkPoint p : {v.a, v.b, v.a_next, v.b_next}) {
            const ScreenPoint s = walk_to_screen(p);
            min_x = std::min(min_x, s.x);
            max_x = std::max(max_x, s.x);
            min_y = std::min(min_y, s.y);
            max_y = std::max(max_y, s.y);
        }
    }
    // The order is left, right, top, bottom. The exact box, 289 pixels wide and 289 high, also
    // pins where the picture lies, so a shift that stays on the Screen still fails.
    EXPECT_EQ(std::vector<int>({min_x, max_x, min_y, max_y}), std::vector<int>({10, 299, 195, 484}));
}

TEST(TileWalk, DecagridOffsetsReachesBeyondEveryEdgeOfTheScreen)
{
    const std::vector<TileVisit> visits = walk_and_record(DECAGRID_TILING_OFFSETS_CONFIG);
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    for (const TileVisit &v : visits) {
        for (WalkPoint p : {v.a, v.b, v.a_next, v.b_next}) {
            // The walk's own points are used here, before truncation. Turning y over swaps the top
            // and bottom edges but keeps the limits 0 and 600, so the comparisons below still
            // speak of the Screen's edges.
            min_x = std::min(min_x, p.x);
            max_x = std::max(max_x, p.x);
            min_y = std::min(min_y, p.y);
            max_y = std::max(max_y, p.y);
        }
    }
    EXPECT_LT(min_x, 0.0f);
    EXPECT_GT(max_x, 800.0f);
    EXPECT_LT(min_y, 0.0f);
    EXPECT_GT(max_y, 600.0f);
}

TEST(TileWalk, MarksEveryLineStartWithARadiusOneDisc)
{
    for (const TilingConfig *program : TILING_PROGRAMS) {
        const TilingConfig &config = *program;
        if (!config.mark_line_starts) {
            continue;
        }
        SCOPED_TRACE(config.name);
        const std::vector<TileVisit> visits = walk_and_record(config);
        int marks = 0;
        for (const TileVisit &v : visits) {
            // Entry 0 is a line's first crossing, and its corner a is the point where the line
            // starts.
            if (v.entry != 0) {
                continue;
            }
            const ScreenPoint p = walk_to_screen(v.a);
            // The disc needs one pixel of room on each side: a centre at x = 0 would make the loop
            // below read x = -1. Starts nearer to the edge than that are left out of the count.
            if (p.x < 1 || p.x > 798 || p.y < 1 || p.y > 598) {
                continue;
            }
            ++marks;
            for (const auto &[dx, dy] :
                 std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                EXPECT_EQ(get_pixel(p.x + dx, p.y + dy), black)
                    << "family " << v.family << " line " << v.line << " at " << p.x + dx << ", " << p.y + dy;
            }
        }
        // Every line start of decagrid_tiling_offsets lies off the Screen.
        EXPECT_EQ(marks > 0, &config != &DECAGRID_TILING_OFFSETS_CONFIG) << marks << " marks on the Screen";
    }
}

// A one-family, one-line walk draws the opening edge alone: y truncated first, then taken from 600.
TEST(TileWalk, OpeningEdgeTruncatesBeforeSubtracting)
{
    TilingConfig lone = DECAGRID_TILING_CONFIG;
    // With a single family there is nothing to cross, so no rhombus is drawn over the opening
    // edge. The -1 below is no family's index, and marks are turned off because a disc would add
    // pixels to the line.
    lone.family_count = 1;
    lone.lines_per_family = 1;
    lone.vertical_family = -1;
    lone.mark_line_starts = false;
    // The expected line runs from (x, y0) to (x, y1). In the first case y = 20.5 becomes 20 and
    // row 580, and the end at 20.5 - 14 = 6.5 becomes 6 and row 594. In the third, x = -0.5 is
    // truncated towards zero to 0 and y = 612.5 to 612, which is row -12.
    struct Case {
        WalkPoint start;
        int x, y0, y1;
    };
    // e_0 = (0, -14). y = 20.5 gives row 580 here (579 for every other edge); whole y and y outside
    // 0 to 600 give the same row under both rules.
    const std::vector<Case> cases = {
        {{300.25f, 20.5f}, 300, 580, 594},
        {{300.75f, 300.0f}, 300, 300, 314},
        {{-0.5f, 612.5f}, 0, -12, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.start.x) + ", " + std::to_string(c.start.y));
        lone.walk_start = c.start;
        fresh_white_screen();
        build_grid(lone);
        walk_tiles(lone, built_grid, crossing_table);
        // Copied before the Screen is cleared, because the expected line is drawn on the same
        // Screen.
        const std::vector<Color> actual = copy_screen();
        clear_screen();
        // The third case starts at row -12, above the Screen, so only the part that reaches the
        // Screen is compared.
        draw_line(c.x, c.y0, c.x, c.y1, black);
        EXPECT_TRUE(same_pictures(actual, copy_screen()));
    }
}
