// The checks the tiling tests share: a generated region against the exact reference and against the
// invariants every rhombus tiling has.
#include "tiling_checks.h"

#include "reference.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace {

using Crossing = std::tuple<int, int, std::int64_t, std::int64_t>;

// Corners in order round the rhombus: base, base + e_r, base + e_r + e_s, base + e_s. gap and
// inside rely on this, taking corner 1 - corner 0 as the edge e_r and corner 3 - corner 0 as e_s.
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
    // Projects both shapes on a unit axis and compares the intervals [lo, hi] and [-half, half].
    // With half = 2, a rhombus spanning 3 to 4 gives a gap of 1, and one spanning 1 to 4 gives -1.
    // best keeps the largest value, because one separating axis is enough to show that the shapes
    // are apart.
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
    // Two convex polygons that are apart can be separated along a normal to an edge of one of
    // them. The rectangle gives the two coordinate axes, and the rhombus gives one normal for each
    // of its two edge directions.
    axis_gap(1, 0);
    axis_gap(0, 1);
    axis_gap(-(c.y[1] - c.y[0]), c.x[1] - c.x[0]);
    axis_gap(-(c.y[3] - c.y[0]), c.x[3] - c.x[0]);
    return best;
}

// Dividing by the signed det makes u and v run from 0 to 1 across the rhombus whichever way its
// corners turn. A positive margin shrinks the rhombus and a negative one enlarges it, so calling
// with both tells a clear hit from a point on an edge.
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

} // namespace

