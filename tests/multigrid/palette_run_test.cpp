#include "engine_fixture.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct FixedEntry {
    int red, green, blue;
};

// The fixed entries 1 to 5 of each program; an entry with red -1 stays random.
const std::array<std::array<FixedEntry, 5>, 5> FIXED_ENTRIES = {{
    {{{255, 0, 0}, {0, 255, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 255}}},
    {{{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 255}}},
    {{{75, 75, 75}, {200, 200, 200}, {130, 130, 130}, {-1, 0, 0}, {-1, 0, 0}}},
    {{{100, 100, 100}, {220, 220, 220}, {140, 140, 140}, {180, 180, 180}, {0, 255, 255}}},
    {{{50, 50, 50}, {250, 250, 250}, {100, 100, 100}, {200, 200, 200}, {150, 150, 150}}},
}};

constexpr Uint8 MARKER_EVENT = SDL_USEREVENT + 3;

void push_event(Uint8 type)
{
    SDL_Event event{};
    event.type = type;
    if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
        event.key.type = type;
        event.key.keysym.sym = SDLK_SPACE;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

// Everything still queued, in order.
std::vector<Uint8> drain_events()
{
    std::vector<Uint8> types;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        types.push_back(event.type);
    }
    return types;
}

std::vector<std::vector<Color>> shown_views;
int shown_at_flips[4];

void record_view()
{
    if (shown_views.size() < 4) {
        shown_at_flips[shown_views.size()] = flip_count();
    }
    shown_views.push_back(copy_screen());
}

} // namespace

// Every entry comes from three rand() results in the order blue, green, red, the first 300 after the
// seeding; then the fixed entries replace theirs.
TEST(BuildPalette, RandomEntriesThenFixedOverrides)
{
    fresh_white_screen();
    for (std::size_t p = 0; p < TILING_PROGRAMS.size(); ++p) {
        const TilingConfig &config = *TILING_PROGRAMS[p];
        SCOPED_TRACE(config.name);
        std::srand(77);
        std::array<Color, ENGINE_PALETTE_SIZE> expected{};
        for (Color &entry : expected) {
            const int blue = std::rand() & 0xff;
            const int green = std::rand() & 0xff;
            const int red = std::rand() & 0xff;
            entry = SDL_MapRGB(Screen->format, static_cast<Uint8>(red), static_cast<Uint8>(green),
                               static_cast<Uint8>(blue));
        }
        const int next = std::rand();
        for (std::size_t i = 0; i < 5; ++i) {
            const FixedEntry &fixed = FIXED_ENTRIES[p][i];
            if (fixed.red >= 0) {
                expected[i + 1] = SDL_MapRGB(Screen->format, static_cast<Uint8>(fixed.red),
                                             static_cast<Uint8>(fixed.green), static_cast<Uint8>(fixed.blue));
            }
        }
        std::srand(77);
        build_palette(config);
        EXPECT_EQ(std::rand(), next) << "build_palette must take exactly 300 random numbers";
        for (std::size_t i = 0; i < ENGINE_PALETTE_SIZE; ++i) {
            EXPECT_EQ(Palette[i], expected[i]) << "entry " << i;
        }
    }
}

TEST(DrawBorder, BlackFrameOnTheOutermostRowsAndColumnsOnly)
{
    fresh_white_screen();
    draw_border();
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const bool frame = x == 0 || x == 799 || y == 0 || y == 599;
            ASSERT_EQ(get_pixel(x, y), frame ? black : white) << "pixel " << x << ", " << y;
        }
    }
}

// run_tiling_views shows exactly the pictures that the steps make one after the other, at the places
// where the program waits, and flips only inside tetragrid's intersection step in between.
TEST(RunTilingViews, ShowsTheViewsOfTheStepsInOrder)
{
    const std::vector<std::vector<int>> flips_before_view = {{0, 0, 0}, {0, 0}, {0, 81, 81}, {0, 0}, {0, 0}};
    for (std::size_t p = 0; p < TILING_PROGRAMS.size(); ++p) {
        const TilingConfig &config = *TILING_PROGRAMS[p];
        SCOPED_TRACE(config.name);
        fresh_white_screen();
        shown_views.clear();
        std::srand(5);
        const int start = flip_count();
        ASSERT_EQ(run_tiling_views(config, TilingHooks{.show_view = record_view, .visit_tile = nullptr}), 0);
        const std::size_t views = config.separate_grid_view ? 3 : 2;
        ASSERT_EQ(shown_views.size(), views);
        for (std::size_t v = 0; v < views; ++v) {
            EXPECT_EQ(shown_at_flips[v] - start, flips_before_view[p][v]) << "view " << v;
        }

        // The same steps by hand.
        std::vector<std::vector<Color>> expected;
        std::srand(5);
        build_palette(config);
        clear_screen();
        build_grid(config);
        draw_grid_view(config, built_grid);
        if (config.separate_grid_view) {
            expected.push_back(copy_screen());
        }
        build_intersections(config, built_grid);
        expected.push_back(copy_screen());
        clear_screen();
        if (config.border_before_tiles) {
            draw_border();
        }
        walk_tiles(config, built_grid, crossing_table);
        expected.push_back(copy_screen());
        for (std::size_t v = 0; v < views; ++v) {
            EXPECT_TRUE(same_pictures(shown_views[v], expected[v])) << "view " << v;
        }
        // The views differ from one another: each step drew something.
        for (std::size_t v = 1; v < views; ++v) {
            EXPECT_FALSE(same_pictures(shown_views[v], shown_views[v - 1])) << "view " << v;
        }
    }
}

// The whole program in-process: its key presses queued beforehand (with events that must not end a
// wait in between, and a close request as the first answer), a marker and a spare key behind them that
// must both survive.
TEST(RunTiling, EachProgramConsumesExactlyItsWaitsAndReturnsZero)
{
    const std::vector<int> waits = {3, 2, 3, 2, 2};
    const std::vector<int> flips = {3, 2, 84, 2, 2};
    for (std::size_t p = 0; p < TILING_PROGRAMS.size(); ++p) {
        const TilingConfig &config = *TILING_PROGRAMS[p];
        SCOPED_TRACE(config.name);
        open_test_screen();
        drain_events();
        for (int w = 0; w < waits[p]; ++w) {
            push_event(SDL_KEYUP);
            push_event(SDL_MOUSEMOTION);
            push_event(w == 0 ? SDL_QUIT : SDL_KEYDOWN);
        }
        push_event(MARKER_EVENT);
        // A spare key press, so that one wait too many fails the test instead of blocking it.
        push_event(SDL_KEYDOWN);
        const int start = flip_count();
        EXPECT_EQ(run_tiling(config), 0);
        EXPECT_EQ(flip_count() - start, flips[p]);
        EXPECT_EQ(drain_events(), (std::vector<Uint8>{MARKER_EVENT, SDL_KEYDOWN}));
    }
}
