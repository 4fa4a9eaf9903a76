// flood_fill on a small scene placed at a corner, along an edge or inside the Screen, from any seed
// in it: the Screen must end exactly as the plain recursion leaves it. A border-coloured frame
// around the scene, wherever it does not lie on a Screen edge, keeps both fills inside it.
#include "fuzz_support.h"
#include "reference.h"

#include <cstdio>

namespace {

constexpr int MAX_SCENE_WIDTH = 32;
constexpr int MAX_SCENE_HEIGHT = 24;

struct Scene {
    int left;
    int top;
    int width;
    int height;
    Color pixels[MAX_SCENE_HEIGHT][MAX_SCENE_WIDTH];
};

// 0 puts the scene against the low edge, 1 against the high edge, 2 somewhere in between.
int place(int choice, int offset, int extent, int screen_extent)
{
    switch (choice % 3) {
    case 0:
        return 0;
    case 1:
        return screen_extent - extent;
    default:
        return 1 + offset % (screen_extent - extent - 1);
    }
}

// The scene and its frame: the only pixels either fill may touch.
struct Window {
    int left;
    int top;
    int right; // exclusive
    int bottom;
};

Window window_of(const Scene &s)
{
    return {s.left > 0 ? s.left - 1 : 0, s.top > 0 ? s.top - 1 : 0,
            s.left + s.width < SCREEN_WIDTH ? s.left + s.width + 1 : SCREEN_WIDTH,
            s.top + s.height < SCREEN_HEIGHT ? s.top + s.height + 1 : SCREEN_HEIGHT};
}

Color after_fill[MAX_SCENE_HEIGHT + 2][MAX_SCENE_WIDTH + 2]; // the window as flood_fill left it

void paint(const Scene &s, Color border)
{
    for (int y = s.top - 1; y <= s.top + s.height; ++y) {
        for (int x = s.left - 1; x <= s.left + s.width; ++x) {
            if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT) {
                continue;
            }
            const bool inside = x >= s.left && x < s.left + s.width && y >= s.top && y < s.top + s.height;
            put_pixel(x, y, inside ? s.pixels[y - s.top][x - s.left] : border);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    open_fuzz_screen("flood_fill_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in{data, size};
    Scene s{};
    s.width = 1 + read_u8(in) % MAX_SCENE_WIDTH;
    s.height = 1 + read_u8(in) % MAX_SCENE_HEIGHT;
    s.left = place(read_u8(in), read_u16(in), s.width, SCREEN_WIDTH);
    s.top = place(read_u8(in), read_u16(in), s.height, SCREEN_HEIGHT);
    const int seed_x = s.left + read_u8(in) % s.width;
    const int seed_y = s.top + read_u8(in) % s.height;
    const Color border = black;
    const Color other = SDL_MapRGB(Screen->format, 255, 0, 0);
    // Now and then the fill is the border colour itself.
    const Color fill = read_u8(in) % 16 == 0 ? border : SDL_MapRGB(Screen->format, 0, 255, 0);
    const Color palette[4] = {white, border, fill, other};
    // Two bits a pixel; pixels past the end of the input are white.
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; x += 4) {
            const unsigned bits = read_u8(in);
            for (int k = 0; k < 4 && x + k < s.width; ++k) {
                s.pixels[y][x + k] = palette[(bits >> (2 * k)) & 3];
            }
        }
    }

    char what[96];
    std::snprintf(what, sizeof what, "flood_fill from (%d, %d) in the %d x %d scene at (%d, %d)", seed_x,
                  seed_y, s.width, s.height, s.left, s.top);
    const Window w = window_of(s);

    paint(s, border);
    flood_fill(seed_x, seed_y, fill, border);
    for (int y = w.top; y < w.bottom; ++y) {
        for (int x = w.left; x < w.right; ++x) {
            after_fill[y - w.top][x - w.left] = get_pixel(x, y);
            put_pixel(x, y, white);
        }
    }
    expect_white_screen(what);

    paint(s, border);
    recursive_flood_fill(seed_x, seed_y, fill, border);
    for (int y = w.top; y < w.bottom; ++y) {
        for (int x = w.left; x < w.right; ++x) {
            if (get_pixel(x, y) != after_fill[y - w.top][x - w.left]) {
                fuzz_failure("%s: pixel (%d, %d) is 0x%x, the recursion leaves 0x%x", what, x, y,
                             after_fill[y - w.top][x - w.left], get_pixel(x, y));
            }
            put_pixel(x, y, white);
        }
    }
    return 0;
}
