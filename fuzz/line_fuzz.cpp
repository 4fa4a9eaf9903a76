// draw_line on any int end points: the Screen must show exactly the visible pixels of the closed
// form of the staircase, and nothing else may change. Walks stay below 2^17 steps.
#include "fuzz_support.h"
#include "reference.h"

#include <climits>
#include <cstdio>
#include <vector>

namespace {

int clamp_to_int(long long v)
{
    return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    open_fuzz_screen("line_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in{data, size};
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    if (read_u8(in) % 2 == 0) {
        // Around the Screen: end points on it, beside it and across it.
        x0 = -400 + read_u16(in) % 1600;
        y0 = -300 + read_u16(in) % 1200;
        x1 = -400 + read_u16(in) % 1600;
        y1 = -300 + read_u16(in) % 1200;
    } else {
        // Anywhere in int, with a short walk.
        x0 = read_i32(in);
        y0 = read_i32(in);
        x1 = clamp_to_int(static_cast<long long>(x0) + read_i16(in));
        y1 = clamp_to_int(static_cast<long long>(y0) + read_i16(in));
    }
    char what[96];
    std::snprintf(what, sizeof what, "draw_line(%d, %d, %d, %d)", x0, y0, x1, y1);

    draw_line(x0, y0, x1, y1, black);

    const std::vector<Pixel> walk = reference_line(x0, y0, x1, y1);
    for (const Pixel &p : walk) {
        if (p.x >= 0 && p.x < SCREEN_WIDTH && p.y >= 0 && p.y < SCREEN_HEIGHT) {
            const int x = static_cast<int>(p.x);
            const int y = static_cast<int>(p.y);
            if (get_pixel(x, y) != black) {
                fuzz_failure("%s did not draw pixel (%d, %d)", what, x, y);
            }
        }
    }
    // Erase what was expected: anything left is a pixel drawn where the line does not go.
    for (const Pixel &p : walk) {
        if (p.x >= 0 && p.x < SCREEN_WIDTH && p.y >= 0 && p.y < SCREEN_HEIGHT) {
            put_pixel(static_cast<int>(p.x), static_cast<int>(p.y), white);
        }
    }
    expect_white_screen(what);
    return 0;
}
