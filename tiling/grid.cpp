// The multigrid itself: defaults, checks, the prepared coefficients and the plain geometry.
#include "private/side.h"
#include "tiling.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <sstream>

namespace tiling {

// Spreads the directions evenly over half a turn, because a line turned by a whole half turn is
// parallel to itself. Five families get 0, 36, 72, 108 and 144 degrees, all with the same offset.
Multigrid regular_multigrid(int families, double offset)
{
    Multigrid grid;
    for (int k = 0; k < families; ++k) {
        grid.directions.push_back(k * std::numbers::pi / families);
        grid.offsets.push_back(offset);
    }
    return grid;
}

// Returns a message for the first problem found, or an empty string. The sizes are compared first
// because the loops index both vectors up to n.
std::string check_multigrid(const Multigrid &grid)
{
    const auto n = grid.directions.size();
    std::ostringstream out;
    if (n < MIN_FAMILIES || n > MAX_FAMILIES) {
        out << "families " << n << " not in " << MIN_FAMILIES << ".." << MAX_FAMILIES;
        return out.str();
    }
    if (grid.offsets.size() != n) {
        out << "offsets " << grid.offsets.size() << " for " << n << " families";
        return out.str();
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (!std::isfinite(grid.directions[k])) {
            out << "direction " << k << " is " << grid.directions[k];
            return out.str();
        }
        if (!std::isfinite(grid.offsets[k]) || std::abs(grid.offsets[k]) > MAX_OFFSET) {
            out << "offset " << k << " is " << grid.offsets[k];
            return out.str();
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            // The sine is near zero for directions that nearly agree and also for nearly opposite
            // ones, and both give parallel lines, which have no usable crossing.
            if (std::abs(std::sin(grid.directions[j] - grid.directions[i])) < MIN_DIRECTION_SINE) {
                out << "directions " << i << " and " << j << " are parallel";
                return out.str();
            }
        }
    }
    return "";
}

// Computes once what depends on the directions alone, so that later code reads tables. It does not
// repeat the tests of check_multigrid.
PreparedGrid prepare_grid(const Multigrid &grid)
{
    PreparedGrid prepared;
    prepared.grid = grid;
    const int n = static_cast<int>(grid.directions.size());
    prepared.families = n;
    for (double t : grid.directions) {
        prepared.normals.push_back({std::cos(t), std::sin(t)});
    }
    // Fixed seed: keys are the same in every run and every process.
    std::mt19937_64 random(0x6d756c7469677269ULL);
    for (int k = 0; k < n; ++k) {
        // Setting the lowest bit makes each step odd, so it is never zero and its multiples repeat
        // only after 2^64 steps.
        prepared.vertex_key_steps.push_back(random() | 1U);
    }
    prepared.star_signs = star_signs(grid);
    // Shape classes: every pair's acute angle, sorted, runs of angles within SAME_ANGLE of the one
    // before taken as one class.
    constexpr double SAME_ANGLE = 1e-9;
    std::vector<std::pair<double, int>> angles;
    for (int r = 0; r < n; ++r) {
        for (int s = r + 1; s < n; ++s) {
            const Vec2 a = prepared.normals[static_cast<std::size_t>(r)];
            const Vec2 b = prepared.normals[static_cast<std::size_t>(s)];
            // Absolute values fold the angle into 0 to 90 degrees, so directions 30 and 150
            // degrees apart give the same shape. The pair is packed as r * n + s to survive the
            // sort and is unpacked below.
            angles.emplace_back(std::atan2(std::abs(a.x * b.y - a.y * b.x), std::abs(a.x * b.x + a.y * b.y)),
                                r * n + s);
        }
    }
    std::sort(angles.begin(), angles.end());
    // Classes are numbered from 1; the 0 remains only where a family is paired with itself.
    prepared.pair_shape_classes.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);
    for (std::size_t i = 0; i < angles.size(); ++i) {
        // Each angle is compared with its neighbour in sorted order, and the first angle of a run
        // stands for the class. Five regular families have ten pairs, five at 36 and five at 72
        // degrees, hence two classes.
        if (i == 0 || angles[i].first - angles[i - 1].first > SAME_ANGLE) {
            prepared.shape_class_angles.push_back(angles[i].first * 180 / std::numbers::pi);
        }
        const auto shape = static_cast<std::int16_t>(prepared.shape_class_angles.size());
        prepared.pair_shape_classes[static_cast<std::size_t>(angles[i].second)] = shape;
        const int r = angles[i].second / n;
        const int s = angles[i].second % n;
        prepared.pair_shape_classes[static_cast<std::size_t>(s * n + r)] = shape;
    }
    prepared.pair_coefficients.resize(2 * static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Both orders of a pair are stored, since swapping the factors changes the sign. The
            // high and low parts sit side by side at 2 * (i * n + j).
            const detail::TwoDouble c = detail::cross_product(prepared.normals[static_cast<std::size_t>(i)],
                                                              prepared.normals[static_cast<std::size_t>(j)]);
            prepared.pair_coefficients[2 * static_cast<std::size_t>(i * n + j)] = c.hi;
            prepared.pair_coefficients[2 * static_cast<std::size_t>(i * n + j) + 1] = c.lo;
        }
    }
    return prepared;
}

