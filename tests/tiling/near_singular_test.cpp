// Grids a hair away from singular: m lines made to meet at one point, then moved apart by 1e-13 to
// 1e-6, near the grid's origin and 10^6 to 10^7 edges out. A decision by tolerance gives such grids
// holes and overlaps (some triples of the point "meet", others do not, which no arrangement has); the
// exact decisions give the valid tiling of the lines as stored, equal to the exact reference, and
// report the point exactly when its lines pass within SINGULAR_DISTANCE.
#include "reference.h"
#include "test_grids.h"
#include "tiling.h"
#include "tiling_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace {

struct NearPoint {
    tiling::Multigrid grid;
    std::vector<tiling::SingularLine> lines; // the m lines made to meet, by family
    tiling::Vec2 point;                      // where they meet before the move, grid plane
    tiling::Vec2 image;                      // sum_k lambda_k(point)·e_k, tiling plane
};

// Families `families` (ascending) get the offsets that put one of their lines through `point`; the
// others get random offsets; then every line of the point but the first two moves by its own random
// amount of size `apart` (so the crossing of the first two stays and each other line passes it at
// about that distance).
NearPoint near_point(Random &random, int n, bool regular, const std::vector<int> &families,
                     tiling::Vec2 point, double apart)
{
    NearPoint out;
    out.grid = random_multigrid(random, n, regular);
    out.point = point;
    for (std::size_t i = 0; i < families.size(); ++i) {
        const int k = families[i];
        const tiling::Vec2 e = {std::cos(out.grid.directions[static_cast<std::size_t>(k)]),
                                std::sin(out.grid.directions[static_cast<std::size_t>(k)])};
        // Long double: the products of the stored normal with the point are far more exact than the
        // moves below.
        const long double along =
            static_cast<long double>(point.x) * e.x + static_cast<long double>(point.y) * e.y;
        const long double line = std::round(along);
        long double g = line - along;
        if (i >= 2) {
            g += (random.below(2) == 0 ? -1 : 1) * apart * (1 + random.uniform());
        }
        out.grid.offsets[static_cast<std::size_t>(k)] = static_cast<double>(g);
        out.lines.push_back({k, static_cast<std::int64_t>(line)});
    }
    long double tx = 0, ty = 0;
    for (int k = 0; k < n; ++k) {
        const double t = out.grid.directions[static_cast<std::size_t>(k)];
        const long double lambda = static_cast<long double>(point.x) * std::cos(t) +
                                   static_cast<long double>(point.y) * std::sin(t) +
                                   out.grid.offsets[static_cast<std::size_t>(k)];
        tx += lambda * std::cos(t);
        ty += lambda * std::sin(t);
    }
    out.image = {static_cast<double>(tx), static_cast<double>(ty)};
    return out;
}

std::vector<int> some_families(Random &random, int n, int m)
{
    std::vector<int> all(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        all[static_cast<std::size_t>(k)] = k;
    }
    for (int i = 0; i < m; ++i) {
        std::swap(all[static_cast<std::size_t>(i)], all[static_cast<std::size_t>(i + random.below(n - i))]);
    }
    all.resize(static_cast<std::size_t>(m));
    std::sort(all.begin(), all.end());
    return all;
}

// How many of the point's other lines pass within SINGULAR_DISTANCE of the crossing of its first two,
// exactly (the reference).
int near_lines(const NearPoint &p)
{
    const reference::Grid ref = reference::make_grid(p.grid);
    int count = 0;
    for (std::size_t i = 2; i < p.lines.size(); ++i) {
        count += reference::near(ref, p.lines[0].family, p.lines[0].line, p.lines[1].family, p.lines[1].line,
                                 p.lines[i].family, p.lines[i].line)
                     ? 1
                     : 0;
    }
    return count;
}

