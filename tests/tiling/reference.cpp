/*
 * Works out one crossing at a time, slowly but without the library's own shortcuts, the values the
 * tests compare against. A crossing is solved in long double first; where the result falls within
 * 1e-6 of a whole number, the same equations are solved again in GMP rationals, and an exact tie
 * is settled by derivatives. rhombus repeats that decision over the families to build a K-vector
 * and a base corner, while singular_points uses the exact distance test to collect lines that
 * meet. Both read a Grid filled by make_grid.
 */
#include "reference.h"

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace reference {

Grid make_grid(const tiling::Multigrid &grid)
{
    Grid out;
    out.n = static_cast<int>(grid.directions.size());
    for (int k = 0; k < out.n; ++k) {
        const double t = grid.directions[static_cast<std::size_t>(k)];
        out.t.push_back(t);
        // t is a double, so cos and sin round to double before they are widened. exact depends on
        // this: normals computed in long double would lose bits in its cast, and the rational path
        // would then solve slightly different lines.
        out.cx.push_back(std::cos(t));
        out.cy.push_back(std::sin(t));
        out.g.push_back(grid.offsets[static_cast<std::size_t>(k)]);
    }
    out.signs = tiling::star_signs(grid);
    return out;
}

namespace {

// The grid-plane crossing point, solved by Cramer's rule.
void crossing(const Grid &grid, int r, long double n_r, int s, long double n_s, long double &x,
              long double &y)
{
    const auto ur = static_cast<std::size_t>(r);
    const auto us = static_cast<std::size_t>(s);
    // A point on line n_r satisfies x·e_r + g_r = n_r, so a and b are the right-hand sides once
    // the offsets are moved across.
    const long double a = n_r - grid.g[ur];
    const long double b = n_s - grid.g[us];
    // This is the sine of the angle from e_r to e_s, so the two families must not be parallel.
    const long double det = grid.cx[ur] * grid.cy[us] - grid.cy[ur] * grid.cx[us];
    x = (a * grid.cy[us] - b * grid.cy[ur]) / det;
    y = (grid.cx[ur] * b - grid.cx[us] * a) / det;
}

} // namespace

long double lambda(const Grid &grid, int r, long double n_r, int s, long double n_s, int k)
{
    long double x = 0;
    long double y = 0;
    crossing(grid, r, n_r, s, n_s, x, y);
    const auto uk = static_cast<std::size_t>(k);
    return x * grid.cx[uk] + y * grid.cy[uk] + grid.g[uk];
}

namespace {

mpq_class exact(long double value)
{
    return mpq_class(static_cast<double>(value)); // every stored value is a double
}

// lambda_k - m at the crossing, exactly, and its derivatives by the offsets g_r, g_s, g_k.
struct Exact {
    mpq_class difference;
    mpq_class by_r, by_s, by_k;
};

// Repeats crossing and lambda on rationals, where nothing rounds, so a zero difference means line
// m goes exactly through the crossing.
Exact exact_lambda(const Grid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s, int k, std::int64_t m)
{
    const auto ur = static_cast<std::size_t>(r);
    const auto us = static_cast<std::size_t>(s);
    const auto uk = static_cast<std::size_t>(k);
    const mpq_class xr = exact(grid.cx[ur]), yr = exact(grid.cy[ur]);
    const mpq_class xs = exact(grid.cx[us]), ys = exact(grid.cy[us]);
    const mpq_class xk = exact(grid.cx[uk]), yk = exact(grid.cy[uk]);
    const mpq_class det = xr * ys - yr * xs;
    const mpq_class a = mpq_class(n_r) - exact(grid.g[ur]);
    const mpq_class b = mpq_class(n_s) - exact(grid.g[us]);
    // x·e_r = a, x·e_s = b by Cramer's rule; lambda_k = x·e_k + g_k.
    const mpq_class x = (a * ys - b * yr) / det;
    const mpq_class y = (xr * b - xs * a) / det;
    Exact out;
    out.difference = x * xk + y * yk + exact(grid.g[uk]) - mpq_class(m);
    // d lambda_k / d g_r = -d(x·e_k)/da, and so on.
    out.by_r = -((ys * xk - xs * yk) / det);
    out.by_s = -((xr * yk - yr * xk) / det);
    // lambda_k contains g_k itself, so this derivative is never zero and perturbed_sign finds a
    // deciding one at every tie.
    out.by_k = 1;
    return out;
}

// The sign of lambda_k - m with every offset g_j moved by eps^(j+1): the exact sign, or at a tie the
// sign of the derivative by the lowest family's offset.
int perturbed_sign(const Grid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s, int k, std::int64_t m)
{
    const Exact e = exact_lambda(grid, r, n_r, s, n_s, k, m);
    if (sgn(e.difference) != 0) {
        return sgn(e.difference);
    }
    std::vector<std::pair<int, const mpq_class *>> by_family = {{r, &e.by_r}, {s, &e.by_s}, {k, &e.by_k}};
    // For a tiny eps the lowest family's power outweighs the later ones, hence the order. lambda_k
    // is linear in the offsets, so first derivatives are enough. The derivative by g_r vanishes
    // when e_k is parallel to e_s, and the next family then decides.
    std::sort(by_family.begin(), by_family.end());
    for (const auto &[family, derivative] : by_family) {
        if (sgn(*derivative) != 0) {
            return sgn(*derivative);
        }
    }
    return 0;
}

} // namespace

std::int64_t side(const Grid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s, int k)
{
    const long double l = lambda(grid, r, static_cast<long double>(n_r), s, static_cast<long double>(n_s), k);
    const long double m = std::round(l);
    if (std::abs(l - m) > 1e-6L) {
        return static_cast<std::int64_t>(std::ceil(l)); // long double is far better than this
    }
    // K_k is the least whole number not below lambda_k.
    auto kk = static_cast<std::int64_t>(m) - 1;
    // The start, m - 1, lies below lambda_k, so the loop climbs once or twice. With lambda_k
    // exactly 3 it goes from 2 to 3, where the tie decides: a positive derivative moves on to 4, a
    // negative one stops at 3.
    while (perturbed_sign(grid, r, n_r, s, n_s, k, kk) > 0) {
        ++kk;
    }
    return kk;
}

bool near(const Grid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s, int k, std::int64_t m)
{
    const long double l = lambda(grid, r, static_cast<long double>(n_r), s, static_cast<long double>(n_s), k);
    // Spares the rationals for lines clearly away; this holds only while SINGULAR_DISTANCE stays
    // well under 1e-6.
    if (std::abs(l - static_cast<long double>(m)) > 1e-6L) {
        return false;
    }
    return abs(exact_lambda(grid, r, n_r, s, n_s, k, m).difference) <= mpq_class(tiling::SINGULAR_DISTANCE);
}

Rhombus rhombus(const Grid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s, bool clamp,
                std::int64_t clamp_first, std::int64_t clamp_last, long double centre, long double shift_x,
                long double shift_y)
{
    Rhombus out{-shift_x, -shift_y, 0, {}};
    for (int k = 0; k < grid.n; ++k) {
        // The crossing lies on lines n_r and n_s themselves, so those two values are given and are
        // not clamped below.
        std::int64_t kk = k == r ? n_r : k == s ? n_s : side(grid, r, n_r, s, n_s, k);
        if (clamp && k != r && k != s) {
            kk = std::clamp(kk, clamp_first, clamp_last);
        }
        if (!grid.signs.empty()) {
            // K = 3 adds 3 for a positive sign and -2 otherwise.
            out.index += grid.signs[static_cast<std::size_t>(k)] > 0 ? kk : 1 - kk;
        }
        out.k_vector.push_back(kk);
        const auto uk = static_cast<std::size_t>(k);
        out.base_x += (static_cast<long double>(kk) - centre) * grid.cx[uk];
        out.base_y += (static_cast<long double>(kk) - centre) * grid.cy[uk];
    }
    return out;
}

std::vector<Point> singular_points(const Grid &grid, std::int64_t first_line, std::int64_t lines)
{
    std::map<std::vector<std::pair<int, std::int64_t>>, Point> found;
    for (int r = 0; r < grid.n; ++r) {
        for (int s = r + 1; s < grid.n; ++s) {
            for (std::int64_t n_r = first_line; n_r < first_line + lines; ++n_r) {
                for (std::int64_t n_s = first_line; n_s < first_line + lines; ++n_s) {
                    Point p;
                    p.lines = {{r, n_r}, {s, n_s}};
                    for (int k = 0; k < grid.n; ++k) {
                        if (k == r || k == s) {
                            continue;
                        }
                        const long double l = lambda(grid, r, static_cast<long double>(n_r), s,
                                                     static_cast<long double>(n_s), k);
                        // Testing the nearest line alone is enough, since near rejects anything
                        // more than 1e-6 away.
                        const auto m = static_cast<std::int64_t>(std::round(l));
                        if (m >= first_line && m < first_line + lines && near(grid, r, n_r, s, n_s, k, m)) {
                            p.lines.push_back({k, m});
                        }
                    }
                    if (p.lines.size() < 3) {
                        continue;
                    }
                    // The pair r, s was stored first: r = 1, s = 3 and k = 0 arrive as 1, 3, 0.
                    // Without sorting, one point would get a different key from each pair.
                    std::sort(p.lines.begin(), p.lines.end(),
                              [](const tiling::SingularLine &a, const tiling::SingularLine &b) {
                                  return a.family < b.family;
                              });
                    crossing(grid, r, static_cast<long double>(n_r), s, static_cast<long double>(n_s), p.x,
                             p.y);
                    std::vector<std::pair<int, std::int64_t>> key;
                    for (const auto &l : p.lines) {
                        key.emplace_back(l.family, l.line);
                    }
                    // Three lines through one point are met from three pairs; emplace keeps the
                    // first and drops the repeats.
                    found.emplace(key, p);
                }
            }
        }
    }
    std::vector<Point> out;
    for (auto &[key, p] : found) {
        out.push_back(p);
    }
    return out;
}

} // namespace reference
