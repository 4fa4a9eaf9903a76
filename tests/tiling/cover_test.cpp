// Covers of a rectangle against a brute-force reference: every crossing of every pair of lines near
// the rectangle, turned into its rhombus by the closed form, kept when the rhombus meets the
// rectangle.
#include "reference.h"
#include "test_grids.h"
#include "tiling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace {

using Crossing = std::tuple<int, int, std::int64_t, std::int64_t>;

struct Corners {
    long double x[4], y[4];
};

Corners corners_of(const reference::Grid &g, int r, int s, long double bx, long double by)
{
    const auto ur = static_cast<std::size_t>(r);
    const auto us = static_cast<std::size_t>(s);
    return {{bx, bx + g.cx[ur], bx + g.cx[ur] + g.cx[us], bx + g.cx[us]},
            {by, by + g.cy[ur], by + g.cy[ur] + g.cy[us], by + g.cy[us]}};
}

// Signed gap between the rhombus and the rectangle [-hw, hw] x [-hh, hh] (negative: they overlap by
// that much along the best separating axis; positive: that far apart).
long double gap(const Corners &c, long double hw, long double hh)
{
    long double best = -1e30L;
    const auto axis_gap = [&](long double ax, long double ay) {
        const long double len = std::sqrt(ax * ax + ay * ay);
        ax /= len;
        ay /= len;
        long double lo = 1e30L, hi = -1e30L;
        for (int i = 0; i < 4; ++i) {
            const long double p = c.x[i] * ax + c.y[i] * ay;
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        }
        const long double half = hw * std::abs(ax) + hh * std::abs(ay);
        best = std::max(best, std::max(lo - half, -half - hi));
    };
    axis_gap(1, 0);
    axis_gap(0, 1);
    axis_gap(-(c.y[1] - c.y[0]), c.x[1] - c.x[0]);
    axis_gap(-(c.y[3] - c.y[0]), c.x[3] - c.x[0]);
    return best;
}

bool inside(const Corners &c, long double px, long double py, long double margin)
{
    // Coordinates of p - corner 0 in the basis of the two edges.
    const long double ax = c.x[1] - c.x[0], ay = c.y[1] - c.y[0];
    const long double bx = c.x[3] - c.x[0], by = c.y[3] - c.y[0];
    const long double det = ax * by - ay * bx;
    const long double qx = px - c.x[0], qy = py - c.y[0];
    const long double u = (qx * by - qy * bx) / det;
    const long double v = (ax * qy - ay * qx) / det;
    return u > margin && u < 1 - margin && v > margin && v < 1 - margin;
}

