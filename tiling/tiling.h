// Tiling: de Bruijn's dual of any multigrid, streamed. N >= 3 families of parallel lines (up to
// MAX_FAMILIES), any directions and offsets; every crossing of two lines of different families becomes
// one rhombus whose corners come from the closed form f = sum_k K_k(x) e_k (edge length 1; a picture
// scales it). Two kinds of region: the complete patch of L lines per family (a centrally symmetric
// 2N-gon of C(N,2)·L² rhombi) and the cover of a rectangle of the tiling plane (every rhombus that meets
// it, so the rectangle has no gap at its edges).
//
// Exactness: which rhombi exist and which corners they have never depends on a rounding. The lines are
// taken exactly as stored: normals e_k = (cos t_k, sin t_k) rounded to double and the double offsets,
// one real arrangement of lines. Each side (K_k = ceil(lambda_k) at a crossing) is decided on it
// exactly: the double value when it is farther from a whole number than a proven bound on its error,
// else the sign of one function of the three lines in double-double arithmetic with an error bound,
// else in exact integer arithmetic; only where three lines meet exactly is the tie broken, as if each
// offset g_k were moved by eps^(k+1) for an infinitesimal eps. So every output is the dual of one real
// arrangement: a valid rhombus tiling, whatever the grid.
//
// Singular points: a point is reported when a line of a third family passes within SINGULAR_DISTANCE of
// the crossing of two lines (distance computed to far better than that out to the region limits), once,
// from the crossing of its two lowest families, with every line that near; a cover reports those whose
// 2m-gon meets the rectangle. Grids meant to be singular (directions k·pi/N with equal or rational
// offsets) are found: rounding cos and sin moves their lines about 1e-16 per unit of line number apart.
// Where a reported point is not an exact meeting of the stored lines, its rhombi are those of the
// stored lines, decided exactly like any other.
//
// Precision: double throughout; rhombus positions are relative to the region's own origin (the centre
// of the patch, or of the rectangle), so a patch far from the grid's origin or with 10^4 lines per
// family keeps 1e-9 of an edge.
//
// Cost: each line is walked from crossing to crossing with every other family, one K changing per
// crossing, so a rhombus costs about two steps of a walk whatever N.
//
// Memory: the prepared grid holds O(N²) coefficients; generation holds one piece of a line's crossings
// per worker (at most about 16384) plus the batches in flight, so memory grows with the number of
// lines and the output, never with the number of rhombi.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tiling {

constexpr int MIN_FAMILIES = 3;
constexpr int MAX_FAMILIES = 256;
// Two directions closer than this to parallel (|sin of their difference|) are refused: their crossings
// would lie arbitrarily far away and their rhombi would be needles.
constexpr double MIN_DIRECTION_SINE = 1e-6;
// Lines passing this close to a crossing (edge units) make it a reported singular point.
constexpr double SINGULAR_DISTANCE = 1e-9;
// Offsets beyond this in size: their own rounding is coarser than the 1e-9 promised for positions.
constexpr double MAX_OFFSET = 1e6;

struct Vec2 {
    double x;
    double y;
};

// Family k has unit normal e_k = (cos t_k, sin t_k), t_k = directions[k] in radians, and the lines
// { x : x·e_k + offsets[k] = n } for every whole n. The edge vector of family k is e_k as well.
struct Multigrid {
    std::vector<double> directions;
    std::vector<double> offsets;
};

// t_k = k·pi/N (an even N gives N distinct directions) and every offset equal to `offset`.
Multigrid regular_multigrid(int families, double offset);

// "" when the multigrid is usable, else a one-line reason naming the bad value: too few or too many
// families, sizes that differ, a NaN or infinite value, two (nearly) parallel directions.
std::string check_multigrid(const Multigrid &grid);

// De Bruijn's vertex index exists for an odd number N of families at regularly spaced directions
// (t_k = t_0 + m_k·pi/N within 1e-9 rad, the m_k distinct modulo N, in any order): their star is the N
// directions t_0 + 2·pi·j/N, whose normals sum to zero. A family whose normal is a star direction has
// the sign +1, one whose normal is a star direction reversed (m_k odd) -1. The index of a vertex with
// K-vector K is sum over +1 of K_k plus sum over -1 of (1 - K_k): it takes N - 1 values when the star
// sum sum_k sign_k·g_k is a whole number, N values otherwise (Penrose: 1 to 4). Empty for every other
// grid (an even N or other directions): no integer combination of the K_k is bounded there.
std::vector<int> star_signs(const Multigrid &grid);

