// Rhombi per second of the tiling library, one core and every core, for N = 5, 10 and 64 from 10^3 to
// 10^7 rhombi, complete patches and covers, beside the floor kernel (floor_kernel.h: the same K-vectors
// with AVX2 and no exactness) on the same patches, and the time to tile a view of 1,700 rhombi. The
// sink sums a coordinate and the vertex index of every rhombus so nothing is optimised away.
// max_rss_mb is the process's peak so far (the benchmarks run from small to large, so it shows the
// growth; run one size alone for its own peak). refined_share and exact_share: per crossing walked,
// the decisions its double value left to the refined path, and those of them that took exact integer
// arithmetic.
#include "floor_kernel.h"
#include "tiling.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

struct alignas(64) Sum {
    double x = 0;
    std::int64_t index = 0;
};

double max_rss_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A region of about `target` rhombi: the complete patch of sqrt(target / C(N,2)) lines, or a square
// holding that many: rhombi cover the tiling plane at sum_{i<j} |sin(t_i - t_j)| per unit of the grid
// plane, which the tiling plane stretches by det(sum_k e_k e_k^T).
tiling::Region region_of(const tiling::PreparedGrid &grid, bool cover, double target)
{
    const int n = grid.families;
    if (!cover) {
        const double pairs = n * (n - 1) / 2.0;
        return tiling::complete_patch(std::max<std::int64_t>(1, std::llround(std::sqrt(target / pairs))));
    }
    double density = 0;
    double xx = 0, xy = 0, yy = 0;
    for (const tiling::Vec2 e : grid.normals) {
        xx += e.x * e.x;
        xy += e.x * e.y;
        yy += e.y * e.y;
    }
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            density += std::abs(std::sin(grid.grid.directions[static_cast<std::size_t>(j)] -
                                         grid.grid.directions[static_cast<std::size_t>(i)]));
        }
    }
    density /= xx * yy - xy * xy;
    const double half = std::sqrt(target / density) / 2;
    return tiling::cover_rect(-half + 0.25, -half + 0.5, half + 0.25, half + 0.5);
}

// Generic offsets: no singular points.
tiling::PreparedGrid generic_grid(int n)
{
    tiling::Multigrid multigrid = tiling::regular_multigrid(n, 0);
    for (int k = 0; k < n; ++k) {
        multigrid.offsets[static_cast<std::size_t>(k)] =
            0.1 + 0.61803398875 * k - std::floor(0.61803398875 * k);
    }
    return tiling::prepare_grid(multigrid);
}

