// Configurations the types allow but no program ships: coordinates far off the Screen, beyond the
// range of int or not numbers at all. Every step must run through without a conversion leaving the
// range of int (the sanitizer builds abort on one) and without a seed pixel read off the Screen.
#include "engine_fixture.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// Where the extreme values end up.
enum class Reach {
    views,      // pixel coordinates of grid lines, crossing discs and rhombus edges
    some_seeds, // also rhombus centres off the Screen
    whole_walk, // every rhombus off the Screen
};

struct ExtremeCase {
    const char *what;
    const TilingConfig *base;
    void (*change)(TilingConfig &config);
    Reach reach;
};

bool centre_on_screen(const TileVisit &v)
{
    return v.centre_x > -1.0f && v.centre_x < 800.0f && v.centre_y > -1.0f && v.centre_y < 600.0f;
}

bool all_white(const std::vector<Color> &pixels)
{
    for (const Color c : pixels) {
        if (c != white) {
            return false;
        }
    }
    return true;
}

const ExtremeCase CASES[] = {
    {"walk start beyond the range of int", &TETRAGRID_TILING_CONFIG,
     [](TilingConfig &c) { c.walk_start = {.x = 4e9f, .y = -4e9f}; }, Reach::whole_walk},
    {"walk start not a number", &TETRAGRID_TILING_CONFIG,
     [](TilingConfig &c) { c.walk_start = {.x = NOT_A_NUMBER, .y = NOT_A_NUMBER}; }, Reach::whole_walk},
    {"walk start just beside the Screen", &TETRAGRID_TILING_CONFIG,
     [](TilingConfig &c) { c.walk_start = {.x = -1500, .y = 320}; }, Reach::some_seeds},
    {"rhombus edges of 1e30 pixels", &TETRAGRID_TILING_CONFIG, [](TilingConfig &c) { c.edge_length = 1e30; },
     Reach::some_seeds},
    {"grid scale of 1e15 pixels per unit", &TETRAGRID_TILING_CONFIG,
     [](TilingConfig &c) { c.grid_scale = 1e15; }, Reach::views},
    {"all families parallel (pi taken as 0)", &PENTAGRID_TILING_CONFIG,
     [](TilingConfig &c) { c.pi_value = 0; }, Reach::views},
    {"offsets of 1e30 units", &DECAGRID_TILING_CONFIG,
     [](TilingConfig &c) {
         for (float &offset : c.offsets) {
             offset = 1e30f;
         }
     },
     Reach::views},
    {"seed margins wider than the Screen", &PENTAGRID_TILING_CONFIG,
     [](TilingConfig &c) {
         c.seed_margins = {.x_low = -1e9f, .x_high = 1e9f, .y_low = -1e9f, .y_high = 1e9f};
         c.walk_start = {.x = -3000, .y = 370};
     },
     Reach::some_seeds},
};

// Each configuration through the grid view, the crossing discs and the tile walk: a rhombus is
// filled from its centre only when that lies on the Screen, and a walk wholly off the Screen
// draws nothing.
TEST(ExtremeConfigurations, EveryStepStaysWithinIntAndTheScreen)
{
    for (const ExtremeCase &c : CASES) {
        SCOPED_TRACE(c.what);
        TilingConfig config = *c.base;
        c.change(config);

        fresh_white_screen();
        build_grid(config);
        draw_grid_view(config, built_grid);

        const std::vector<TileVisit> visits = walk_and_record(config);
        ASSERT_EQ(visits.size(),
                  static_cast<std::size_t>(config.family_count * config.lines_per_family *
                                           (config.family_count - 1) * config.lines_per_family));
        int off_screen = 0;
        for (const TileVisit &v : visits) {
            if (v.outcome == FillOutcome::outside_margins) {
                continue;
            }
            const bool on_screen = centre_on_screen(v);
            off_screen += on_screen ? 0 : 1;
            EXPECT_EQ(v.outcome == FillOutcome::seed_off_screen, !on_screen)
                << "rhombus " << v.family << "/" << v.line << "/" << v.entry << " centred at (" << v.centre_x
                << ", " << v.centre_y << ")";
        }
        if (c.reach != Reach::views) {
            EXPECT_GT(off_screen, 0) << "no rhombus centre lies off the Screen: the case shows nothing";
        }
        if (c.reach == Reach::whole_walk) {
            EXPECT_EQ(off_screen, static_cast<int>(visits.size()));
            EXPECT_TRUE(all_white(copy_screen())) << "the tile walk drew on the Screen";
        }
    }
}

} // namespace