// The multigrid with everything generation needs precomputed (normals, the coefficients of every
// family in the basis of every pair, error bounds, vertex keys). Build once, share read-only between
// threads. Precondition: check_multigrid(grid) is "".
struct PreparedGrid {
    Multigrid grid;
    int families = 0;
    std::vector<Vec2> normals;                    // e_k, also the edge vectors
    std::vector<std::uint64_t> vertex_key_steps;  // key(K) = sum_k K_k·step_k (mod 2^64), random odd steps
    std::vector<int> star_signs;                  // star_signs(grid): empty when there is no vertex index
    std::vector<std::int16_t> pair_shape_classes; // the pair (r, s)'s shape class at r·N + s and s·N + r
    std::vector<double> shape_class_angles;       // acute angle of class c (degrees) at c - 1
    std::vector<double> pair_coefficients; // private to the library: e_i x e_j, hi and lo at 2(i·N + j)
};
PreparedGrid prepare_grid(const Multigrid &grid);

// Lines first_line .. first_line + lines - 1 of every family; each K_k is clamped to
// [first_line, first_line + lines]. Its origin is the 2N-gon's centre, sum_k (first_line + lines/2)·e_k.
struct CompletePatch {
    std::int64_t lines = 0;
    std::int64_t first_line = 0;
};

// The axis-parallel rectangle [x0, x1] x [y0, y1] of the tiling plane (absolute coordinates: the
// vertex of K-vector K lies at sum_k K_k·e_k). Its origin is the rectangle's centre.
struct CoverRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Region {
    enum class Kind { complete_patch, cover_rect };
    Kind kind = Kind::complete_patch;
    CompletePatch patch;
    CoverRect rect;
};

Region complete_patch(std::int64_t lines); // first_line = -(lines / 2), so the patch sits around x = 0
Region cover_rect(double x0, double y0, double x1, double y1);

// "" when generate can take the region, else a one-line reason naming the bad value: no lines, lines
// or coordinates beyond 2^40 (where a double no longer keeps 1e-9 of an edge), an empty or
// non-finite rectangle.
std::string check_region(const Region &region);

// The region's origin in absolute tiling-plane coordinates; rhombus positions are relative to it.
Vec2 region_origin(const PreparedGrid &grid, const Region &region);

// Bounds of the region's rhombi relative to the origin: for a complete patch the 2N-gon's exact
// extent; for a cover the rectangle grown by the widest rhombus that can reach into it.
struct Bounds {
    double x0, y0, x1, y1;
};
Bounds region_bounds(const PreparedGrid &grid, const Region &region);

// Exactly C(N,2)·L² for a complete patch; for a cover an upper bound (used to refuse huge requests
// before any work).
std::uint64_t rhombus_count_bound(const PreparedGrid &grid, const Region &region);

// One rhombus: the crossing of line line_r of family family_r with line line_s of family family_s
// (family_r < family_s). Its corners are base, base + e_r, base + e_r + e_s, base + e_s (in that order),
// where base is the vertex whose K-vector has K_r = line_r, K_s = line_s and K_k = the side of the
// crossing for every other k. Positions are relative to the region's origin.
struct Rhombus {
    Vec2 base;
    std::int64_t line_r;
    std::int64_t line_s;
    // De Bruijn's vertex index of base (see star_signs); 0 when the grid has none. In a complete patch
    // the outer vertices, whose K-vectors are clamped (no cells of the whole grid), can take other values.
    std::int64_t index;
    std::uint64_t key; // vertex key of base; corner keys add vertex_key_steps[r] and/or [s]
    std::int16_t family_r;
    std::int16_t family_s;
    bool singular; // a line of a third family passes within SINGULAR_DISTANCE of its crossing
};

// The four corners of a rhombus, in the order above.
void rhombus_corners(const PreparedGrid &grid, const Rhombus &rhombus, Vec2 corners[4]);

// The crossing of line n_r of family r with line n_s of family s, in the grid plane.
Vec2 crossing_point(const PreparedGrid &grid, int r, int s, double n_r, double n_s);

