#include "plain_index_map.h"

#include "index_map.h"
#include "pentagrid.h"

#include <cmath>
#include <cstdint>

namespace {

void map_colours()
{
    index_colors[1] = SDL_MapRGB(Screen->format, 255, 0, 0);
    index_colors[2] = SDL_MapRGB(Screen->format, 0, 255, 0);
    index_colors[3] = SDL_MapRGB(Screen->format, 0, 0, 255);
    index_colors[4] = SDL_MapRGB(Screen->format, 255, 255, 0);
}

// Written out again rather than shared, so that the reference checks the mapping too. std::trunc,
// then whole numbers through double: a truncating conversion of a long double switches the x87
// rounding mode and back, which here slowed the loop threefold.
void paint_sample(float a, float b, std::int32_t k)
{
    const int px =
        static_cast<int>(static_cast<double>(std::trunc(static_cast<long double>(a) * 150.0f + 400.0f)));
    const int py =
        static_cast<int>(static_cast<double>(std::trunc(390.0f - 150.0f * static_cast<long double>(b))));
    if (px >= 1 && px <= SCREEN_WIDTH - 1 && py >= 1 && py <= SCREEN_HEIGHT - 1) {
        put_pixel(px, py, index_colors[k]);
    }
}

std::int32_t literal_index(float x, float y)
{
    long double sum = 0;
    for (int j = 0; j < PENTAGRID_FAMILIES; ++j) {
        const PentagridDirection d = pentagrid_directions[j];
        const long double v = static_cast<long double>(d.sy) * y + static_cast<long double>(d.sx) * x -
                              pentagrid_offsets[j] - 0.5L;
        sum += v > 0 ? std::floor(v) + 1 : std::ceil(v);
    }
    return static_cast<std::int32_t>(static_cast<double>(sum));
}

} // namespace

void draw_index_map_plain()
{
    map_colours();
    clear_screen();
    make_pentagrid_directions();
    for (float a = MAP_START; a < MAP_STOP; a = next_sample(a, MAP_STEP)) {
        for (float b = MAP_START; b < MAP_STOP; b = next_sample(b, MAP_STEP)) {
            paint_sample(a, b, pentagrid_index(a, b));
        }
    }
}

void draw_index_map_literal()
{
    map_colours();
    clear_screen();
    make_pentagrid_directions();
    for (float a = MAP_START; a < MAP_STOP; a = next_sample(a, MAP_STEP)) {
        for (float b = MAP_START; b < MAP_STOP; b = next_sample(b, MAP_STEP)) {
            paint_sample(a, b, literal_index(a, b));
        }
    }
}
