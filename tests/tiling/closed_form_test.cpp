// The library's rhombi against the closed form and the invariants of a rhombus tiling, on random
// grids and singular ones.
#include "reference.h"
#include "test_grids.h"
#include "tiling.h"
#include "tiling_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <set>
#include <sstream>
#include <tuple>

namespace {

// Forty grids from one fixed seed, so a failing trial comes back the same on the next run. The
// patch shrinks as the number of families grows, which keeps the work of a trial bounded.
TEST(CompletePatch, MatchesClosedFormOnRandomGrids)
{
    Random random{20261222};
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 3 + random.below(62);
        // n families form n * (n - 1) / 2 pairs, and each pair gives lines * lines rhombi, so this
        // is the number of rhombi one pair may use. With n = 64 there are 2016 pairs and the
        // budget is 29.
        const std::int64_t budget = 60000 / (n * (n - 1) / 2);
        // The square root turns the budget per pair into lines per family, capped at 12 and never
        // below 1. For n = 64, sqrt(29) is cut to 5, at most 2016 * 25 = 50400 rhombi; for n = 3
        // the budget is 20000 and the cap of 12 decides.
        const std::int64_t lines =
            1 + random.below(static_cast<int>(std::max<std::int64_t>(
                    1, std::min<std::int64_t>(
                           12, static_cast<std::int64_t>(std::sqrt(static_cast<double>(budget)))))));
        tiling::Region region = tiling::complete_patch(lines);
        region.patch.first_line = random.below(21) - 10;
        ASSERT_TRUE(complete_patch_is_exact(random_multigrid(random, n, trial % 2 == 0), region));
    }
}

// Lines numbered near 10^6 (or -10^6): positions relative to the patch's centre stay within 1e-9.
TEST(CompletePatch, FarFromTheOriginStaysExact)
{
    Random random{1000003};
    for (const int n : {3, 5, 8, 17}) {
        // Six lines from 999997 run to 1000002, and six from -1000004 run to -999999, so both
        // cross a round million. The third start is over a hundred times further out.
        for (const std::int64_t first :
             {std::int64_t{999997}, std::int64_t{-1000004}, std::int64_t{123456789}}) {
            tiling::Region region = tiling::complete_patch(6);
            region.patch.first_line = first;
            ASSERT_TRUE(complete_patch_is_exact(random_multigrid(random, n, n % 2 == 1), region));
        }
    }
}

// 10^4 lines per family: the whole patch is generated (on every core), and the rhombi of its outermost
// and middle lines of each family pair, where positions are largest and smallest, equal the closed form.
TEST(CompletePatch, TenThousandLinesStayExact)
{
    Random random{10000};
    const tiling::Multigrid multigrid = random_multigrid(random, 3, false);
    const tiling::PreparedGrid grid = tiling::prepare_grid(multigrid);
    const reference::Grid ref = reference::make_grid(multigrid);
    const tiling::Region region = tiling::complete_patch(10000);
    const std::int64_t first = region.patch.first_line;
    const std::int64_t last = first + 9999;
    // The middle of the patch in line numbers, first + lines / 2. The reference takes it so that
    // its positions are relative to the same centre as the generated ones.
    const long double centre = static_cast<long double>(first) + 5000;
    std::mutex mutex;
    std::vector<tiling::Rhombus> checked;
    tiling::GenerateOptions options;
    options.threads = 0;
    // Out of order, the sink may be called by several workers at once, which is why it locks
    // before it touches the shared vector.
    options.in_order = false;
    const tiling::GenerateResult result =
        tiling::generate(grid, region, options, [&](int, std::span<const tiling::Rhombus> batch) {
            for (const tiling::Rhombus &r : batch) {
                // The filter runs before the lock, so only 90000 of the 300 million rhombi are
                // stored or wait for the mutex. Only line_r is tested; line_s still runs over the
                // whole patch.
                if (r.line_r == first || r.line_r == last || r.line_r == 0) {
                    std::lock_guard lock(mutex);
                    checked.push_back(r);
                }
            }
        });
    ASSERT_EQ(result.rhombi, 3U * 10000 * 10000);
    // 3 family pairs, 3 chosen lines and 10000 crossings on each. The count also proves that
    // first, last and 0 are three different lines of the patch.
    ASSERT_EQ(checked.size(), 3U * 3 * 10000);
    long double worst = 0;
    for (const tiling::Rhombus &r : checked) {
        // The range is passed with its end excluded, hence last + 1.
        const reference::Rhombus e = reference::rhombus(ref, r.family_r, r.line_r, r.family_s, r.line_s, true,
                                                        first, last + 1, centre, 0, 0);
        // Position errors are gathered and judged once after the loop, so a failure shows the
        // largest one. An index has no tolerance and stops the test at the first difference.
        worst = std::max({worst, std::abs(r.base.x - e.base_x), std::abs(r.base.y - e.base_y)});
        ASSERT_EQ(r.index, e.index) << describe(multigrid, region);
    }
    EXPECT_LT(worst, 1e-9L) << describe(multigrid, region);
}

} // namespace

