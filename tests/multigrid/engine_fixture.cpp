/*
 * Puts the Screen and the program-wide grid state into a known condition for engine tests and
 * collects what the engine reports. prepare_tile_step builds on prepare_grid, and walk_and_record
 * on both. The hooks write to file-level variables, so recorded walks cannot nest.
 */
#include "engine_fixture.h"

#include "support/screen.h"

#include <cstdlib>

namespace {

int flips = 0;
std::vector<TileVisit> *recorded = nullptr;

void record_visit(const TileVisit &visit)
{
    recorded->push_back(visit);
}

void count_flip()
{
    ++flips;
}

} // namespace

int flip_count()
{
    set_flip_observer(count_flip);
    // The count is not reset, so a test has to compare two readings.
    return flips;
}

void prepare_grid(const TilingConfig &config, unsigned seed)
{
    fresh_white_screen();
    // Must come before build_palette, which draws its random colours from this seed.
    std::srand(seed);
    build_palette(config);
    build_grid(config);
}

void prepare_tile_step(const TilingConfig &config)
{
    prepare_grid(config, 4);
    build_intersections(config, built_grid);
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
    walk_tiles(config, built_grid, crossing_table, record_visit);
    recorded = nullptr;
    return visits;
}

ScreenPoint walk_to_screen(WalkPoint p)
{
    // The casts cut toward zero after y is turned over: y = 250.5 gives 349.5, so row 349.
    return ScreenPoint{.x = static_cast<int>(p.x), .y = static_cast<int>(600 - static_cast<double>(p.y))};
}

testing::AssertionResult same_pictures(const std::vector<Color> &actual, const std::vector<Color> &expected)
{
    // Compares the common length first, so a differing pixel is reported before a differing size.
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
    // Works on a copy; family k becomes family 0 there.
    Grid one = built_grid;
    one.family_count = 1;
    one.families[0] = built_grid.families[k];
    if (l >= 0) {
        one.lines_per_family = 1;
        one.families[0].lines[0] = built_grid.families[k].lines[l];
    }
    return one;
}
