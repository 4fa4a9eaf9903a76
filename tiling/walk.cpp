// The walk of one unit: for each crossing of line n_r of family r with line n_s of family s, the side
// of every other family's lines, decided without trusting a rounding.
//
// At the crossing, lambda_k = x·e_k + g_k = a_k·n_r + b_k·n_s + c_k (e_k = a_k·e_r + b_k·e_s). Its
// double value is trusted when it is farther from a whole number than `band`: twice a proven bound on
// its error against the exact lambda_k of the stored lines, plus SINGULAR_DISTANCE, so that every line
// that near is seen. Otherwise exact_side decides (private/side.h), the same way whichever of the
// triple's three crossings asks, so the rhombi fit.
#include "private/plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tiling::detail {

namespace {

struct Other {
    int k;
    double a, b, c, band;
    Vec2 e;
    std::int64_t reference;
    std::uint64_t step;
};

struct Tie {
    int family;
    std::int64_t line;
    std::int64_t side; // the K chosen for the family: line or line + 1
};

long double offset(const PreparedGrid &grid, int k)
{
    return grid.grid.offsets[static_cast<std::size_t>(k)];
}

// Half an ulp of a double, and of a long double (which may be a double).
constexpr long double UNIT_DOUBLE = 0x1p-53L;
constexpr long double UNIT_LONG = std::numeric_limits<long double>::epsilon() / 2;

// The coefficients of family k at the pair (r, s) and the band of their double evaluation for lines
// up to nmax in size. The cross products come within 2^-104 of their exact values, so the long double
// a and b are within 5 long-double units of the exact ratios, c within 10 units of its terms; rounding
// them to double adds one unit of a double; evaluating a·n_r + c + b·n_s in doubles rounds four times.
Other other_family(const PreparedGrid &grid, int r, int s, int k, double nmax)
{
    const long double crs = pair_cross_long(grid, r, s);
    const long double a = pair_cross_long(grid, k, s) / crs;
    const long double b = pair_cross_long(grid, r, k) / crs;
    const long double gr = offset(grid, r);
    const long double gs = offset(grid, s);
    const long double gk = offset(grid, k);
    const long double c = gk - a * gr - b * gs;
    const auto ad = static_cast<double>(a);
    const auto bd = static_cast<double>(b);
    const auto cd = static_cast<double>(c);
    const long double ea = (UNIT_DOUBLE + 6 * UNIT_LONG) * std::abs(a);
    const long double eb = (UNIT_DOUBLE + 6 * UNIT_LONG) * std::abs(b);
    const long double ec_long = 10 * UNIT_LONG * (std::abs(gk) + std::abs(a * gr) + std::abs(b * gs));
    const long double ec = UNIT_DOUBLE * (std::abs(c) + ec_long) + ec_long;
    const long double magnitude = std::abs(ad) * nmax + std::abs(bd) * nmax + std::abs(cd);
    const long double error = (ea + eb) * nmax + ec + 4.1L * UNIT_DOUBLE * magnitude;
    // 2^-50: the rounding of ceil(lambda) - lambda and of 1 - band.
    const long double band = 2 * error + 0x1p-50L + SINGULAR_DISTANCE;
    return {k, ad, bd, cd, static_cast<double>(band), grid.normals[static_cast<std::size_t>(k)], 0, 0};
}

// Separating axis test of the rhombus base + [0,1]·er + [0,1]·es against the rectangle; touching counts.
bool meets_rect(const CoverRect &rect, Vec2 base, Vec2 er, Vec2 es)
{
    constexpr double TOUCH = 1e-9;
    const double x0 = base.x + std::min(0.0, er.x) + std::min(0.0, es.x);
    const double x1 = base.x + std::max(0.0, er.x) + std::max(0.0, es.x);
    const double y0 = base.y + std::min(0.0, er.y) + std::min(0.0, es.y);
    const double y1 = base.y + std::max(0.0, er.y) + std::max(0.0, es.y);
    if (x1 < rect.x0 - TOUCH || x0 > rect.x1 + TOUCH || y1 < rect.y0 - TOUCH || y0 > rect.y1 + TOUCH) {
        return false;
    }
    const double cx = (rect.x0 + rect.x1) / 2;
    const double cy = (rect.y0 + rect.y1) / 2;
    const double hw = (rect.x1 - rect.x0) / 2;
    const double hh = (rect.y1 - rect.y0) / 2;
    for (const auto &[side, other] : {std::pair{er, es}, std::pair{es, er}}) {
        const Vec2 axis{-side.y, side.x}; // along this axis the rhombus spans base + [0, 1]·other
        const double p0 = base.x * axis.x + base.y * axis.y;
        const double p1 = p0 + other.x * axis.x + other.y * axis.y;
        const double centre = cx * axis.x + cy * axis.y;
        const double half = hw * std::abs(axis.x) + hh * std::abs(axis.y);
        if (std::max(p0, p1) < centre - half - TOUCH || std::min(p0, p1) > centre + half + TOUCH) {
            return false;
        }
    }
    return true;
}

// The point where the lines of the crossing and its ties meet, with its 2m-gon's centre: every line
// through the point at its half step from the rhombus's base.
SingularPoint singular_point(const PreparedGrid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s,
                             Vec2 base, const Tie *ties, int tie_count)
{
    SingularPoint point;
    point.position = crossing_point(grid, r, s, static_cast<double>(n_r), static_cast<double>(n_s));
    point.lines.push_back({r, n_r});
    point.lines.push_back({s, n_s});
    const Vec2 er = grid.normals[static_cast<std::size_t>(r)];
    const Vec2 es = grid.normals[static_cast<std::size_t>(s)];
    double cx = base.x + 0.5 * (er.x + es.x);
    double cy = base.y + 0.5 * (er.y + es.y);
    for (int t = 0; t < tie_count; ++t) {
        const Tie &tie = ties[t];
        point.lines.push_back({tie.family, tie.line});
        const Vec2 e = grid.normals[static_cast<std::size_t>(tie.family)];
        const double shift = static_cast<double>(tie.line - tie.side) + 0.5;
        cx += shift * e.x;
        cy += shift * e.y;
    }
    std::sort(point.lines.begin(), point.lines.end(),
              [](const SingularLine &x, const SingularLine &y) { return x.family < y.family; });
    point.tiling_position = {cx, cy};
    return point;
}

// Separating axis test of a singular point's 2m-gon (the zonotope of its lines' edge vectors around
// its centre) against the rectangle; touching counts, as for a rhombus.
bool polygon_meets_rect(const PreparedGrid &grid, const CoverRect &rect, const SingularPoint &point)
{
    constexpr double TOUCH = 1e-9;
    const double hw = (rect.x1 - rect.x0) / 2;
    const double hh = (rect.y1 - rect.y0) / 2;
    const double cx = point.tiling_position.x - (rect.x0 + rect.x1) / 2;
    const double cy = point.tiling_position.y - (rect.y0 + rect.y1) / 2;
    const auto separated = [&](Vec2 axis) {
        double half = 0;
        for (const SingularLine &l : point.lines) {
            const Vec2 e = grid.normals[static_cast<std::size_t>(l.family)];
            half += 0.5 * std::abs(e.x * axis.x + e.y * axis.y);
        }
        const double reach = half + hw * std::abs(axis.x) + hh * std::abs(axis.y);
        return std::abs(cx * axis.x + cy * axis.y) > reach + TOUCH;
    };
    if (separated({1, 0}) || separated({0, 1})) {
        return false;
    }
    for (const SingularLine &l : point.lines) {
        const Vec2 e = grid.normals[static_cast<std::size_t>(l.family)];
        if (separated({-e.y, e.x})) {
            return false;
        }
    }
    return true;
}

} // namespace