// Where a grid-plane point lands in the (absolute) tiling plane without the rounding of the K-vector:
// the affine map x -> sum_k (x·e_k + g_k)·e_k, and back. Grid and tiling drawn through it overlay,
// scaled to match.
struct GridToTiling {
    double a, b, c, d; // [a b; c d] = sum_k e_k e_k^T
    Vec2 shift;        // sum_k g_k e_k
    Vec2 point(Vec2 x) const
    {
        return {a * x.x + b * x.y + shift.x, c * x.x + d * x.y + shift.y};
    }
    Vec2 inverse(Vec2 p) const
    {
        const double det = a * d - b * c;
        const Vec2 q = {p.x - shift.x, p.y - shift.y};
        return {(d * q.x - b * q.y) / det, (a * q.y - c * q.x) / det};
    }
};
GridToTiling grid_to_tiling_map(const Multigrid &grid);

// Rhombi grouped by shape: the acute angle between the pair's directions (modulo a half turn, folded to
// at most 90 degrees; angles within 1e-9 rad are one), classes numbered 1, 2, .. from the smallest
// angle. For directions k·pi/N the class of the pair (r, s) is min(d, N - d), d = |r - s|, of acute
// angle class·180/N degrees.
int shape_class(const PreparedGrid &grid, int r, int s);
double shape_class_angle(const PreparedGrid &grid, int shape_class); // the acute angle, degrees

// A point where m >= 3 lines meet, found once however many of its C(m,2) crossings are visited.
struct SingularLine {
    int family;
    std::int64_t line;
};
struct SingularPoint {
    Vec2 position;                   // grid plane
    Vec2 tiling_position;            // centre of its 2m-gon in the tiling plane, relative to the origin
    std::vector<SingularLine> lines; // by family
};

// The workers a thread count asks for: the count itself, or every core for 0 (at least one).
int worker_threads(int threads);

// Runs work on the calling thread and on up to threads - 1 more at once, as many as the system lets
// start (a process short of memory or of threads runs on fewer, never fails for it), and waits for
// all. The first exception thrown on any of them is rethrown here, once every one has ended.
void run_on_threads(int threads, const std::function<void()> &work);

struct GenerateOptions {
    int threads = 1; // 0: every core; a small region takes fewer (about one per 4096 crossings walked)
    // true: the sink is called on the caller's thread only, with batches in one fixed order (the same
    // for any thread count). false: the sink is called from the workers at once, worker in [0, threads).
    bool in_order = true;
    const std::atomic<bool> *cancel = nullptr;          // polled between batches; set: stop early
    std::function<void(double done_fraction)> progress; // called on the caller's thread, now and then
};

using RhombusSink = std::function<void(int worker, std::span<const Rhombus> batch)>;

struct GenerateResult {
    std::uint64_t rhombi = 0;                   // delivered to the sink
    std::vector<SingularPoint> singular_points; // sorted by family then line of their first two lines
    bool cancelled = false;
    // Decisions by how they were made: every crossing walked (its place along its line), the sides its
    // double value could not settle (computed in double-double), and those of them that took exact
    // integer arithmetic.
    std::uint64_t side_tests = 0;
    std::uint64_t refined_side_tests = 0;
    std::uint64_t exact_side_tests = 0;
};

// Streams every rhombus of the region to the sink in batches (a batch never spans two units of work;
// with in_order the same batches in the same order for any thread count). Preconditions:
// check_multigrid and check_region pass. Exceptions thrown by the sink stop the workers and are
// rethrown here.
GenerateResult generate(const PreparedGrid &grid, const Region &region, const GenerateOptions &options,
                        const RhombusSink &sink);

// The same, each unit of work named: before the batches of a unit reach the sink, unit_started is
// called with the worker that delivers them all and the unit's number. The units are numbered 0, 1, ..
// in the fixed order and a unit's batches follow one another in that order, so out of order the
// batches taken unit by unit are the fixed order.
using UnitStarted = std::function<void(int worker, std::uint64_t unit)>;
GenerateResult generate_by_unit(const PreparedGrid &grid, const Region &region,
                                const GenerateOptions &options, const UnitStarted &unit_started,
                                const RhombusSink &sink);

} // namespace tiling
