/*
 * Checks how the crossings along one grid line are gathered, sorted and drawn as discs, on
 * hand-written lists and on the grids of TILING_PROGRAMS. The grid tests share the global
 * built_grid: prepare_grid has to set it up for a config before ordered_list can fill a list for
 * one line and sort it. The drawing test turns sorted parameters back into pixels and probes the
 * Screen there; the last test counts Screen flips. Expected values per program sit in arrays
 * indexed by the program's position in TILING_PROGRAMS, so both must keep the same order.
 */
#include "engine_fixture.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// The same seed goes to each prepare_grid call here, so the literal sequences below are compared
// with one repeatable setup.
constexpr unsigned SEED = 2;

// Reads the global built_grid, so prepare_grid must have run with this same config. The direction
// is asked per family f, not per line: the lines of one family are sorted the same way.
IntersectionList ordered_list(const TilingConfig &config, int f, int l)
{
    IntersectionList list = fill_intersection_list(built_grid, f, l);
    order_intersection_list(list, list_reversed(config, built_grid, f));
    return list;
}

// Cuts the copy at crossing_count; array entries behind it do not belong to the list and would
// spoil comparisons with literal vectors.
std::vector<int> families_of(const IntersectionList &list)
{
    return std::vector<int>(list.crossing_family.begin(), list.crossing_family.begin() + list.crossing_count);
}

// Gives entry k the family number k, so that after a sort families_of tells where each entry stood
// before. params must not be longer than the list's arrays.
IntersectionList list_of(std::vector<float> params)
{
    IntersectionList list{};
    list.crossing_count = static_cast<int>(params.size());
    for (std::size_t k = 0; k < params.size(); ++k) {
        list.crossing_param[k] = params[k];
        list.crossing_family[k] = static_cast<int>(k);
    }
    return list;
}

} // namespace

TEST(IntersectionOrder, NamedLinesOfPentagridAndTetragrid)
{
    prepare_grid(PENTAGRID_TILING_CONFIG, SEED);
    const std::vector<int> p00 = families_of(ordered_list(PENTAGRID_TILING_CONFIG, 0, 0));
    // Only the two ends of the pentagrid lists are pinned by literals; the middle is covered by
    // the ordering and counting test further down.
    EXPECT_EQ(std::vector<int>(p00.begin(), p00.begin() + 5), (std::vector<int>{4, 4, 4, 4, 3}));
    EXPECT_EQ(std::vector<int>(p00.end() - 4, p00.end()), (std::vector<int>{2, 1, 1, 1}));
    const std::vector<int> p40 = families_of(ordered_list(PENTAGRID_TILING_CONFIG, 4, 0));
    EXPECT_EQ(std::vector<int>(p40.begin(), p40.begin() + 5), (std::vector<int>{3, 3, 3, 3, 2}));
    EXPECT_EQ(std::vector<int>(p40.end() - 5, p40.end()), (std::vector<int>{1, 0, 0, 0, 0}));

    prepare_grid(TETRAGRID_TILING_CONFIG, SEED);
    // A complete tetragrid list has 9 entries, three other families with three lines each, so
    // families 1, 2 and 3 occur three times apiece here.
    EXPECT_EQ(families_of(ordered_list(TETRAGRID_TILING_CONFIG, 0, 0)),
              (std::vector<int>{3, 3, 2, 1, 2, 3, 1, 2, 1}));
    EXPECT_EQ(families_of(ordered_list(TETRAGRID_TILING_CONFIG, 3, 0)),
              (std::vector<int>{2, 2, 1, 0, 1, 2, 1, 0, 0}));
    EXPECT_EQ(families_of(ordered_list(TETRAGRID_TILING_CONFIG, 2, 0)),
              (std::vector<int>{1, 0, 1, 3, 0, 1, 3, 0, 3}));
}

TEST(IntersectionOrder, ReversedFamiliesPerProgram)
{
    // Entry p names the families of TILING_PROGRAMS[p] that are sorted descending. The loop
    // collects them by rising f, so these rows must be ascending too.
    const std::vector<std::vector<int>> reversed = {{3, 4}, {3, 4}, {3}, {6, 7, 8, 9}, {6, 7, 8, 9}};
    for (std::size_t p = 0; p < TILING_PROGRAMS.size(); ++p) {
        const TilingConfig &config = *TILING_PROGRAMS[p];
        SCOPED_TRACE(config.name);
        prepare_grid(config, SEED);
        std::vector<int> actual;
        for (int f = 0; f < config.family_count; ++f) {
            if (list_reversed(config, built_grid, f)) {
                actual.push_back(f);
            }
        }
        EXPECT_EQ(actual, reversed[p]);
    }
}

