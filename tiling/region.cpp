// Regions: their origins and bounds, and their cutting into units of work.
#include "private/plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace tiling {

namespace {

constexpr double PIECE =
    16384; // crossings per unit, roughly: small enough to balance threads and stay in cache
constexpr double MAX_LINE = 0x1p40; // lines beyond this would lose the 1e-9 of a position

// The matrix is symmetric, so xy stands for both entries off the diagonal.
struct Matrix2 {
    long double xx, xy, yy;
};

// M = sum_k e_k e_k^T maps a grid-plane point x to sum_k (x·e_k) e_k.
Matrix2 grid_matrix(const PreparedGrid &grid)
{
    Matrix2 m{0, 0, 0};
    for (const Vec2 e : grid.normals) {
        m.xx += static_cast<long double>(e.x) * e.x;
        m.xy += static_cast<long double>(e.x) * e.y;
        m.yy += static_cast<long double>(e.y) * e.y;
    }
    return m;
}

// The grid-plane point whose unrounded image sum_k (x·e_k + g_k) e_k is the tiling-plane point t.
Vec2 grid_preimage(const PreparedGrid &grid, const Matrix2 &m, long double tx, long double ty)
{
    // The offsets' share of the image is taken off first, which leaves a purely linear system.
    for (int k = 0; k < grid.families; ++k) {
        const Vec2 e = grid.normals[static_cast<std::size_t>(k)];
        const long double g = grid.grid.offsets[static_cast<std::size_t>(k)];
        tx -= g * e.x;
        ty -= g * e.y;
    }
    // The system is solved by Cramer's rule. The determinant is positive as soon as two normals
    // are not parallel, so the division depends on the grid having such a pair.
    const long double det = m.xx * m.yy - m.xy * m.xy;
    return {static_cast<double>((m.yy * tx - m.xy * ty) / det),
            static_cast<double>((m.xx * ty - m.xy * tx) / det)};
}

long double dot(Vec2 p, Vec2 e)
{
    return static_cast<long double>(p.x) * e.x + static_cast<long double>(p.y) * e.y;
}

// The rounded value has to fit in 64 bits, because converting a larger one is undefined.
std::int64_t ceil_to_int(long double x)
{
    return static_cast<std::int64_t>(std::ceil(x));
}

std::int64_t floor_to_int(long double x)
{
    return static_cast<std::int64_t>(std::floor(x));
}

} // namespace

namespace detail {

namespace {

// A family's lines first..last, about `crossings` along each, cut into units of about PIECE crossings.
void add_lines(RegionPlan &plan, int r, std::int64_t first, std::int64_t last, double crossings)
{
    // The first unit is the number of units planned so far, so the order of the calls fixes the
    // numbering of the output.
    FamilyLines f{r, first, last, crossings, 1, 1, plan.units};
    // A long line is cut into pieces and short lines are grouped, never both. With 40000 crossings
    // a line makes 3 pieces, as 40000 / 16384 is 2.44 rounded up; with 100 crossings a unit takes
    // 16384 / 101 = 162 lines.
    if (crossings > PIECE) {
        f.pieces = static_cast<std::int64_t>(std::ceil(crossings / PIECE));
    } else {
        f.rows_per_unit = std::max<std::int64_t>(1, static_cast<std::int64_t>(PIECE / (crossings + 1)));
    }
    if (last >= first) {
        const auto row_units = static_cast<std::uint64_t>((last - first + f.rows_per_unit) / f.rows_per_unit);
        plan.units += row_units * static_cast<std::uint64_t>(f.pieces);
    }
    plan.families.push_back(f);
}

} // namespace

} // namespace detail

// Centres the range of lines on zero as nearly as whole numbers allow: 5 lines run from -2 to 2,
// and 4 lines from -2 to 1.
Region complete_patch(std::int64_t lines)
{
    Region region;
    region.kind = Region::Kind::complete_patch;
    region.patch.lines = lines;
    region.patch.first_line = -(lines / 2);
    return region;
}

Region cover_rect(double x0, double y0, double x1, double y1)
{
    Region region;
    region.kind = Region::Kind::cover_rect;
    region.rect = {x0, y0, x1, y1};
    return region;
}

