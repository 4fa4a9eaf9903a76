/*
 * Runs one tiling from its palette to the finished picture, in an order the shared state dictates:
 * the grid feeds build_intersections, which writes the crossing_table that walk_tiles reads, while
 * the views in between are drawn on the same Screen.
 */
#include "run.h"

#include "grid.h"
#include "intersections.h"
#include "palette.h"
#include "rasterkit.h"

void show_and_wait()
{
    flip_screen();
    wait_key_or_quit();
}

void draw_border()
{
    draw_line(0, 0, 799, 0, black);
    draw_line(0, 0, 0, 599, black);
    draw_line(799, 0, 799, 599, black);
    draw_line(0, 599, 799, 599, black);
}

namespace {

void show(const TilingHooks &hooks)
{
    if (hooks.show_view != nullptr) {
        hooks.show_view();
    }
}

} // namespace

int run_tiling_views(const TilingConfig &config, const TilingHooks &hooks)
{
    build_palette(config);
    clear_screen();

    build_grid(config);
    draw_grid_view(config, built_grid);
    if (config.separate_grid_view) {
        show(hooks);
    }
    // Drawn over the grid view: the Screen keeps its pixels across the flip.
    build_intersections(config, built_grid);
    show(hooks);

    // fill_rhombus starts only on a white pixel and its flood stops at black, so grid lines and
    // discs left here would block or cut short the fills.
    clear_screen();
    if (config.border_before_tiles) {
        draw_border();
    }
    walk_tiles(config, built_grid, crossing_table, hooks.visit_tile);
    show(hooks);
    return 0;
}

int run_tiling(const TilingConfig &config)
{
    open_display(config.name);
    return run_tiling_views(config, TilingHooks{.show_view = show_and_wait, .visit_tile = nullptr});
}
