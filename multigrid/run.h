// The run frame of a tiling program: start-up, the views in order, their flips and waits.
#pragma once

#include "tile_walk.h"
#include "tiling_config.h"

struct TilingHooks {
    void (*show_view)();                        // called where the program shows a view and waits
    void (*visit_tile)(const TileVisit &visit); // may be null
};

// Flip the Screen, then wait for a key press or a close request (either one moves on).
void show_and_wait();

// A black frame on the outermost rows and columns: four draw_lines, top, left, right, bottom.
void draw_border();

// Everything after open_display: palette, clear, grid view, [show], intersections, show, clear,
// [border], tiles, show. Returns 0.
int run_tiling_views(const TilingConfig &config, const TilingHooks &hooks);

// The whole program: open_display(config.name), then the views with show_and_wait. Returns 0.
int run_tiling(const TilingConfig &config);
