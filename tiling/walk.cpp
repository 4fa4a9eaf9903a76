// The walk of one unit: each line of family r followed from crossing to crossing, with every other
// family's lines, in their order along it. Between two crossings the K-vector is fixed; at a crossing
// with line m of family k, K_k steps from m to m + 1 or back, so a rhombus costs a few additions,
// whatever the number of families. Each crossing with a family s > r is a rhombus, its base the
// K-vector with K_s = its line.
//
// The order of the crossings is that of the exact side decisions (private/side.h): crossing x (with
// family s) comes before crossing y (line m of family k) exactly when the side of x against line m
// says so. The line's parameter t of each crossing is computed in double with a proven error bound,
// and the crossings are sorted by it; where two crossings lie closer than their bounds plus
// SINGULAR_DISTANCE, the run of such crossings is ordered by line_side itself and their near lines are
// found. So every K-vector is the one the exact side decisions give, crossing by crossing.
//
// Positions: the base is kept as a running sum of the steps, recomputed from the K-vector often enough
// that its rounding never gathers beyond 2^-32 of an edge.
//
// Up to DIRECT_MAX_FAMILIES a line's rhombi come from the direct way instead (private/direct.h): each
// crossing's K-vector evaluated, four at a time, with the same exact decisions.
#include "private/direct.h"
#include "private/plan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace tiling::detail {

