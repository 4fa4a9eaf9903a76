// Shared set-up for in-process tests that draw on the real Screen (dummy video driver).
#pragma once

#include "rasterkit.h"
#include "support/image.h"

#include <vector>

// Opens the Screen once per test process; later calls only return.
void open_test_screen();

// Opens the Screen if needed and clears it to white.
void fresh_white_screen();

// Every pixel of the Screen, row by row, read through get_pixel.
std::vector<Color> copy_screen();

// A Screen pixel value as 0xRRGGBB, split with SDL_GetRGB on the Screen's format.
Rgb rgb_of(Color colour);

// The Screen as an Image, every pixel read through get_pixel and split with rgb_of.
Image screen_image();
