// PNG pictures of the Screen, written with libpng: 8-bit RGB, no alpha, no gamma or colour chunks,
// so every decoder gives back exactly the red, green and blue of each Screen pixel.
#pragma once

#include "rasterkit.h"

#include <array>
#include <cstdint>
#include <cstdio>

// One Screen's worth of pixels as red, green, blue bytes, row by row from the top.
using RgbPicture = std::array<std::uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT * 3>;

// Reads every Screen pixel with get_pixel and splits it with SDL_GetRGB on the Screen's format.
void copy_screen_rgb(RgbPicture &picture);

// Encodes picture (SCREEN_WIDTH x SCREEN_HEIGHT) into stream. Returns false when libpng reports an
// error; the stream's own write errors are left for the caller to find with ferror.
bool write_png(std::FILE *stream, const RgbPicture &picture);

// The Screen as DIR/file_name, through a temporary file. Prints one line and returns false when the
// file cannot be written.
bool export_screen_png(const char *folder, const char *file_name);
