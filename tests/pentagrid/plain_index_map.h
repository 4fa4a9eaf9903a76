// The index map drawn exactly as its steps read, for comparison with the program's loop: one index
// and one range test per sample, put_pixel for every sample in the painted area, the later sample over
// the earlier. Two ways to the index: the project's pentagrid_index, and the literal extended-precision
// loop that a reader would write first (the baseline the program's loop is measured against).
#pragma once

// After open_display: maps index_colors 1 to 4, clears the Screen to white and paints every sample,
// each index from pentagrid_index.
void draw_index_map_plain();

// The same picture, each index summed from the five terms in place: long double projections, the
// term floor(v) + 1 for v > 0 and ceil(v) otherwise.
void draw_index_map_literal();
