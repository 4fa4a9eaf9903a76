// draw_line on any int end points: the Screen must show exactly the visible pixels of the closed
// form of the staircase, and nothing else may change. Lines around the Screen and short walks
// anywhere are compared with the whole walk; lines between any two points of int, walks up to
// 2^32 steps, with the closed form at the Screen's columns or rows.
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
    const unsigned mode = read_u8(in) % 4;
    if (mode % 2 == 0) {
        // Around the Screen: end points on it, beside it and across it.
        x0 = -400 + read_u16(in) % 1600;
        y0 = -300 + read_u16(in) % 1200;
        x1 = -400 + read_u16(in) % 1600;
        y1 = -300 + read_u16(in) % 1200;
    } else if (mode == 1) {
        // Anywhere in int, with a short walk.
        x0 = read_i32(in);
        y0 = read_i32(in);
        x1 = clamp_to_int(static_cast<long long>(x0) + read_i16(in));
        y1 = clamp_to_int(static_cast<long long>(y0) + read_i16(in));
    } else {
        // Anywhere in int, with a walk of any length.
        x0 = read_i32(in);
        y0 = read_i32(in);
        x1 = read_i32(in);
        y1 = read_i32(in);
    }
    char what[96];
    std::snprintf(what, sizeof what, "draw_line(%d, %d, %d, %d)", x0, y0, x1, y1);

    draw_line(x0, y0, x1, y1, black);

    // Erase what was expected: anything left is a pixel drawn where the line does not go.
    const auto check_and_erase = [&](const Pixel &p) {
        if (p.x >= 0 && p.x < SCREEN_WIDTH && p.y >= 0 && p.y < SCREEN_HEIGHT) {
            const int x = static_cast<int>(p.x);
            const int y = static_cast<int>(p.y);
            if (get_pixel(x, y) != black) {
                fuzz_failure("%s did not draw pixel (%d, %d)", what, x, y);
            }
            put_pixel(x, y, white);
        }
    };
    if (mode == 3) {
        for (const Pixel &p : reference_line_on_screen(x0, y0, x1, y1)) {
            check_and_erase(p);
        }
    } else {
        // As a set, each pixel is checked once, before it is erased.
        const std::vector<Pixel> walk = reference_line(x0, y0, x1, y1);
        const PixelSet pixels(walk.begin(), walk.end());
        for (const Pixel &p : pixels) {
            check_and_erase(p);
        }
    }
    expect_white_screen(what);
    return 0;
}
