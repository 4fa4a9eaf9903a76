// fill_disc around any int centre: the Screen must show the disc of the same radius drawn whole in
// the middle of the Screen, moved to the centre and cut to the Screen, and nothing else. The
// middle disc itself must be mirror-symmetric with unbroken rows. Radii stay below 300, so that
// the middle disc fits on the Screen.
#include "fuzz_support.h"

#include <array>
#include <cstdio>

namespace {

constexpr int MAX_RADIUS = 299;
constexpr int MIDDLE_X = 400;
constexpr int MIDDLE_Y = 300;

// Half-width of each row of the middle disc of radius r, top to bottom; found once per radius.
std::array<int, 2 * MAX_RADIUS + 1> shapes[MAX_RADIUS + 1];
bool shape_known[MAX_RADIUS + 1];

const std::array<int, 2 * MAX_RADIUS + 1> &shape(int r)
{
    if (shape_known[r]) {
        return shapes[r];
    }
    fill_disc(MIDDLE_X, MIDDLE_Y, r, black);
    std::array<int, 2 *MAX_RADIUS + 1> &widths = shapes[r];
    for (int dy = -r; dy <= r; ++dy) {
        int h = 0;
        while (get_pixel(MIDDLE_X + h + 1, MIDDLE_Y + dy) == black) {
            ++h;
        }
        for (int dx = -h; dx <= h; ++dx) {
            if (get_pixel(MIDDLE_X + dx, MIDDLE_Y + dy) != black) {
                fuzz_failure("disc of radius %d: row %d has a gap at %d", r, dy, dx);
            }
        }
        widths[static_cast<std::size_t>(dy + r)] = h;
    }
    if (widths[static_cast<std::size_t>(r)] != r) {
        fuzz_failure("disc of radius %d: the centre row does not span the diameter", r);
    }
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            const bool in = dx >= -widths[static_cast<std::size_t>(dy + r)] &&
                            dx <= widths[static_cast<std::size_t>(dy + r)];
            const bool mirrored = dy >= -widths[static_cast<std::size_t>(dx + r)] &&
                                  dy <= widths[static_cast<std::size_t>(dx + r)];
            const bool flipped = dx >= -widths[static_cast<std::size_t>(r - dy)] &&
                                 dx <= widths[static_cast<std::size_t>(r - dy)];
            if (in != mirrored || in != flipped) {
                fuzz_failure("disc of radius %d is not symmetric at (%d, %d)", r, dx, dy);
            }
        }
    }
    for (int dy = -r; dy <= r; ++dy) {
        const int h = widths[static_cast<std::size_t>(dy + r)];
        for (int dx = -h; dx <= h; ++dx) {
            put_pixel(MIDDLE_X + dx, MIDDLE_Y + dy, white);
        }
    }
    // Nothing outside the rows from -r to r, nor beyond the spans found in them.
    expect_white_screen("the middle disc");
    shape_known[r] = true;
    return widths;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    open_fuzz_screen("disc_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in{data, size};
    const bool near = read_u8(in) % 2 == 0;
    const int r = read_u16(in) % (MAX_RADIUS + 1);
    int cx = 0;
    int cy = 0;
    if (near) {
        cx = -400 + read_u16(in) % 1600;
        cy = -300 + read_u16(in) % 1200;
    } else {
        cx = read_i32(in);
        cy = read_i32(in);
    }
    const std::array<int, 2 *MAX_RADIUS + 1> &widths = shape(r);

    char what[64];
    std::snprintf(what, sizeof what, "fill_disc(%d, %d, %d)", cx, cy, r);

    fill_disc(cx, cy, r, black);

    // Every visible pixel of the moved disc must be drawn; erased, they must leave a white Screen.
    for (int dy = -r; dy <= r; ++dy) {
        const long long y = static_cast<long long>(cy) + dy;
        if (y < 0 || y >= SCREEN_HEIGHT) {
            continue;
        }
        const int h = widths[static_cast<std::size_t>(dy + r)];
        for (int dx = -h; dx <= h; ++dx) {
            const long long x = static_cast<long long>(cx) + dx;
            if (x >= 0 && x < SCREEN_WIDTH) {
                if (get_pixel(static_cast<int>(x), static_cast<int>(y)) != black) {
                    fuzz_failure("%s did not draw pixel (%lld, %lld)", what, x, y);
                }
                put_pixel(static_cast<int>(x), static_cast<int>(y), white);
            }
        }
    }
    expect_white_screen(what);
    return 0;
}