// Every list of every program: each other family exactly L times, never its own; parameters strictly
// ascending (strictly descending when reversed: no two equal); crossings with the vertical family at
// exactly that line's position; and crossing_table holds the ordered families.
TEST(IntersectionOrder, EveryListIsStrictAndCompleteInEveryProgram)
{
    for (const TilingConfig *program : TILING_PROGRAMS) {
        const TilingConfig &config = *program;
        SCOPED_TRACE(config.name);
        prepare_grid(config, SEED);
        build_intersections(config, built_grid);
        const int n = config.family_count;
        const int lines = config.lines_per_family;
        for (int f = 0; f < n; ++f) {
            const bool reversed = list_reversed(config, built_grid, f);
            for (int l = 0; l < lines; ++l) {
                SCOPED_TRACE("family " + std::to_string(f) + " line " + std::to_string(l));
                const IntersectionList fill_order = fill_intersection_list(built_grid, f, l);
                // Stops on a wrong count, because the step below relies on the layout: each other
                // family fills one run of lines entries.
                ASSERT_EQ(fill_order.crossing_count, (n - 1) * lines);
                for (int k = 0; k < fill_order.crossing_count; ++k) {
                    const int o = fill_order.crossing_family[k];
                    if (config.vertical_family >= 0 && o == config.vertical_family) {
                        const int m = k % lines;
                        // Compared without tolerance: at a vertical line the parameter is that
                        // line's position itself, not a rounded intersection.
                        EXPECT_EQ(fill_order.crossing_param[k], built_grid.families[o].lines[m].position);
                    }
                }
                const IntersectionList list = ordered_list(config, f, l);
                std::vector<int> per_family(static_cast<std::size_t>(n), 0);
                for (int k = 0; k < list.crossing_count; ++k) {
                    ++per_family[list.crossing_family[k]];
                    EXPECT_EQ(crossing_table[f][l][k], list.crossing_family[k]);
                    if (k > 0) {
                        const float before = list.crossing_param[k - 1];
                        const float here = list.crossing_param[k];
                        // The strict comparison also fails on a NaN, which no ordering could
                        // place.
                        EXPECT_TRUE(reversed ? before > here : before < here)
                            << "entries " << k - 1 << ", " << k;
                    }
                }
                for (int o = 0; o < n; ++o) {
                    EXPECT_EQ(per_family[o], o == f ? 0 : lines) << "family " << o;
                }
            }
        }
    }
}

TEST(OrderIntersectionList, ExchangeSortLeavesEqualParametersInItsOwnOrder)
{
    // A stable sort would give 3, 1, 2, 0; the exchanges of this sort give 3, 2, 1, 0.
    IntersectionList list = list_of({2, 1, 1, 0});
    // Comparing each position with those behind it and swapping when greater moves the families 0,
    // 1, 2, 3 to 1, 0, 2, 3, then 3, 0, 2, 1, then 3, 2, 0, 1 and last 3, 2, 1, 0.
    order_intersection_list(list, false);
    EXPECT_EQ(families_of(list), (std::vector<int>{3, 2, 1, 0}));

    // Equal values are never exchanged with each other.
    list = list_of({1, 1, 1});
    order_intersection_list(list, false);
    EXPECT_EQ(families_of(list), (std::vector<int>{0, 1, 2}));

    // A NaN is never greater nor smaller: it stays in front and the rest is sorted behind it.
    list = list_of({std::numeric_limits<float>::quiet_NaN(), 1, 0});
    order_intersection_list(list, false);
    EXPECT_EQ(families_of(list), (std::vector<int>{0, 2, 1}));
}