namespace {

// A grid chosen to have singular points, with the patch to test it on: lines first_line to
// first_line + lines - 1 of each family. The name appears in the trace of a failure.
struct SingularCase {
    const char *name;
    tiling::Multigrid grid;
    std::int64_t lines;
    std::int64_t first_line;
};

// Keeps the n regular directions and replaces only the offsets. The vector must hold n values,
// since a grid with any other number of offsets is refused by check_multigrid.
tiling::Multigrid with_offsets(int n, std::vector<double> offsets)
{
    tiling::Multigrid grid = tiling::regular_multigrid(n, 0);
    grid.offsets = std::move(offsets);
    return grid;
}

// The patch centre is first_line + lines / 2, so 6 lines from -3 are centred on 0, 7 lines from -3
// on 0.5 and 4 lines from -1 on 1. Cases with a centre other than 0 show whether it is really
// subtracted from the tiling positions.
std::vector<SingularCase> singular_cases()
{
    return {
        {"N4 offsets 0", tiling::regular_multigrid(4, 0), 6, -3},
        {"N5 offsets 0", tiling::regular_multigrid(5, 0), 7, -3},
        {"N5 offsets 0, centre off the patch centre", tiling::regular_multigrid(5, 0), 4, -1},
        {"N10 offsets 0", tiling::regular_multigrid(10, 0), 5, -2},
        {"N6 offsets 0", tiling::regular_multigrid(6, 0), 5, -2},
        {"N3 triple point at (0.5, y)", with_offsets(3, {0.5, 0.25, 0.25 + 0.5}), 5, -2},
        {"N12 offsets 0", tiling::regular_multigrid(12, 0), 3, -1},
    };
}

// The reported singular points are exactly the brute force's: lines, grid-plane position, and the
// centre of the 2m-gon (every line through the point at its half step, every other family at its side).
testing::AssertionResult singular_points_match(const tiling::Multigrid &multigrid,
                                               const tiling::Region &region, std::size_t &count)
{
    const tiling::PreparedGrid grid = tiling::prepare_grid(multigrid);
    const reference::Grid ref = reference::make_grid(multigrid);
    tiling::GenerateResult result;
    generate_all(grid, region, &result);
    const std::int64_t first = region.patch.first_line;
    const std::int64_t lines = region.patch.lines;
    const long double centre = static_cast<long double>(first) + lines / 2.0L;
    const std::vector<reference::Point> expected = reference::singular_points(ref, first, lines);
    // Set before any comparison, so the caller can tell a grid with singular points from one where
    // there was nothing to compare.
    count = expected.size();
    const auto fail = [&](std::size_t i, const std::string &what) {
        return testing::AssertionFailure()
               << "point " << i << ": " << what << " on " << describe(multigrid, region);
    };
    // Must come before the loop, which reads both lists with the same index. Points are paired by
    // position in the list, so the library has to report them in the reference's order.
    if (result.singular_points.size() != expected.size()) {
        return fail(0, std::to_string(result.singular_points.size()) + " points instead of " +
                           std::to_string(expected.size()));
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const tiling::SingularPoint &p = result.singular_points[i];
        const reference::Point &q = expected[i];
        // The same guard for the lines of one point; they too must come in the same order.
        if (p.lines.size() != q.lines.size()) {
            return fail(i, "lines");
        }
        for (std::size_t j = 0; j < p.lines.size(); ++j) {
            if (p.lines[j].family != q.lines[j].family || p.lines[j].line != q.lines[j].line) {
                return fail(i, "lines");
            }
        }
        if (std::abs(p.position.x - q.x) > 1e-9L || std::abs(p.position.y - q.y) > 1e-9L) {
            return fail(i, "position");
        }
        // Rebuilds the centre of the 2m-gon as a sum over all families: a number for the family,
        // less the patch centre, times the family's direction in the reference grid.
        long double tx = 0, ty = 0;
        for (int k = 0; k < grid.families; ++k) {
            long double kk = 0;
            const auto on = std::find_if(q.lines.begin(), q.lines.end(),
                                         [&](const tiling::SingularLine &l) { return l.family == k; });
            if (on != q.lines.end()) {
                kk = static_cast<long double>(on->line) + 0.5L;
            } else {
                // A family that misses the point has it wholly on one side. Two lines are enough
                // to fix the point, so the first two are used to find that side. The patch has
                // lines + 1 possible sides, first to first + lines; with 6 lines from -3, a side
                // of 5 is clamped to 3, because no line of the patch lies beyond that.
                kk = static_cast<long double>(
                    std::clamp(reference::side(ref, q.lines[0].family, q.lines[0].line, q.lines[1].family,
                                               q.lines[1].line, k),
                               first, first + lines));
            }
            tx += (kk - centre) * ref.cx[static_cast<std::size_t>(k)];
            ty += (kk - centre) * ref.cy[static_cast<std::size_t>(k)];
        }
        if (std::abs(p.tiling_position.x - tx) > 1e-9L || std::abs(p.tiling_position.y - ty) > 1e-9L) {
            return fail(i, "2m-gon centre");
        }
    }
    return testing::AssertionSuccess();
}

TEST(CompletePatch, SingularGridsTileAndReportTheirPoints)
{
    for (const SingularCase &c : singular_cases()) {
        SCOPED_TRACE(c.name);
        tiling::Region region = tiling::complete_patch(c.lines);
        region.patch.first_line = c.first_line;
        ASSERT_TRUE(complete_patch_is_exact(c.grid, region));
        std::size_t count = 0;
        ASSERT_TRUE(singular_points_match(c.grid, region, count));
        // Without this, a case that had lost its singular points would pass by comparing two empty
        // lists.
        EXPECT_GT(count, 0U);
    }
}

// Regular directions with offsets in quarters: singular more often than not, with points of every
// multiplicity.
TEST(CompletePatch, RandomRationalGridsTileAndReportTheirPoints)
{
    Random random{4};
    std::size_t total = 0;
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 3 + random.below(10);
        tiling::Multigrid grid = tiling::regular_multigrid(n, 0);
        for (double &g : grid.offsets) {
            // Quarters are exact in binary, so the offsets carry no rounding error of their own
            // that could pull lines apart where they should meet in one point.
            g = (random.below(9) - 4) / 4.0;
        }
        tiling::Region region = tiling::complete_patch(2 + random.below(5));
        region.patch.first_line = random.below(5) - 4;
        ASSERT_TRUE(complete_patch_is_exact(grid, region));
        std::size_t count = 0;
        ASSERT_TRUE(singular_points_match(grid, region, count));
        total += count;
    }
    // A single grid may have no singular point in its small patch, so only the sum is checked:
    // more than one per trial on average.
    EXPECT_GT(total, 40U);
}

} // namespace