// The cover's rhombi equal the closed form; the crossings are exactly those whose rhombus meets the
// rectangle (ignoring rhombi within 1e-7 of merely touching it); no edge has two rhombi on one side;
// sample points of the rectangle lie in exactly one rhombus.
testing::AssertionResult cover_is_exact(const tiling::Multigrid &multigrid, const tiling::Region &region,
                                        Random &random, tiling::GenerateResult *result_out = nullptr)
{
    const tiling::PreparedGrid grid = tiling::prepare_grid(multigrid);
    const reference::Grid ref = reference::make_grid(multigrid);
    tiling::GenerateResult result;
    const std::vector<tiling::Rhombus> rhombi = generate_all(grid, region, &result);
    if (result_out != nullptr) {
        *result_out = result;
    }
    const auto fail = [&](const std::string &what) {
        return testing::AssertionFailure() << what << " on " << describe(multigrid, region);
    };
    const tiling::CoverRect &rect = region.rect;
    // Positions are relative to the library's origin, a double near the rectangle's centre.
    const tiling::Vec2 origin = tiling::region_origin(grid, region);
    const long double ox = origin.x;
    const long double oy = origin.y;
    const long double hw = (static_cast<long double>(rect.x1) - rect.x0) / 2;
    const long double hh = (static_cast<long double>(rect.y1) - rect.y0) / 2;
    const int n = grid.families;

    std::map<Crossing, Corners> got;
    std::map<std::pair<std::uint64_t, int>, int> edges;
    for (const tiling::Rhombus &rh : rhombi) {
        const int r = rh.family_r;
        const int s = rh.family_s;
        const reference::Rhombus expected =
            reference::rhombus(ref, r, rh.line_r, s, rh.line_s, false, 0, 0, 0, ox, oy);
        const long double error =
            std::max(std::abs(rh.base.x - expected.base_x), std::abs(rh.base.y - expected.base_y));
        if (error > 1e-9L || rh.index != expected.index) {
            std::ostringstream out;
            out << "rhombus (" << r << " " << rh.line_r << ", " << s << " " << rh.line_s << ") off by "
                << static_cast<double>(error);
            return fail(out.str());
        }
        const Corners c = corners_of(ref, r, s, expected.base_x, expected.base_y);
        if (!got.emplace(Crossing{r, s, rh.line_r, rh.line_s}, c).second) {
            return fail("crossing twice");
        }
        if (gap(c, hw, hh) > 1e-7L) {
            return fail("a rhombus away from the rectangle");
        }
        const long double cr = ref.cx[static_cast<std::size_t>(r)] * ref.cy[static_cast<std::size_t>(s)] -
                               ref.cy[static_cast<std::size_t>(r)] * ref.cx[static_cast<std::size_t>(s)];
        const int pos = cr > 0 ? 1 : 2;
        const int neg = 3 - pos;
        const std::uint64_t step_r = grid.vertex_key_steps[static_cast<std::size_t>(r)];
        const std::uint64_t step_s = grid.vertex_key_steps[static_cast<std::size_t>(s)];
        for (const auto &[edge, bit] :
             {std::pair{std::pair{rh.key, r}, pos}, std::pair{std::pair{rh.key + step_s, r}, neg},
              std::pair{std::pair{rh.key, s}, neg}, std::pair{std::pair{rh.key + step_r, s}, pos}}) {
            int &seen = edges[edge];
            if ((seen & bit) != 0) {
                return fail("an edge with two rhombi on one side (overlap)");
            }
            seen |= bit;
        }
    }

    // Brute force: the lines of every family that pass near the rectangle's grid-plane preimage.
    // A rhombus lies within sum_k |e_k| <= N of its crossing's image sum_k lambda_k e_k, and that image
    // is M x + G with M = sum_k e_k e_k^T.
    long double mxx = 0, mxy = 0, myy = 0, gx = 0, gy = 0;
    for (int k = 0; k < n; ++k) {
        const auto uk = static_cast<std::size_t>(k);
        mxx += ref.cx[uk] * ref.cx[uk];
        mxy += ref.cx[uk] * ref.cy[uk];
        myy += ref.cy[uk] * ref.cy[uk];
        gx += ref.g[uk] * ref.cx[uk];
        gy += ref.g[uk] * ref.cy[uk];
    }
    const long double det = mxx * myy - mxy * mxy;
    std::vector<std::int64_t> lo(static_cast<std::size_t>(n), INT64_MAX),
        hi(static_cast<std::size_t>(n), INT64_MIN);
    for (int corner = 0; corner < 4; ++corner) {
        const long double tx = ox + (corner & 1 ? 1 : -1) * (hw + n + 1) - gx;
        const long double ty = oy + (corner & 2 ? 1 : -1) * (hh + n + 1) - gy;
        const long double px = (myy * tx - mxy * ty) / det;
        const long double py = (mxx * ty - mxy * tx) / det;
        for (int k = 0; k < n; ++k) {
            const auto uk = static_cast<std::size_t>(k);
            const long double l = px * ref.cx[uk] + py * ref.cy[uk] + ref.g[uk];
            lo[uk] = std::min(lo[uk], static_cast<std::int64_t>(std::floor(l)) - 1);
            hi[uk] = std::max(hi[uk], static_cast<std::int64_t>(std::ceil(l)) + 1);
        }
    }
    std::size_t expected_count = 0;
    for (int r = 0; r < n; ++r) {
        for (int s = r + 1; s < n; ++s) {
            for (std::int64_t nr = lo[static_cast<std::size_t>(r)]; nr <= hi[static_cast<std::size_t>(r)];
                 ++nr) {
                for (std::int64_t ns = lo[static_cast<std::size_t>(s)]; ns <= hi[static_cast<std::size_t>(s)];
                     ++ns) {
                    const reference::Rhombus e =
                        reference::rhombus(ref, r, nr, s, ns, false, 0, 0, 0, ox, oy);
                    const long double d = gap(corners_of(ref, r, s, e.base_x, e.base_y), hw, hh);
                    const bool present = got.count(Crossing{r, s, nr, ns}) != 0;
                    if (d < -1e-7L && !present) {
                        std::ostringstream out;
                        out << "missing rhombus (" << r << " " << nr << ", " << s << " " << ns << ")";
                        return fail(out.str());
                    }
                    expected_count += present ? 1 : 0;
                }
            }
        }
    }
    if (expected_count != got.size()) {
        return fail("a rhombus whose crossing lies outside the brute-force range");
    }

    for (int sample = 0; sample < 300; ++sample) {
        const long double px = (random.uniform() * 2 - 1) * hw;
        const long double py = (random.uniform() * 2 - 1) * hh;
        int strictly = 0;
        int loosely = 0;
        for (const auto &[crossing, c] : got) {
            strictly += inside(c, px, py, 1e-9L) ? 1 : 0;
            loosely += inside(c, px, py, -1e-9L) ? 1 : 0;
        }
        if (loosely == 1 && strictly == 0) {
            continue; // on an edge to the precision of the test: resolved by neither side
        }
        if (strictly != 1 || loosely != 1) {
            std::ostringstream out;
            out << "point (" << static_cast<double>(px) << ", " << static_cast<double>(py) << ") in "
                << strictly << " rhombi";
            return fail(out.str());
        }
    }
    return testing::AssertionSuccess();
}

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
