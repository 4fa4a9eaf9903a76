/*
 * Supplies repeatable inputs for the tests and gathers their outputs. A Random's state alone
 * determines its draws, so random_multigrid gives the same grid for the same state and arguments;
 * generate_all collects the batches of one run, and describe prints the inputs.
 */
#include "test_grids.h"

#include <numbers>
#include <sstream>

std::uint64_t Random::next()
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double Random::uniform()
{
    // The top 53 bits fill a double's precision exactly, so the largest result is 1 - 2^-53 and
    // never rounds up to 1.
    return static_cast<double>(next() >> 11) * 0x1p-53;
}

int Random::below(int n)
{
    // n must be positive, as it is the divisor.
    return static_cast<int>(next() % static_cast<std::uint64_t>(n));
}

tiling::Multigrid random_multigrid(Random &random, int n, bool regular)
{
    tiling::Multigrid grid = tiling::regular_multigrid(n, 0);
    for (int k = 0; k < n; ++k) {
        // Drawn before the jitter, so the order of draws is part of what a seed reproduces. For n
        // = 5 the sectors are 36 degrees wide and the jitter at most 14.4 either way, leaving
        // neighbours at least 7.2 apart.
        grid.offsets[static_cast<std::size_t>(k)] = random.uniform() * 4 - 2;
        if (!regular) {
            // Jitter each direction within its own sector, so no two are near parallel.
            grid.directions[static_cast<std::size_t>(k)] +=
                (random.uniform() - 0.5) * 0.8 * std::numbers::pi / n;
        }
    }
    return grid;
}

std::vector<tiling::Rhombus> generate_all(const tiling::PreparedGrid &grid, const tiling::Region &region,
                                          tiling::GenerateResult *result, int threads)
{
    std::vector<tiling::Rhombus> out;
    tiling::GenerateOptions options;
    options.threads = threads;
    const tiling::GenerateResult r =
        tiling::generate(grid, region, options, [&](int, std::span<const tiling::Rhombus> batch) {
            // Appends without a lock, so batches must arrive one at a time.
            out.insert(out.end(), batch.begin(), batch.end());
        });
    if (result != nullptr) {
        *result = r;
    }
    return out;
}

std::string describe(const tiling::Multigrid &grid, const tiling::Region &region)
{
    std::ostringstream out;
    out.precision(17);
    out << "N=" << grid.directions.size() << " directions=";
    for (double d : grid.directions) {
        out << d << ",";
    }
    out << " offsets=";
    for (double g : grid.offsets) {
        out << g << ",";
    }
    if (region.kind == tiling::Region::Kind::complete_patch) {
        out << " lines=" << region.patch.lines << " first_line=" << region.patch.first_line;
    } else {
        out << " rect=" << region.rect.x0 << "," << region.rect.y0 << "," << region.rect.x1 << ","
            << region.rect.y1;
    }
    return out.str();
}
