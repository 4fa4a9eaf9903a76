#include "plain_index_map.h"

#include "index_map.h"
#include "pentagrid.h"

#include <cmath>

void draw_index_map_plain()
{
    index_colors[1] = SDL_MapRGB(Screen->format, 255, 0, 0);
    index_colors[2] = SDL_MapRGB(Screen->format, 0, 255, 0);
    index_colors[3] = SDL_MapRGB(Screen->format, 0, 0, 255);
    index_colors[4] = SDL_MapRGB(Screen->format, 255, 255, 0);
    clear_screen();
    make_pentagrid_directions();
    for (float a = MAP_START; a < MAP_STOP; a = next_sample(a, MAP_STEP)) {
        for (float b = MAP_START; b < MAP_STOP; b = next_sample(b, MAP_STEP)) {
            const std::int32_t k = pentagrid_index(a, b);
            // Written out again rather than shared, so that the reference checks the mapping too.
            // std::trunc, then whole numbers through double: a truncating conversion of a long
            // double switches the x87 rounding mode and back, which here slowed the loop threefold.
            const int px = static_cast<int>(
                static_cast<double>(std::trunc(static_cast<long double>(a) * 150.0f + 400.0f)));
            const int py = static_cast<int>(
                static_cast<double>(std::trunc(390.0f - 150.0f * static_cast<long double>(b))));
            if (px >= 1 && px <= SCREEN_WIDTH - 1 && py >= 1 && py <= SCREEN_HEIGHT - 1) {
                put_pixel(px, py, index_colors[k]);
            }
        }
    }
}
