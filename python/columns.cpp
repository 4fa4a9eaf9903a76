#include "columns.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace columns {

namespace {

std::uint64_t distinct(std::vector<std::uint64_t> &values)
{
    std::sort(values.begin(), values.end());
    return static_cast<std::uint64_t>(std::unique(values.begin(), values.end()) - values.begin());
}

std::uint64_t edge_id(std::uint64_t lower_key, std::int32_t family)
{
    return lower_key * 0x9e3779b97f4a7c15ull + static_cast<std::uint64_t>(family);
}

// What a row takes from its family pair (r, s), at r·N + s, looked up once a run rather than once a
// rhombus: the pair's shape class and, in a patch of `lines` lines, its first row (the rows go by pair
// (0, 1), (0, 2), .., (1, 2), .., then line of r, then line of s).
struct PairRows {
    std::uint64_t first_row = 0;
    std::int32_t shape_class = 0;
};

std::vector<PairRows> pair_rows(const tiling::PreparedGrid &grid, std::uint64_t lines)
{
    const auto n = static_cast<std::size_t>(grid.families);
    std::vector<PairRows> pairs(n * n);
    std::uint64_t first_row = 0;
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t s = r + 1; s < n; ++s) {
            pairs[r * n + s] = {first_row,
                                tiling::shape_class(grid, static_cast<int>(r), static_cast<int>(s))};
            first_row += lines * lines;
        }
    }
    return pairs;
}

const PairRows &pair_of(const std::vector<PairRows> &pairs, int families, const tiling::Rhombus &rhombus)
{
    return pairs[static_cast<std::size_t>(rhombus.family_r * families + rhombus.family_s)];
}

// A region's columns are far larger than the caches and nothing reads them while they are written, so
// its rows go to memory past the caches (non-temporal stores): an ordinary store would first fetch the
// line it writes, doubling the memory traffic that is most of a patch's time. Such stores are ordered
// only by a fence, which each batch ends with, so its rows are in memory before the worker reports.
struct StreamingStore {
    template <class T> void operator()(T *to, T value) const
    {
#if defined(__x86_64__)
        static_assert(sizeof(T) == 4 || sizeof(T) == 8);
        if constexpr (sizeof(T) == 8) {
            long long bits;
            std::memcpy(&bits, &value, sizeof bits);
            _mm_stream_si64(reinterpret_cast<long long *>(to), bits);
        } else {
            int bits;
            std::memcpy(&bits, &value, sizeof bits);
            _mm_stream_si32(reinterpret_cast<int *>(to), bits);
        }
#else
        *to = value;
#endif
    }
    static void fence()
    {
#if defined(__x86_64__)
        _mm_sfence();
#endif
    }
};

void write_row(const tiling::PreparedGrid &grid, const tiling::Rhombus &rhombus, std::int32_t shape_class,
               const ColumnPointers &to, std::uint64_t row)
{
    const StreamingStore store;
    tiling::Vec2 corners[4];
    tiling::rhombus_corners(grid, rhombus, corners);
    double *c = to.corners + 8 * row;
    for (int k = 0; k < 4; ++k) {
        store(c + 2 * k, corners[k].x);
        store(c + 2 * k + 1, corners[k].y);
    }
    store(to.families + 2 * row, std::int32_t{rhombus.family_r});
    store(to.families + 2 * row + 1, std::int32_t{rhombus.family_s});
    store(to.lines + 2 * row, rhombus.line_r);
    store(to.lines + 2 * row + 1, rhombus.line_s);
    store(to.index + row, rhombus.index);
    store(to.shape_class + row, shape_class);
    store(to.keys + row, rhombus.key);
}

} // namespace

tiling::GenerateResult patch_columns(const tiling::PreparedGrid &grid, const tiling::Region &patch,
                                     const tiling::GenerateOptions &options, const ColumnPointers &to)
{
    tiling::GenerateOptions unordered = options;
    unordered.in_order = false;
    const auto lines = static_cast<std::uint64_t>(patch.patch.lines);
    const std::int64_t first = patch.patch.first_line;
    const std::vector<PairRows> pairs = pair_rows(grid, lines);
    return tiling::generate(grid, patch, unordered, [&](int, std::span<const tiling::Rhombus> batch) {
        for (const tiling::Rhombus &rhombus : batch) {
            const PairRows &pair = pair_of(pairs, grid.families, rhombus);
            const std::uint64_t row = pair.first_row +
                                      static_cast<std::uint64_t>(rhombus.line_r - first) * lines +
                                      static_cast<std::uint64_t>(rhombus.line_s - first);
            write_row(grid, rhombus, pair.shape_class, to, row);
        }
        StreamingStore::fence();
    });
}

