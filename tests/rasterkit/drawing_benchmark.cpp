// Cost per pixel of the drawing primitives on the real Screen (SDL's dummy driver). Each benchmark
// reports the time per pixel as the counter time/pixel.
#include "rasterkit.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdlib>

namespace {

void report_pixels(benchmark::State &state, double pixels_per_iteration)
{
    state.counters["time/pixel"] = benchmark::Counter(
        pixels_per_iteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The Screen's diagonal: 1 + 799 + 599 pixels, all visible.
void BM_DrawLongLine(benchmark::State &state)
{
    clear_screen();
    for (auto _ : state) {
        draw_line(0, 0, 799, 599, black);
        benchmark::ClobberMemory();
    }
    report_pixels(state, 1399);
}
BENCHMARK(BM_DrawLongLine);

// A radius-10 disc has 357 pixels; its spans write some of them twice, which counts against it.
void BM_FillDiscRadius10(benchmark::State &state)
{
    clear_screen();
    for (auto _ : state) {
        fill_disc(400, 300, 10, black);
        benchmark::ClobberMemory();
    }
    report_pixels(state, 357);
}
BENCHMARK(BM_FillDiscRadius10);

// Far-away coordinates: the cost must follow what is on the Screen, not the length of the walk
// or the size of the disc. The line runs along row 300 from INT_MIN to INT_MAX (800 pixels shown).
void BM_DrawFarAwayLine(benchmark::State &state)
{
    clear_screen();
    for (auto _ : state) {
        draw_line(INT_MIN, 300, INT_MAX, 301, black);
        benchmark::ClobberMemory();
    }
    report_pixels(state, 800);
}
BENCHMARK(BM_DrawFarAwayLine)->Unit(benchmark::kMicrosecond);

// A disc of radius 65536 around the middle of the Screen covers all of it.
void BM_FillDiscCoveringTheScreen(benchmark::State &state)
{
    clear_screen();
    for (auto _ : state) {
        fill_disc(400, 300, 65536, black);
        benchmark::ClobberMemory();
    }
    report_pixels(state, SCREEN_WIDTH * SCREEN_HEIGHT);
}
BENCHMARK(BM_FillDiscCoveringTheScreen)->Unit(benchmark::kMicrosecond);

// The same disc centred far below the Screen, so that only the top of its rim crosses the middle
// rows; the count of pixels shown is taken from the Screen after the first call.
void BM_FillDiscRimOnTheScreen(benchmark::State &state)
{
    clear_screen();
    fill_disc(400, 300 + 65536, 65536, black);
    double shown = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            shown += get_pixel(x, y) == black ? 1 : 0;
        }
    }
    for (auto _ : state) {
        fill_disc(400, 300 + 65536, 65536, black);
        benchmark::ClobberMemory();
    }
    report_pixels(state, shown);
}
BENCHMARK(BM_FillDiscRimOnTheScreen)->Unit(benchmark::kMicrosecond);

// A 200 x 200 region inside a black square outline. Two fill colours take turns, so every
// iteration paints the whole region again without a reset.
void BM_FloodFill200By200(benchmark::State &state)
{
    clear_screen();
    draw_line(299, 199, 500, 199, black);
    draw_line(500, 199, 500, 400, black);
    draw_line(500, 400, 299, 400, black);
    draw_line(299, 400, 299, 199, black);
    const Color colours[2] = {SDL_MapRGB(Screen->format, 255, 0, 0), SDL_MapRGB(Screen->format, 0, 0, 255)};
    int turn = 0;
    for (auto _ : state) {
        flood_fill(400, 300, colours[turn], black);
        turn = 1 - turn;
        benchmark::ClobberMemory();
    }
    if (get_pixel(300, 200) != colours[1 - turn] || get_pixel(499, 399) != colours[1 - turn]) {
        state.SkipWithError("the region was not filled");
    }
    report_pixels(state, 200 * 200);
}
BENCHMARK(BM_FloodFill200By200);

} // namespace
