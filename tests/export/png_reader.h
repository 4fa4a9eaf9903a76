// Decodes a PNG file with libpng into 8-bit red, green, blue bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width * height * 3, rows from the top
};

// False, with libpng's message in error, when the file cannot be read or decoded.
bool read_png(const std::string &path, DecodedPicture &picture, std::string &error);