TEST(OrderIntersectionList, ReversalKeepsTheMiddleOfAnOddList)
{
    IntersectionList odd = list_of({0, 1, 2, 3, 4, 5, 6, 7, 8});
    order_intersection_list(odd, true);
    EXPECT_EQ(families_of(odd), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(odd.crossing_param[4], 4.0f);
    EXPECT_EQ(odd.crossing_param[0], 8.0f);

    IntersectionList even = list_of({3, 1, 2, 0});
    // The reversal acts on the sorted list: ascending, the families are 3, 1, 2, 0, and read
    // backwards they are 0, 2, 1, 3.
    order_intersection_list(even, true);
    EXPECT_EQ(families_of(even), (std::vector<int>{0, 2, 1, 3}));
}

// One list drawn alone on a white Screen: an isolated disc has exactly the configured radius and colour.
TEST(DrawIntersectionList, DiscRadiusAndColourPerFamily)
{
    struct Case {
        int program;
        int f;
        int radius;
        int palette_entry; // -1: black
    };
    // Where a palette entry is given it is the family number plus one, as family 5 with entry 6.
    // Radius 0 stands for a single pixel.
    const std::vector<Case> cases = {
        {0, 0, 0, -1}, {0, 4, 4, -1}, {1, 1, 2, -1}, {2, 0, 4, 1},
        {2, 2, 2, 3},  {2, 3, 4, 4},  {3, 5, 2, 6},  {3, 9, 2, 10},
    };
    for (const Case &c : cases) {
        const TilingConfig &config = *TILING_PROGRAMS[c.program];
        SCOPED_TRACE(std::string(config.name) + " family " + std::to_string(c.f));
        prepare_grid(config, SEED);
        const Color colour = c.palette_entry < 0 ? black : Palette[c.palette_entry];
        const GridFamily &family = built_grid.families[c.f];
        const GridLine &own = family.lines[0];
        const IntersectionList list = ordered_list(config, c.f, 0);
        // Wipes the Screen so that a pixel just outside a disc can be expected to be white.
        clear_screen();
        draw_intersection_list(config, built_grid, c.f, 0, list);
        std::vector<ScreenPoint> centres;
        for (int k = 0; k < list.crossing_count; ++k) {
            const double param = list.crossing_param[k];
            // The parameter is y along a vertical line and x along the others, where the line
            // equation supplies y. Grid point (0, 0) lands on pixel (400, 300), and the minus sign
            // below turns y upwards into rows downwards.
            const double gx = family.is_vertical ? static_cast<double>(own.position) : param;
            const double gy = family.is_vertical ? param : own.slope * gx + own.intercept;
            centres.push_back({static_cast<int>(400 + config.grid_scale * gx),
                               static_cast<int>(300 - config.grid_scale * gy)});
        }
        int checked = 0;
        const int r = c.radius;
        for (const ScreenPoint &p : centres) {
            // Keeps the probes at distance r + 1 on the Screen and off its outermost pixels. For r
            // = 4, x runs from 6 to 793, so the probes stay within 1 to 798.
            const bool inside = p.x > r + 1 && p.x < 798 - r && p.y > r + 1 && p.y < 598 - r;
            bool isolated = inside;
            for (const ScreenPoint &q : centres) {
                const bool same = q.x == p.x && q.y == p.y;
                // A neighbour this close could colour a probed pixel. For r = 4 the nearest one
                // allowed is 12 away on some axis and reaches to 8, while the probes end at 5.
                // Crossings on the same pixel do not count, since their discs coincide.
                if (!same && std::abs(q.x - p.x) <= 2 * r + 3 && std::abs(q.y - p.y) <= 2 * r + 3) {
                    isolated = false;
                }
            }
            if (!isolated) {
                continue;
            }
            ++checked;
            EXPECT_EQ(get_pixel(p.x, p.y), colour);
            EXPECT_EQ(get_pixel(p.x + r, p.y), colour);
            EXPECT_EQ(get_pixel(p.x + r + 1, p.y), white);
            EXPECT_EQ(get_pixel(p.x, p.y - r), colour);
            EXPECT_EQ(get_pixel(p.x, p.y - r - 1), white);
        }
        // Without this a case whose discs all crowd together would pass with nothing probed.
        EXPECT_GT(checked, 0);
    }
}

TEST(BuildIntersections, FlipsOnlyInTetragridAfterEachDiscOfANonVerticalLine)
{
    // Tetragrid has 4 families of 3 lines with 9 crossings per line. Leaving out the vertical
    // family gives 3 * 3 * 9 = 81.
    const std::vector<int> flips = {0, 0, 81, 0, 0};
    for (std::size_t p = 0; p < TILING_PROGRAMS.size(); ++p) {
        const TilingConfig &config = *TILING_PROGRAMS[p];
        SCOPED_TRACE(config.name);
        prepare_grid(config, SEED);
        // flip_count runs on from earlier tests and programs, so only the difference counts.
        const int before = flip_count();
        build_intersections(config, built_grid);
        EXPECT_EQ(flip_count() - before, flips[p]);
    }
}
