/*
 * Computes line staircases and disc half-widths by plain arithmetic, and fills regions directly on
 * the Screen through get_pixel and put_pixel. Both line functions turn the end points into a major
 * and a minor axis and swap back when storing; one walks every step, the other only those whose
 * major coordinate is on the Screen. No state is shared, but the fill depends on what the Screen
 * already holds.
 */
#include "reference.h"

std::vector<Pixel> reference_line(long long x0, long long y0, long long x1, long long y1)
{
    const long long dx = x1 - x0;
    const long long dy = y1 - y0;
    const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // Work in (major, minor) coordinates and swap back when storing.
    const long long a0 = x_major ? x0 : y0;
    const long long b0 = x_major ? y0 : x0;
    const long long da = x_major ? dx : dy;
    const long long db = x_major ? dy : dx;
    const long long sa = da > 0 ? 1 : -1;
    const long long sb = db > 0 ? 1 : -1;
    const long long major = da < 0 ? -da : da;
    const long long minor = db < 0 ? -db : db;

    std::vector<Pixel> pixels;
    const auto store = [&](long long a, long long b) {
        pixels.push_back(x_major ? Pixel{a, b} : Pixel{b, a});
    };
    store(a0, b0);
    long long moved = 0;
    for (long long i = 1; i <= major; ++i) {
        const long long a = a0 + i * sa;
        store(a, b0 + moved * sb);
        // minor never exceeds major, so this grows by at most one per step and one extra pixel is
        // enough. From (10, 20) to (20, 23), i = 4 gives 12 / 10 = 1, so (14, 20) is followed by
        // (14, 21). A single point has major 0 and never reaches the division.
        const long long now = i * minor / major;
        if (now != moved) {
            moved = now;
            store(a, b0 + moved * sb);
        }
    }
    return pixels;
}

PixelSet reference_line_on_screen(long long x0, long long y0, long long x1, long long y1)
{
    const long long dx = x1 - x0;
    const long long dy = y1 - y0;
    const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const long long a0 = x_major ? x0 : y0;
    const long long b0 = x_major ? y0 : x0;
    const long long da = x_major ? dx : dy;
    const long long db = x_major ? dy : dx;
    const long long sa = da > 0 ? 1 : -1;
    const long long sb = db > 0 ? 1 : -1;
    const unsigned long long major = static_cast<unsigned long long>(da < 0 ? -da : da);
    const unsigned long long minor = static_cast<unsigned long long>(db < 0 ? -db : db);
    // i * minor < 2^64 for the walks of int end points (both below 2^32).
    const auto moved = [&](unsigned long long i) { return static_cast<long long>(i * minor / major); };

    PixelSet pixels;
    const auto store = [&](long long a, long long b) {
        const Pixel p = x_major ? Pixel{a, b} : Pixel{b, a};
        if (p.x >= 0 && p.x < SCREEN_WIDTH && p.y >= 0 && p.y < SCREEN_HEIGHT) {
            pixels.insert(p);
        }
    };
    // Step 0 has no step before it, so the loop leaves it out and the start is stored here.
    store(a0, b0);
    const long long extent = x_major ? SCREEN_WIDTH : SCREEN_HEIGHT;
    for (long long a = 0; a < extent; ++a) {
        const long long i = (a - a0) * sa;
        if (i < 1 || static_cast<unsigned long long>(i) > major) {
            continue;
        }
        const unsigned long long step = static_cast<unsigned long long>(i);
        // The walk enters column or row a at the old minor coordinate and may then move on; the
        // set drops the duplicate if it does not.
        store(a, b0 + moved(step - 1) * sb);
        store(a, b0 + moved(step) * sb);
    }
    return pixels;
}

std::vector<long long> reference_disc_widths(long long r, long long lowest)
{
    std::vector<long long> widths(static_cast<std::size_t>(r - lowest + 1), 0);
    const auto widen = [&](long long y, long long h) {
        if (y >= lowest) {
            long long &w = widths[static_cast<std::size_t>(y - lowest)];
            // Several passes can end on one row, so the widest counts: r = 2 with lowest 0 gives
            // 2, 2, 1.
            w = h > w ? h : w;
        }
    };
    widen(r, 0);
    long long x = 0;
    long long y = r;
    long long e = 0;
    while (y > 0 && y >= lowest) {
        const long long ex = e + 2 * x + 1;
        const long long ey = e - 2 * y + 1;
        if ((ex < 0 ? -ex : ex) < (ey < 0 ? -ey : ey)) {
            ++x;
            e = ex;
        } else {
            --y;
            e = ey;
        }
        widen(y, x);
    }
    widen(0, r);
    return widths;
}

void recursive_flood_fill(int x, int y, Color fill, Color border)
{
    const Color seed = get_pixel(x, y);
    // Painted pixels return here, which is what ends the recursion.
    if (seed == border || seed == fill) {
        return;
    }
    put_pixel(x, y, fill);
    int i = x - 1;
    while (i > 0) {
        if (get_pixel(i, y) == border) {
            break;
        }
        put_pixel(i, y, fill);
        --i;
    }
    int j = x + 1;
    while (j <= SCREEN_WIDTH - 1) {
        if (get_pixel(j, y) == border) {
            break;
        }
        put_pixel(j, y, fill);
        ++j;
    }
    // A start at x = 0 leaves i at -1, hence the clamp.
    for (int k = i < 0 ? 0 : i; k <= j - 1; ++k) {
        if (y > 1) {
            recursive_flood_fill(k, y - 1, fill, border);
        }
        if (y < SCREEN_HEIGHT - 1) {
            recursive_flood_fill(k, y + 1, fill, border);
        }
    }
}
