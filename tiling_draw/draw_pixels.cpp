// Two passes: generation bins every rhombus that reaches the picture
// into the horizontal bands it touches (12 bytes each, in blocks so no bin over-allocates), then every thread
// takes whole bands and draws their background, fills, then their owned edges, so each pixel row is written
// by one thread only.
#include "private/raster.h"
#include "private/writers.h"
#include "tiling_draw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tiling {

namespace {

constexpr int BAND_ROWS = DRAW_BAND_ROWS;
constexpr int BLOCK_RHOMBI = 256;

struct Placed {
    float x, y;          // base corner, pixels
    std::uint8_t r, s;   // families (at most 256 of them)
    std::uint16_t paint; // into the colour table
};

struct Bin {
    std::vector<std::unique_ptr<std::array<Placed, BLOCK_RHOMBI>>> blocks;
    int last_used = BLOCK_RHOMBI;

    void push(const Placed &placed)
    {
        if (last_used == BLOCK_RHOMBI) {
            blocks.push_back(std::make_unique<std::array<Placed, BLOCK_RHOMBI>>());
            last_used = 0;
        }
        (*blocks.back())[static_cast<std::size_t>(last_used++)] = placed;
    }

    template <typename Visit> void for_each(Visit visit) const
    {
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            int used = b + 1 == blocks.size() ? last_used : BLOCK_RHOMBI;
            for (int i = 0; i < used; ++i) {
                visit((*blocks[b])[static_cast<std::size_t>(i)]);
            }
        }
    }
};

// A float's bits as an unsigned number in the float's order (-0 taken as +0; no NaN here).
std::uint32_t monotonic(float value)
{
    auto bits = std::bit_cast<std::uint32_t>(value + 0.0f);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// The drawing order's key, one byte at a time from the last: two of the family pair (s, then r), then
// eight of the base corner (x, then y).
std::uint32_t order_digit(const Placed &p, int d)
{
    if (d < 2) {
        return d == 0 ? p.s : p.r;
    }
    std::uint32_t word = d < 6 ? monotonic(p.x) : monotonic(p.y);
    return word >> (8 * ((d - 2) % 4)) & 255;
}

// Puts a band's rhombi in the drawing order, (y, x, r, s) of each, in radix passes over the key's bytes
// from the last (each stable, skipped when every rhombus has the same byte there): a comparison sort
// spent a twentieth of a poster's run in mispredicted branches.
void sort_for_drawing(std::vector<Placed> &placed, std::vector<Placed> &spare)
{
    constexpr int DIGITS = 10;
    std::size_t count = placed.size();
    std::array<std::array<std::uint32_t, 256>, DIGITS> histogram{};
    for (const Placed &p : placed) {
        for (int d = 0; d < DIGITS; ++d) {
            ++histogram[static_cast<std::size_t>(d)][order_digit(p, d)];
        }
    }
    spare.resize(count);
    for (int d = 0; d < DIGITS; ++d) {
        std::array<std::uint32_t, 256> &counts = histogram[static_cast<std::size_t>(d)];
        if (count == 0 || counts[order_digit(placed[0], d)] == count) {
            continue;
        }
        std::uint32_t start = 0;
        for (std::uint32_t &bucket : counts) {
            std::uint32_t size = bucket;
            bucket = start;
            start += size;
        }
        for (const Placed &p : placed) {
            spare[counts[order_digit(p, d)]++] = p;
        }
        placed.swap(spare);
    }
}

} // namespace

DrawResult draw_pixels(const PreparedGrid &grid, const Region &region, const DrawStyle &style,
                       const View &view, PixelBuffer buffer, const DrawOptions &options)
{
    return draw_pixels_sharing(grid, region, style, view, buffer, options, {});
}

