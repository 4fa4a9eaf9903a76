// Pictures as the tests see them: 0xRRGGBB per pixel, whatever format the Screen, the window or the
// PNG file had, so that a window capture and an exported view compare word for word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Rgb = std::uint32_t; // 0xRRGGBB

constexpr Rgb rgb(int red, int green, int blue)
{
    return static_cast<Rgb>((red << 16) | (green << 8) | blue);
}

constexpr Rgb WHITE = rgb(255, 255, 255);
constexpr Rgb BLACK = rgb(0, 0, 0);
constexpr Rgb MAGENTA = rgb(255, 0, 255);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // row-major, width * height

    Rgb at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    bool operator==(const Image &) const = default;
};

// "(r, g, b)", for messages.
std::string describe(Rgb colour);

// Both return false and fill error when the file cannot be read or written.
bool read_png(const std::string &path, Image &image, std::string &error);
// The text of the PNG's tEXt chunk under key ("" when it has none or cannot be read).
std::string read_png_text(const std::string &path, const std::string &key);
bool write_png(const std::string &path, const Image &image, std::string &error);

// How a capture differs from its reference. Pixels the reference holds in a colour outside the
// fixed set (when one is given) are matched by relabelling: each such reference colour must show
// as one and the same non-fixed colour everywhere in the capture.
struct Comparison {
    long mismatches = 0;
    int first_x = -1;
    int first_y = -1;
    Rgb first_actual = 0;
    Rgb first_expected = 0;
    long relabelled = 0; // pixels compared through the relabelling
};

Comparison compare_images(const Image &actual, const Image &expected, const std::vector<Rgb> *fixed_colours);

// The capture faded towards white, with every mismatching pixel in magenta.
Image diff_image(const Image &actual, const Image &expected, const std::vector<Rgb> *fixed_colours);