// Returns an empty string for a usable region. Only the fields of the region's own kind are looked
// at, so the other kind's may hold anything.
std::string check_region(const Region &region)
{
    std::ostringstream out;
    if (region.kind == Region::Kind::complete_patch) {
        const CompletePatch &p = region.patch;
        if (p.lines < 1 || p.lines > MAX_LINE) {
            out << "lines " << p.lines << " not in 1.." << static_cast<std::int64_t>(MAX_LINE);
        } else if (std::abs(static_cast<double>(p.first_line)) > MAX_LINE) {
            out << "first line " << p.first_line << " beyond " << static_cast<std::int64_t>(MAX_LINE);
        }
        return out.str();
    }
    const CoverRect &r = region.rect;
    for (double v : {r.x0, r.y0, r.x1, r.y1}) {
        if (!std::isfinite(v) || std::abs(v) > MAX_LINE) {
            out << "rectangle coordinate " << v << " is not a finite value within " << MAX_LINE;
            return out.str();
        }
    }
    // Rectangles with equal or reversed edges are refused.
    if (!(r.x1 > r.x0) || !(r.y1 > r.y0)) {
        out << "empty rectangle [" << r.x0 << ", " << r.x1 << "] x [" << r.y0 << ", " << r.y1 << "]";
    }
    return out.str();
}

Vec2 region_origin(const PreparedGrid &grid, const Region &region)
{
    if (region.kind == Region::Kind::cover_rect) {
        const CoverRect &r = region.rect;
        return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
    }
    // K_k runs from first_line to first_line + lines, one value more than there are lines, and
    // this is the middle of that range. For lines -2 to 2 it is 0.5, not 0.
    const long double centre = static_cast<long double>(region.patch.first_line) + region.patch.lines / 2.0L;
    long double x = 0;
    long double y = 0;
    for (const Vec2 e : grid.normals) {
        x += centre * e.x;
        y += centre * e.y;
    }
    return {static_cast<double>(x), static_cast<double>(y)};
}

// The bounds are relative to region_origin, like the positions of the rhombi.
Bounds region_bounds(const PreparedGrid &grid, const Region &region)
{
    if (region.kind == Region::Kind::cover_rect) {
        double grow_x = 0;
        double grow_y = 0;
        for (int r = 0; r < grid.families; ++r) {
            for (int s = r + 1; s < grid.families; ++s) {
                const Vec2 a = grid.normals[static_cast<std::size_t>(r)];
                const Vec2 b = grid.normals[static_cast<std::size_t>(s)];
                // A rhombus that just touches the rectangle can stick out by the full extent of
                // its two sides, so the widest pair sets the allowance in each direction.
                grow_x = std::max(grow_x, std::abs(a.x) + std::abs(b.x));
                grow_y = std::max(grow_y, std::abs(a.y) + std::abs(b.y));
            }
        }
        const CoverRect &r = region.rect;
        const double hw = (r.x1 - r.x0) / 2;
        const double hh = (r.y1 - r.y0) / 2;
        return {-hw - grow_x, -hh - grow_y, hw + grow_x, hh + grow_y};
    }
    double hx = 0;
    double hy = 0;
    for (const Vec2 e : grid.normals) {
        hx += std::abs(e.x);
        hy += std::abs(e.y);
    }
    // In a patch each K_k is at most lines / 2 from the middle of its range, and the largest
    // offsets along every normal add up.
    const double half = static_cast<double>(region.patch.lines) / 2;
    return {-half * hx, -half * hy, half * hx, half * hy};
}

// Counts too large for the type become its maximum, as converting them would be undefined. An
// invalid region gives 0, because its plan is returned before any bound is set.
std::uint64_t rhombus_count_bound(const PreparedGrid &grid, const Region &region)
{
    const long double total = detail::plan_region(grid, region).rhombus_bound;
    const long double limit = static_cast<long double>(std::numeric_limits<std::uint64_t>::max());
    return total >= limit ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(total);
}

