// fill_disc around any int centre with any radius: the Screen must show the rows that the plain
// trace of reference.h finds for the disc, moved to the centre and cut to the Screen, and nothing
// else. Small radii (below 300) are also drawn whole in the middle of the Screen, which must be
// mirror-symmetric with unbroken rows and agree with the trace. Large radii (below 2^20) put a rim
// or a corner across the Screen; the largest ones (up to 2^31 - 1) put a top or bottom rim there,
// where the trace down to the Screen's rows is short.
#include "fuzz_support.h"
#include "reference.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int MAX_RADIUS = 299; // of the discs drawn whole in the middle
constexpr long long MAX_LARGE_RADIUS = (1 << 20) - 1;
constexpr int MIDDLE_X = 400;
constexpr int MIDDLE_Y = 300;

// Half-width of each row of the middle disc of radius r, top to bottom; found once per radius.
std::array<int, 2 * MAX_RADIUS + 1> shapes[MAX_RADIUS + 1];
bool shape_known[MAX_RADIUS + 1];

// Draws the disc of radius r whole in the middle of the Screen and checks its shape.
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
        widths[dy + r] = h;
    }
    const std::vector<long long> traced = reference_disc_widths(r, 0);
    for (int dy = -r; dy <= r; ++dy) {
        const long long expected = traced[dy < 0 ? -dy : dy];
        if (widths[dy + r] != expected) {
            fuzz_failure("disc of radius %d: row %d has half-width %d, the trace %lld", r, dy, widths[dy + r],
                         expected);
        }
    }
    if (widths[r] != r) {
        fuzz_failure("disc of radius %d: the centre row does not span the diameter", r);
    }
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            const bool in = dx >= -widths[dy + r] && dx <= widths[dy + r];
            const bool mirrored = dy >= -widths[dx + r] && dy <= widths[dx + r];
            const bool flipped = dx >= -widths[r - dy] && dx <= widths[r - dy];
            if (in != mirrored || in != flipped) {
                fuzz_failure("disc of radius %d is not symmetric at (%d, %d)", r, dx, dy);
            }
        }
    }
    for (int dy = -r; dy <= r; ++dy) {
        const int h = widths[dy + r];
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

int clamp_to_int(long long v)
{
    return static_cast<int>(std::clamp(v, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in{data, size};
    const unsigned mode = read_u8(in);
    int r = 0;
    int cx = 0;
    int cy = 0;
    switch (mode / 2 % 3) {
    case 0:
        r = read_u16(in) % (MAX_RADIUS + 1);
        if (mode % 2 == 0) {
            cx = -400 + read_u16(in) % 1600;
            cy = -300 + read_u16(in) % 1200;
        } else {
            cx = read_i32(in);
            cy = read_i32(in);
        }
        shape(r);
        break;
    case 1: {
        // A side or corner of the disc moved to a point around the Screen.
        r = static_cast<int>(static_cast<std::uint32_t>(read_i32(in)) % (MAX_LARGE_RADIUS + 1));
        const unsigned direction = read_u8(in);
        const long long near_x = -400 + read_u16(in) % 1600;
        const long long near_y = -300 + read_u16(in) % 1200;
        cx = clamp_to_int(near_x + (static_cast<long long>(direction % 3) - 1) * r);
        cy = clamp_to_int(near_y + (static_cast<long long>(direction / 3 % 3) - 1) * r);
        break;
    }
    default: {
        // The top or bottom of the disc moved to a point around the Screen.
        r = read_i32(in) & INT_MAX;
        const unsigned direction = read_u8(in);
        const long long near_x = -400 + read_u16(in) % 1600;
        const long long near_y = -300 + read_u16(in) % 1200;
        cx = clamp_to_int(near_x + (static_cast<long long>(direction / 2 % 3) - 1) * r);
        cy = clamp_to_int(near_y + (direction % 2 == 0 ? r : -static_cast<long long>(r)));
        break;
    }
    }

    char what[64];
    std::snprintf(what, sizeof what, "fill_disc(%d, %d, %d)", cx, cy, r);

    fill_disc(cx, cy, r, black);

    // Every visible pixel of the traced disc must be drawn; erased, they must leave a white Screen.
    const long long top = std::max(static_cast<long long>(cy) - r, 0LL);
    const long long bottom =
        std::min(static_cast<long long>(cy) + r, static_cast<long long>(SCREEN_HEIGHT - 1));
    if (top <= bottom) {
        const long long lowest =
            cy >= top && cy <= bottom ? 0 : std::min(std::abs(top - cy), std::abs(bottom - cy));
        const std::vector<long long> widths = reference_disc_widths(r, lowest);
        for (long long y = top; y <= bottom; ++y) {
            const long long h = widths[std::abs(y - cy) - lowest];
            const long long left = std::max(static_cast<long long>(cx) - h, 0LL);
            const long long right =
                std::min(static_cast<long long>(cx) + h, static_cast<long long>(SCREEN_WIDTH - 1));
            for (long long x = left; x <= right; ++x) {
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