namespace {

using RhombusKey =
    std::tuple<int, int, std::int64_t, std::int64_t, double, double, std::int64_t, std::uint64_t, bool>;

// The tuple supplies both equality and an order for sorting. Positions are compared as exact
// doubles, so a run whose rounding differs from the single-threaded one fails.
RhombusKey key_of(const tiling::Rhombus &r)
{
    return {r.family_r, r.family_s, r.line_r, r.line_s, r.base.x, r.base.y, r.index, r.key, r.singular};
}

// Threads and order change only who computes what: in order gives the one sequence, out of order the
// same multiset, and the singular points are the same.
TEST(Generate, ThreadsAndOrderKeepTheOutput)
{
    const tiling::Multigrid multigrid = tiling::regular_multigrid(5, 0); // singular: ties on every path
    const tiling::PreparedGrid grid = tiling::prepare_grid(multigrid);
    // A patch given by its lines and one given by a rectangle, so both kinds of region are
    // compared.
    for (const tiling::Region &region :
         {tiling::complete_patch(61), tiling::cover_rect(-100, -70, 105, 75)}) {
        std::vector<RhombusKey> single;
        tiling::GenerateResult single_result;
        // The single-threaded run is the yardstick for each combination of threads and order
        // below.
        for (const tiling::Rhombus &r : generate_all(grid, region, &single_result, 1)) {
            single.push_back(key_of(r));
        }
        ASSERT_GT(single.size(), 1000U);
        for (int threads : {2, 3, 8, 0}) {
            for (bool in_order : {true, false}) {
                SCOPED_TRACE(testing::Message() << "threads " << threads << " in order " << in_order);
                std::mutex mutex;
                std::vector<RhombusKey> got;
                std::set<int> workers;
                std::map<int, std::uint64_t> unit_of_worker;
                std::map<std::uint64_t, std::vector<RhombusKey>>
                    by_unit; // in the order of the units' numbers
                std::vector<std::uint64_t> units_started;
                tiling::GenerateOptions options;
                options.threads = threads;
                options.in_order = in_order;
                // Notes which unit the worker is on, so that the sink, which is told only the
                // worker, can file its batches under that unit.
                const auto unit_started = [&](int worker, std::uint64_t unit) {
                    std::lock_guard lock(mutex);
                    unit_of_worker[worker] = unit;
                    units_started.push_back(unit);
                };
                const tiling::GenerateResult result =
                    tiling::generate_by_unit(grid, region, options, unit_started,
                                             [&](int worker, std::span<const tiling::Rhombus> batch) {
                                                 std::lock_guard lock(mutex);
                                                 workers.insert(worker);
                                                 std::vector<RhombusKey> &unit =
                                                     by_unit[unit_of_worker.at(worker)];
                                                 for (const tiling::Rhombus &r : batch) {
                                                     got.push_back(key_of(r));
                                                     unit.push_back(key_of(r));
                                                 }
                                             });
                EXPECT_EQ(result.rhombi, got.size());
                // Out of order, the batches taken unit by unit are the one sequence again.
                std::vector<RhombusKey> unit_by_unit;
                for (const auto &[unit, keys] : by_unit) {
                    unit_by_unit.insert(unit_by_unit.end(), keys.begin(), keys.end());
                }
                EXPECT_EQ(unit_by_unit, single);
                std::sort(units_started.begin(), units_started.end());
                // After sorting, equal neighbours would mean that a unit was started twice.
                EXPECT_EQ(std::adjacent_find(units_started.begin(), units_started.end()),
                          units_started.end());
                if (in_order) {
                    // In order, the sink sees worker 0 alone, however many threads compute.
                    EXPECT_EQ(workers, std::set<int>{0});
                } else {
                    // Out of order the sequence is free, so both sides are sorted and compared as
                    // multisets. In order they are compared as they came.
                    std::sort(got.begin(), got.end());
                }
                std::vector<RhombusKey> expected = single;
                if (!in_order) {
                    std::sort(expected.begin(), expected.end());
                }
                EXPECT_EQ(got, expected);
                ASSERT_EQ(result.singular_points.size(), single_result.singular_points.size());
                for (std::size_t i = 0; i < result.singular_points.size(); ++i) {
                    // Exact equality, with no tolerance: the points must not depend on how the
                    // work was divided.
                    EXPECT_EQ(result.singular_points[i].position.x,
                              single_result.singular_points[i].position.x);
                    EXPECT_EQ(result.singular_points[i].position.y,
                              single_result.singular_points[i].position.y);
                }
            }
        }
    }
}

} // namespace