DrawResult draw_pixels_sharing(const PreparedGrid &grid, const Region &region, const DrawStyle &style,
                               const View &view, PixelBuffer buffer, const DrawOptions &options,
                               const std::function<bool()> &when_idle)
{
    DrawResult result;
    int width = buffer.width;
    int height = buffer.height;
    std::uint32_t background =
        argb_opaque(style.background.red, style.background.green, style.background.blue);
    if (width <= 0 || height <= 0) {
        return result;
    }
    int n = grid.families;
    PixelMap map = view_map(view, width, height, region_origin(grid, region));
    std::vector<PointF> edges(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        Vec2 e = map.vector(grid.normals[static_cast<std::size_t>(k)]);
        edges[static_cast<std::size_t>(k)] = {static_cast<float>(e.x), static_cast<float>(e.y)};
    }
    std::vector<std::uint32_t> pair_colours(static_cast<std::size_t>(n * n));
    std::vector<std::uint8_t> first_corner(static_cast<std::size_t>(n * n));
    for (int r = 0; r < n; ++r) {
        for (int t = r + 1; t < n; ++t) {
            Rgb colour = pair_colour(style, grid, r, t);
            pair_colours[static_cast<std::size_t>(r * n + t)] =
                argb_opaque(colour.red, colour.green, colour.blue);
            first_corner[static_cast<std::size_t>(r * n + t)] =
                static_cast<std::uint8_t>(owned_edges_first_corner(grid, r, t));
        }
    }
    // The pair colours are at r * n + s (below n * n - n, so within 16 bits), then the palette's
    // colours, which a colouring of each rhombus on its own picks from.
    bool each_rhombus = colour_mode_info(style.colour).each_rhombus;
    std::size_t palette_paint = static_cast<std::size_t>(n * n - n);
    pair_colours.resize(palette_paint + PALETTE_COLOURS);
    for (int i = 0; i < PALETTE_COLOURS; ++i) {
        Rgb colour = palette_colour(style.palette, i);
        pair_colours[palette_paint + static_cast<std::size_t>(i)] =
            argb_opaque(colour.red, colour.green, colour.blue);
    }
    float margin = static_cast<float>((style.stroke ? style.stroke_width : 0) + 1);
    int bands = (height + BAND_ROWS - 1) / BAND_ROWS;
    int threads = worker_threads(options.threads);
    std::vector<std::vector<Bin>> bins(static_cast<std::size_t>(threads));
    for (auto &worker_bins : bins) {
        worker_bins.resize(static_cast<std::size_t>(bands));
    }

    GenerateOptions generate_options;
    generate_options.threads = threads;
    generate_options.in_order = false;
    generate_options.cancel = options.cancel;
    if (options.progress) {
        generate_options.progress = [&options](double done) { options.progress(0.6 * done); };
    }
    GenerateResult generated =
        generate(grid, region, generate_options, [&](int worker, std::span<const Rhombus> batch) {
            std::vector<Bin> &own = bins[static_cast<std::size_t>(worker)];
            for (const Rhombus &rhombus : batch) {
                PointF er = edges[static_cast<std::size_t>(rhombus.family_r)];
                PointF es = edges[static_cast<std::size_t>(rhombus.family_s)];
                Vec2 base = map.point(rhombus.base);
                float x = static_cast<float>(base.x);
                float y = static_cast<float>(base.y);
                float x_low = x + std::min(0.0f, er.x) + std::min(0.0f, es.x);
                float x_high = x + std::max(0.0f, er.x) + std::max(0.0f, es.x);
                float y_low = y + std::min(0.0f, er.y) + std::min(0.0f, es.y) - margin;
                float y_high = y + std::max(0.0f, er.y) + std::max(0.0f, es.y) + margin;
                if (!(x_high > -margin && x_low < static_cast<float>(width) + margin && y_high > 0 &&
                      y_low < static_cast<float>(height))) {
                    continue;
                }
                std::size_t pair = static_cast<std::size_t>(rhombus.family_r * n + rhombus.family_s);
                std::size_t paint =
                    each_rhombus
                        ? palette_paint + static_cast<std::size_t>(rhombus_palette_position(style, rhombus))
                        : pair;
                Placed placed{x, y, static_cast<std::uint8_t>(rhombus.family_r),
                              static_cast<std::uint8_t>(rhombus.family_s), static_cast<std::uint16_t>(paint)};
                int first = std::max(0, static_cast<int>(std::floor(y_low / BAND_ROWS)));
                int last = std::min(bands - 1, static_cast<int>(std::floor(y_high / BAND_ROWS)));
                for (int band = first; band <= last; ++band) {
                    own[static_cast<std::size_t>(band)].push(placed);
                }
            }
        });
    result.rhombi = generated.rhombi;
    result.singular_points = std::move(generated.singular_points);
    result.cancelled = generated.cancelled;
    if (result.cancelled) {
        return result;
    }

    std::vector<std::array<PointF, 2>> outline;
    for (const auto &side : unowned_outline(grid, region)) {
        std::array<PointF, 2> ends;
        for (int i = 0; i < 2; ++i) {
            Vec2 p = map.point(side[static_cast<std::size_t>(i)]);
            ends[static_cast<std::size_t>(i)] = {static_cast<float>(p.x), static_cast<float>(p.y)};
        }
        outline.push_back(ends);
    }
    bool own_bands = buffer.pixels == nullptr;
    int stride = own_bands ? width * 4 : buffer.stride;
    std::uint32_t stroke_colour =
        argb_opaque(style.stroke_colour.red, style.stroke_colour.green, style.stroke_colour.blue);
    float stroke_width = static_cast<float>(style.stroke_width);
    // A band is begun only within a window of bands after the first one not yet finished, so what a
    // streamed picture holds between drawing and writing (its deflated bands, written in order) stays
    // bounded even while one thread is held up.
    int window = DRAW_BANDS_AHEAD_PER_THREAD * threads;
    std::mutex order_mutex;
    std::condition_variable order_changed;
    int next_band = 0;                                                      // under order_mutex
    int first_unfinished = 0;                                               // under order_mutex
    std::vector<std::uint8_t> finished(static_cast<std::size_t>(bands), 0); // under order_mutex
    std::atomic<bool> drawing_stopped{false}; // a drawing thread failed: every other one stops too
    auto cancelled = [&options, &drawing_stopped] {
        return drawing_stopped.load() || (options.cancel != nullptr && options.cancel->load());
    };
    // The next band to draw, or -1 when none is left or the drawing is cancelled. The wait is timed: a
    // signal sets the cancel flag without waking anyone.
    auto take_band = [&] {
        std::unique_lock lock(order_mutex);
        while (next_band < bands && next_band >= first_unfinished + window && !cancelled()) {
            order_changed.wait_for(lock, std::chrono::milliseconds(20));
        }
        return next_band < bands && !cancelled() ? next_band++ : -1;
    };
    auto finish_band = [&](int band) {
        {
            std::lock_guard lock(order_mutex);
            finished[static_cast<std::size_t>(band)] = 1;
            while (first_unfinished < bands && finished[static_cast<std::size_t>(first_unfinished)] != 0) {
                ++first_unfinished;
            }
        }
        order_changed.notify_all();
    };
    std::atomic<int> bands_done{0};
    auto draw_bands = [&] {
        std::vector<Placed> scratch;
        std::vector<Placed> spare;
        // Without a picture buffer, each thread draws its bands into one band buffer of its own.
        std::vector<std::uint32_t> band_pixels(own_bands ? static_cast<std::size_t>(width) * BAND_ROWS : 0);
        for (int band = take_band(); band >= 0; band = take_band()) {
            int row_begin = band * BAND_ROWS;
            int row_end = std::min(height, row_begin + BAND_ROWS);
            PixelBuffer rows{own_bands ? reinterpret_cast<std::uint8_t *>(band_pixels.data())
                                       : buffer.pixels + static_cast<std::ptrdiff_t>(row_begin) * stride,
                             width, row_end - row_begin, stride};
            // The band's rows get their background here, on the thread that draws them: in parallel,
            // and still in cache when the rhombi land on them.
            for (int y = 0; y < rows.height; ++y) {
                auto *row =
                    reinterpret_cast<std::uint32_t *>(rows.pixels + static_cast<std::ptrdiff_t>(y) * stride);
                std::fill_n(row, width, background);
            }
            Rasteriser rasteriser({rows.pixels, width, height, stride, row_begin}, row_begin, row_end);
            auto corners_of = [&](const Placed &placed, PointF corners[4]) {
                PointF er = edges[placed.r];
                PointF es = edges[placed.s];
                corners[0] = {placed.x, placed.y};
                corners[1] = {placed.x + er.x, placed.y + er.y};
                corners[2] = {placed.x + er.x + es.x, placed.y + er.y + es.y};
                corners[3] = {placed.x + es.x, placed.y + es.y};
            };
            // Which worker generated a rhombus varies from run to run; drawn in one fixed order, the
            // anti-aliased fringes blend alike, so a picture is the same for any thread count.
            std::vector<Placed> &placed_rhombi = scratch;
            placed_rhombi.clear();
            // The band's records are released as they are gathered, so the deflating of a streamed
            // picture that follows on this thread reuses their memory.
            for (auto &worker_bins : bins) {
                Bin &bin = worker_bins[static_cast<std::size_t>(band)];
                bin.for_each([&](const Placed &placed) { placed_rhombi.push_back(placed); });
                bin = Bin();
            }
            sort_for_drawing(placed_rhombi, spare);
            for (const Placed &placed : placed_rhombi) {
                PointF corners[4];
                corners_of(placed, corners);
                rasteriser.fill(corners, 4, pair_colours[placed.paint]);
            }
            if (style.stroke) {
                for (const Placed &placed : placed_rhombi) {
                    PointF corners[4];
                    corners_of(placed, corners);
                    int first = first_corner[static_cast<std::size_t>(placed.r * n + placed.s)];
                    rasteriser.stroke_segment(corners[first], corners[first + 1], stroke_width,
                                              stroke_colour);
                    rasteriser.stroke_segment(corners[first + 1], corners[(first + 2) % 4], stroke_width,
                                              stroke_colour);
                }
                for (const auto &side : outline) {
                    rasteriser.stroke_segment(side[0], side[1], stroke_width, stroke_colour);
                }
            }
            if (options.rows_drawn) {
                options.rows_drawn(row_begin, rows);
            }
            finish_band(band);
            ++bands_done;
        }
        if (when_idle) {
            while (!cancelled() && when_idle()) {
            }
        }
    };
    // An exception on a drawing thread (a band's memory, or rows_drawn giving up) stops every thread
    // at its next band and is rethrown here.
    std::mutex failure_mutex;
    std::exception_ptr failure;
    const auto guarded_bands = [&] {
        try {
            draw_bands();
        } catch (...) {
            const std::lock_guard lock(failure_mutex);
            if (!failure) {
                failure = std::current_exception();
            }
            drawing_stopped = true;
        }
    };
    std::vector<std::thread> workers;
    try {
        for (int t = 1; t < threads; ++t) {
            workers.emplace_back(guarded_bands);
        }
        if (options.progress) {
            workers.emplace_back(guarded_bands);
        }
    } catch (const std::system_error &) {
        // Short of threads: the ones started (or this one alone) draw every band.
    }
    if (options.progress && !workers.empty()) {
        // The caller's thread reports; the workers draw.
        while (bands_done.load() < bands && !drawing_stopped.load() &&
               !(options.cancel != nullptr && options.cancel->load())) {
            options.progress(0.6 + 0.4 * bands_done.load() / bands);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } else {
        guarded_bands();
    }
    for (std::thread &worker : workers) {
        worker.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    result.cancelled = options.cancel != nullptr && options.cancel->load();
    return result;
}

} // namespace tiling