// When every other line is near and the rhombus of the first two lines' crossing is in the region, a
// reported point holds all of the point's lines; when none is, no reported point holds its first two.
testing::AssertionResult reported_as_reference_says(const NearPoint &p,
                                                    const std::vector<tiling::Rhombus> &rhombi,
                                                    const tiling::GenerateResult &result)
{
    const bool in_region = std::any_of(rhombi.begin(), rhombi.end(), [&](const tiling::Rhombus &r) {
        return r.family_r == p.lines[0].family && r.line_r == p.lines[0].line &&
               r.family_s == p.lines[1].family && r.line_s == p.lines[1].line;
    });
    const int near = near_lines(p);
    const int others = static_cast<int>(p.lines.size()) - 2;
    const auto holds = [](const tiling::SingularPoint &q, const tiling::SingularLine &l) {
        return std::any_of(q.lines.begin(), q.lines.end(), [&](const tiling::SingularLine &x) {
            return x.family == l.family && x.line == l.line;
        });
    };
    bool all_found = false;
    bool pair_found = false;
    for (const tiling::SingularPoint &q : result.singular_points) {
        const bool pair = holds(q, p.lines[0]) && holds(q, p.lines[1]);
        pair_found = pair_found || pair;
        all_found =
            all_found || (pair && std::all_of(p.lines.begin(), p.lines.end(),
                                              [&](const tiling::SingularLine &l) { return holds(q, l); }));
    }
    if (near == others && in_region && !all_found) {
        return testing::AssertionFailure() << "the point's lines are near but not reported together";
    }
    if (near == 0 && pair_found) {
        return testing::AssertionFailure()
               << "a point reported whose lines pass farther than " << tiling::SINGULAR_DISTANCE;
    }
    return testing::AssertionSuccess();
}

enum class Place { origin, million, ten_million };

struct Case {
    int n;
    int m;
    double apart;
    Place place;
};

std::string name_of(const Case &c)
{
    std::ostringstream out;
    out << "N=" << c.n << " m=" << c.m << " apart=" << c.apart << " place="
        << (c.place == Place::origin    ? "origin"
            : c.place == Place::million ? "1e6"
                                        : "1e7");
    return out.str();
}

// The point near the origin, or its image 10^6 or 10^7 edges out in a random direction (the tiling
// plane stretches the grid plane by about N/2).
tiling::Vec2 point_for(Random &random, int n, Place place)
{
    if (place == Place::origin) {
        return {random.uniform() - 0.5, random.uniform() - 0.5};
    }
    const double distance = (place == Place::million ? 1e6 : 1e7) / (n / 2.0);
    const double angle = random.uniform() * 2 * std::numbers::pi;
    return {distance * std::cos(angle), distance * std::sin(angle)};
}

TEST(NearSingular, TableOfPointsMovedApartTilesLikeTheReference)
{
    Random random{20261225};
    for (const int n : {5, 8, 12}) {
        for (const int m : {3, 4, 5}) {
            for (const double apart : {1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6}) {
                for (const Place place : {Place::origin, Place::million, Place::ten_million}) {
                    const Case c{n, m, apart, place};
                    SCOPED_TRACE(name_of(c));
                    const NearPoint p = near_point(random, n, true, some_families(random, n, m),
                                                   point_for(random, n, place), apart);
                    // The table reaches both sides of the reporting distance.
                    if (place == Place::origin && apart <= 1e-11) {
                        ASSERT_EQ(near_lines(p), m - 2);
                    }
                    if (apart >= 1e-7) {
                        ASSERT_EQ(near_lines(p), 0);
                    }
                    if (place == Place::origin) {
                        tiling::Region patch = tiling::complete_patch(7);
                        patch.patch.first_line = -3;
                        ASSERT_TRUE(complete_patch_is_exact(p.grid, patch));
                        tiling::GenerateResult result;
                        const auto rhombi = generate_all(tiling::prepare_grid(p.grid), patch, &result);
                        EXPECT_TRUE(reported_as_reference_says(p, rhombi, result)) << describe(p.grid, patch);
                    }
                    const double half = 6;
                    const tiling::Region cover = tiling::cover_rect(p.image.x - half, p.image.y - half,
                                                                    p.image.x + half, p.image.y + half);
                    tiling::GenerateResult result;
                    ASSERT_TRUE(cover_is_exact(p.grid, cover, random, &result));
                    const auto rhombi = generate_all(tiling::prepare_grid(p.grid), cover);
                    EXPECT_TRUE(reported_as_reference_says(p, rhombi, result)) << describe(p.grid, cover);
                }
            }
        }
    }
}

