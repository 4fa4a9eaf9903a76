// The index map three ways: the literal extended-precision loop (the baseline), the same loop through
// the project's pentagrid_index, and the program's loop, with the program's ratio to the baseline as
// the counter times_faster (and to the pentagrid_index loop, when it ran); the program's tables and its loop
// over every sample on their own (samples per second); and the whole pentagrid_index_map process from its
// start to its flip against a process that only opens the display, clears and flips (times_open_clear_flip).
//
// The display is SDL's dummy driver unless SDL_VIDEODRIVER or DISPLAY is set: run under xvfb-run to
// time the processes against a real X server.
#include "index_map.h"
#include "pentagrid.h"
#include "plain_index_map.h"
#include "support/process.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

double literal_map_seconds = 0;     // per map, from BM_LiteralIndexMap
double plain_map_seconds = 0;       // per map, from BM_PlainIndexMap
double open_clear_flip_seconds = 0; // per process, from BM_OpenClearFlipToFlip

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LiteralIndexMap(benchmark::State &state)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw_index_map_literal();
        benchmark::ClobberMemory();
    }
    literal_map_seconds = seconds_since(start) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LiteralIndexMap)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainIndexMap(benchmark::State &state)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw_index_map_plain();
        benchmark::ClobberMemory();
    }
    plain_map_seconds = seconds_since(start) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlainIndexMap)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProgramIndexMap(benchmark::State &state)
{
    if (literal_map_seconds == 0) {
        // Filtered out of this run: time the baseline once here, for the ratio.
        const auto start = std::chrono::steady_clock::now();
        draw_index_map_literal();
        literal_map_seconds = seconds_since(start);
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw_index_map();
        benchmark::ClobberMemory();
    }
    const double seconds = seconds_since(start) / static_cast<double>(state.iterations());
    state.counters["times_faster"] = literal_map_seconds / seconds;
    // The literal loop's floor and ceil set the x87 rounding mode twice per term; how much that costs
    // depends on the processor, so the ratio to the pentagrid_index loop is shown beside it.
    if (plain_map_seconds > 0) {
        state.counters["times_faster_than_pentagrid_index"] = plain_map_seconds / seconds;
    }
}
BENCHMARK(BM_ProgramIndexMap)->Unit(benchmark::kMillisecond);

// The parts of the program's draw: the tables, and the loop over every sample without the painting.
void BM_PrepareIndexLattice(benchmark::State &state)
{
    make_pentagrid_directions();
    for (auto _ : state) {
        benchmark::DoNotOptimize(prepare_index_lattice(MAP_START, MAP_STEP, MAP_STOP));
    }
}
BENCHMARK(BM_PrepareIndexLattice)->Unit(benchmark::kMillisecond);

void BM_IndexLatticeLoop(benchmark::State &state)
{
    make_pentagrid_directions();
    const int count = prepare_index_lattice(MAP_START, MAP_STEP, MAP_STOP);
    const int spans = (count + LATTICE_SPAN - 1) / LATTICE_SPAN;
    for (auto _ : state) {
        for (int span = 0; span < spans; ++span) {
            for (int i = 0; i < count; ++i) {
                lattice_index_span(i, span);
                benchmark::ClobberMemory();
            }
        }
    }
    state.counters["samples"] =
        benchmark::Counter(static_cast<double>(count) * count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_IndexLatticeLoop)->Unit(benchmark::kMillisecond);

// Runs the program once with the flip that ends it, on SDL's dummy driver; false if it did not end
// with status 0.
bool run_to_flip(const char *path)
{
    ChildProcess child;
    std::string error;
    const std::vector<std::string> environment =
        child_environment({std::string("LD_PRELOAD=") + EXIT_AT_FLIP_PATH, "SDL_VIDEODRIVER=dummy"});
    if (!child.start({path}, environment, {}, error) || !child.wait()) {
        return false;
    }
    return WIFEXITED(child.status()) && WEXITSTATUS(child.status()) == 0;
}

void time_process(benchmark::State &state, const char *path, double &seconds_per_run)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!run_to_flip(path)) {
            state.SkipWithError("the process did not reach its flip");
            return;
        }
    }
    seconds_per_run = seconds_since(start) / static_cast<double>(state.iterations());
}

void BM_OpenClearFlipToFlip(benchmark::State &state)
{
    time_process(state, OPEN_CLEAR_FLIP_PATH, open_clear_flip_seconds);
}
BENCHMARK(BM_OpenClearFlipToFlip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IndexMapProcessToFlip(benchmark::State &state)
{
    double seconds = 0;
    time_process(state, PENTAGRID_INDEX_MAP_PATH, seconds);
    if (open_clear_flip_seconds > 0) {
        state.counters["ms_more_than_open_clear_flip"] = (seconds - open_clear_flip_seconds) * 1e3;
        state.counters["times_open_clear_flip"] = seconds / open_clear_flip_seconds;
    }
}
BENCHMARK(BM_IndexMapProcessToFlip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
