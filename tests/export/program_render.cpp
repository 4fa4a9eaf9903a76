/*
 * Runs one program on the test Screen and gathers its views and visits through plain function
 * hooks, which reach the local result by a file-level pointer, so renders cannot overlap.
 */
#include "program_render.h"

#include "support/screen.h"

#include "pentagrid_index_map/index_map.h"
#include "tiling_programs.h"

#include <cstdlib>

namespace {

ProgramRender *current = nullptr; // the render the hooks below add to

void capture_view()
{
    current->views.push_back(screen_image());
}

void capture_visit(const TileVisit &visit)
{
    current->visits.push_back(visit);
}

} // namespace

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
        // draw_index_map is given no hooks, so its view is captured by hand while current is still
        // set.
        capture_view();
    }
    render.palette = Palette;
    current = nullptr;
    return render;
}
