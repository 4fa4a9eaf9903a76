/*
 * Gives tests one shared Screen, opened on first use and read back as raw or split pixels. The
 * reading functions do not open it, so a test calls open_test_screen or fresh_white_screen first.
 */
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
            // Pixel (x, y) ends up at index y * SCREEN_WIDTH + x.
            pixels.push_back(get_pixel(x, y));
        }
    }
    return pixels;
}

Rgb rgb_of(Color colour)
{
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    SDL_GetRGB(colour, Screen->format, &red, &green, &blue);
    return rgb(red, green, blue);
}

Image screen_image()
{
    Image image{.width = SCREEN_WIDTH, .height = SCREEN_HEIGHT, .pixels = {}};
    image.pixels.reserve(SCREEN_WIDTH * SCREEN_HEIGHT);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            image.pixels.push_back(rgb_of(get_pixel(x, y)));
        }
    }
    return image;
}
