#include "private/raster.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

namespace tiling {

// floor and ceil are single instructions from SSE4.1 on, a sequence on plain x86-64: the run-time
// choice keeps the binary running on any x86-64 and draws faster where it can. Both versions are the
// same source; AVX2 brings no fused multiply-add, so they round alike and give the same pixels.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define RASTER_HAS_AVX2_PATH 1
#endif

std::uint32_t argb_opaque(double red, double green, double blue)
{
    auto byte = [](double channel) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255));
    };
    return 0xff000000u | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

namespace {

constexpr std::int32_t NO_FIRST = INT32_MAX;
constexpr std::int32_t NO_LAST = INT32_MIN;

std::atomic<bool> forced_portable{false};

// One polygon's bounding box in the cells of the scratch (local coordinates: cell 0 is the box's
// first column and row).
struct Frame {
    float *cells;
    std::int32_t *spans;
    int wide;
    int high;
};

// A contribution left of the picture lands in its first column (the running sum of a row starts with
// it); one right of the picture is never read. cells is the row's first cell.
[[gnu::always_inline]] inline void add(float *cells, int wide, int cell, float value)
{
    cell = std::max(cell, 0);
    if (cell < wide) {
        cells[cell] += value;
    }
}

// Signed area and cover of one edge, accumulated per cell; after all edges of a closed polygon the
// running sum along a row is the covered fraction of each pixel. Each row also notes which cells the
// edge touched, on the side of its direction: a convex polygon's edges going down are all on one side
// and those going up on the other, so between the two the sum stays what it is.
[[gnu::always_inline]] inline void add_line(const Frame &frame, PointF p0, PointF p1)
{
    if (p0.y == p1.y) {
        return;
    }
    float direction = 1;
    int side = 0;
    if (p0.y > p1.y) {
        std::swap(p0, p1);
        direction = -1;
        side = 2;
    }
    float y_start = std::max(p0.y, 0.0f);
    float y_end = std::min(p1.y, static_cast<float>(frame.high));
    if (y_start >= y_end) {
        return;
    }
    float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    float x = p0.x + (y_start - p0.y) * dxdy;
    int row_last = static_cast<int>(std::ceil(y_end));
    int wide = frame.wide;
    int row = static_cast<int>(std::floor(y_start));
    float *cells = frame.cells + static_cast<std::ptrdiff_t>(row) * wide;
    std::int32_t *span = frame.spans + row * 4 + side;
    for (; row < row_last; ++row, cells += wide, span += 4) {
        float dy = std::min(static_cast<float>(row + 1), y_end) - std::max(static_cast<float>(row), y_start);
        float x_next = x + dxdy * dy;
        float d = dy * direction;
        float x0 = std::min(x, x_next);
        float x1 = std::max(x, x_next);
        float x0_floor = std::floor(x0);
        int x0i = static_cast<int>(x0_floor);
        float x1_ceil = std::ceil(x1);
        int x1i = static_cast<int>(x1_ceil);
        int last = x1i;
        if (x1i <= x0i + 1) {
            float middle = 0.5f * (x + x_next) - x0_floor;
            add(cells, wide, x0i, d - d * middle);
            add(cells, wide, x0i + 1, d * middle);
            last = x0i + 1;
        } else {
            float s = 1 / (x1 - x0);
            float x0f = x0 - x0_floor;
            float a0 = 0.5f * s * (1 - x0f) * (1 - x0f);
            float x1f = x1 - x1_ceil + 1;
            float am = 0.5f * s * x1f * x1f;
            add(cells, wide, x0i, d * a0);
            if (x1i == x0i + 2) {
                add(cells, wide, x0i + 1, d * (1 - a0 - am));
            } else {
                float a1 = s * (1.5f - x0f);
                add(cells, wide, x0i + 1, d * (a1 - a0));
                for (int cell = x0i + 2; cell < x1i - 1; ++cell) {
                    add(cells, wide, cell, d * s);
                }
                float a2 = a1 + static_cast<float>(x1i - x0i - 3) * s;
                add(cells, wide, x1i - 1, d * (1 - a2 - am));
            }
            add(cells, wide, x1i, d * am);
        }
        // The cells add wrote to, as it clamped them.
        int first = std::max(x0i, 0);
        if (first < wide) {
            last = std::max(std::min(last, wide - 1), first);
            span[0] = std::min(span[0], first);
            span[1] = std::max(span[1], last);
        }
        x = x_next;
    }
}

[[gnu::always_inline]] inline std::uint32_t coverage(float sum)
{
    return static_cast<std::uint32_t>(std::min(1.0f, std::abs(sum)) * 255 + 0.5f);
}

// colour OVER d at coverage m, each channel (s m + t (255 - m)) / 255 rounded as cairo's pixman does:
// all four channels at once, each in a 16-bit quarter of a 64-bit word (no quarter reaches 2^16).
[[gnu::always_inline]] inline std::uint32_t blend(std::uint32_t colour, std::uint32_t d, std::uint32_t m)
{
    constexpr std::uint64_t LOW = 0x00ff00ff00ff00ffu;
    constexpr std::uint64_t ROUND = 0x0080008000800080u;
    // ARGB as 00AA00GG00RR00BB and back.
    auto spread = [](std::uint32_t p) { return (p | static_cast<std::uint64_t>(p) << 24) & LOW; };
    std::uint64_t v = spread(colour | 0xff000000u) * m + spread(d) * (255 - m) + ROUND;
    v = ((v + (v >> 8 & LOW)) >> 8) & LOW;
    return static_cast<std::uint32_t>(v | v >> 24);
}

// The running sum over the cells [first, last] of a row, each composited and cleared.
[[gnu::always_inline]] inline float sweep(float *cell, std::uint32_t *pixel, int first, int last, float sum,
                                          std::uint32_t colour)
{
    for (int column = first; column <= last; ++column) {
        sum += cell[column];
        cell[column] = 0;
        std::uint32_t m = coverage(sum);
        if (m == 255) {
            pixel[column] = colour;
        } else if (m != 0) {
            pixel[column] = blend(colour, pixel[column], m);
        }
    }
    return sum;
}

// The pixels [first, end) at one coverage.
[[gnu::always_inline]] inline void solid(std::uint32_t *pixel, int first, int end, std::uint32_t m,
                                         std::uint32_t colour)
{
    if (m == 255) {
        std::fill(pixel + first, pixel + end, colour);
    } else if (m != 0) {
        for (int column = first; column < end; ++column) {
            pixel[column] = blend(colour, pixel[column], m);
        }
    }
}

[[gnu::always_inline]] inline void fill_body(Rasteriser::Scratch &scratch, const RasterTarget &target,
                                             int row_begin, int row_end, const PointF *corners, int count,
                                             std::uint32_t colour)
{
    float min_x = corners[0].x, max_x = corners[0].x, min_y = corners[0].y, max_y = corners[0].y;
    for (int i = 1; i < count; ++i) {
        min_x = std::min(min_x, corners[i].x);
        max_x = std::max(max_x, corners[i].x);
        min_y = std::min(min_y, corners[i].y);
        max_y = std::max(max_y, corners[i].y);
    }
    // NaN or a polygon wholly outside: nothing to draw.
    if (!(max_x > 0 && min_x < static_cast<float>(target.width) && max_y > static_cast<float>(row_begin) &&
          min_y < static_cast<float>(row_end))) {
        return;
    }
    int cell_x0 = std::max(0, static_cast<int>(std::floor(min_x)));
    int x_end = std::min(target.width, static_cast<int>(std::ceil(max_x)) + 1);
    int cell_y0 = std::max(row_begin, static_cast<int>(std::floor(min_y)));
    int y_end = std::min(row_end, static_cast<int>(std::ceil(max_y)));
    Frame frame{nullptr, nullptr, x_end - cell_x0, y_end - cell_y0};
    if (frame.wide <= 0 || frame.high <= 0) {
        return;
    }
    std::size_t needed = static_cast<std::size_t>(frame.wide) * static_cast<std::size_t>(frame.high);
    if (scratch.cells.size() < needed) {
        scratch.cells.resize(needed);
    }
    std::size_t spans_needed = static_cast<std::size_t>(frame.high) * 4;
    for (std::size_t i = scratch.spans.size(); i < spans_needed; i += 2) {
        scratch.spans.push_back(NO_FIRST);
        scratch.spans.push_back(NO_LAST);
    }
    // The cells are all zero and the spans all empty here: the sweep below clears all it reads.
    frame.cells = scratch.cells.data();
    frame.spans = scratch.spans.data();
    float dx = static_cast<float>(cell_x0);
    float dy = static_cast<float>(cell_y0);
    for (int i = 0; i < count; ++i) {
        PointF a = corners[i];
        PointF b = corners[i + 1 < count ? i + 1 : 0];
        add_line(frame, {a.x - dx, a.y - dy}, {b.x - dx, b.y - dy});
    }
    // Per row: left of the first touched cell the sum is zero, right of the last it is zero again (to
    // rounding), and between the two sides' cells it is constant: only touched cells are summed.
    for (int row = 0; row < frame.high; ++row) {
        std::int32_t *span = frame.spans + row * 4;
        std::int32_t a_first = span[0], a_last = span[1], b_first = span[2], b_last = span[3];
        span[0] = NO_FIRST;
        span[1] = NO_LAST;
        span[2] = NO_FIRST;
        span[3] = NO_LAST;
        if (b_first < a_first) {
            std::swap(a_first, b_first);
            std::swap(a_last, b_last);
        }
        if (a_first == NO_FIRST) {
            continue;
        }
        auto *pixel = reinterpret_cast<std::uint32_t *>(
                          target.pixels +
                          static_cast<std::ptrdiff_t>(row + cell_y0 - target.first_row) * target.stride) +
                      cell_x0;
        float *cell = frame.cells + static_cast<std::ptrdiff_t>(row) * frame.wide;
        // A polygon cut by the picture's right side has no cells there: its sum runs on to the end.
        if (b_first == NO_FIRST || b_first <= a_last) {
            int last = std::max(a_last, b_last);
            float sum = sweep(cell, pixel, a_first, last, 0, colour);
            solid(pixel, last + 1, frame.wide, coverage(sum), colour);
            continue;
        }
        float sum = sweep(cell, pixel, a_first, a_last, 0, colour);
        solid(pixel, a_last + 1, b_first, coverage(sum), colour);
        sum = sweep(cell, pixel, b_first, b_last, sum, colour);
        solid(pixel, b_last + 1, frame.wide, coverage(sum), colour);
    }
}

using FillKernel = void (*)(Rasteriser::Scratch &, const RasterTarget &, int, int, const PointF *, int,
                            std::uint32_t);

void fill_portable(Rasteriser::Scratch &scratch, const RasterTarget &target, int row_begin, int row_end,
                   const PointF *corners, int count, std::uint32_t colour)
{
    fill_body(scratch, target, row_begin, row_end, corners, count, colour);
}

#ifdef RASTER_HAS_AVX2_PATH
__attribute__((target("avx2"))) void fill_avx2(Rasteriser::Scratch &scratch, const RasterTarget &target,
                                               int row_begin, int row_end, const PointF *corners, int count,
                                               std::uint32_t colour)
{
    fill_body(scratch, target, row_begin, row_end, corners, count, colour);
}
#endif

FillKernel fill_kernel()
{
#ifdef RASTER_HAS_AVX2_PATH
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && !forced_portable.load(std::memory_order_relaxed)) {
        return fill_avx2;
    }
#endif
    return fill_portable;
}

} // namespace

void raster_force_portable(bool portable)
{
    forced_portable.store(portable);
}

Rasteriser::Rasteriser(RasterTarget target, int row_begin, int row_end)
    : target_(target), row_begin_(std::max(0, row_begin)), row_end_(std::min(target.height, row_end))
{
}

void Rasteriser::fill(const PointF *corners, int count, std::uint32_t colour)
{
    fill_kernel()(scratch_, target_, row_begin_, row_end_, corners, count, colour);
}

void Rasteriser::stroke_segment(PointF a, PointF b, float width, std::uint32_t colour)
{
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0)) {
        return;
    }
    float half = width / 2;
    float ux = dx / length * half;
    float uy = dy / length * half;
    PointF quad[4] = {{a.x - ux - uy, a.y - uy + ux},
                      {b.x + ux - uy, b.y + uy + ux},
                      {b.x + ux + uy, b.y + uy - ux},
                      {a.x - ux + uy, a.y - uy - ux}};
    fill(quad, 4, colour);
}

} // namespace tiling
