// The combinatorial invariants every output of the tiling library keeps, for the tiling fuzz targets:
// each crossing gives one rhombus, and each side of an edge holds at most one rhombus (the rhombi on
// the two sides of an edge lie on opposite sides of it). Ends the run at the first violation.
#pragma once

#include "fuzz_failure.h"

#include "tiling.h"

#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

struct TilingTopology {
    std::set<std::uint64_t> vertices;
    // (base vertex key, family) of each edge: bit 1 or 2 for the side a rhombus holds.
    std::map<std::pair<std::uint64_t, int>, int> edges;

    // V - E + F over the rhombi: 1 for a tiling of a disc.
    std::int64_t euler(std::size_t rhombi) const
    {
        return static_cast<std::int64_t>(vertices.size()) - static_cast<std::int64_t>(edges.size()) +
               static_cast<std::int64_t>(rhombi);
    }
};

inline TilingTopology check_topology(const tiling::PreparedGrid &prepared,
                                     const std::vector<tiling::Rhombus> &rhombi)
{
    TilingTopology topology;
    std::set<std::tuple<int, int, std::int64_t, std::int64_t>> crossings;
    for (const tiling::Rhombus &r : rhombi) {
        if (!crossings.emplace(r.family_r, r.family_s, r.line_r, r.line_s).second) {
            fuzz_failure("crossing (%d %lld, %d %lld) twice", r.family_r, static_cast<long long>(r.line_r),
                         r.family_s, static_cast<long long>(r.line_s));
        }
        const std::uint64_t sr = prepared.vertex_key_steps[static_cast<std::size_t>(r.family_r)];
        const std::uint64_t ss = prepared.vertex_key_steps[static_cast<std::size_t>(r.family_s)];
        for (std::uint64_t v : {r.key, r.key + sr, r.key + ss, r.key + sr + ss}) {
            topology.vertices.insert(v);
        }
        const tiling::Vec2 a = prepared.normals[static_cast<std::size_t>(r.family_r)];
        const tiling::Vec2 b = prepared.normals[static_cast<std::size_t>(r.family_s)];
        const int pos = a.x * b.y - a.y * b.x > 0 ? 1 : 2;
        const int neg = 3 - pos;
        const std::pair<std::pair<std::uint64_t, int>, int> sides[] = {{{r.key, r.family_r}, pos},
                                                                       {{r.key + ss, r.family_r}, neg},
                                                                       {{r.key, r.family_s}, neg},
                                                                       {{r.key + sr, r.family_s}, pos}};
        for (const auto &[edge, bit] : sides) {
            int &seen = topology.edges[edge];
            if ((seen & bit) != 0) {
                fuzz_failure("two rhombi on one side of an edge of family %d", edge.second);
            }
            seen |= bit;
        }
    }
    return topology;
}