void generate_rhombi(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const double target = std::pow(10.0, static_cast<double>(state.range(1)));
    const bool cover = state.range(2) != 0;
    const int threads = state.range(3) == 0 ? static_cast<int>(std::thread::hardware_concurrency()) : 1;
    const tiling::PreparedGrid grid = generic_grid(n);
    const tiling::Region region = region_of(grid, cover, target);
    tiling::GenerateOptions options;
    options.threads = threads;
    options.in_order = state.range(4) != 0;
    std::vector<Sum> sums(static_cast<std::size_t>(threads));
    std::uint64_t rhombi = 0;
    std::uint64_t side_tests = 0, refined = 0, exact = 0;
    for (auto _ : state) {
        const tiling::GenerateResult result =
            tiling::generate(grid, region, options, [&](int worker, std::span<const tiling::Rhombus> batch) {
                Sum &sum = sums[static_cast<std::size_t>(worker)];
                for (const tiling::Rhombus &r : batch) {
                    sum.x += r.base.x;
                    sum.index += r.index;
                }
            });
        rhombi += result.rhombi;
        side_tests += result.side_tests;
        refined += result.refined_side_tests;
        exact += result.exact_side_tests;
    }
    for (const Sum &s : sums) {
        benchmark::DoNotOptimize(s.x);
        benchmark::DoNotOptimize(s.index);
    }
    state.counters["rhombi"] = static_cast<double>(rhombi) / static_cast<double>(state.iterations());
    state.counters["rhombi_per_s"] =
        benchmark::Counter(static_cast<double>(rhombi), benchmark::Counter::kIsRate);
    state.counters["per_core_per_s"] =
        benchmark::Counter(static_cast<double>(rhombi) / threads, benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
    state.counters["max_rss_mb"] = max_rss_mb();
    const double tests = static_cast<double>(std::max<std::uint64_t>(side_tests, 1));
    state.counters["refined_share"] = static_cast<double>(refined) / tests;
    state.counters["exact_share"] = static_cast<double>(exact) / tests;
}

// Arguments: N, log10 of the rhombus target, cover (1) or complete patch (0), one core (1) or all (0),
// delivered in order on the caller's thread (1) or by the workers (0).
void arguments(benchmark::internal::Benchmark *b)
{
    for (int cover : {0, 1}) {
        for (int n : {5, 10, 64}) {
            for (int exponent = 3; exponent <= 7; ++exponent) {
                for (int one_core : {1, 0}) {
                    b->Args({n, exponent, cover, one_core, 0});
                }
            }
            b->Args({n, 7, cover, 0, 1});
        }
    }
}

BENCHMARK(generate_rhombi)
    ->Apply(arguments)
    ->ArgNames({"N", "log10", "cover", "one_core", "in_order"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The floor kernel on the library's complete patch of the same size, one core; index_sum_matches is 1
// when its vertex indices add up to the library's (the same K-vectors, unless a rounding differs).
void floor_kernel(benchmark::State &state)
{
    if (!floor_kernel_available()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const tiling::PreparedGrid grid = generic_grid(n);
    const tiling::Region region = region_of(grid, false, std::pow(10.0, static_cast<double>(state.range(1))));
    Sum sum;
    const auto add = [&](std::span<const tiling::Rhombus> batch) {
        for (const tiling::Rhombus &r : batch) {
            sum.x += r.base.x;
            sum.index += r.index;
        }
    };
    std::uint64_t rhombi = 0;
    for (auto _ : state) {
        rhombi += floor_kernel_patch(grid, region.patch.lines, add);
    }
    benchmark::DoNotOptimize(sum.x);
    const std::int64_t kernel_index = sum.index / static_cast<std::int64_t>(state.iterations());
    std::int64_t library_index = 0;
    tiling::generate(grid, region, {}, [&](int, std::span<const tiling::Rhombus> batch) {
        for (const tiling::Rhombus &r : batch) {
            library_index += r.index;
        }
    });
    state.counters["index_sum_matches"] = kernel_index == library_index ? 1 : 0;
    state.counters["rhombi"] = static_cast<double>(rhombi) / static_cast<double>(state.iterations());
    state.counters["per_core_per_s"] =
        benchmark::Counter(static_cast<double>(rhombi), benchmark::Counter::kIsRate);
}

BENCHMARK(floor_kernel)
    ->ArgsProduct({{5, 10, 64}, {5, 6, 7}})
    ->ArgNames({"N", "log10"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A view of 1,700 rhombi (the explorer's window at its default scale) tiled from nothing, one core:
// the time a re-tile costs before anything is drawn.
void view_retile(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const tiling::PreparedGrid grid = generic_grid(n);
    const tiling::Region region = region_of(grid, true, 1700);
    std::uint64_t rhombi = 0;
    Sum sum;
    for (auto _ : state) {
        rhombi += tiling::generate(grid, region, {}, [&](int, std::span<const tiling::Rhombus> batch) {
                      for (const tiling::Rhombus &r : batch) {
                          sum.x += r.base.x;
                      }
                  }).rhombi;
    }
    benchmark::DoNotOptimize(sum.x);
    state.counters["rhombi"] = static_cast<double>(rhombi) / static_cast<double>(state.iterations());
}

BENCHMARK(view_retile)->Arg(5)->Arg(10)->Arg(64)->ArgName("N")->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
