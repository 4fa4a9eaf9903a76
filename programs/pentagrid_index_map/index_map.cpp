#include "index_map.h"

#include "pentagrid.h"

#include <cmath>

std::array<Color, INDEX_COLOR_COUNT> index_colors{}; // entries 1 to 4 mapped by draw_index_map

namespace {

constexpr float MAP_SCALE = 150.0f;    // pixels per unit
constexpr float MAP_ORIGIN_X = 400.0f; // the pixel of the plane's origin
constexpr float MAP_ORIGIN_Y = 390.0f;

struct PaintedRow {
    int py;     // the pixel row
    int sample; // the inner sample that decides it
};

std::array<int, SCREEN_WIDTH> column_sample;        // the outer sample deciding each column, or -1
std::array<int, SCREEN_HEIGHT> row_sample;          // the inner sample deciding each row, or -1
std::array<PaintedRow, SCREEN_HEIGHT> painted_rows; // the rows with a deciding sample, top down
int painted_row_count = 0;

bool in_painted_columns(int px)
{
    return px >= 1 && px <= SCREEN_WIDTH - 1;
}

bool in_painted_rows(int py)
{
    return py >= 1 && py <= SCREEN_HEIGHT - 1;
}

// A pixel shows the last sample painted into it. The samples come a outer, b inner, so that is the
// last value of a that falls in its column and, with it, the last value of b that falls in its row.
void find_deciding_samples(int count)
{
    column_sample.fill(-1);
    row_sample.fill(-1);
    for (int i = 0; i < count; ++i) {
        const int px = map_column(lattice_values[i]);
        if (in_painted_columns(px)) {
            column_sample[px] = i;
        }
        const int py = map_row(lattice_values[i]);
        if (in_painted_rows(py)) {
            row_sample[py] = i;
        }
    }
    painted_row_count = 0;
    for (int py = 1; py < SCREEN_HEIGHT; ++py) {
        if (row_sample[py] >= 0) {
            painted_rows[painted_row_count++] = {.py = py, .sample = row_sample[py]};
        }
    }
}

} // namespace

// Exact in extended precision, then truncated toward zero; the whole number passes through double
// exactly (a truncating conversion of a long double would switch the x87 rounding mode and back).
int map_column(float a)
{
    return static_cast<int>(
        static_cast<double>(std::trunc(static_cast<long double>(a) * MAP_SCALE + MAP_ORIGIN_X)));
}

int map_row(float b)
{
    return static_cast<int>(
        static_cast<double>(std::trunc(MAP_ORIGIN_Y - static_cast<long double>(MAP_SCALE) * b)));
}

void draw_index_map()
{
    index_colors[1] = SDL_MapRGB(Screen->format, 255, 0, 0);
    index_colors[2] = SDL_MapRGB(Screen->format, 0, 255, 0);
    index_colors[3] = SDL_MapRGB(Screen->format, 0, 0, 255);
    index_colors[4] = SDL_MapRGB(Screen->format, 255, 255, 0);
    clear_screen();
    make_pentagrid_directions();

    // Both coordinates are the same sequence; a is the outer one, b the inner one.
    const int count = prepare_index_lattice(MAP_START, MAP_STEP, MAP_STOP);
    find_deciding_samples(count);
    for (int i = 0; i < count; ++i) {
        // Every sample's index is computed, also where a later sample or the edge hides it.
        lattice_index_row(lattice_values[i]);
        const int px = map_column(lattice_values[i]);
        if (!in_painted_columns(px) || column_sample[px] != i) {
            continue;
        }
        for (int r = 0; r < painted_row_count; ++r) {
            const PaintedRow row = painted_rows[r];
            put_pixel(px, row.py, index_colors[lattice_row.index[row.sample]]);
        }
    }
}