tiling::GenerateResult region_columns(const tiling::PreparedGrid &grid, const tiling::Region &region,
                                      const tiling::GenerateOptions &options, const ColumnPointers &to,
                                      std::uint64_t capacity)
{
    const auto too_many = [] { throw std::length_error("more rhombi than the region's bound"); };
    const std::vector<PairRows> pairs = pair_rows(grid, 0);
    const int threads = tiling::worker_threads(options.threads);
    if (threads == 1) {
        tiling::GenerateOptions in_order = options;
        in_order.in_order = true;
        std::uint64_t row = 0;
        return tiling::generate(grid, region, in_order, [&](int, std::span<const tiling::Rhombus> batch) {
            if (batch.size() > capacity - row) {
                too_many();
            }
            for (const tiling::Rhombus &rhombus : batch) {
                write_row(grid, rhombus, pair_of(pairs, grid.families, rhombus).shape_class, to, row++);
            }
            StreamingStore::fence();
        });
    }
    // In the library's order one thread would write every row. Instead a first walk counts each unit's
    // rhombi, so each unit's first row is known, and a second writes every unit's rows there, the
    // workers at once: walking twice costs less than leaving the writing to one thread.
    constexpr double COUNTING_SHARE = 0.25; // of the progress reported
    const auto share = [&](double from, double part) {
        return [&options, from, part](double done) {
            if (options.progress) {
                options.progress(from + part * done);
            }
        };
    };
    std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> unit_rhombi(
        static_cast<std::size_t>(threads)); // each worker's units and their counts, as it walked them
    tiling::GenerateOptions counting = options;
    counting.in_order = false;
    counting.progress = share(0, COUNTING_SHARE);
    const auto count_unit = [&](int worker, std::uint64_t unit) {
        unit_rhombi[static_cast<std::size_t>(worker)].emplace_back(unit, 0);
    };
    const tiling::GenerateResult counted = tiling::generate_by_unit(
        grid, region, counting, count_unit, [&](int worker, std::span<const tiling::Rhombus> batch) {
            unit_rhombi[static_cast<std::size_t>(worker)].back().second += batch.size();
        });
    if (counted.cancelled) {
        return counted;
    }
    std::uint64_t units = 0;
    for (const auto &list : unit_rhombi) {
        for (const auto &[unit, count] : list) {
            units = std::max(units, unit + 1);
        }
    }
    std::vector<std::uint64_t> first_row(units + 1, 0); // unit u's rows: first_row[u] .. first_row[u + 1] - 1
    for (const auto &list : unit_rhombi) {
        for (const auto &[unit, count] : list) {
            first_row[unit + 1] = count;
        }
    }
    for (std::uint64_t u = 0; u < units; ++u) {
        first_row[u + 1] += first_row[u];
    }
    if (first_row[units] > capacity) {
        too_many();
    }
    struct alignas(64) Rows { // a worker's next row and the end of its unit's, a cache line each
        std::uint64_t next = 0;
        std::uint64_t end = 0;
    };
    std::vector<Rows> rows(static_cast<std::size_t>(threads));
    tiling::GenerateOptions writing = options;
    writing.in_order = false;
    writing.progress = share(COUNTING_SHARE, 1 - COUNTING_SHARE);
    const auto write_unit = [&](int worker, std::uint64_t unit) {
        rows[static_cast<std::size_t>(worker)] =
            unit < units ? Rows{first_row[unit], first_row[unit + 1]} : Rows{};
    };
    return tiling::generate_by_unit(
        grid, region, writing, write_unit, [&](int worker, std::span<const tiling::Rhombus> batch) {
            Rows &at = rows[static_cast<std::size_t>(worker)];
            if (batch.size() > at.end - at.next) {
                too_many(); // the second walk cannot differ from the first; this
                            // keeps the arrays safe if it did
            }
            for (const tiling::Rhombus &rhombus : batch) {
                write_row(grid, rhombus, pair_of(pairs, grid.families, rhombus).shape_class, to, at.next++);
            }
            StreamingStore::fence();
        });
}

std::vector<std::uint64_t> corner_keys(const tiling::PreparedGrid &grid, const std::int32_t *families,
                                       const std::uint64_t *keys, std::uint64_t rows)
{
    std::vector<std::uint64_t> corners(4 * rows);
    for (std::uint64_t i = 0; i < rows; ++i) {
        const std::uint64_t step_r = grid.vertex_key_steps[static_cast<std::size_t>(families[2 * i])];
        const std::uint64_t step_s = grid.vertex_key_steps[static_cast<std::size_t>(families[2 * i + 1])];
        corners[4 * i] = keys[i];
        corners[4 * i + 1] = keys[i] + step_r;
        corners[4 * i + 2] = keys[i] + step_r + step_s;
        corners[4 * i + 3] = keys[i] + step_s;
    }
    return corners;
}

Counts count_vertices_and_edges(const tiling::PreparedGrid &grid, const std::int32_t *families,
                                const std::uint64_t *keys, std::uint64_t rows)
{
    std::vector<std::uint64_t> vertices = corner_keys(grid, families, keys, rows);
    std::vector<std::uint64_t> edges(4 * rows);
    for (std::uint64_t i = 0; i < rows; ++i) {
        const std::int32_t r = families[2 * i];
        const std::int32_t s = families[2 * i + 1];
        // Sides 0-1 and 3-2 run along e_r, sides 0-3 and 1-2 along e_s; each named by its lower end.
        edges[4 * i] = edge_id(vertices[4 * i], r);
        edges[4 * i + 1] = edge_id(vertices[4 * i + 3], r);
        edges[4 * i + 2] = edge_id(vertices[4 * i], s);
        edges[4 * i + 3] = edge_id(vertices[4 * i + 1], s);
    }
    return {distinct(vertices), distinct(edges)};
}

} // namespace columns
