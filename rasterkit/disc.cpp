#include "rasterkit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The disc is the one traced by stepping an outline from (0, r) towards (r, 0), one coordinate per
// pass (x when |e_x| < |e_y|, else y, with e = x^2 + y^2 - r^2), and filling the rows of every
// pass with a span from -x to x. Its rows are found here directly, so the cost follows the rows
// and columns on the Screen rather than the size of the disc:
//
// With A = e_x = (x + 1)^2 + y^2 - r^2 and B = e_y = x^2 + (y - 1)^2 - r^2, A - B = 2(x + y) > 0
// while y >= 1, so |A| < |B| exactly when A + B < 0. A + B grows with x and with y, so the trace
// leaves row y at the smallest x >= 0 with A + B >= 0, and that x never shrinks as y falls. The
// widest span of row y (1 <= y <= r) is therefore half_width(r, y); the centre row spans the
// diameter, from the last pass and the two side pixels.
namespace {

// Smallest x >= 0 with (x + 1)^2 + x^2 >= 2 r^2 - y^2 - (y - 1)^2, for 1 <= y <= r. Everything fits
// in 64 unsigned bits: the bound is below 2 r^2 < 2^63 and x stays below r + 2.
long long half_width(long long r, long long y)
{
    const auto square = [](std::uint64_t v) { return v * v; };
    const std::uint64_t bound = 2 * square(static_cast<std::uint64_t>(r)) -
                                square(static_cast<std::uint64_t>(y)) -
                                square(static_cast<std::uint64_t>(y - 1));
    const auto reaches = [&](long long x) {
        return square(static_cast<std::uint64_t>(x + 1)) + square(static_cast<std::uint64_t>(x)) >= bound;
    };
    // 2x^2 + 2x + 1 >= bound solved in double precision is within one of the answer; the two loops
    // make it exact.
    const double estimate = (std::sqrt(2.0 * static_cast<double>(bound) - 1.0) - 1.0) / 2.0;
    long long x = static_cast<long long>(std::clamp(estimate, 0.0, static_cast<double>(r)));
    while (x > 0 && reaches(x - 1)) {
        --x;
    }
    while (!reaches(x)) {
        ++x;
    }
    return x;
}

// The span from left to right of row y, cut to the Screen.
void plot_span(long long left, long long right, long long y, Color colour)
{
    if (y < 0 || y >= SCREEN_HEIGHT) {
        return;
    }
    const long long first = std::max(left, 0LL);
    const long long last = std::min(right, static_cast<long long>(SCREEN_WIDTH - 1));
    for (long long x = first; x <= last; ++x) {
        put_pixel(static_cast<int>(x), static_cast<int>(y), colour);
    }
}

} // namespace

void fill_disc(int cx, int cy, int r, Color colour)
{
    // Centre plus or minus r can exceed int: all 64-bit.
    const long long centre_x = cx;
    const long long centre_y = cy;
    const long long radius = r;

    if (radius < 0) {
        // No outline is traced; only the four pixels at the radius's distance are drawn.
        plot_span(centre_x, centre_x, centre_y + radius, colour);
        plot_span(centre_x, centre_x, centre_y - radius, colour);
        plot_span(centre_x + radius, centre_x + radius, centre_y, colour);
        plot_span(centre_x - radius, centre_x - radius, centre_y, colour);
        return;
    }
    const long long top = std::max(centre_y - radius, 0LL);
    const long long bottom = std::min(centre_y + radius, static_cast<long long>(SCREEN_HEIGHT - 1));
    for (long long row = top; row <= bottom; ++row) {
        const long long y = row < centre_y ? centre_y - row : row - centre_y;
        const long long h = y == 0 ? radius : half_width(radius, y);
        plot_span(centre_x - h, centre_x + h, row, colour);
    }
}
