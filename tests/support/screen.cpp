#include "support/screen.h"

void open_test_screen()
{
    if (Screen == nullptr) {
        open_display("test");
    }
}

void fresh_white_screen()
{
    open_test_screen();
    clear_screen();
}

std::vector<Color> copy_screen()
{
    std::vector<Color> pixels;
    pixels.reserve(SCREEN_WIDTH * SCREEN_HEIGHT);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            pixels.push_back(get_pixel(x, y));
        }
    }
    return pixels;
}