namespace detail {

// A complete patch has the same known lines in each family, while a cover first works out which
// lines can reach its rectangle. Both branches choose whole reference numbers and a residual that
// together reproduce the origin.
RegionPlan plan_region(const PreparedGrid &grid, const Region &region)
{
    RegionPlan plan;
    const int n = grid.families;
    plan.origin = region_origin(grid, region);
    plan.reference.resize(static_cast<std::size_t>(n));
    if (!check_region(region).empty()) {
        return plan; // no units: nothing to generate
    }
    if (region.kind == Region::Kind::complete_patch) {
        const CompletePatch &patch = region.patch;
        plan.clamp = true;
        plan.line_first = patch.first_line;
        plan.line_last = patch.first_line + patch.lines - 1;
        std::fill(plan.reference.begin(), plan.reference.end(), patch.first_line);
        // The residual is the origin minus the sum of first_line·e_k. The first_line terms cancel,
        // so only lines / 2 of each normal is summed, and a distant patch loses no digits here.
        long double rx = 0;
        long double ry = 0;
        for (const Vec2 e : grid.normals) {
            rx += e.x * (patch.lines / 2.0L);
            ry += e.y * (patch.lines / 2.0L);
        }
        plan.residual = {static_cast<double>(rx), static_cast<double>(ry)};
        plan.line_bound = std::max(std::abs(static_cast<double>(plan.line_first)),
                                   std::abs(static_cast<double>(plan.line_last))) +
                          2;
        const double lines = static_cast<double>(patch.lines);
        // The last family has no partner with a higher number, so it gets no units. Each line
        // meets every line of the other n - 1 families once.
        for (int r = 0; r + 1 < n; ++r) {
            add_lines(plan, r, plan.line_first, plan.line_last, (n - 1) * lines);
        }
        // Every pair of families crosses lines * lines times: 5 families of 10 lines give 10 * 100
        // = 1000 rhombi.
        plan.rhombus_bound = n * (n - 1) / 2.0 * lines * lines;
        return plan;
    }

    const CoverRect &rect = region.rect;
    const Matrix2 m = grid_matrix(grid);
    const Vec2 centre = grid_preimage(grid, m, plan.origin.x, plan.origin.y);
    long double rx = plan.origin.x;
    long double ry = plan.origin.y;
    for (int k = 0; k < n; ++k) {
        const Vec2 e = grid.normals[static_cast<std::size_t>(k)];
        // Rounding down at the rectangle's centre gives each family a reference close to the K
        // values found there, so the differences stay small however far out the rectangle lies.
        const std::int64_t ref =
            floor_to_int(dot(centre, e) + grid.grid.offsets[static_cast<std::size_t>(k)]);
        plan.reference[static_cast<std::size_t>(k)] = ref;
        rx -= static_cast<long double>(ref) * e.x;
        ry -= static_cast<long double>(ref) * e.y;
    }
    plan.residual = {static_cast<double>(rx), static_cast<double>(ry)};
    const double hw = (rect.x1 - rect.x0) / 2;
    const double hh = (rect.y1 - rect.y0) / 2;
    plan.rect = {-hw, -hh, hw, hh};

    // A rhombus lies within T(p) + sum_k [0, 1]·e_k of its crossing's unrounded image T(p), so only
    // crossings with T(p) in the rectangle moved back by that zonotope's box can reach the rectangle.
    double zx0 = 0, zx1 = 0, zy0 = 0, zy1 = 0;
    for (const Vec2 e : grid.normals) {
        zx0 += std::min(0.0, e.x);
        zx1 += std::max(0.0, e.x);
        zy0 += std::min(0.0, e.y);
        zy1 += std::max(0.0, e.y);
    }
    const double margin = 1e-6;
    // Moving the box back swaps its ends: the left limit gives way by the largest reach to the
    // right, zx1, and the right limit by the reach to the left, zx0, which is zero or negative.
    const long double bx0 = rect.x0 - zx1 - margin, bx1 = rect.x1 - zx0 + margin;
    const long double by0 = rect.y0 - zy1 - margin, by1 = rect.y1 - zy0 + margin;
    // The corners stay in order round the edge, which the area sum below relies on. A linear map
    // turns the rectangle into a parallelogram.
    plan.candidates = {grid_preimage(grid, m, bx0, by0), grid_preimage(grid, m, bx1, by0),
                       grid_preimage(grid, m, bx1, by1), grid_preimage(grid, m, bx0, by1)};
    for (int k = 0; k < n; ++k) {
        const Vec2 e = grid.normals[static_cast<std::size_t>(k)];
        for (const Vec2 p : plan.candidates) {
            const long double lambda = dot(p, e) + grid.grid.offsets[static_cast<std::size_t>(k)];
            // A family's line value is linear over the plane, so its largest size within the
            // parallelogram occurs at a corner.
            plan.line_bound = std::max(plan.line_bound, static_cast<double>(std::abs(lambda)) + 2);
        }
    }
    // The rhombus bound: each pair's crossings in the parallelogram, which hold about its area (in
    // the pair's coordinates) plus one per row and the longest row for the ends the sum over whole
    // rows can add to the area.
    for (int r = 0; r < n; ++r) {
        const Vec2 er = grid.normals[static_cast<std::size_t>(r)];
        const long double gr = grid.grid.offsets[static_cast<std::size_t>(r)];
        long double u0 = std::numeric_limits<long double>::max(), u1 = -u0;
        std::array<long double, 4> us{};
        for (std::size_t i = 0; i < 4; ++i) {
            us[i] = dot(plan.candidates[i], er);
            u0 = std::min(u0, us[i]);
            u1 = std::max(u1, us[i]);
        }
        // Line n lies at x·e_r = n - g_r, so the range of u is shifted by the offset and rounded
        // inwards to whole lines: -1.3 to 2.8 holds lines -1 to 2. The margin is applied before
        // rounding, where it can still bring in a line on the edge.
        const std::int64_t first = ceil_to_int(u0 + gr - SPAN_MARGIN * (1 + std::abs(u0)));
        const std::int64_t last = floor_to_int(u1 + gr + SPAN_MARGIN * (1 + std::abs(u1)));
        const double rows = static_cast<double>(std::max<std::int64_t>(0, last - first + 1));
        for (int s = r + 1; s < n; ++s) {
            const Vec2 es = grid.normals[static_cast<std::size_t>(s)];
            double longest = 0;
            long double area = 0;
            // The longest chord of a parallelogram in a given direction can be found through one
            // of its corners, so the four corner values are enough.
            for (std::size_t i = 0; i < 4; ++i) {
                double v0 = 0, v1 = 0;
                if (detail::row_span(plan.candidates, er, es, static_cast<double>(us[i]), v0, v1)) {
                    longest = std::max(longest, v1 - v0);
                }
                const Vec2 a = plan.candidates[i];
                const Vec2 b = plan.candidates[(i + 1) % 4];
                // The shoelace formula in the coordinates (x·e_r, x·e_s), where the pair's
                // crossings form a lattice with one point per unit of area. The sign depends on
                // the direction of travel, hence the absolute value below.
                area += (us[i] * dot(b, es) - us[(i + 1) % 4] * dot(a, es)) / 2;
            }
            plan.rhombus_bound +=
                static_cast<double>(std::abs(area)) * (1 + 1e-6) + 1.01 * rows + longest + 3;
        }
        // The last family takes part in pairs only as the second member, so it needs no units of
        // its own.
        if (r + 1 == n) {
            break;
        }
        // A line's crossings: its longest chord (the parameter along (-e_r.y, e_r.x)) times the
        // crossings per unit of length, sum_k |e_r x e_k|, and a line of each family at each end.
        const Vec2 fr{-er.y, er.x};
        double longest = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            double t0 = 0, t1 = 0;
            if (detail::row_span(plan.candidates, er, fr, static_cast<double>(us[i]), t0, t1)) {
                longest = std::max(longest, t1 - t0);
            }
        }
        double density = 0;
        for (const Vec2 e : grid.normals) {
            // The family itself adds zero, its normal being parallel to itself. For five regular
            // families the sum is about 3.08, so a chord of length 100 is taken to hold about 308
            // + 10 crossings.
            density += std::abs(er.x * e.y - er.y * e.x);
        }
        add_lines(plan, r, first, last, longest * density + 2 * n);
    }
    return plan;
}

// The index must be below plan.units. Finding the unit from its number alone lets workers claim
// units with nothing but a counter.
Unit unit_at(const RegionPlan &plan, std::uint64_t index)
{
    // The last family whose first unit is at or before index, skipping families without lines.
    auto it = std::upper_bound(plan.families.begin(), plan.families.end(), index,
                               [](std::uint64_t i, const FamilyLines &f) { return i < f.first_unit; });
    --it;
    while (it->row_last < it->row_first) {
        --it;
    }
    const std::uint64_t local = index - it->first_unit;
    const auto pieces = static_cast<std::uint64_t>(it->pieces);
    const std::int64_t first = it->row_first + static_cast<std::int64_t>(local / pieces) * it->rows_per_unit;
    return {&*it, first, std::min(it->row_last, first + it->rows_per_unit - 1),
            static_cast<std::int64_t>(local % pieces)};
}

} // namespace detail

} // namespace tiling
