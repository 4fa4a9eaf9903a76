// Grids built around a chosen meeting point of m lines, then moved apart by a tiny amount, near the
// origin or far out, checked against what every cover of a rectangle must be: each crossing once, no
// edge with two rhombi on one side, V - E + F = 1, every sample point of the rectangle in exactly one
// rhombus, and every reported singular point's lines within the reporting distance of it.
//
// Layout: byte 0: N - 3 (mod 14); byte 1: bit 0 jittered directions, bits 1-2 threads - 1, bits 3-5
// m - 3 (mod 4, at most N); byte 2: log10 of the distance out (mod 8); byte 3: the direction out
// (1/256 turns); byte 4: how far apart, 10^-(6 + byte mod 11); byte 5: the rectangle's half side,
// 0.5 + byte / 64 edges; then per family one direction byte (when jittered) and one offset byte;
// then per line of the point one family byte and one sign byte.
#include "fuzz_failure.h"
#include "fuzz_input.h"
#include "tiling.h"
#include "tiling_topology.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <set>
#include <tuple>
#include <vector>

namespace {

// Whether p lies inside the rhombus with the given corners, at least margin (in its edge coordinates)
// from its sides.
bool inside(const tiling::Vec2 corners[4], tiling::Vec2 p, double margin)
{
    const double ax = corners[1].x - corners[0].x, ay = corners[1].y - corners[0].y;
    const double bx = corners[3].x - corners[0].x, by = corners[3].y - corners[0].y;
    const double det = ax * by - ay * bx;
    const double qx = p.x - corners[0].x, qy = p.y - corners[0].y;
    const double u = (qx * by - qy * bx) / det;
    const double v = (ax * qy - ay * qx) / det;
    return u > margin && u < 1 - margin && v > margin && v < 1 - margin;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in{data, size};
    const int n = 3 + read_u8(in) % 14;
    const std::uint8_t flags = read_u8(in);
    const bool jitter = (flags & 1) != 0;
    const int threads = 1 + ((flags >> 1) & 3);
    const int m = std::min(n, 3 + ((flags >> 3) & 3));
    const double distance = std::pow(10.0, read_u8(in) % 8);
    const double turn = read_u8(in) / 256.0 * 2 * std::numbers::pi;
    const double apart = std::pow(10.0, -6 - read_u8(in) % 11);
    const double half = 0.5 + read_u8(in) / 64.0;

    tiling::Multigrid grid = tiling::regular_multigrid(n, 0);
    for (int k = 0; k < n; ++k) {
        if (jitter) {
            const double step = std::numbers::pi / (n * 64.0);
            grid.directions[static_cast<std::size_t>(k)] +=
                (static_cast<double>(read_u8(in) % 51) - 25) * step;
        }
        grid.offsets[static_cast<std::size_t>(k)] = read_u8(in) / 256.0;
    }
    if (!tiling::check_multigrid(grid).empty()) {
        return 0;
    }
    // The point, 10^0 to 10^7 edges out in the tiling plane (about N/2 times its grid-plane distance).
    const tiling::Vec2 point{distance / (n / 2.0) * std::cos(turn), distance / (n / 2.0) * std::sin(turn)};
    std::set<int> chosen;
    for (int i = 0; i < m; ++i) {
        int k = read_u8(in) % n;
        while (chosen.count(k) != 0) {
            k = (k + 1) % n;
        }
        chosen.insert(k);
        const double t = grid.directions[static_cast<std::size_t>(k)];
        const long double along =
            static_cast<long double>(point.x) * std::cos(t) + static_cast<long double>(point.y) * std::sin(t);
        long double g = std::round(along) - along;
        if (i >= 2) {
            g += (read_u8(in) % 2 == 0 ? -1 : 1) * apart;
        }
        grid.offsets[static_cast<std::size_t>(k)] = static_cast<double>(g);
    }
    const tiling::PreparedGrid prepared = tiling::prepare_grid(grid);
    long double cx = 0, cy = 0;
    for (int k = 0; k < n; ++k) {
        const tiling::Vec2 e = prepared.normals[static_cast<std::size_t>(k)];
        const long double lambda = static_cast<long double>(point.x) * e.x +
                                   static_cast<long double>(point.y) * e.y +
                                   grid.offsets[static_cast<std::size_t>(k)];
        cx += lambda * e.x;
        cy += lambda * e.y;
    }
    const tiling::Region region =
        tiling::cover_rect(static_cast<double>(cx) - half, static_cast<double>(cy) - half,
                           static_cast<double>(cx) + half, static_cast<double>(cy) + half);
    if (!tiling::check_region(region).empty()) {
        return 0;
    }

    std::vector<tiling::Rhombus> rhombi;
    tiling::GenerateOptions options;
    options.threads = threads;
    const tiling::GenerateResult result =
        tiling::generate(prepared, region, options, [&](int, std::span<const tiling::Rhombus> batch) {
            rhombi.insert(rhombi.end(), batch.begin(), batch.end());
        });

    const TilingTopology topology = check_topology(prepared, rhombi);
    const std::int64_t euler = topology.euler(rhombi.size());
    if (euler != 1) {
        fuzz_failure("V - E + F = %lld over %zu rhombi", static_cast<long long>(euler), rhombi.size());
    }
    // Sample points on a 7 x 7 lattice of the rectangle (relative to its centre, as the rhombi are).
    for (int i = 0; i < 49; ++i) {
        const tiling::Vec2 p{half * ((i % 7) / 3.0 - 1) * 0.999, half * ((i / 7) / 3.0 - 1) * 0.999};
        int strictly = 0;
        int loosely = 0;
        for (const tiling::Rhombus &r : rhombi) {
            tiling::Vec2 corners[4];
            tiling::rhombus_corners(prepared, r, corners);
            strictly += inside(corners, p, 1e-7) ? 1 : 0;
            loosely += inside(corners, p, -1e-7) ? 1 : 0;
        }
        // Within 1e-7 of an edge or a corner the point may be in none strictly.
        if (strictly > 1 || loosely == 0) {
            fuzz_failure("sample point (%g, %g) in %d rhombi", p.x, p.y, strictly);
        }
    }
    for (const tiling::SingularPoint &p : result.singular_points) {
        if (p.lines.size() < 3) {
            fuzz_failure("a singular point on %zu lines", p.lines.size());
        }
        // The position is a double: far out its rounding adds to the distance.
        const double slack =
            2 * tiling::SINGULAR_DISTANCE + 1e-15 * (std::abs(p.position.x) + std::abs(p.position.y));
        for (const tiling::SingularLine &l : p.lines) {
            const tiling::Vec2 e = prepared.normals[static_cast<std::size_t>(l.family)];
            const long double lambda = static_cast<long double>(p.position.x) * e.x +
                                       static_cast<long double>(p.position.y) * e.y +
                                       grid.offsets[static_cast<std::size_t>(l.family)];
            if (std::abs(lambda - static_cast<long double>(l.line)) > slack) {
                fuzz_failure("singular point off line %lld of family %d by %g",
                             static_cast<long long>(l.line), l.family,
                             static_cast<double>(lambda - static_cast<long double>(l.line)));
            }
        }
    }
    return 0;
}
