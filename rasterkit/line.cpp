#include "rasterkit.h"

#include <algorithm>
#include <cstdint>

namespace {

// Coordinates stay in 64 bits: the walk may start and end anywhere in the range of int.
inline void plot(long long x, long long y, Color colour)
{
    if (x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT) {
        put_pixel(static_cast<int>(x), static_cast<int>(y), colour);
    }
}

// One staircase in the coordinates of its axes: a is the major coordinate, which moves by step_a
// in each of the major steps, b the minor one, which moves by step_b whenever the error term
// reaches major. Both pixels of step i have the major coordinate a0 + i * step_a, so only the
// steps that put it on the Screen (0 <= a < extent_a) are walked; the minor coordinate and the
// error term that the skipped steps would have left follow from the closed form: after k steps
// the error term is k * minor mod major and b has moved floor(k * minor / major) times.
struct Staircase {
    long long a0;
    long long b0;
    long long step_a;
    long long step_b;
    long long major;
    long long minor;
    long long extent_a;
    bool x_major;
};

void walk(const Staircase &s, Color colour)
{
    const long long low = s.step_a > 0 ? -s.a0 : s.a0 - (s.extent_a - 1);
    const long long high = s.step_a > 0 ? s.extent_a - 1 - s.a0 : s.a0;
    const long long first = std::max(low, 1LL);
    const long long last = std::min(high, s.major);
    if (first > last) {
        return;
    }
    // k < major <= 2^32 - 1 and minor <= major: the product stays below 2^64.
    const std::uint64_t skipped = static_cast<std::uint64_t>(first - 1) * static_cast<std::uint64_t>(s.minor);
    const std::uint64_t major = static_cast<std::uint64_t>(s.major);
    long long a = s.a0 + (first - 1) * s.step_a;
    long long b = s.b0 + static_cast<long long>(skipped / major) * s.step_b;
    long long error = static_cast<long long>(skipped % major);

    // The minor step comes after the major step and is plotted as a pixel of its own, so
    // consecutive pixels always share a side; it comes as late as the error term allows.
    for (long long step = first; step <= last; ++step) {
        a += s.step_a;
        s.x_major ? plot(a, b, colour) : plot(b, a, colour);
        error += s.minor;
        if (error >= s.major) {
            error -= s.major;
            b += s.step_b;
            s.x_major ? plot(a, b, colour) : plot(b, a, colour);
        }
    }
}

} // namespace

void draw_line(int x0, int y0, int x1, int y1, Color colour)
{
    plot(x0, y0, colour);

    // x1 - x0 can exceed int (x0 = -2^31, x1 = 2^31 - 1): the differences and the error term are
    // 64-bit.
    const long long dx = static_cast<long long>(x1) - x0;
    const long long dy = static_cast<long long>(y1) - y0;
    const long long sx = dx > 0 ? 1 : -1;
    const long long sy = dy > 0 ? 1 : -1;
    const long long adx = dx < 0 ? -dx : dx;
    const long long ady = dy < 0 ? -dy : dy;

    if (adx >= ady) {
        walk({x0, y0, sx, sy, adx, ady, SCREEN_WIDTH, true}, colour);
    } else {
        walk({y0, x0, sy, sx, ady, adx, SCREEN_HEIGHT, false}, colour);
    }
}
