#include "program_render.h"

#include "support/screen.h"

#include "decagrid_tiling/config.h"
#include "decagrid_tiling_offsets/config.h"
#include "pentagrid_index_map/index_map.h"
#include "pentagrid_tiling/config.h"
#include "pentagrid_tiling_unshifted/config.h"
#include "tetragrid_tiling/config.h"

#include <cstdlib>

namespace {

ProgramRender *current = nullptr; // the render the hooks below add to

void capture_view()
{
    current->views.push_back(screen_rgb());
}

void capture_visit(const TileVisit &visit)
{
    current->visits.push_back(visit);
}

} // namespace

const TilingConfig *tiling_config_of(const std::string &program)
{
    for (const TilingConfig *config :
         {&PENTAGRID_TILING_CONFIG, &PENTAGRID_TILING_UNSHIFTED_CONFIG, &TETRAGRID_TILING_CONFIG,
          &DECAGRID_TILING_CONFIG, &DECAGRID_TILING_OFFSETS_CONFIG}) {
        if (program == config->name) {
            return config;
        }
    }
    return nullptr;
}

std::vector<std::uint8_t> screen_rgb()
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(SCREEN_WIDTH * SCREEN_HEIGHT * 3);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            std::uint8_t red = 0;
            std::uint8_t green = 0;
            std::uint8_t blue = 0;
            SDL_GetRGB(get_pixel(x, y), Screen->format, &red, &green, &blue);
            rgb.insert(rgb.end(), {red, green, blue});
        }
    }
    return rgb;
}

ProgramRender render_program(const std::string &program, unsigned seed)
{
    open_test_screen();
    ProgramRender render;
    current = &render;
    std::srand(seed);
    const TilingConfig *config = tiling_config_of(program);
    if (config != nullptr) {
        run_tiling_views(*config, TilingHooks{.show_view = capture_view, .visit_tile = capture_visit});
    } else if (program == "pentagrid_index_map") {
        draw_index_map();
        capture_view();
    }
    render.palette = Palette;
    current = nullptr;
    return render;
}