namespace {

TEST(Generate, CancelStopsEarlyAndProgressReachesOne)
{
    const tiling::PreparedGrid grid = tiling::prepare_grid(tiling::regular_multigrid(7, 0.2));
    // 7 families form 21 pairs, each with 200 * 200 crossings.
    const tiling::Region region = tiling::complete_patch(200); // 840000 rhombi, many units
    for (int threads : {1, 4}) {
        for (bool in_order : {true, false}) {
            SCOPED_TRACE(testing::Message() << "threads " << threads << " in order " << in_order);
            std::atomic<bool> cancel{false};
            std::atomic<std::uint64_t> seen{0};
            tiling::GenerateOptions options;
            options.threads = threads;
            options.in_order = in_order;
            options.cancel = &cancel;
            const tiling::GenerateResult result =
                tiling::generate(grid, region, options, [&](int, std::span<const tiling::Rhombus> batch) {
                    seen += batch.size();
                    // Cancels from within the first batch. Batches already under way may still
                    // arrive, so the test asks for less than a quarter of the rhombi, not for a
                    // fixed number.
                    cancel = true;
                });
            EXPECT_TRUE(result.cancelled);
            // A cancelled run counts exactly the rhombi it handed to the sink.
            EXPECT_EQ(result.rhombi, seen.load());
            EXPECT_LT(result.rhombi, 840000U / 4);

            std::vector<double> fractions;
            // The flag is still set from the first run and would cancel this one too.
            options.cancel = nullptr;
            // Appends without a lock, so it relies on progress calls not overlapping, even with 4
            // threads.
            options.progress = [&](double f) { fractions.push_back(f); };
            const tiling::GenerateResult full =
                tiling::generate(grid, region, options, [](int, std::span<const tiling::Rhombus>) {});
            EXPECT_FALSE(full.cancelled);
            EXPECT_EQ(full.rhombi, 840000U);
            ASSERT_FALSE(fractions.empty());
            EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
            // With several threads out of order, only the rising order of the fractions is
            // checked, not the last value.
            if (in_order || threads == 1) {
                EXPECT_EQ(fractions.back(), 1.0);
            }
        }
    }
}

TEST(Checks, RefuseWhatGenerateCannotTake)
{
    tiling::Multigrid parallel = tiling::regular_multigrid(4, 0);
    // Half a turn away is the opposite direction but the same set of parallel lines, so comparing
    // the angles for equality would not find it.
    parallel.directions[3] = parallel.directions[1] + std::numbers::pi;
    tiling::Multigrid nan_offset = tiling::regular_multigrid(5, 0);
    nan_offset.offsets[2] = std::nan("");
    tiling::Multigrid short_offsets = tiling::regular_multigrid(5, 0);
    short_offsets.offsets.pop_back();
    const std::pair<tiling::Multigrid, const char *> grids[] = {
        {tiling::regular_multigrid(2, 0), "families 2"},
        {tiling::regular_multigrid(tiling::MAX_FAMILIES + 1, 0), "families 257"},
        {parallel, "directions 1 and 3 are parallel"},
        {nan_offset, "offset 2 is nan"},
        {short_offsets, "offsets 4 for 5 families"},
    };
    for (const auto &[grid, message] : grids) {
        // Looks for the message anywhere in the returned text, so the wording around it may
        // change. An accepted grid gives an empty text, as checked below.
        EXPECT_NE(tiling::check_multigrid(grid).find(message), std::string::npos)
            << tiling::check_multigrid(grid);
    }
    EXPECT_EQ(tiling::check_multigrid(tiling::regular_multigrid(64, 0.5)), "");

    tiling::Region far = tiling::complete_patch(4);
    // 2^41 = 2199023255552, the number expected in the message.
    far.patch.first_line = std::int64_t{1} << 41;
    const std::pair<tiling::Region, const char *> regions[] = {
        {tiling::complete_patch(0), "lines 0"},
        {far, "first line 2199023255552"},
        {tiling::cover_rect(0, 0, 0, 1), "empty rectangle"},
        {tiling::cover_rect(0, 0, std::numeric_limits<double>::infinity(), 1), "rectangle coordinate inf"},
    };
    for (const auto &[region, message] : regions) {
        EXPECT_NE(tiling::check_region(region).find(message), std::string::npos)
            << tiling::check_region(region);
    }
    EXPECT_EQ(tiling::check_region(tiling::cover_rect(-1, -1, 1, 1)), "");
    // Given anyway, a refused region generates nothing rather than failing.
    const tiling::PreparedGrid grid = tiling::prepare_grid(tiling::regular_multigrid(5, 0.1));
    // The grid is valid here, so the refused region alone accounts for the empty result. The bound
    // must be 0 as well, to agree with what is generated.
    for (const auto &[region, message] : regions) {
        EXPECT_EQ(generate_all(grid, region).size(), 0U) << message;
        EXPECT_EQ(tiling::rhombus_count_bound(grid, region), 0U) << message;
    }
}

} // namespace
