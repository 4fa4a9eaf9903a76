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
        const long long now = i * minor / major;
        if (now != moved) {
            moved = now;
            store(a, b0 + moved * sb);
        }
    }
    return pixels;
}

void recursive_flood_fill(int x, int y, Color fill, Color border)
{
    const Color seed = get_pixel(x, y);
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
    for (int k = i < 0 ? 0 : i; k <= j - 1; ++k) {
        if (y > 1) {
            recursive_flood_fill(k, y - 1, fill, border);
        }
        if (y < SCREEN_HEIGHT - 1) {
            recursive_flood_fill(k, y + 1, fill, border);
        }
    }
}