// The range of v = x·e_s over the grid-plane parallelogram's points with x·e_r = u.
bool row_span(const std::array<Vec2, 4> &polygon, Vec2 er, Vec2 es, double u, double &v0, double &v1)
{
    v0 = 1e300;
    v1 = -1e300;
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = polygon[static_cast<std::size_t>(i)];
        const Vec2 q = polygon[static_cast<std::size_t>((i + 1) % 4)];
        const double pu = p.x * er.x + p.y * er.y;
        const double qu = q.x * er.x + q.y * er.y;
        const double pv = p.x * es.x + p.y * es.y;
        const double qv = q.x * es.x + q.y * es.y;
        if ((pu <= u && u <= qu) || (qu <= u && u <= pu)) {
            const double t = pu == qu ? 0.0 : (u - pu) / (qu - pu);
            const double v = pv + t * (qv - pv);
            v0 = std::min({v0, v, pu == qu ? qv : v});
            v1 = std::max({v1, v, pu == qu ? qv : v});
        }
    }
    return v0 <= v1;
}

void walk_unit(const PreparedGrid &grid, const RegionPlan &plan, const Unit &unit,
               std::vector<Rhombus> &batch, std::vector<SingularPoint> &singular, SideCounts &counts,
               const Flush &flush)
{
    const int r = unit.pair->r;
    const int s = unit.pair->s;
    const int n = grid.families;
    const Vec2 er = grid.normals[static_cast<std::size_t>(r)];
    const Vec2 es = grid.normals[static_cast<std::size_t>(s)];
    std::vector<Other> others;
    others.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        if (k == r || k == s) {
            continue;
        }
        Other o = other_family(grid, r, s, k, plan.line_bound);
        o.reference = plan.reference[static_cast<std::size_t>(k)];
        o.step = grid.vertex_key_steps[static_cast<std::size_t>(k)];
        others.push_back(o);
    }
    const std::int64_t ref_r = plan.reference[static_cast<std::size_t>(r)];
    const std::int64_t ref_s = plan.reference[static_cast<std::size_t>(s)];
    const std::uint64_t step_r = grid.vertex_key_steps[static_cast<std::size_t>(r)];
    const std::uint64_t step_s = grid.vertex_key_steps[static_cast<std::size_t>(s)];
    const bool cover = !plan.clamp;
    std::vector<double> row_c(others.size());
    std::vector<Tie> ties(others.size());

    for (std::int64_t n_r = unit.row_first; n_r <= unit.row_last; ++n_r) {
        std::int64_t first = plan.line_first;
        std::int64_t last = plan.line_last;
        if (cover) {
            double v0 = 0;
            double v1 = 0;
            const double u = static_cast<double>(static_cast<long double>(n_r) - offset(grid, r));
            if (!row_span(plan.candidates, er, es, u, v0, v1)) {
                continue;
            }
            const double gs = grid.grid.offsets[static_cast<std::size_t>(s)];
            first = static_cast<std::int64_t>(std::ceil(v0 + gs - 1e-7 * (1 + std::abs(v0))));
            last = static_cast<std::int64_t>(std::floor(v1 + gs + 1e-7 * (1 + std::abs(v1))));
        }
        first += unit.column_skip;
        last = std::min(last, first + unit.columns - 1);
        if (last >= first) {
            counts.tests += static_cast<std::uint64_t>(last - first + 1) * others.size();
        }
        for (std::size_t i = 0; i < others.size(); ++i) {
            row_c[i] = others[i].a * static_cast<double>(n_r) + others[i].c;
        }
        const double row_x = static_cast<double>(n_r - ref_r) * er.x - plan.residual.x;
        const double row_y = static_cast<double>(n_r - ref_r) * er.y - plan.residual.y;
        for (std::int64_t n_s = first; n_s <= last; ++n_s) {
            double bx = row_x + static_cast<double>(n_s - ref_s) * es.x;
            double by = row_y + static_cast<double>(n_s - ref_s) * es.y;
            std::int64_t index = n_r + n_s;
            std::uint64_t key =
                static_cast<std::uint64_t>(n_r) * step_r + static_cast<std::uint64_t>(n_s) * step_s;
            int tie_count = 0;
            for (std::size_t i = 0; i < others.size(); ++i) {
                const Other &o = others[i];
                const double lambda = row_c[i] + o.b * static_cast<double>(n_s);
                std::int64_t kk = static_cast<std::int64_t>(lambda); // toward zero, then up to the ceiling
                if (static_cast<double>(kk) < lambda) {
                    ++kk;
                }
                const double up = static_cast<double>(kk) - lambda; // in [0, 1)
                if (up <= o.band || up >= 1 - o.band) {
                    const Side side = exact_side(grid, r, n_r, s, n_s, o.k, counts);
                    kk = side.k;
                    // A complete patch's lines stop at its edges: lines beyond are not there to meet.
                    if (side.near &&
                        (!plan.clamp || (side.line >= plan.line_first && side.line <= plan.line_last))) {
                        ties[static_cast<std::size_t>(tie_count++)] = {o.k, side.line, side.k};
                    }
                }
                if (plan.clamp) {
                    kk = std::clamp(kk, plan.line_first, plan.line_last + 1);
                }
                const double d = static_cast<double>(kk - o.reference);
                bx += d * o.e.x;
                by += d * o.e.y;
                index += kk;
                key += static_cast<std::uint64_t>(kk) * o.step;
            }
            const Vec2 base{bx, by};
            // Reported from the crossing of its two lowest families, which is a candidate whenever any
            // of the point's rhombi is: they all share the crossing's image.
            if (tie_count > 0 && std::all_of(ties.begin(), ties.begin() + tie_count,
                                             [&](const Tie &t) { return t.family > s; })) {
                SingularPoint point = singular_point(grid, r, n_r, s, n_s, base, ties.data(), tie_count);
                if (!cover || polygon_meets_rect(grid, plan.rect, point)) {
                    singular.push_back(std::move(point));
                }
            }
            if (cover && !meets_rect(plan.rect, base, er, es)) {
                continue;
            }
            batch.push_back({base, n_r, n_s, index, key, static_cast<std::int16_t>(r),
                             static_cast<std::int16_t>(s), tie_count > 0});
            if (flush && batch.size() >= BATCH) {
                flush(batch);
                batch.clear();
            }
        }
    }
    if (flush && !batch.empty()) {
        flush(batch);
        batch.clear();
    }
}

} // namespace tiling::detail
