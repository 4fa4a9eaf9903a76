// Small multigrids from the bytes, singular ones often (offsets are multiples of 1/8, directions
// regular or moved by multiples of a small step), checked against what every rhombus tiling of a
// complete patch must be: each crossing once, no edge with two rhombi on one side, 2NL boundary
// edges, V - E + F = 1, and every reported singular point on all of its lines.
//
// Layout: byte 0: N - 3 (mod 10); byte 1: L - 1 (mod 6); byte 2: first line + 4 (mod 9); byte 3:
// bit 0 jittered directions, bits 1-2 threads - 1; then per family one offset byte (offset =
// (byte - 128) / 8) and, when jittered, one direction byte (a step of pi / (N·64) per unit, within
// its sector).
#include "fuzz_failure.h"
#include "fuzz_input.h"
#include "tiling.h"
#include "tiling_topology.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <set>
#include <tuple>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in{data, size};
    const int n = 3 + read_u8(in) % 10;
    const std::int64_t lines = 1 + read_u8(in) % 6;
    const std::int64_t first = static_cast<std::int64_t>(read_u8(in) % 9) - 4;
    const std::uint8_t flags = read_u8(in);
    const bool jitter = (flags & 1) != 0;
    const int threads = 1 + ((flags >> 1) & 3);

    tiling::Multigrid grid = tiling::regular_multigrid(n, 0);
    for (int k = 0; k < n; ++k) {
        grid.offsets[static_cast<std::size_t>(k)] = (static_cast<double>(read_u8(in)) - 128) / 8;
        if (jitter) {
            const double step = std::numbers::pi / (n * 64.0);
            grid.directions[static_cast<std::size_t>(k)] +=
                (static_cast<double>(read_u8(in) % 51) - 25) * step;
        }
    }
    if (!tiling::check_multigrid(grid).empty()) {
        return 0;
    }
    const tiling::PreparedGrid prepared = tiling::prepare_grid(grid);
    tiling::Region region = tiling::complete_patch(lines);
    region.patch.first_line = first;

    std::vector<tiling::Rhombus> rhombi;
    tiling::GenerateOptions options;
    options.threads = threads;
    const tiling::GenerateResult result =
        tiling::generate(prepared, region, options, [&](int, std::span<const tiling::Rhombus> batch) {
            rhombi.insert(rhombi.end(), batch.begin(), batch.end());
        });
    const std::uint64_t expected = static_cast<std::uint64_t>(n * (n - 1) / 2 * lines * lines);
    if (result.rhombi != expected || rhombi.size() != expected) {
        fuzz_failure("%zu rhombi instead of %llu", rhombi.size(), static_cast<unsigned long long>(expected));
    }

    const TilingTopology topology = check_topology(prepared, rhombi);
    std::int64_t boundary = 0;
    for (const auto &[edge, seen] : topology.edges) {
        boundary += seen == 3 ? 0 : 1;
    }
    if (boundary != 2 * n * lines) {
        fuzz_failure("%lld boundary edges instead of %lld", static_cast<long long>(boundary),
                     static_cast<long long>(2 * n * lines));
    }
    const std::int64_t euler = topology.euler(rhombi.size());
    if (euler != 1) {
        fuzz_failure("V - E + F = %lld", static_cast<long long>(euler));
    }
    for (const tiling::SingularPoint &p : result.singular_points) {
        if (p.lines.size() < 3) {
            fuzz_failure("a singular point on %zu lines", p.lines.size());
        }
        for (const tiling::SingularLine &l : p.lines) {
            const tiling::Vec2 e = prepared.normals[static_cast<std::size_t>(l.family)];
            const double lambda =
                p.position.x * e.x + p.position.y * e.y + grid.offsets[static_cast<std::size_t>(l.family)];
            if (std::abs(lambda - static_cast<double>(l.line)) > 1e-9 * (1 + std::abs(lambda))) {
                fuzz_failure("singular point off line %lld of family %d by %g",
                             static_cast<long long>(l.line), l.family, lambda - static_cast<double>(l.line));
            }
        }
    }
    return 0;
}
