#include "rasterkit.h"

namespace {

// Coordinates stay in 64 bits: the walk may start and end anywhere in the range of int.
inline void plot(long long x, long long y, Color colour)
{
    if (x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT) {
        put_pixel(static_cast<int>(x), static_cast<int>(y), colour);
    }
}

} // namespace

void draw_line(int x0, int y0, int x1, int y1, Color colour)
{
    long long x = x0;
    long long y = y0;
    plot(x, y, colour);

    // x1 - x0 can exceed int (x0 = -2^31, x1 = 2^31 - 1): the differences and the error term are
    // 64-bit.
    const long long dx = static_cast<long long>(x1) - x0;
    const long long dy = static_cast<long long>(y1) - y0;
    const long long sx = dx > 0 ? 1 : -1;
    const long long sy = dy > 0 ? 1 : -1;
    const long long adx = dx < 0 ? -dx : dx;
    const long long ady = dy < 0 ? -dy : dy;

    // The minor step comes after the major step and is plotted as a pixel of its own, so
    // consecutive pixels always share a side; it comes as late as the error term allows.
    long long error = 0;
    if (adx >= ady) {
        for (long long step = 0; step < adx; ++step) {
            x += sx;
            plot(x, y, colour);
            error += ady;
            if (error >= adx) {
                error -= adx;
                y += sy;
                plot(x, y, colour);
            }
        }
    } else {
        for (long long step = 0; step < ady; ++step) {
            y += sy;
            plot(x, y, colour);
            error += adx;
            if (error >= ady) {
                error -= ady;
                x += sx;
                plot(x, y, colour);
            }
        }
    }
}
