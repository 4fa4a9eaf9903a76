/*
 * Draws multigrid lines and crossing squares straight into a 32-bit pixel buffer. draw_grid_pixels
 * gets window segments from visible_grid_lines, blends them over the existing pixels through
 * blend_line, then stamps a square at the points for_each_visible_crossing reports, so squares lie
 * on top of lines. Colours are turned from 0..1 components into 8-bit channels before the pixel
 * loops, which then blend in integers. The caller owns the pixels, and no state is kept between
 * calls.
 */
#include "grid_raster.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace explorer {

namespace {

std::uint32_t channel(double value)
{
    return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

void blend(std::uint32_t &pixel, std::uint32_t r, std::uint32_t g, std::uint32_t b, double coverage)
{
    // The two weights sum to 256, so the shift by 8 is the matching division. At coverage 0.25
    // keep is 192 and add 64: 255 blended with 0 gives 48960 >> 8 = 191. Coverage must lie in
    // 0..1, or a weight wraps around as unsigned.
    const auto keep = static_cast<std::uint32_t>(std::lround((1 - coverage) * 256));
    const std::uint32_t add = 256 - keep;
    const std::uint32_t pr = (pixel >> 16) & 0xffu;
    const std::uint32_t pg = (pixel >> 8) & 0xffu;
    const std::uint32_t pb = pixel & 0xffu;
    pixel = 0xff000000u | (((pr * keep + r * add) >> 8) << 16) | (((pg * keep + g * add) >> 8) << 8) |
            ((pb * keep + b * add) >> 8);
}

// Clips the segment to the box [x0, x1] x [y0, y1] (Liang-Barsky); false when nothing is left.
bool clip(Vec2 &a, Vec2 &b, double x0, double y0, double x1, double y1)
{
    double t0 = 0;
    double t1 = 1;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: wholly outside it, or not limited by it. Either way the division
        // below is avoided.
        if (p[i] == 0) {
            if (q[i] < 0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this side, which bounds its start; a
        // positive one bounds its end.
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
    }
    if (t0 > t1) {
        return false;
    }
    const Vec2 start = a;
    a = {start.x + t0 * dx, start.y + t0 * dy};
    b = {start.x + t1 * dx, start.y + t1 * dy};
    return true;
}

} // namespace

void blend_line(const PixelPane &pane, Vec2 a, Vec2 b, tiling::Rgb colour, double alpha)
{
    // Clipping also bounds the coordinates before they are cast to int below.
    if (!clip(a, b, -1, -1, pane.width + 1, pane.height + 1)) {
        return;
    }
    const std::uint32_t r = channel(colour.red);
    const std::uint32_t g = channel(colour.green);
    const std::uint32_t bl = channel(colour.blue);
    // Xiaolin Wu's line: step along the major axis, split each step between the two nearest pixels
    // of the minor axis.
    const bool steep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
    // With centres at half-integers, taking off 0.5 puts pixel i at coordinate i.
    double x0 = (steep ? a.y : a.x) - 0.5;
    double y0 = (steep ? a.x : a.y) - 0.5;
    double x1 = (steep ? b.y : b.x) - 0.5;
    double y1 = (steep ? b.x : b.y) - 0.5;
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const double gradient = x1 > x0 ? (y1 - y0) / (x1 - x0) : 0;
    const int major_limit = steep ? pane.height : pane.width;
    const int minor_limit = steep ? pane.width : pane.height;
    const int first = std::max(0, static_cast<int>(std::ceil(x0)));
    const int last = std::min(major_limit - 1, static_cast<int>(std::floor(x1)));
    for (int x = first; x <= last; ++x) {
        const double y = y0 + gradient * (x - x0);
        const int below = static_cast<int>(std::floor(y));
        // At y = 4.25, pixel 4 gets 0.75 of the coverage and pixel 5 gets 0.25.
        const double upper = y - below;
        for (const auto &[minor, coverage] : {std::pair{below, 1 - upper}, std::pair{below + 1, upper}}) {
            if (minor < 0 || minor >= minor_limit || coverage <= 0) {
                continue;
            }
            const int px = steep ? minor : x;
            const int py = steep ? x : minor;
            blend(pane.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(pane.stride) +
                              static_cast<std::size_t>(px)],
                  r, g, bl, coverage * alpha);
        }
    }
}

void draw_grid_pixels(const PixelPane &pane, const tiling::Multigrid &grid, const View &view, LineRange range,
                      bool crossings, const GridColours &colours)
{
    const std::vector<LineSegment> lines =
        visible_grid_lines(grid, view, pane.width, pane.height, MAX_GRID_LINES, range);
    for (const LineSegment &line : lines) {
        blend_line(pane, line.from, line.to, colours.line, colours.line_alpha);
    }
    // The list is also empty when too many lines are in view, and the squares then go with them.
    if (!crossings || lines.empty()) {
        return;
    }
    const std::uint32_t square = 0xff000000u | channel(colours.crossing.red) << 16 |
                                 channel(colours.crossing.green) << 8 | channel(colours.crossing.blue);
    // The margin of 2 lets in crossings just outside the pane whose squares still reach into it.
    for_each_visible_crossing(grid, view, pane.width, pane.height, 2, range, [&](const VisibleCrossing &c) {
        // The 3x3 pixels around the one the crossing falls in.
        const int cx = static_cast<int>(std::floor(c.at.x));
        const int cy = static_cast<int>(std::floor(c.at.y));
        for (int y = std::max(0, cy - 1); y <= std::min(pane.height - 1, cy + 1); ++y) {
            std::uint32_t *row =
                pane.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pane.stride);
            for (int x = std::max(0, cx - 1); x <= std::min(pane.width - 1, cx + 1); ++x) {
                row[x] = square;
            }
        }
    });
}

} // namespace explorer