// The corners go round the edge, so neighbours in the array share a side. The turn is
// counterclockwise when the cross product of the two normals is positive, otherwise clockwise.
void rhombus_corners(const PreparedGrid &grid, const Rhombus &rhombus, Vec2 corners[4])
{
    const Vec2 er = grid.normals[static_cast<std::size_t>(rhombus.family_r)];
    const Vec2 es = grid.normals[static_cast<std::size_t>(rhombus.family_s)];
    const Vec2 b = rhombus.base;
    corners[0] = b;
    corners[1] = {b.x + er.x, b.y + er.y};
    corners[2] = {b.x + er.x + es.x, b.y + er.y + es.y};
    corners[3] = {b.x + es.x, b.y + es.y};
}

// Solves x·e_r = n_r - g_r and x·e_s = n_s - g_s by Cramer's rule, with g the offsets. The two
// families must differ, as the divisor is the cross product of their normals. Long double limits
// the loss when large line numbers nearly cancel.
Vec2 crossing_point(const PreparedGrid &grid, int r, int s, double n_r, double n_s)
{
    const Vec2 er = grid.normals[static_cast<std::size_t>(r)];
    const Vec2 es = grid.normals[static_cast<std::size_t>(s)];
    const long double cross = detail::pair_cross_long(grid, r, s);
    const long double u = static_cast<long double>(n_r) - grid.grid.offsets[static_cast<std::size_t>(r)];
    const long double v = static_cast<long double>(n_s) - grid.grid.offsets[static_cast<std::size_t>(s)];
    return {static_cast<double>((u * es.y - v * er.y) / cross),
            static_cast<double>((v * er.x - u * es.x) / cross)};
}

// Sums the unrounded image of a grid point x, sum_k (x·e_k + g_k) e_k, into a matrix and a shift.
// For five regular families the matrix is 2.5 times the identity, up to rounding.
GridToTiling grid_to_tiling_map(const Multigrid &grid)
{
    GridToTiling map{0, 0, 0, 0, {0, 0}};
    for (std::size_t k = 0; k < grid.directions.size(); ++k) {
        const Vec2 e = {std::cos(grid.directions[k]), std::sin(grid.directions[k])};
        map.a += e.x * e.x;
        map.b += e.x * e.y;
        map.c += e.y * e.x;
        map.d += e.y * e.y;
        map.shift.x += grid.offsets[k] * e.x;
        map.shift.y += grid.offsets[k] * e.y;
    }
    return map;
}

// Measures every direction from the first in steps of pi / n. The result is empty unless n is odd,
// each direction falls on a step and no two share a line.
std::vector<int> star_signs(const Multigrid &grid)
{
    constexpr double REGULAR = 1e-9; // radians: directions typed in degrees are this close
    const int n = static_cast<int>(grid.directions.size());
    if (n % 2 == 0) {
        return {};
    }
    const double step = std::numbers::pi / n;
    std::vector<int> signs(static_cast<std::size_t>(n));
    std::vector<bool> seen(static_cast<std::size_t>(n), false);
    for (int k = 0; k < n; ++k) {
        const double steps = (grid.directions[static_cast<std::size_t>(k)] - grid.directions[0]) / step;
        const double m = std::round(steps);
        if (std::abs(steps - m) * step > REGULAR) {
            return {};
        }
        // m modulo 2N: even, a star direction; odd, one reversed.
        const auto m_2n = static_cast<int>(std::fmod(std::fmod(m, 2.0 * n) + 2.0 * n, 2.0 * n));
        const auto line = static_cast<std::size_t>(m_2n % n);
        if (seen[line]) {
            return {};
        }
        seen[line] = true;
        signs[static_cast<std::size_t>(k)] = m_2n % 2 == 0 ? 1 : -1;
    }
    return signs;
}

// The order of r and s does not matter, since both entries are filled; equal families give 0,
// which is no class.
int shape_class(const PreparedGrid &grid, int r, int s)
{
    return grid.pair_shape_classes[static_cast<std::size_t>(r * grid.families + s)];
}

// Class numbers start at 1 and the angles at index 0, so the 0 of a family paired with itself must
// not be passed.
double shape_class_angle(const PreparedGrid &grid, int shape_class)
{
    return grid.shape_class_angles[static_cast<std::size_t>(shape_class - 1)];
}

} // namespace tiling
