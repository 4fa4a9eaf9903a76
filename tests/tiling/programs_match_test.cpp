// The five tiling programs' configurations, given to the tiling library with the programs' own
// directions and offsets, give the rhombi the programs' own walk draws.
//
// The programs' family k has lines y·cos(a_k) - x·sin(a_k) = n for its float angle a_k, so its unit
// normal is (cos t_k, sin t_k) with t_k = a_k + pi/2, and its lines run over n = (line_base - j) +
// sigma·(offset_k + line_shift), j = 0 .. L - 1 (sigma = -1 for the folded star directions, whose
// offsets and half shift enter with the opposite sign): the library's offset is -sigma·(offset_k +
// line_shift) and its lines line_base - L + 1 .. line_base. The walk's edge vector of family k is
// (sin a_k, -cos a_k)·edge = -edge·e_k, and the walk moves by it from line j to line j + 1, where the
// library's K_k falls by one: so the walk's corners are a translate of edge times the library's.
#include "tiling.h"

#include "multigrid.h"
#include "support/screen.h"
#include "tiling_programs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

struct WalkRhombus {
    int r, s; // families, r < s
    double corners[4][2];
    double cx, cy;
};

std::vector<WalkRhombus> *recording = nullptr;

void record(const TileVisit &v)
{
    WalkRhombus w{std::min(v.family, v.crossing_family), std::max(v.family, v.crossing_family), {}, 0, 0};
    const WalkPoint points[4] = {v.a, v.b, v.b_next, v.a_next};
    for (int c = 0; c < 4; ++c) {
        w.corners[c][0] = points[c].x;
        w.corners[c][1] = points[c].y;
        w.cx += points[c].x / 4;
        w.cy += points[c].y / 4;
    }
    recording->push_back(w);
}

// Every visit of the program's walk (each rhombus twice), after the program's own grid and lists.
std::vector<WalkRhombus> program_walk(const TilingConfig &config)
{
    fresh_white_screen();
    std::srand(4);
    build_palette(config);
    build_grid(config);
    build_intersections(config, built_grid);
    clear_screen();
    std::vector<WalkRhombus> visits;
    recording = &visits;
    walk_tiles(config, built_grid, crossing_table, record);
    recording = nullptr;
    return visits;
}

// Call after build_grid: the library's multigrid from the program's angles and offsets.
tiling::Multigrid library_multigrid(const TilingConfig &config)
{
    tiling::Multigrid m;
    const double sigma = config.star_directions ? -1 : 1;
    for (int k = 0; k < config.family_count; ++k) {
        // The star's offsets are indexed by the source direction m = 3d mod 5 of family d.
        const int source = config.star_directions ? (3 * k) % 5 : k;
        const double offset =
            k == config.vertical_family ? 0 : config.offsets[static_cast<std::size_t>(source)];
        m.directions.push_back(static_cast<double>(built_grid.families[static_cast<std::size_t>(k)].angle) +
                               std::numbers::pi / 2);
        m.offsets.push_back(-sigma * (offset + config.line_shift));
    }
    return m;
}

struct Match {
    double worst_corner = 0; // px
    std::size_t unmatched = 0;
    std::size_t singular_points = 0;
};

Match compare(const TilingConfig &config)
{
    const std::vector<WalkRhombus> visits = program_walk(config);
    const tiling::Multigrid multigrid = library_multigrid(config);
    EXPECT_EQ(tiling::check_multigrid(multigrid), "");
    const tiling::PreparedGrid prepared = tiling::prepare_grid(multigrid);
    tiling::Region region = tiling::complete_patch(config.lines_per_family);
    region.patch.first_line = config.line_base - config.lines_per_family + 1;
    std::vector<tiling::Rhombus> rhombi;
    const tiling::GenerateResult result =
        tiling::generate(prepared, region, {}, [&](int, std::span<const tiling::Rhombus> b) {
            rhombi.insert(rhombi.end(), b.begin(), b.end());
        });
    EXPECT_EQ(visits.size(), 2 * rhombi.size());

    // Library corners scaled by edge; the translation from the means, as both are the same patch.
    const double edge = config.edge_length;
    double lib_x = 0, lib_y = 0, walk_x = 0, walk_y = 0;
    std::vector<std::array<std::array<double, 2>, 4>> mapped;
    for (const tiling::Rhombus &r : rhombi) {
        tiling::Vec2 c[4];
        tiling::rhombus_corners(prepared, r, c);
        std::array<std::array<double, 2>, 4> m{};
        for (int i = 0; i < 4; ++i) {
            m[static_cast<std::size_t>(i)] = {edge * c[i].x, edge * c[i].y};
            lib_x += m[static_cast<std::size_t>(i)][0] / 4;
            lib_y += m[static_cast<std::size_t>(i)][1] / 4;
        }
        mapped.push_back(m);
    }
    for (const WalkRhombus &w : visits) {
        walk_x += w.cx / 2;
        walk_y += w.cy / 2;
    }
    const double tx = (walk_x - lib_x) / static_cast<double>(rhombi.size());
    const double ty = (walk_y - lib_y) / static_cast<double>(rhombi.size());

    Match match;
    match.singular_points = result.singular_points.size();
    std::vector<int> hits(visits.size(), 0);
    for (std::size_t i = 0; i < rhombi.size(); ++i) {
        double cx = 0, cy = 0;
        for (auto &p : mapped[i]) {
            p[0] += tx;
            p[1] += ty;
            cx += p[0] / 4;
            cy += p[1] / 4;
        }
        // The visits of the same family pair whose centre is nearest (both visits of the rhombus).
        double best = 1e300;
        for (const WalkRhombus &w : visits) {
            if (w.r == rhombi[i].family_r && w.s == rhombi[i].family_s) {
                best = std::min(best, std::hypot(w.cx - cx, w.cy - cy));
            }
        }
        bool found = false;
        for (std::size_t v = 0; v < visits.size(); ++v) {
            const WalkRhombus &w = visits[v];
            if (w.r != rhombi[i].family_r || w.s != rhombi[i].family_s ||
                std::hypot(w.cx - cx, w.cy - cy) > best + 0.01) {
                continue;
            }
            found = true;
            ++hits[v];
            for (const auto &p : mapped[i]) {
                double nearest = 1e300;
                for (const auto &q : w.corners) {
                    nearest = std::min(nearest, std::hypot(q[0] - p[0], q[1] - p[1]));
                }
                match.worst_corner = std::max(match.worst_corner, nearest);
            }
        }
        match.unmatched += found ? 0 : 1;
    }
    for (int h : hits) {
        match.unmatched += h == 1 ? 0 : 1;
    }
    return match;
}

TEST(ProgramsMatch, EveryConfigurationGivesTheWalksRhombi)
{
    for (const TilingConfig *config : TILING_PROGRAMS) {
        const char *name = config->name;
        const Match m = compare(*config);
        std::printf("%s: worst corner %.3g px, unmatched %zu, singular points %zu\n", name, m.worst_corner,
                    m.unmatched, m.singular_points);
        EXPECT_EQ(m.unmatched, 0U) << name;
        EXPECT_LE(m.worst_corner, 2e-3) << name;
    }
}

} // namespace
