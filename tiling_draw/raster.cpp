#include "private/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tiling {

// floor and ceil are single instructions from SSE4.1 on, a sequence on plain x86-64: the run-time
// choice keeps the binary running on any x86-64 and draws about a fifth faster where it can.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define RASTER_TARGET_CLONES __attribute__((target_clones("default", "avx2")))
#else
#define RASTER_TARGET_CLONES
#endif

std::uint32_t argb_opaque(double red, double green, double blue)
{
    auto byte = [](double channel) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255));
    };
    return 0xff000000u | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

Rasteriser::Rasteriser(RasterTarget target, int row_begin, int row_end)
    : target_(target), row_begin_(std::max(0, row_begin)), row_end_(std::min(target.height, row_end))
{
}

// A contribution left of the picture lands in its first column (the running sum of a row starts with
// it); one right of the picture is never read.
void Rasteriser::add(int row, int cell, float value)
{
    cell = std::max(cell, 0);
    if (cell < cells_wide_) {
        cells_[static_cast<std::size_t>(row * cells_wide_ + cell)] += value;
    }
}

// Signed area and cover of one edge, accumulated per cell (local coordinates); after all edges of a
// closed polygon the running sum along a row is the covered fraction of each pixel.
RASTER_TARGET_CLONES void Rasteriser::add_line(PointF p0, PointF p1)
{
    if (p0.y == p1.y) {
        return;
    }
    float direction = 1;
    if (p0.y > p1.y) {
        std::swap(p0, p1);
        direction = -1;
    }
    float y_start = std::max(p0.y, 0.0f);
    float y_end = std::min(p1.y, static_cast<float>(cells_high_));
    if (y_start >= y_end) {
        return;
    }
    float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    float x = p0.x + (y_start - p0.y) * dxdy;
    int row_last = static_cast<int>(std::ceil(y_end));
    for (int row = static_cast<int>(std::floor(y_start)); row < row_last; ++row) {
        float dy = std::min(static_cast<float>(row + 1), y_end) - std::max(static_cast<float>(row), y_start);
        float x_next = x + dxdy * dy;
        float d = dy * direction;
        float x0 = std::min(x, x_next);
        float x1 = std::max(x, x_next);
        float x0_floor = std::floor(x0);
        int x0i = static_cast<int>(x0_floor);
        float x1_ceil = std::ceil(x1);
        int x1i = static_cast<int>(x1_ceil);
        if (x1i <= x0i + 1) {
            float middle = 0.5f * (x + x_next) - x0_floor;
            add(row, x0i, d - d * middle);
            add(row, x0i + 1, d * middle);
        } else {
            float s = 1 / (x1 - x0);
            float x0f = x0 - x0_floor;
            float a0 = 0.5f * s * (1 - x0f) * (1 - x0f);
            float x1f = x1 - x1_ceil + 1;
            float am = 0.5f * s * x1f * x1f;
            add(row, x0i, d * a0);
            if (x1i == x0i + 2) {
                add(row, x0i + 1, d * (1 - a0 - am));
            } else {
                float a1 = s * (1.5f - x0f);
                add(row, x0i + 1, d * (a1 - a0));
                for (int cell = x0i + 2; cell < x1i - 1; ++cell) {
                    add(row, cell, d * s);
                }
                float a2 = a1 + static_cast<float>(x1i - x0i - 3) * s;
                add(row, x1i - 1, d * (1 - a2 - am));
            }
            add(row, x1i, d * am);
        }
        x = x_next;
    }
}

RASTER_TARGET_CLONES void Rasteriser::fill(const PointF *corners, int count, std::uint32_t colour)
{
    float min_x = corners[0].x, max_x = corners[0].x, min_y = corners[0].y, max_y = corners[0].y;
    for (int i = 1; i < count; ++i) {
        min_x = std::min(min_x, corners[i].x);
        max_x = std::max(max_x, corners[i].x);
        min_y = std::min(min_y, corners[i].y);
        max_y = std::max(max_y, corners[i].y);
    }
    // NaN or a polygon wholly outside: nothing to draw.
    if (!(max_x > 0 && min_x < static_cast<float>(target_.width) && max_y > static_cast<float>(row_begin_) &&
          min_y < static_cast<float>(row_end_))) {
        return;
    }
    cell_x0_ = std::max(0, static_cast<int>(std::floor(min_x)));
    int x_end = std::min(target_.width, static_cast<int>(std::ceil(max_x)) + 1);
    cell_y0_ = std::max(row_begin_, static_cast<int>(std::floor(min_y)));
    int y_end = std::min(row_end_, static_cast<int>(std::ceil(max_y)));
    cells_wide_ = x_end - cell_x0_;
    cells_high_ = y_end - cell_y0_;
    if (cells_wide_ <= 0 || cells_high_ <= 0) {
        return;
    }
    std::size_t needed = static_cast<std::size_t>(cells_wide_) * static_cast<std::size_t>(cells_high_);
    if (cells_.size() < needed) {
        cells_.resize(needed);
    }
    // The cells are all zero here: the sweep below clears each one it reads, and it reads them all.
    float dx = static_cast<float>(cell_x0_);
    float dy = static_cast<float>(cell_y0_);
    for (int i = 0; i < count; ++i) {
        PointF a = corners[i];
        PointF b = corners[(i + 1) % count];
        add_line({a.x - dx, a.y - dy}, {b.x - dx, b.y - dy});
    }
    std::uint32_t src_r = colour >> 16 & 255, src_g = colour >> 8 & 255, src_b = colour & 255;
    for (int row = 0; row < cells_high_; ++row) {
        auto *pixel = reinterpret_cast<std::uint32_t *>(
                          target_.pixels + static_cast<std::ptrdiff_t>(row + cell_y0_) * target_.stride) +
                      cell_x0_;
        float *cell = &cells_[static_cast<std::size_t>(row * cells_wide_)];
        float sum = 0;
        for (int column = 0; column < cells_wide_; ++column) {
            sum += cell[column];
            cell[column] = 0;
            std::uint32_t m = static_cast<std::uint32_t>(std::min(1.0f, std::abs(sum)) * 255 + 0.5f);
            if (m == 0) {
                continue;
            }
            if (m == 255) {
                pixel[column] = colour;
                continue;
            }
            std::uint32_t d = pixel[column];
            auto mix = [m](std::uint32_t s, std::uint32_t t) {
                std::uint32_t v = s * m + t * (255 - m) + 128;
                return (v + (v >> 8)) >> 8;
            };
            pixel[column] = mix(255, d >> 24) << 24 | mix(src_r, d >> 16 & 255) << 16 |
                            mix(src_g, d >> 8 & 255) << 8 | mix(src_b, d & 255);
        }
    }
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
