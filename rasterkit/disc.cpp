#include "rasterkit.h"

namespace {

inline void plot(long long x, long long y, Color colour)
{
    if (x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT) {
        put_pixel(static_cast<int>(x), static_cast<int>(y), colour);
    }
}

inline long long magnitude(long long v)
{
    return v < 0 ? -v : v;
}

// Every pixel of the span is clipped on its own, as the outline's pixels are.
void plot_span(long long left, long long right, long long y, Color colour)
{
    for (long long x = left; x <= right; ++x) {
        plot(x, y, colour);
    }
}

} // namespace

void fill_disc(int cx, int cy, int r, Color colour)
{
    // Centre plus or minus r, and the error term x^2 + y^2 - r^2, can exceed int: all 64-bit.
    const long long centre_x = cx;
    const long long centre_y = cy;
    const long long radius = r;

    // The traced outline does not reach the four extreme pixels for every radius (r = 1 steps to
    // y = 0 in its first pass), so they are plotted on their own.
    plot(centre_x, centre_y + radius, colour);
    plot(centre_x, centre_y - radius, colour);

    long long x = 0;
    long long y = radius;
    long long error = 0; // always x^2 + y^2 - r^2
    while (y > 0) {
        const long long error_x = error + 2 * x + 1;
        const long long error_y = error - 2 * y + 1;
        // Exactly one coordinate moves per pass; a tie moves y.
        if (magnitude(error_x) < magnitude(error_y)) {
            ++x;
            error = error_x;
        } else {
            --y;
            error = error_y;
        }
        plot_span(centre_x - x, centre_x + x, centre_y + y, colour);
        plot_span(centre_x - x, centre_x + x, centre_y - y, colour);
    }

    plot(centre_x + radius, centre_y, colour);
    plot(centre_x - radius, centre_y, colour);
}
