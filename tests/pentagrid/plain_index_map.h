// The index map drawn exactly as its steps read, for comparison with the program's loop: one
// extended-precision pentagrid_index and one range test per sample, put_pixel for every sample in the
// painted area, the later sample over the earlier.
#pragma once

// After open_display: maps index_colors 1 to 4, clears the Screen to white and paints every sample.
void draw_index_map_plain();