namespace {

struct Tie {
    int family;
    std::int64_t line;
    std::int64_t side; // the K chosen for the family: line or line + 1
};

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
    if (x0 >= rect.x0 && x1 <= rect.x1 && y0 >= rect.y0 && y1 <= rect.y1) {
        return true; // inside: most of a large cover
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

// The bases whose rhombus (of edges er, es) lies inside the rectangle with room to spare, so it meets
// it whatever meets_rect's roundings: most of a large cover's, accepted without the full test.
struct Inside {
    double x0, y0, x1, y1;
    bool holds(Vec2 base) const
    {
        return base.x >= x0 && base.x <= x1 && base.y >= y0 && base.y <= y1;
    }
};

Inside inside_rect(const CoverRect &rect, Vec2 er, Vec2 es)
{
    constexpr double ROOM = 1e-9;
    return {rect.x0 - std::min(0.0, er.x) - std::min(0.0, es.x) + ROOM,
            rect.y0 - std::min(0.0, er.y) - std::min(0.0, es.y) + ROOM,
            rect.x1 - std::max(0.0, er.x) - std::max(0.0, es.x) - ROOM,
            rect.y1 - std::max(0.0, er.y) - std::max(0.0, es.y) - ROOM};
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

// One family along the line being walked: its crossings at t = ((m - whole) - fraction)·spacing,
// relative to the piece's own origin.
struct Family {
    double spacing;
    double fraction;
    std::int64_t whole;
    double band;                        // bound on the error of t, plus the zone where line_side is needed
    std::int64_t first, last;           // the lines walked
    std::int64_t emit_first, emit_last; // the lines whose crossings are this piece's rhombi
};

// One crossing's step of the running state, and where the base lies for a rhombus there: before
// the crossing when lambda grows along the line, after it when lambda falls.
struct Step {
    double dx, dy;
    std::uint64_t dkey;
    std::int64_t dir;
    std::int64_t dindex; // the vertex index's change: dir times the family's star sign
    double ex, ey;
    std::int64_t eindex;
    std::uint64_t ekey;
    std::int64_t eline;
    std::int64_t emit_first;
    std::uint64_t emit_count; // lines emit_first .. emit_first + emit_count - 1
};

// Two doubles added at once (the same roundings as one at a time), and the pair at two neighbouring
// fields.
using Pair = double __attribute__((vector_size(16)));

Pair load_pair(const double *first)
{
    Pair p;
    std::memcpy(&p, first, sizeof p);
    return p;
}

// Reused from unit to unit (a worker's WalkScratch): one line piece's crossings.
struct Scratch {
    std::vector<double> t_by_family;
    std::vector<std::uint32_t> bucket;
    std::vector<std::uint32_t> counts;
    std::vector<double> t;
    std::vector<std::uint8_t> family;
    std::vector<Family> families;
    std::vector<Step> steps;
    std::vector<std::int64_t> k;
    std::vector<std::int64_t> next;
    std::vector<std::pair<std::size_t, std::int64_t>> members; // (position, line)
    std::vector<Tie> ties;
    // The rhombi walked and not yet handed on; room for a batch and one more piece.
    std::unique_ptr<Rhombus[]> out;
    std::size_t out_capacity = 0;
    std::size_t out_size = 0;
};

// What a line of family r needs of family k whatever the line: lambda_k at the point x of the line
// with x·(-e_r.y, e_r.x) = t is u·dot + g + t·slope for u = n_r - g_r.
struct Coefficients {
    double dot, slope, spacing, offset;
    double zone; // SINGULAR_DISTANCE along the line
};

// A line's per-family tables, reused from unit to unit by a worker like Scratch: refilled for every
// unit, never reallocated once grown, so a small region does not pay for allocation.
struct FamilyTables {
    std::vector<Coefficients> coefficients;
    std::vector<Inside> insides;     // cover: for each family
    std::vector<PairFamilies> pairs; // direct: for each s > r
    std::vector<PairTerm> terms;     // direct: every pair's families
    std::vector<double> row_c;
};

class LineWalk {
  public:
    LineWalk(const PreparedGrid &grid, const RegionPlan &plan, int r, std::vector<Rhombus> &batch,
             std::vector<SingularPoint> &singular, SideCounts &counts, const Flush &flush, Scratch &scratch,
             FamilyTables &tables);

    void walk(std::int64_t n_r, std::int64_t piece, std::int64_t pieces);
    void deliver();
    void make_room(std::size_t more);

  private:
    bool prepare(std::int64_t n_r, std::int64_t piece, std::int64_t pieces);
    void sort_crossings();
    void resync();
    void emit(int s, std::int64_t line, const Step &step, const Tie *ties, int tie_count);
    std::size_t walk_cluster(std::size_t first);
    template <bool COVER> void walk_crossings();
    void walk_direct();
    void direct_crossing(int s, std::int64_t n_s, const PairFamilies &p, const PairTerm *terms,
                         const double *row_c, double row_x, double row_y);

    const PreparedGrid &grid_;
    const RegionPlan &plan_;
    const int r_;
    const int n_;
    std::vector<Rhombus> &batch_;
    std::vector<SingularPoint> &singular_;
    SideCounts &counts_;
    const Flush &flush_;
    Scratch &s_;
    const Vec2 er_, fr_;
    std::vector<Coefficients> &coefficients_;
    std::vector<Inside> &insides_;
    bool direct_ = false;
    std::vector<PairFamilies> &pairs_;
    std::vector<PairTerm> &terms_;
    std::vector<double> &row_c_;
    int resync_ = 64; // crossings between recomputations of the position

    // The line being walked.
    std::int64_t n_r_ = 0;
    double cluster_gap_ = 0; // crossings closer than this are ordered by line_side
    double reach_ = 0;       // every crossing's computed t lies within this of the piece's origin
    std::size_t count_ = 0;
    // The running state.
    double bx_ = 0, by_ = 0;
    std::int64_t index_ = 0;
    std::uint64_t key_ = 0;
};

// floor(x) for |x| < 2^62 without touching the rounding mode.
std::int64_t floor_int(double x)
{
    auto i = static_cast<std::int64_t>(x);
    return static_cast<double>(i) > x ? i - 1 : i;
}

std::int64_t ceil_int(double x)
{
    auto i = static_cast<std::int64_t>(x);
    return static_cast<double>(i) < x ? i + 1 : i;
}

LineWalk::LineWalk(const PreparedGrid &grid, const RegionPlan &plan, int r, std::vector<Rhombus> &batch,
                   std::vector<SingularPoint> &singular, SideCounts &counts, const Flush &flush,
                   Scratch &scratch, FamilyTables &tables)
    : grid_(grid), plan_(plan), r_(r), n_(grid.families), batch_(batch), singular_(singular), counts_(counts),
      flush_(flush), s_(scratch), er_(grid.normals[static_cast<std::size_t>(r)]), fr_{-er_.y, er_.x},
      coefficients_(tables.coefficients), insides_(tables.insides), pairs_(tables.pairs),
      terms_(tables.terms), row_c_(tables.row_c)
{
    s_.families.resize(static_cast<std::size_t>(n_));
    s_.steps.resize(static_cast<std::size_t>(n_));
    s_.k.resize(static_cast<std::size_t>(n_));
    coefficients_.resize(static_cast<std::size_t>(n_));
    const long double q = static_cast<long double>(er_.x) * er_.x + static_cast<long double>(er_.y) * er_.y;
    for (int k = 0; k < n_; ++k) {
        const auto uk = static_cast<std::size_t>(k);
        Step &step = s_.steps[uk];
        if (k == r_) {
            coefficients_[uk] = {};
            step = {};
            continue;
        }
        const Vec2 e = grid.normals[uk];
        const long double slope = pair_cross_long(grid, r_, k) / q;
        const long double dot =
            (static_cast<long double>(er_.x) * e.x + static_cast<long double>(er_.y) * e.y) / q;
        const double spacing = static_cast<double>(1 / slope);
        coefficients_[uk] = {static_cast<double>(dot), static_cast<double>(slope), spacing,
                             grid.grid.offsets[uk], SINGULAR_DISTANCE * std::abs(spacing) * 1.01};
        const int dir = slope > 0 ? 1 : -1;
        const std::uint64_t key_step = grid.vertex_key_steps[uk];
        step.dir = dir;
        step.dx = dir * e.x;
        step.dy = dir * e.y;
        step.dkey = dir > 0 ? key_step : 0 - key_step;
        step.ex = dir > 0 ? 0.0 : step.dx;
        step.ey = dir > 0 ? 0.0 : step.dy;
        step.dindex = grid.star_signs.empty() ? 0 : dir * grid.star_signs[uk];
        step.eindex = dir > 0 ? 0 : step.dindex;
        step.ekey = dir > 0 ? 0 : step.dkey;
        step.eline = dir > 0 ? 0 : -1;
    }
    insides_.clear();
    for (int k = 0; k < n_; ++k) {
        insides_.push_back(inside_rect(plan.rect, er_, grid.normals[static_cast<std::size_t>(k)]));
    }
    direct_ = n_ <= DIRECT_MAX_FAMILIES;
    if (direct_) {
        pairs_.resize(static_cast<std::size_t>(n_));
        terms_.clear();
        for (int s = r_ + 1; s < n_; ++s) {
            PairFamilies &p = pairs_[static_cast<std::size_t>(s)];
            p = {terms_.size(), 0, 0};
            for (int k = 0; k < n_; ++k) {
                if (k != r_ && k != s) {
                    add_family(terms_, p, grid, plan, r_, s, k);
                }
            }
        }
    }
    // Between recomputations the position gathers one rounding per crossing: at most 2^21 units in the
    // last place of the region's extent, 2^-32 of an edge.
    const Bounds bounds =
        plan.clamp ? Bounds{0, 0, 0, 0} : Bounds{plan.rect.x0, plan.rect.y0, plan.rect.x1, plan.rect.y1};
    double extent = 4;
    for (const Vec2 e : grid.normals) {
        extent += plan.clamp ? (std::abs(e.x) + std::abs(e.y)) *
                                   (static_cast<double>(plan.line_last - plan.line_first) + 2)
                             : std::abs(e.x) + std::abs(e.y);
    }
    extent += std::max({std::abs(bounds.x0), std::abs(bounds.x1), std::abs(bounds.y0), std::abs(bounds.y1)});
    resync_ = static_cast<int>(std::clamp(0x1p21 / extent, 8.0, 64.0 + 4.0 * n_));
}

// The line's piece: its families' crossings, the lines it walks and emits, its starting state. All in
// double: the bounds below cover every rounding, and are far below the crossings' spacing.
bool LineWalk::prepare(std::int64_t n_r, std::int64_t piece, std::int64_t pieces)
{
    n_r_ = n_r;
    const double u = static_cast<double>(n_r) - grid_.grid.offsets[static_cast<std::size_t>(r_)];
    const bool cover = !plan_.clamp;
    // The line's extent: a patch's crossings with its first and last lines, or a cover's chord of the
    // candidate parallelogram.
    double t0 = std::numeric_limits<double>::max();
    double t1 = -t0;
    if (cover) {
        if (!row_span(plan_.candidates, er_, fr_, u, t0, t1)) {
            return false;
        }
        constexpr double margin = static_cast<double>(SPAN_MARGIN);
        t0 -= margin * (1 + std::abs(t0));
        t1 += margin * (1 + std::abs(t1));
    } else {
        for (int k = 0; k < n_; ++k) {
            if (k == r_) {
                continue;
            }
            const Coefficients &c = coefficients_[static_cast<std::size_t>(k)];
            const double at_zero = u * c.dot + c.offset;
            for (const std::int64_t m : {plan_.line_first, plan_.line_last}) {
                const double t = (static_cast<double>(m) - at_zero) * c.spacing;
                t0 = std::min(t0, t);
                t1 = std::max(t1, t);
            }
        }
    }
    // Piece boundaries are the same expression of the line alone in both units that share them.
    const double ta = t0 + (t1 - t0) * static_cast<double>(piece) / static_cast<double>(pieces);
    const double tb = t0 + (t1 - t0) * static_cast<double>(piece + 1) / static_cast<double>(pieces);
    const double centre = (ta + tb) / 2;
    const double half = (tb - ta) / 2;
    const bool open_start = piece == 0 && !cover;
    const bool open_end = piece + 1 == pieces && !cover;

    // Error of a computed t against the stored lines: lambda at the piece's origin, u·dot + g +
    // centre·slope, within 2^-49 of its terms (the long double coefficients rounded to double, three
    // roundings, and the cross product's own rounding, 2^-62 absolute, through the slope), times the
    // spacing; and the spacing's and t's own roundings, relative to t.
    double max_band = 0;
    double reach = half + 2;
    for (int pass = 0; pass < 2; ++pass) {
        max_band = 0;
        for (int k = 0; k < n_; ++k) {
            if (k == r_) {
                continue;
            }
            const Coefficients &c = coefficients_[static_cast<std::size_t>(k)];
            const double spacing = std::abs(c.spacing);
            const double size =
                std::abs(u) + std::abs(c.offset) + std::abs(centre) * (std::abs(c.slope) + 0x1p-10);
            const double error =
                spacing * 0x1p-49 * size + (reach + 2 * spacing) * (0x1p-50 + 0x1p-60 * spacing);
            Family &f = s_.families[static_cast<std::size_t>(k)];
            f.band = 2 * error + c.zone;
            max_band = std::max(max_band, f.band);
        }
        reach = half + 4 * max_band + 2;
    }
    const double guard = 4 * max_band + 1e-9;
    cluster_gap_ = 2 * max_band;
    double widest = 0;
    for (const Coefficients &c : coefficients_) {
        widest = std::max(widest, std::abs(c.spacing));
    }
    reach_ = (half + guard + 3 * widest + 1) * (1 + 0x1p-40);

    count_ = 0;
    for (int k = 0; k < n_; ++k) {
        Family &f = s_.families[static_cast<std::size_t>(k)];
        Step &step = s_.steps[static_cast<std::size_t>(k)];
        if (k == r_) {
            s_.k[static_cast<std::size_t>(k)] = n_r;
            f.first = 1;
            f.last = 0;
            continue;
        }
        const Coefficients &c = coefficients_[static_cast<std::size_t>(k)];
        const int dir = step.dir;
        const double at_zero = u * c.dot + c.offset; // lambda at t = 0: the same for every piece
        const double at_centre = at_zero + centre * c.slope;
        f.whole = floor_int(at_centre);
        f.fraction = at_centre - static_cast<double>(f.whole); // exact
        f.spacing = c.spacing;
        const double reach_lambda = (half + guard) * std::abs(c.slope);
        std::int64_t first = floor_int(at_centre - reach_lambda) - 1;
        std::int64_t last = ceil_int(at_centre + reach_lambda) + 1;
        // K_k before the first crossing walked: every line behind it passed.
        std::int64_t start = dir > 0 ? first : last + 1;
        if (plan_.clamp) {
            start = std::clamp(start, plan_.line_first, plan_.line_last + 1);
            first = std::max(first, plan_.line_first);
            last = std::min(last, plan_.line_last);
        }
        f.first = first;
        f.last = last;
        s_.k[static_cast<std::size_t>(k)] = start;
        if (last >= first) {
            count_ += static_cast<std::size_t>(last - first + 1);
        }
        // The rhombi of this piece: the crossings between its boundaries, by one expression of the
        // line alone, so two pieces meeting at a boundary share no crossing and miss none.
        f.emit_first = 1;
        f.emit_last = 0;
        if (k > r_) {
            const auto boundary = [&](double t) {
                const double l = at_zero + t * c.slope;
                return dir > 0 ? ceil_int(l) : floor_int(l) + 1;
            };
            const bool open_lo = dir > 0 ? open_start : open_end;
            const bool open_hi = dir > 0 ? open_end : open_start;
            std::int64_t lo = open_lo ? plan_.line_first : boundary(dir > 0 ? ta : tb);
            std::int64_t hi = open_hi ? plan_.line_last : boundary(dir > 0 ? tb : ta) - 1;
            if (plan_.clamp) {
                lo = std::max(lo, plan_.line_first);
                hi = std::min(hi, plan_.line_last);
            }
            f.emit_first = lo;
            f.emit_last = hi;
        }
        step.emit_first = f.emit_first;
        step.emit_count =
            f.emit_last >= f.emit_first ? static_cast<std::uint64_t>(f.emit_last - f.emit_first) + 1 : 0;
    }
    return count_ > 0;
}

// The crossings by their computed t: a counting sort into about two buckets per crossing, then
// insertion to order each bucket. Crossings of one family come in the order of their lines.
//
// The buckets follow the crossings' density along the piece: a patch's line meets every family near
// its middle but only the families nearly parallel to it far out, so equal buckets would crowd the
// middle and leave the insertion long runs to move. The piece is cut into equal cells (up to
// MAX_CELLS, about one per eight crossings), each given two buckets per crossing expected in it (each
// family's crossings lie evenly over its range), the bucket growing linearly with t within a cell.
// Which bucket a crossing takes never decides the order (the insertion sorts whatever the buckets
// leave), only how much there is to sort.
void LineWalk::sort_crossings()
{
    Scratch &s = s_;
    s.t_by_family.resize(count_);
    s.bucket.resize(count_);
    s.t.resize(count_ + 1);
    s.family.resize(count_ + 1);
    // Every computed t lies within reach_ of the piece's origin (its guard and a line of each family
    // either side); one beyond it by a rounding goes to an end cell, and the insertion orders it.
    // A cover's line runs through the candidate parallelogram, which every family crosses from side
    // to side: its crossings lie evenly along it, and one cell does.
    constexpr std::size_t MAX_CELLS = 64;
    const int cells = plan_.clamp ? static_cast<int>(std::clamp<std::size_t>(count_ / 8, 1, MAX_CELLS)) : 1;
    const double lo = -reach_;
    const double width = 2 * reach_ / cells;
    const double per_width = cells / (2 * reach_);
    const auto cell_of = [&](double t) {
        return static_cast<int>(std::min(std::max((t - lo) * per_width, 0.0), cells - 0.5));
    };
    // Crossings expected in each cell: a family's partial cells at its ends, its whole cells in
    // between through the running sum of `whole`.
    double expected[MAX_CELLS];
    double whole[MAX_CELLS + 1];
    std::fill_n(whole, cells + 1, 0.0);
    if (cells == 1) {
        expected[0] = static_cast<double>(count_);
    } else {
        std::fill_n(expected, cells, 0.0);
        for (int k = 0; k < n_; ++k) {
            const Family &f = s.families[static_cast<std::size_t>(k)];
            if (f.last < f.first) {
                continue;
            }
            const double ta = (static_cast<double>(f.first - f.whole) - f.fraction) * f.spacing;
            const double tb = (static_cast<double>(f.last - f.whole) - f.fraction) * f.spacing;
            const double t0 = std::min(ta, tb);
            const double t1 = std::max(ta, tb);
            const int a = cell_of(t0);
            const int b = cell_of(t1);
            const double density = 1 / std::abs(f.spacing);
            if (a == b) {
                expected[a] += static_cast<double>(f.last - f.first + 1);
                continue;
            }
            expected[a] += (lo + (a + 1) * width - t0) * density + 0.5;
            expected[b] += (t1 - (lo + b * width)) * density + 0.5;
            whole[a + 1] += density * width;
            whole[b] -= density * width;
        }
    }
    double offset[MAX_CELLS], slope[MAX_CELLS];
    double running = 0;
    std::size_t buckets = 0;
    for (int c = 0; c < cells; ++c) {
        running += whole[c];
        const auto in_cell = static_cast<std::size_t>(2 * std::max(0.0, expected[c] + running)) + 1;
        slope[c] = static_cast<double>(in_cell) * per_width;
        offset[c] = static_cast<double>(buckets) - (lo + c * width) * slope[c];
        buckets += in_cell;
    }
    const double top = static_cast<double>(buckets - 1);
    s.counts.assign(buckets + 1, 0);
    std::uint32_t *counts = s.counts.data();
    std::uint32_t *bucket = s.bucket.data();
    double *by_family = s.t_by_family.data();
    for (int k = 0; k < n_; ++k) {
        const Family &f = s.families[static_cast<std::size_t>(k)];
        if (f.last < f.first) {
            continue;
        }
        const auto crossings = static_cast<std::size_t>(f.last - f.first + 1);
        const auto place = [&](auto cut) {
            double j = static_cast<double>(f.first - f.whole); // whole numbers, so counting up is exact
            for (std::size_t c = 0; c < crossings; ++c) {
                const double t = (j - f.fraction) * f.spacing;
                const int cell = decltype(cut)::value ? cell_of(t) : 0;
                const auto b =
                    static_cast<std::uint32_t>(std::min(std::max(offset[cell] + t * slope[cell], 0.0), top));
                by_family[c] = t;
                bucket[c] = b;
                ++counts[b + 1];
                j += 1;
            }
        };
        if (cells > 1) {
            place(std::true_type{});
        } else {
            place(std::false_type{});
        }
        by_family += crossings;
        bucket += crossings;
    }
    for (std::size_t b = 0; b < buckets; ++b) {
        counts[b + 1] += counts[b];
    }
    by_family = s.t_by_family.data();
    bucket = s.bucket.data();
    double *t = s.t.data();
    std::uint8_t *family = s.family.data();
    std::size_t at = 0;
    for (int k = 0; k < n_; ++k) {
        const Family &f = s.families[static_cast<std::size_t>(k)];
        const std::size_t end = f.last < f.first ? at : at + static_cast<std::size_t>(f.last - f.first + 1);
        for (; at < end; ++at) {
            const std::uint32_t to = counts[bucket[at]]++;
            t[to] = by_family[at];
            family[to] = static_cast<std::uint8_t>(k);
        }
    }
    // A bucket's crossings come in family order: one pass of neighbour swaps without branches puts
    // nearly all of them right, insertion the rest.
    double carried = t[0];
    std::uint8_t carried_family = family[0];
    for (std::size_t i = 1; i < count_; ++i) {
        const double next = t[i];
        const std::uint8_t next_family = family[i];
        const bool swap = next < carried;
        t[i - 1] = swap ? next : carried;
        family[i - 1] = swap ? next_family : carried_family;
        carried = swap ? carried : next;
        carried_family = swap ? carried_family : next_family;
    }
    t[count_ - 1] = carried;
    family[count_ - 1] = carried_family;
    for (std::size_t i = 1; i < count_; ++i) {
        const double ti = t[i];
        if (ti < t[i - 1]) [[unlikely]] {
            const std::uint8_t k = family[i];
            std::size_t j = i;
            while (j > 0 && t[j - 1] > ti) {
                t[j] = t[j - 1];
                family[j] = family[j - 1];
                --j;
            }
            t[j] = ti;
            family[j] = k;
        }
    }
    t[count_] = std::numeric_limits<double>::infinity();
    family[count_] = 0;
}

void LineWalk::resync()
{
    long double x = -static_cast<long double>(plan_.residual.x);
    long double y = -static_cast<long double>(plan_.residual.y);
    // The vertex index: sum_k sign_k·K_k, plus one for each reversed family (its K_k enters as 1 - K_k).
    std::int64_t index = 0;
    std::uint64_t key = 0;
    for (int k = 0; k < n_; ++k) {
        const auto uk = static_cast<std::size_t>(k);
        const std::int64_t kk = s_.k[uk];
        const auto d = static_cast<long double>(kk - plan_.reference[uk]);
        x += d * grid_.normals[uk].x;
        y += d * grid_.normals[uk].y;
        if (!grid_.star_signs.empty()) {
            index += grid_.star_signs[uk] > 0 ? kk : 1 - kk;
        }
        key += static_cast<std::uint64_t>(kk) * grid_.vertex_key_steps[uk];
    }
    bx_ = static_cast<double>(x);
    by_ = static_cast<double>(y);
    index_ = index;
    key_ = key;
}

void LineWalk::emit(int s, std::int64_t line, const Step &step, const Tie *ties, int tie_count)
{
    const Vec2 base{bx_ + step.ex, by_ + step.ey};
    const Vec2 es = grid_.normals[static_cast<std::size_t>(s)];
    // Reported from the crossing of its two lowest families, which is a candidate whenever any of the
    // point's rhombi is: they all share the crossing's image.
    if (tie_count > 0 && std::all_of(ties, ties + tie_count, [&](const Tie &t) { return t.family > s; })) {
        SingularPoint point = singular_point(grid_, r_, n_r_, s, line, base, ties, tie_count);
        if (plan_.clamp || polygon_meets_rect(grid_, plan_.rect, point)) {
            singular_.push_back(std::move(point));
        }
    }
    if (!plan_.clamp && !meets_rect(plan_.rect, base, er_, es)) {
        return;
    }
    s_.out[s_.out_size++] = {base,
                             n_r_,
                             line,
                             index_ + step.eindex,
                             key_ + step.ekey,
                             static_cast<std::int16_t>(r_),
                             static_cast<std::int16_t>(s),
                             tie_count > 0};
}

// Room for `more` rhombi after the ones held: a batch handed on first when there is one, so the buffer
// stays about a batch long. It doubles from what the first line needs, so a small region's walk
// allocates about its own output, and is never cleared (every rhombus read was written first).
void LineWalk::make_room(std::size_t more)
{
    if (s_.out_size + more <= s_.out_capacity) {
        return;
    }
    if (s_.out_size >= BATCH) {
        deliver();
    }
    if (s_.out_size + more > s_.out_capacity) {
        s_.out_capacity = std::max(s_.out_size + more, std::min(2 * s_.out_capacity, BATCH + 64));
        auto bigger = std::make_unique_for_overwrite<Rhombus[]>(s_.out_capacity);
        std::copy(s_.out.get(), s_.out.get() + s_.out_size, bigger.get());
        s_.out = std::move(bigger);
    }
}

void LineWalk::deliver()
{
    if (s_.out_size == 0) {
        return;
    }
    const std::span<const Rhombus> rhombi(s_.out.get(), s_.out_size);
    if (flush_) {
        flush_(rhombi);
    } else {
        batch_.insert(batch_.end(), rhombi.begin(), rhombi.end());
    }
    s_.out_size = 0;
}

// A run of crossings too close for their computed t: ordered by line_side, each rhombus's near lines
// found, then walked. Returns the index after the run.
std::size_t LineWalk::walk_cluster(std::size_t first)
{
    Scratch &s = s_;
    std::size_t end = first + 1;
    while (s.t[end] - s.t[end - 1] <= cluster_gap_) {
        ++end;
    }
    make_room(end - first);
    // Each crossing's line: a family's crossings come in the order of their lines.
    std::vector<std::int64_t> &next = s.next;
    next = s.k;
    std::vector<std::pair<std::size_t, std::int64_t>> &members = s.members;
    members.clear();
    for (std::size_t i = first; i < end; ++i) {
        const int k = s.family[i];
        const Step &step = s.steps[static_cast<std::size_t>(k)];
        const std::int64_t line = next[static_cast<std::size_t>(k)] + step.eline;
        next[static_cast<std::size_t>(k)] += step.dir;
        members.emplace_back(i, line);
    }
    const auto before = [&](const std::pair<std::size_t, std::int64_t> &x,
                            const std::pair<std::size_t, std::int64_t> &y) {
        const int a = s.family[x.first];
        const int b = s.family[y.first];
        const double gap = s.t[y.first] - s.t[x.first];
        if (a == b || std::abs(gap) > s.families[static_cast<std::size_t>(a)].band +
                                          s.families[static_cast<std::size_t>(b)].band) {
            return gap > 0;
        }
        // x comes first when it lies on the side of y's line that the walk reaches first.
        const bool above = line_side(grid_, r_, n_r_, a, x.second, b, y.second, counts_).above;
        return s.steps[static_cast<std::size_t>(b)].dir > 0 ? !above : above;
    };
    for (std::size_t i = 1; i < members.size(); ++i) {
        for (std::size_t j = i; j > 0 && before(members[j], members[j - 1]); --j) {
            std::swap(members[j], members[j - 1]);
        }
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto [at, line] = members[i];
        const int k = s.family[at];
        const Step &step = s.steps[static_cast<std::size_t>(k)];
        if (static_cast<std::uint64_t>(line - step.emit_first) < step.emit_count) {
            s.ties.clear();
            for (std::size_t j = 0; j < members.size(); ++j) {
                const int other = s.family[members[j].first];
                if (other == k || std::abs(s.t[members[j].first] - s.t[at]) >
                                      s.families[static_cast<std::size_t>(k)].band +
                                          s.families[static_cast<std::size_t>(other)].band) {
                    continue;
                }
                if (line_side(grid_, r_, n_r_, k, line, other, members[j].second, counts_).near) {
                    s.ties.push_back({other, members[j].second, s.k[static_cast<std::size_t>(other)]});
                }
            }
            emit(k, line, step, s.ties.data(), static_cast<int>(s.ties.size()));
        }
        s.k[static_cast<std::size_t>(k)] += step.dir;
        bx_ += step.dx;
        by_ += step.dy;
        index_ += step.dindex;
        key_ += step.dkey;
    }
    resync();
    return end;
}

// The crossings in order. The state lives in locals here (the rhombi written could otherwise alias
// it); a patch writes every crossing's rhombus and keeps the ones that are this piece's, so no
// branch depends on which family comes next.
template <bool COVER> void LineWalk::walk_crossings()
{
    Scratch &s = s_;
    const double *t = s.t.data();
    const std::uint8_t *family = s.family.data();
    const Step *steps = s.steps.data();
    std::int64_t *k_vector = s.k.data();
    Rhombus *out = s.out.get();
    std::size_t size = s.out_size;
    const std::int64_t n_r = n_r_;
    const auto r16 = static_cast<std::int16_t>(r_);
    // The position as one pair of doubles, one addition for both coordinates (the same roundings).
    Pair position = {bx_, by_};
    std::int64_t index = index_;
    std::uint64_t key = key_;
    int since = 0;
    for (std::size_t i = 0; i < count_;) {
        if (size >= BATCH) [[unlikely]] {
            s.out_size = size;
            deliver();
            size = 0;
        }
        if (t[i + 1] - t[i] <= cluster_gap_) [[unlikely]] {
            s.out_size = size;
            bx_ = position[0];
            by_ = position[1];
            index_ = index;
            key_ = key;
            i = walk_cluster(i);
            out = s.out.get();
            size = s.out_size;
            position = Pair{bx_, by_};
            index = index_;
            key = key_;
            since = 0;
            continue;
        }
        const int k = family[i];
        const Step &step = steps[k];
        const std::int64_t line = k_vector[k] + step.eline;
        const bool emits = static_cast<std::uint64_t>(line - step.emit_first) < step.emit_count;
        const Pair at = position + load_pair(&step.ex);
        if constexpr (COVER) {
            if (emits) {
                const Vec2 base{at[0], at[1]};
                if (insides_[static_cast<std::size_t>(k)].holds(base) ||
                    meets_rect(plan_.rect, base, er_, grid_.normals[static_cast<std::size_t>(k)])) {
                    out[size++] = {base,
                                   n_r,
                                   line,
                                   index + step.eindex,
                                   key + step.ekey,
                                   r16,
                                   static_cast<std::int16_t>(k),
                                   false};
                }
            }
        } else {
            Rhombus &o = out[size];
            std::memcpy(&o.base, &at, sizeof at);
            o.line_r = n_r;
            o.line_s = line;
            o.index = index + step.eindex;
            o.key = key + step.ekey;
            o.family_r = r16;
            o.family_s = static_cast<std::int16_t>(k);
            o.singular = false;
            size += static_cast<std::size_t>(emits);
        }
        k_vector[k] += step.dir;
        position += load_pair(&step.dx);
        index += step.dindex;
        key += step.dkey;
        if (++since == resync_) [[unlikely]] {
            since = 0;
            resync();
            position = Pair{bx_, by_};
        }
        ++i;
    }
    s.out_size = size;
    bx_ = position[0];
    by_ = position[1];
    index_ = index;
    key_ = key;
}

// The direct way (few families): each pair's crossings along the line in groups of four, a group with
// a side too close to call done crossing by crossing.
void LineWalk::walk_direct()
{
    const GroupFunction group = group_function();
    const std::int64_t n_r = n_r_;
    const std::int64_t ref_r = plan_.reference[static_cast<std::size_t>(r_)];
    const double row_x = static_cast<double>(n_r - ref_r) * er_.x - plan_.residual.x;
    const double row_y = static_cast<double>(n_r - ref_r) * er_.y - plan_.residual.y;
    const std::uint64_t step_r = grid_.vertex_key_steps[static_cast<std::size_t>(r_)];
    const auto r16 = static_cast<std::int16_t>(r_);
    // The buffer and what the lanes read in locals: the rhombi written could otherwise alias them, and
    // the group function is opaque to the compiler.
    Rhombus *out = s_.out.get();
    std::size_t size = s_.out_size;
    std::size_t capacity = s_.out_capacity;
    const bool cover = !plan_.clamp;
    const CoverRect rect = plan_.rect;
    const Vec2 er = er_;
    for (int s = r_ + 1; s < n_; ++s) {
        const Family &f = s_.families[static_cast<std::size_t>(s)];
        if (f.emit_last < f.emit_first) {
            continue;
        }
        const PairFamilies &p = pairs_[static_cast<std::size_t>(s)];
        const PairTerm *terms = terms_.data() + p.first;
        const std::size_t m = p.count;
        row_c_.resize(m);
        for (std::size_t i = 0; i < m; ++i) {
            row_c_[i] = terms[i].a * static_cast<double>(n_r) + terms[i].c;
        }
        const Vec2 es = grid_.normals[static_cast<std::size_t>(s)];
        const std::uint64_t step_s = grid_.vertex_key_steps[static_cast<std::size_t>(s)];
        const auto ref_s = static_cast<double>(plan_.reference[static_cast<std::size_t>(s)]);
        const Group g{row_c_.data(),
                      terms,
                      m,
                      plan_.clamp,
                      static_cast<double>(plan_.line_first),
                      static_cast<double>(plan_.line_last + 1),
                      row_x,
                      row_y,
                      es.x,
                      es.y,
                      ref_s};
        counts_.tests += static_cast<std::uint64_t>(f.emit_last - f.emit_first + 1) * m;
        const Inside inside = insides_[static_cast<std::size_t>(s)];
        // The index's terms of families r and s: index_of_pair is linear in the line of s.
        const std::int64_t index_at_zero = index_of_pair(grid_, p, r_, n_r, s, 0);
        const std::int64_t sign_s =
            grid_.star_signs.empty() ? 0 : grid_.star_signs[static_cast<std::size_t>(s)];
        const std::uint64_t key_r = static_cast<std::uint64_t>(n_r) * step_r;
        const auto s16 = static_cast<std::int16_t>(s);
        GroupSums sums{};
        const std::int64_t emit_last = f.emit_last;
        for (std::int64_t n_s = f.emit_first; n_s <= emit_last; n_s += 4) {
            const int lanes = static_cast<int>(std::min<std::int64_t>(4, emit_last - n_s + 1));
            if (size >= BATCH || size + 4 > capacity) [[unlikely]] {
                s_.out_size = size;
                if (size >= BATCH) {
                    deliver();
                }
                make_room(4);
                out = s_.out.get();
                size = s_.out_size;
                capacity = s_.out_capacity;
            }
            const int doubtful = group(g, static_cast<double>(n_s), sums);
            for (int lane = 0; lane < lanes; ++lane) {
                const std::int64_t line = n_s + lane;
                if ((doubtful >> lane & 1) != 0) [[unlikely]] {
                    s_.out_size = size;
                    direct_crossing(s, line, p, terms, row_c_.data(), row_x, row_y);
                    size = s_.out_size;
                    continue;
                }
                const Vec2 base{sums.x[lane], sums.y[lane]};
                if (cover && !inside.holds(base) && !meets_rect(rect, base, er, es)) {
                    continue;
                }
                out[size++] = {base,
                               n_r,
                               line,
                               index_at_zero + sign_s * line + static_cast<std::int64_t>(sums.index[lane]),
                               sums.key[lane] + key_r + static_cast<std::uint64_t>(line) * step_s,
                               r16,
                               s16,
                               false};
            }
        }
    }
    s_.out_size = size;
}

// One crossing side by side, exact_side deciding each side the double value cannot; the same sums in
// the same order as a group's lane.
void LineWalk::direct_crossing(int s, std::int64_t n_s, const PairFamilies &p, const PairTerm *terms,
                               const double *row_c, double row_x, double row_y)
{
    const Vec2 es = grid_.normals[static_cast<std::size_t>(s)];
    const double from_s =
        static_cast<double>(n_s) - static_cast<double>(plan_.reference[static_cast<std::size_t>(s)]);
    double x = row_x + from_s * es.x;
    double y = row_y + from_s * es.y;
    std::int64_t index = index_of_pair(grid_, p, r_, n_r_, s, n_s);
    std::uint64_t key =
        static_cast<std::uint64_t>(n_r_) * grid_.vertex_key_steps[static_cast<std::size_t>(r_)] +
        static_cast<std::uint64_t>(n_s) * grid_.vertex_key_steps[static_cast<std::size_t>(s)];
    std::vector<Tie> &ties = s_.ties;
    ties.clear();
    for (std::size_t i = 0; i < p.count; ++i) {
        const PairTerm &term = terms[i];
        const double lambda = row_c[i] + term.b * static_cast<double>(n_s);
        double kk = std::ceil(lambda);
        const double up = kk - lambda;
        if (up <= term.band || up >= 1 - term.band) {
            const Side side = exact_side(grid_, r_, n_r_, s, n_s, term.k, counts_);
            kk = static_cast<double>(side.k);
            // A complete patch's lines stop at its edges: lines beyond are not there to meet.
            if (side.near &&
                (!plan_.clamp || (side.line >= plan_.line_first && side.line <= plan_.line_last))) {
                ties.push_back({term.k, side.line, side.k});
            }
        }
        if (plan_.clamp) {
            kk = std::min(std::max(kk, static_cast<double>(plan_.line_first)),
                          static_cast<double>(plan_.line_last + 1));
        }
        const double d = kk - term.reference;
        x = x + d * term.ex;
        y = y + d * term.ey;
        index += static_cast<std::int64_t>(term.index_sign * kk);
        key += static_cast<std::uint64_t>(static_cast<std::int64_t>(kk)) * term.step;
    }
    const Vec2 base{x, y};
    const int tie_count = static_cast<int>(ties.size());
    if (tie_count > 0 && std::all_of(ties.begin(), ties.end(), [&](const Tie &t) { return t.family > s; })) {
        SingularPoint point = singular_point(grid_, r_, n_r_, s, n_s, base, ties.data(), tie_count);
        if (plan_.clamp || polygon_meets_rect(grid_, plan_.rect, point)) {
            singular_.push_back(std::move(point));
        }
    }
    if (!plan_.clamp && !meets_rect(plan_.rect, base, er_, es)) {
        return;
    }
    s_.out[s_.out_size++] = {
        base,         n_r_, n_s, index, key, static_cast<std::int16_t>(r_), static_cast<std::int16_t>(s),
        tie_count > 0};
}

void LineWalk::walk(std::int64_t n_r, std::int64_t piece, std::int64_t pieces)
{
    if (!prepare(n_r, piece, pieces)) {
        return;
    }
    Scratch &s = s_;
    if (direct_) {
        walk_direct();
        if (s.out_size >= BATCH) {
            deliver();
        }
        return;
    }
    sort_crossings();
    counts_.tests += count_;
    // One rhombus at most per crossing, and a batch handed on whenever one is full.
    if (s.out_size >= BATCH) {
        deliver();
    }
    make_room(std::min(count_, BATCH - s.out_size));
    resync();
    if (plan_.clamp) {
        walk_crossings<false>();
    } else {
        walk_crossings<true>();
    }
    if (s.out_size >= BATCH) {
        deliver();
    }
}

} // namespace

// The range of v = x·ev over the grid-plane parallelogram's points with x·eu = u.
bool row_span(const std::array<Vec2, 4> &polygon, Vec2 eu, Vec2 ev, double u, double &v0, double &v1)
{
    v0 = 1e300;
    v1 = -1e300;
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = polygon[static_cast<std::size_t>(i)];
        const Vec2 q = polygon[static_cast<std::size_t>((i + 1) % 4)];
        const double pu = p.x * eu.x + p.y * eu.y;
        const double qu = q.x * eu.x + q.y * eu.y;
        const double pv = p.x * ev.x + p.y * ev.y;
        const double qv = q.x * ev.x + q.y * ev.y;
        if ((pu <= u && u <= qu) || (qu <= u && u <= pu)) {
            const double t = pu == qu ? 0.0 : (u - pu) / (qu - pu);
            const double v = pv + t * (qv - pv);
            v0 = std::min({v0, v, pu == qu ? qv : v});
            v1 = std::max({v1, v, pu == qu ? qv : v});
        }
    }
    return v0 <= v1;
}

struct WalkScratch::Tables {
    Scratch scratch;
    FamilyTables families;
};

WalkScratch::WalkScratch() : tables(std::make_unique<Tables>())
{
}
WalkScratch::~WalkScratch() = default;

void walk_unit(const PreparedGrid &grid, const RegionPlan &plan, const Unit &unit,
               std::vector<Rhombus> &batch, std::vector<SingularPoint> &singular, SideCounts &counts,
               const Flush &flush, WalkScratch &scratch)
{
    LineWalk walk(grid, plan, unit.lines->r, batch, singular, counts, flush, scratch.tables->scratch,
                  scratch.tables->families);
    // Room for about the unit's rhombi at once (a batch at most): its lines' crossings with the
    // families above r, so the buffer seldom grows and never beyond the output.
    const int n = grid.families;
    const double rows = static_cast<double>(unit.row_last - unit.row_first + 1);
    const double rhombi = rows * unit.lines->crossings / static_cast<double>(unit.lines->pieces) *
                          (n - 1 - unit.lines->r) / (n - 1);
    walk.make_room(
        static_cast<std::size_t>(std::min({rhombi, plan.rhombus_bound, static_cast<double>(BATCH)})) + 4);
    for (std::int64_t n_r = unit.row_first; n_r <= unit.row_last; ++n_r) {
        walk.walk(n_r, unit.piece, unit.lines->pieces);
    }
    walk.deliver();
}

} // namespace tiling::detail
