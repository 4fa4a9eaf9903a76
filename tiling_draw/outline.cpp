#include "tiling_draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tiling {

int owned_edges_first_corner(const PreparedGrid &grid, int r, int s)
{
    Vec2 a = grid.normals[static_cast<std::size_t>(r)];
    Vec2 b = grid.normals[static_cast<std::size_t>(s)];
    // cross > 0: the rhombus lies left of base -> base + e_r and of base + e_r -> base + e_r + e_s
    // (corners 0, 1, 2); else left of base + e_s -> base + e_r + e_s and of base -> base + e_s, which
    // are the sides 2-3 and 3-0 (corners 2, 3, 0).
    return a.x * b.y - a.y * b.x > 0 ? 0 : 2;
}

std::vector<std::array<Vec2, 2>> unowned_outline(const PreparedGrid &grid, const Region &region)
{
    std::vector<std::array<Vec2, 2>> sides;
    if (region.kind != Region::Kind::complete_patch) {
        return sides;
    }
    struct Side {
        double angle;
        int family;
        int sign;
    };
    std::vector<Side> order;
    for (int k = 0; k < grid.families; ++k) {
        Vec2 e = grid.normals[static_cast<std::size_t>(k)];
        for (int sign : {1, -1}) {
            double angle = std::atan2(sign * e.y, sign * e.x);
            order.push_back({angle < 0 ? angle + 2 * std::numbers::pi : angle, k, sign});
        }
    }
    std::sort(order.begin(), order.end(), [](const Side &a, const Side &b) { return a.angle < b.angle; });
    // The 2N-gon walked counter-clockwise has its sides in the order of their angles; the first side
    // starts at the vertex extreme in the direction between the outward normals of the last and the
    // first side.
    double normal =
        (order.back().angle - 2 * std::numbers::pi + order.front().angle) / 2 - std::numbers::pi / 2;
    Vec2 u = {std::cos(normal), std::sin(normal)};
    double half = static_cast<double>(region.patch.lines) / 2;
    Vec2 corner = {0, 0};
    for (const Vec2 &e : grid.normals) {
        double side = e.x * u.x + e.y * u.y > 0 ? half : -half;
        corner = {corner.x + side * e.x, corner.y + side * e.y};
    }
    double length = static_cast<double>(region.patch.lines);
    for (const Side &side : order) {
        Vec2 e = grid.normals[static_cast<std::size_t>(side.family)];
        Vec2 next = {corner.x + side.sign * length * e.x, corner.y + side.sign * length * e.y};
        if (side.sign < 0) {
            sides.push_back({corner, next});
        }
        corner = next;
    }
    return sides;
}

} // namespace tiling