// Random grids (3 to 16 families, regular or jittered directions) around a point where 3 to 6 lines
// meet, moved apart by 10^-16 to 10^-6, anywhere out to 10^7 edges: every cover is the reference's.
TEST(NearSingular, RandomPointsMovedApartTileLikeTheReference)
{
    Random random{7};
    for (int trial = 0; trial < 150; ++trial) {
        const int n = 3 + random.below(14);
        const int m = 3 + random.below(std::min(n, 6) - 2);
        const double apart = std::pow(10.0, -16 + 10 * random.uniform());
        const double distance = std::pow(10.0, 7 * random.uniform());
        const double angle = random.uniform() * 2 * std::numbers::pi;
        const tiling::Vec2 point{distance / (n / 2.0) * std::cos(angle),
                                 distance / (n / 2.0) * std::sin(angle)};
        const NearPoint p =
            near_point(random, n, random.below(2) == 0, some_families(random, n, m), point, apart);
        const double half = 1 + 4 * random.uniform();
        const tiling::Region cover =
            tiling::cover_rect(p.image.x - half, p.image.y - half, p.image.x + half, p.image.y + half);
        tiling::GenerateResult result;
        ASSERT_TRUE(cover_is_exact(p.grid, cover, random, &result)) << "trial " << trial;
        const auto rhombi = generate_all(tiling::prepare_grid(p.grid), cover);
        EXPECT_TRUE(reported_as_reference_says(p, rhombi, result)) << describe(p.grid, cover);
    }
}

// Generic grids far out report no singular point: the reporting distance is absolute, computed to far
// better than itself however large the line numbers.
TEST(NearSingular, GenericGridsFarOutReportNoPoints)
{
    for (const std::uint64_t seed : {1, 2, 3, 4, 5, 6}) {
        for (const double distance : {1e5, 1e6, 1e7}) {
            Random random{seed};
            const int n = 5 + random.below(8);
            const tiling::Multigrid grid = random_multigrid(random, n, seed % 2 == 0);
            const double angle = random.uniform() * 2 * std::numbers::pi;
            const double cx = distance * std::cos(angle);
            const double cy = distance * std::sin(angle);
            const tiling::Region region = tiling::cover_rect(cx - 60, cy - 60, cx + 60, cy + 60);
            tiling::GenerateResult result;
            const std::vector<tiling::Rhombus> rhombi =
                generate_all(tiling::prepare_grid(grid), region, &result, 4);
            ASSERT_GT(rhombi.size(), 5000U);
            EXPECT_TRUE(result.singular_points.empty())
                << result.singular_points.size() << " points on " << describe(grid, region);
            EXPECT_TRUE(std::none_of(rhombi.begin(), rhombi.end(),
                                     [](const tiling::Rhombus &r) { return r.singular; }));
        }
    }
    // Seven regular families with the renderer's default offsets frac(0.1 + k·0.618...), 300 x 300
    // edges around (10^7, 10^7): a tolerance growing with the line numbers reported points here.
    tiling::Multigrid grid = tiling::regular_multigrid(7, 0);
    for (int k = 0; k < 7; ++k) {
        const double value = 0.1 + k * (std::numbers::phi - 1);
        grid.offsets[static_cast<std::size_t>(k)] = value - std::floor(value);
    }
    const tiling::Region region = tiling::cover_rect(1e7 - 150, 1e7 - 150, 1e7 + 150, 1e7 + 150);
    tiling::GenerateResult result;
    generate_all(tiling::prepare_grid(grid), region, &result, 4);
    EXPECT_TRUE(result.singular_points.empty()) << result.singular_points.size() << " points";
    EXPECT_GT(result.rhombi, 100000U);
}

} // namespace
