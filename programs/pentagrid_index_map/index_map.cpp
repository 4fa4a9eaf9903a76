#include "index_map.h"

#include "pentagrid.h"
#include "whole_rounding.h"

std::array<Color, INDEX_COLOR_COUNT> index_colors{}; // entries 1 to 4 mapped by draw_index_map

namespace {

constexpr float MAP_SCALE = 150.0f;    // pixels per unit
constexpr float MAP_ORIGIN_X = 400.0f; // the pixel of the plane's origin
constexpr float MAP_ORIGIN_Y = 390.0f;

struct PaintedRow {
    int py;     // the pixel row
    int sample; // the inner sample that decides it
};

constexpr int MAX_SPANS = MAX_LATTICE_SAMPLES / LATTICE_SPAN;

std::array<int, SCREEN_WIDTH> column_sample;                  // the outer sample deciding each column, or -1
std::array<int, SCREEN_HEIGHT> row_sample;                    // the inner sample deciding each row, or -1
std::array<std::int16_t, MAX_LATTICE_SAMPLES> decided_column; // the column each outer sample decides, or -1
// The rows with a deciding sample, by the span of that sample: span s owns painted_rows[span_rows[s]]
// up to painted_rows[span_rows[s + 1]].
std::array<PaintedRow, SCREEN_HEIGHT> painted_rows;
std::array<int, MAX_SPANS + 1> span_rows;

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
    decided_column.fill(-1);
    for (int px = 1; px < SCREEN_WIDTH; ++px) {
        if (column_sample[px] >= 0) {
            decided_column[column_sample[px]] = static_cast<std::int16_t>(px);
        }
    }
    span_rows.fill(0);
    for (int py = 1; py < SCREEN_HEIGHT; ++py) {
        if (row_sample[py] >= 0) {
            ++span_rows[row_sample[py] / LATTICE_SPAN + 1];
        }
    }
    for (int span = 0; span < MAX_SPANS; ++span) {
        span_rows[span + 1] += span_rows[span];
    }
    std::array<int, MAX_SPANS> filled{};
    for (int py = 1; py < SCREEN_HEIGHT; ++py) {
        if (row_sample[py] >= 0) {
            const int span = row_sample[py] / LATTICE_SPAN;
            painted_rows[span_rows[span] + filled[span]++] = {.py = py, .sample = row_sample[py]};
        }
    }
}

} // namespace

// Exact in extended precision, then truncated toward zero; the whole number passes through double
// exactly. Neither std::trunc nor a truncating conversion of a long double: both switch the x87
// rounding mode and back.
int map_column(float a)
{
    return static_cast<int>(
        static_cast<double>(truncate_to_whole(static_cast<long double>(a) * MAP_SCALE + MAP_ORIGIN_X)));
}

int map_row(float b)
{
    return static_cast<int>(
        static_cast<double>(truncate_to_whole(MAP_ORIGIN_Y - static_cast<long double>(MAP_SCALE) * b)));
}

void draw_index_map()
{
    index_colors[1] = SDL_MapRGB(Screen->format, 255, 0, 0);
    index_colors[2] = SDL_MapRGB(Screen->format, 0, 255, 0);
    index_colors[3] = SDL_MapRGB(Screen->format, 0, 0, 255);
    index_colors[4] = SDL_MapRGB(Screen->format, 255, 255, 0);
    clear_screen();
    make_pentagrid_directions();

    // Both coordinates are the same sequence; a is the outer one, b the inner one. The inner values
    // are taken a span at a time, every outer value over each span, so that the span's tables stay in
    // the cache; a pixel is painted once, by its deciding sample, so the order changes nothing.
    const int count = prepare_index_lattice(MAP_START, MAP_STEP, MAP_STOP);
    find_deciding_samples(count);
    const int spans = (count + LATTICE_SPAN - 1) / LATTICE_SPAN;
    for (int span = 0; span < spans; ++span) {
        // Held in locals: a pixel store may alias any int or Color in memory, so bounds read from the
        // tables would be read again after every pixel.
        const int first_row = span_rows[span];
        const int end_row = span_rows[span + 1];
        for (int i = 0; i < count; ++i) {
            // Every sample's index is computed, also where a later sample or the edge hides it.
            lattice_index_span(i, span);
            const int px = decided_column[i];
            if (px < 0) {
                continue;
            }
            for (int r = first_row; r < end_row; ++r) {
                const PaintedRow row = painted_rows[r];
                put_pixel(px, row.py, index_colors[lattice_row.index[row.sample]]);
            }
        }
    }
}
