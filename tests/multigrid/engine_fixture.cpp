#include "engine_fixture.h"

#include "decagrid_tiling/config.h"
#include "decagrid_tiling_offsets/config.h"
#include "pentagrid_tiling/config.h"
#include "pentagrid_tiling_unshifted/config.h"
#include "support/screen.h"
#include "tetragrid_tiling/config.h"

#include <cstdlib>

const std::array<NamedConfig, 5> ALL_CONFIGS = {{
    {"pentagrid_tiling", &PENTAGRID_TILING_CONFIG},
    {"pentagrid_tiling_unshifted", &PENTAGRID_TILING_UNSHIFTED_CONFIG},
    {"tetragrid_tiling", &TETRAGRID_TILING_CONFIG},
    {"decagrid_tiling", &DECAGRID_TILING_CONFIG},
    {"decagrid_tiling_offsets", &DECAGRID_TILING_OFFSETS_CONFIG},
}};

namespace {

int flips = 0;
std::vector<TileVisit> *recorded = nullptr;

void record_visit(const TileVisit &visit)
{
    recorded->push_back(visit);
}

} // namespace

extern "C" int __real_SDL_Flip(SDL_Surface *screen);

extern "C" int __wrap_SDL_Flip(SDL_Surface *screen)
{
    ++flips;
    return __real_SDL_Flip(screen);
}

int flip_count()
{
    return flips;
}

void prepare_tile_step(const TilingConfig &config)
{
    fresh_white_screen();
    std::srand(4);
    build_palette(config);
    build_grid(config);
    build_intersections(config, grid);
    clear_screen();
    if (config.border_before_tiles) {
        draw_border();
    }
}

std::vector<TileVisit> walk_and_record(const TilingConfig &config)
{
    prepare_tile_step(config);
    std::vector<TileVisit> visits;
    recorded = &visits;
    walk_tiles(config, grid, crossing_table, record_visit);
    recorded = nullptr;
    return visits;
}

ScreenPoint walk_to_screen(WalkPoint p)
{
    return ScreenPoint{.x = static_cast<int>(p.x), .y = static_cast<int>(600 - static_cast<double>(p.y))};
}

testing::AssertionResult same_pictures(const std::vector<Color> &actual, const std::vector<Color> &expected)
{
    for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
        if (actual[i] != expected[i]) {
            return testing::AssertionFailure()
                   << "first differing pixel (" << i % SCREEN_WIDTH << ", " << i / SCREEN_WIDTH << "): 0x"
                   << std::hex << actual[i] << " instead of 0x" << expected[i];
        }
    }
    if (actual.size() != expected.size()) {
        return testing::AssertionFailure() << "pictures of different sizes";
    }
    return testing::AssertionSuccess();
}

Grid single_family(int k, int l)
{
    Grid one = grid;
    one.family_count = 1;
    one.families[0] = grid.families[static_cast<std::size_t>(k)];
    if (l >= 0) {
        one.lines_per_family = 1;
        one.families[0].lines[0] =
            grid.families[static_cast<std::size_t>(k)].lines[static_cast<std::size_t>(l)];
    }
    return one;
}