// Checks the cover in both directions: each delivered rhombus must agree with the reference and
// touch the rectangle, and each crossing whose reference rhombus overlaps the rectangle must have
// been delivered. Edge sides, the Euler count and random points then test that the pieces fit
// together. It stops at the first failure, and result_out is filled before any check, so the
// caller has it even then.
testing::AssertionResult cover_is_exact(const tiling::Multigrid &multigrid, const tiling::Region &region,
                                        Random &random, tiling::GenerateResult *result_out)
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
    // Widened before subtracting, so the half sizes do not pick up a double rounding. From here on
    // the rectangle is taken as [-hw, hw] x [-hh, hh] about the origin.
    const long double hw = (static_cast<long double>(rect.x1) - rect.x0) / 2;
    const long double hh = (static_cast<long double>(rect.y1) - rect.y0) / 2;
    const int n = grid.families;

    std::map<Crossing, Corners> got;
    // From an edge's start vertex key and family to the sides on which a rhombus was seen, as two
    // bits. Neighbours name their shared edge by the same key and family, so they meet in one
    // entry.
    std::map<std::pair<std::uint64_t, int>, int> edges;
    std::set<std::uint64_t> vertices;
    for (const tiling::Rhombus &rh : rhombi) {
        const int r = rh.family_r;
        const int s = rh.family_s;
        // Without clamping the three zeros have no effect beyond a centre of 0; the origin is
        // passed as the shift, so the expected base is relative to it like the delivered one.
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
        // Built from the reference's base, so the geometric checks below do not inherit the
        // delivered position's rounding.
        const Corners c = corners_of(ref, r, s, expected.base_x, expected.base_y);
        if (!got.emplace(Crossing{r, s, rh.line_r, rh.line_s}, c).second) {
            return fail("crossing twice");
        }
        if (gap(c, hw, hh) > 1e-7L) {
            return fail("a rhombus away from the rectangle");
        }
        const long double cr = ref.cx[static_cast<std::size_t>(r)] * ref.cy[static_cast<std::size_t>(s)] -
                               ref.cy[static_cast<std::size_t>(r)] * ref.cx[static_cast<std::size_t>(s)];
        // cr > 0 means e_s points to the left of e_r. The rhombus then lies left of its edge along
        // e_r from the base and right of the opposite edge; for the two edges along e_s it is the
        // other way round. 3 - pos swaps 1 and 2.
        const int pos = cr > 0 ? 1 : 2;
        const int neg = 3 - pos;
        // Moving one step along e_k raises K_k by one and so adds that family's step to the key.
        // The other three corners' keys follow from rh.key without their K-vectors.
        const std::uint64_t step_r = grid.vertex_key_steps[static_cast<std::size_t>(r)];
        const std::uint64_t step_s = grid.vertex_key_steps[static_cast<std::size_t>(s)];
        for (const auto &[edge, bit] :
             {std::pair{std::pair{rh.key, r}, pos}, std::pair{std::pair{rh.key + step_s, r}, neg},
              std::pair{std::pair{rh.key, s}, neg}, std::pair{std::pair{rh.key + step_r, s}, pos}}) {
            // A new edge starts at 0. Two rhombi on opposite sides bring it to 3; a second one on
            // the same side finds its bit already set.
            int &seen = edges[edge];
            if ((seen & bit) != 0) {
                return fail("an edge with two rhombi on one side (overlap)");
            }
            seen |= bit;
        }
        for (std::uint64_t v : {rh.key, rh.key + step_r, rh.key + step_s, rh.key + step_r + step_s}) {
            vertices.insert(v);
        }
    }
    // The rhombi meeting a rectangle form one disc: no hole, no second piece.
    const std::int64_t euler = static_cast<std::int64_t>(vertices.size()) -
                               static_cast<std::int64_t>(edges.size()) +
                               static_cast<std::int64_t>(rhombi.size());
    // One rhombus gives 4 - 4 + 1 = 1, and two sharing an edge give 6 - 7 + 2 = 1. Two separate
    // pieces would give 2, and a ring round a hole 0.
    if (euler != 1) {
        return fail("V - E + F = " + std::to_string(euler));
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
    // The low two bits of corner choose the signs, giving the four corners of the rectangle
    // widened by n + 1 on each side: n for the farthest a rhombus lies from its crossing's image,
    // and 1 to spare.
    for (int corner = 0; corner < 4; ++corner) {
        const long double tx = ox + (corner & 1 ? 1 : -1) * (hw + n + 1) - gx;
        const long double ty = oy + (corner & 2 ? 1 : -1) * (hh + n + 1) - gy;
        // Inverts M x + G to return to the grid plane. lambda_k is linear there, so its extremes
        // over the widened rectangle's preimage occur at these four corners.
        const long double px = (myy * tx - mxy * ty) / det;
        const long double py = (mxx * ty - mxy * tx) / det;
        for (int k = 0; k < n; ++k) {
            const auto uk = static_cast<std::size_t>(k);
            const long double l = px * ref.cx[uk] + py * ref.cy[uk] + ref.g[uk];
            // One extra line is kept at each end: a single value of 2.3 gives the range 1 to 4.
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
                    // Only a clear overlap makes a rhombus compulsory. Together with the earlier
                    // test for gaps above 1e-7, this leaves a band of 1e-7 either side of touching
                    // where both presence and absence are accepted, because rounding could decide
                    // it either way.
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
    // The loops visit each crossing in the range once and got holds each crossing once, so the
    // counts agree exactly when all delivered crossings were in range. Otherwise the search for
    // missing rhombi could not be relied on.
    if (expected_count != got.size()) {
        return fail("a rhombus whose crossing lies outside the brute-force range");
    }

    for (int sample = 0; sample < 300; ++sample) {
        const long double px = (random.uniform() * 2 - 1) * hw;
        const long double py = (random.uniform() * 2 - 1) * hh;
        // strictly counts the rhombi shrunk by 1e-9 of an edge that hold the point, loosely the
        // same rhombi enlarged by as much. A point well inside one rhombus scores 1 and 1, a hole
        // 0 and 0, and a double covering 2 and 2.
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

// Checks a finite patch, where everything can be counted. The right total, all crossings in range
// and none repeated together prove that each crossing was delivered once; position, index and key
// are then compared one by one, and the boundary, Euler and area totals test the whole shape.
testing::AssertionResult complete_patch_is_exact(const tiling::Multigrid &multigrid,
                                                 const tiling::Region &region)
{
    const tiling::PreparedGrid grid = tiling::prepare_grid(multigrid);
    const reference::Grid ref = reference::make_grid(multigrid);
    const std::vector<tiling::Rhombus> rhombi = generate_all(grid, region);
    // Held in 64 bits so that the counts multiplied from it below are computed in 64 bits too.
    const std::int64_t n = grid.families;
    const std::int64_t lines = region.patch.lines;
    const std::int64_t first = region.patch.first_line;
    // The clamped K values run from first to first + lines, and this is their middle: with first =
    // 0 and lines = 3 they run from 0 to 3 about 1.5.
    const long double centre = static_cast<long double>(first) + lines / 2.0L;
    const auto fail = [&](const std::string &what) {
        return testing::AssertionFailure() << what << " on " << describe(multigrid, region);
    };
    // Each pair of families crosses in lines x lines points: 5 families of 3 lines give 10 x 9 =
    // 90 rhombi.
    if (static_cast<std::int64_t>(rhombi.size()) != n * (n - 1) / 2 * lines * lines) {
        return fail("rhombus count " + std::to_string(rhombi.size()));
    }
    std::set<std::tuple<int, int, std::int64_t, std::int64_t>> crossings;
    std::map<std::pair<std::uint64_t, int>, int> edges; // (key of the start, family) -> sides seen
    std::set<std::uint64_t> vertices;
    long double area = 0;
    for (const tiling::Rhombus &rh : rhombi) {
        const int r = rh.family_r;
        const int s = rh.family_s;
        if (!(0 <= r && r < s && s < n) || rh.line_r < first || rh.line_r >= first + lines ||
            rh.line_s < first || rh.line_s >= first + lines) {
            return fail("crossing outside the patch");
        }
        if (!crossings.emplace(r, s, rh.line_r, rh.line_s).second) {
            return fail("crossing twice");
        }
        const reference::Rhombus expected =
            reference::rhombus(ref, r, rh.line_r, s, rh.line_s, true, first, first + lines, centre, 0, 0);
        const long double error =
            std::max(std::abs(rh.base.x - expected.base_x), std::abs(rh.base.y - expected.base_y));
        if (error > 1e-9L || rh.index != expected.index) {
            std::ostringstream out;
            out << "rhombus (" << r << " " << rh.line_r << ", " << s << " " << rh.line_s << ") at "
                << rh.base.x << "," << rh.base.y << " index " << rh.index << ", expected "
                << static_cast<double>(expected.base_x) << "," << static_cast<double>(expected.base_y)
                << " index " << expected.index;
            return fail(out.str());
        }
        std::uint64_t key = 0;
        for (std::int64_t k = 0; k < n; ++k) {
            // The key is the sum of K_k times the family's step, modulo 2^64. A negative K wraps
            // round on the cast, and the unsigned sum still comes out consistent, so equal
            // K-vectors give equal keys.
            key += static_cast<std::uint64_t>(expected.k_vector[static_cast<std::size_t>(k)]) *
                   grid.vertex_key_steps[static_cast<std::size_t>(k)];
        }
        if (key != rh.key) {
            return fail("vertex key");
        }
        const std::uint64_t step_r = grid.vertex_key_steps[static_cast<std::size_t>(r)];
        const std::uint64_t step_s = grid.vertex_key_steps[static_cast<std::size_t>(s)];
        for (std::uint64_t v : {key, key + step_r, key + step_s, key + step_r + step_s}) {
            vertices.insert(v);
        }
        // Bit 1: the rhombus lies on the positive side of the edge (as seen along the edge's
        // family's normal turned by the other edge), bit 2: on the negative side.
        const long double c = ref.cx[static_cast<std::size_t>(r)] * ref.cy[static_cast<std::size_t>(s)] -
                              ref.cy[static_cast<std::size_t>(r)] * ref.cx[static_cast<std::size_t>(s)];
        const int pos = c > 0 ? 1 : 2;
        const int neg = 3 - pos;
        for (const auto &[edge, bit] :
             {std::pair{std::pair{key, r}, pos}, std::pair{std::pair{key + step_s, r}, neg},
              std::pair{std::pair{key, s}, neg}, std::pair{std::pair{key + step_r, s}, pos}}) {
            int &seen = edges[edge];
            if ((seen & bit) != 0) {
                return fail("an edge with two rhombi on one side (overlap)");
            }
            seen |= bit;
        }
        // The edges are unit vectors, so the absolute cross product is the rhombus's area.
        area += std::abs(c);
    }
    std::int64_t boundary = 0;
    for (const auto &[edge, seen] : edges) {
        // Both bits set means a rhombus on each side; any other entry was seen from one side only
        // and lies on the outline.
        boundary += seen != 3 ? 1 : 0;
    }
    // The rhombi along one line form a strip that leaves the patch at two ends, each end being one
    // outline edge. With n x lines lines that makes 2 x 5 x 3 = 30 for 5 families of 3 lines.
    if (boundary != 2 * n * lines) {
        return fail("boundary edges " + std::to_string(boundary));
    }
    const std::int64_t euler = static_cast<std::int64_t>(vertices.size()) -
                               static_cast<std::int64_t>(edges.size()) +
                               static_cast<std::int64_t>(rhombi.size());
    if (euler != 1) {
        return fail("V - E + F = " + std::to_string(euler));
    }
    long double expected_area = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        for (std::int64_t j = i + 1; j < n; ++j) {
            // Each pair of families contributes lines x lines rhombi of the same area, the sine of
            // the angle between their directions. This sum starts from the angles and not from the
            // stored normals, so the comparison allows a relative 1e-9.
            expected_area +=
                std::abs(std::sin(ref.t[static_cast<std::size_t>(j)] - ref.t[static_cast<std::size_t>(i)]));
        }
    }
    expected_area *= static_cast<long double>(lines * lines);
    if (std::abs(area - expected_area) > 1e-9L * expected_area) {
        return fail("area");
    }
    return testing::AssertionSuccess();
}
