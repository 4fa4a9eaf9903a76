#include "reference.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace reference {

Grid make_grid(const tiling::Multigrid &grid)
{
    Grid out;
    out.n = static_cast<int>(grid.directions.size());
    for (int k = 0; k < out.n; ++k) {
        const long double t = grid.directions[static_cast<std::size_t>(k)];
        out.t.push_back(t);
        out.cx.push_back(std::cos(t));
        out.cy.push_back(std::sin(t));
        out.g.push_back(grid.offsets[static_cast<std::size_t>(k)]);
    }
    return out;
}

namespace {

// The grid-plane crossing point, solved by Cramer's rule.
void crossing(const Grid &grid, int r, long double n_r, int s, long double n_s, long double &x,
              long double &y)
{
    const auto ur = static_cast<std::size_t>(r);
    const auto us = static_cast<std::size_t>(s);
    const long double a = n_r - grid.g[ur];
    const long double b = n_s - grid.g[us];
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

std::int64_t side(const Grid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s, int k)
{
    const long double l = lambda(grid, r, static_cast<long double>(n_r), s, static_cast<long double>(n_s), k);
    const long double m = std::round(l);
    if (std::abs(l - m) > TIE) {
        return static_cast<std::int64_t>(std::ceil(l));
    }
    // Moving g_j to g_j + eps^(j+1) moves lambda_k - m by eps_k - a·eps_r - b·eps_s, where
    // e_k = a·e_r + b·e_s; the largest (lowest family) term decides. With r < s that is k or r.
    const int lo = std::min(r, s);
    const int hi = std::max(r, s);
    bool above = false;
    if (k < lo) {
        above = true;
    } else {
        // a for the lower family of the pair.
        const auto ul = static_cast<std::size_t>(lo);
        const auto uh = static_cast<std::size_t>(hi);
        const auto uk = static_cast<std::size_t>(k);
        const long double a = std::sin(grid.t[uh] - grid.t[uk]) / std::sin(grid.t[uh] - grid.t[ul]);
        above = a < 0;
    }
    return static_cast<std::int64_t>(m) + (above ? 1 : 0);
}

Rhombus rhombus(const Grid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s, bool clamp,
                std::int64_t clamp_first, std::int64_t clamp_last, long double centre, long double shift_x,
                long double shift_y)
{
    Rhombus out{-shift_x, -shift_y, 0, {}};
    for (int k = 0; k < grid.n; ++k) {
        std::int64_t kk = k == r ? n_r : k == s ? n_s : side(grid, r, n_r, s, n_s, k);
        if (clamp && k != r && k != s) {
            kk = std::clamp(kk, clamp_first, clamp_last);
        }
        out.k_vector.push_back(kk);
        out.index += kk;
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
                        const long double m = std::round(l);
                        if (std::abs(l - m) <= TIE && m >= first_line && m < first_line + lines) {
                            p.lines.push_back({k, static_cast<std::int64_t>(m)});
                        }
                    }
                    if (p.lines.size() < 3) {
                        continue;
                    }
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
