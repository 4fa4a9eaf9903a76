/*
 * Converts PNG files to and from packed 0xRRGGBB pixels and compares two such pictures, either
 * exactly or with some colours allowed to be swapped consistently. Reading and writing go through
 * libpng's simplified interface, while text chunks need the older one with its setjmp error
 * handling. compare_images counts the mismatches and diff_image paints them; each makes a fresh
 * PixelMatcher and visits the pixels in the same row order, so for pictures of equal size both
 * reach the same verdict on every pixel.
 */
#include "support/image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <map>

std::string describe(Rgb colour)
{
    // The longest result, "(255, 255, 255)", takes 16 bytes with its terminator. Bits above the
    // low 24 are masked away.
    char text[32];
    std::snprintf(text, sizeof text, "(%u, %u, %u)", (colour >> 16) & 0xffu, (colour >> 8) & 0xffu,
                  colour & 0xffu);
    return text;
}

bool read_png(const std::string &path, Image &image, std::string &error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        error = "cannot read " + path + ": " + png.message;
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE, which works out the buffer size from it. RGB
    // makes libpng convert whatever the file holds to three 8-bit channels.
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
        error = "cannot decode " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    // The image is touched only after decoding succeeded, so a failed read leaves the caller's
    // picture as it was.
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // A row stride of 0 above means rows without padding, so pixel i starts at byte 3 * i
        // across row ends too.
        image.pixels[i] = rgb(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
    }
    return true;
}

std::string read_png_text(const std::string &path, const std::string &key)
{
    std::FILE *stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        return "";
    }
    std::string found;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a non-zero value. The block is then skipped
    // and control falls through to the clean-up, which therefore serves success and failure alike.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, stream);
        // This reads the chunks ahead of the image data and stops there, so only text stored
        // before the pixels is found.
        png_read_info(png, info);
        png_textp texts = nullptr;
        const int count = png_get_text(png, info, &texts, nullptr);
        for (int i = 0; i < count; ++i) {
            if (key == texts[i].key) {
                // The loop does not stop at a match, so the last of several entries under the same
                // key wins.
                found = texts[i].text;
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(stream);
    return found;
}

bool write_png(const std::string &path, const Image &image, std::string &error)
{
    std::vector<png_byte> bytes(image.pixels.size() * 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // The casts keep the low eight bits: 0x123456 gives 0x12, then 0x1234 cut to 0x34, then
        // 0x56.
        bytes[3 * i] = static_cast<png_byte>(image.pixels[i] >> 16);
        bytes[3 * i + 1] = static_cast<png_byte>(image.pixels[i] >> 8);
        bytes[3 * i + 2] = static_cast<png_byte>(image.pixels[i]);
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // libpng takes the amount to read from width and height, so pixels must hold width * height
    // entries.
    if (png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr) == 0) {
        error = "cannot write " + path + ": " + png.message;
        return false;
    }
    return true;
}

namespace {

// Decides pixel by pixel whether a capture matches its reference; the relabelling maps grow as
// the pixels are visited in row order, so the first use of a random colour fixes its partner.
class PixelMatcher {
  public:
    // The list is borrowed, not copied, and must outlive the matcher. A null list turns
    // relabelling off, and every pixel must then be equal.
    explicit PixelMatcher(const std::vector<Rgb> *fixed_colours) : fixed(fixed_colours)
    {
    }

    // Returns whether the pixel matches; relabelled tells whether it went through the maps.
    bool matches(Rgb actual, Rgb expected, bool &relabelled)
    {
        relabelled = false;
        if (fixed == nullptr || is_fixed(expected)) {
            return actual == expected;
        }
        relabelled = true;
        // A free reference colour may not show as a fixed one. Such a pixel still counts as
        // relabelled, though it fails.
        if (is_fixed(actual)) {
            return false;
        }
        // try_emplace keeps an existing entry, so the first pairing stands. Both directions are
        // needed for a one-to-one match: after A has shown as X, a reference pixel B showing as X
        // passes the forward map but fails the backward one, which still says A.
        const auto forward_entry = forward.try_emplace(expected, actual).first;
        const auto backward_entry = backward.try_emplace(actual, expected).first;
        return forward_entry->second == actual && backward_entry->second == expected;
    }

  private:
    bool is_fixed(Rgb colour) const
    {
        return std::find(fixed->begin(), fixed->end(), colour) != fixed->end();
    }

    const std::vector<Rgb> *fixed;
    std::map<Rgb, Rgb> forward;  // reference colour -> capture colour
    std::map<Rgb, Rgb> backward; // capture colour -> reference colour
};

} // namespace

Comparison compare_images(const Image &actual, const Image &expected, const std::vector<Rgb> *fixed_colours)
{
    Comparison result;
    if (actual.width != expected.width || actual.height != expected.height) {
        // Pictures of different sizes are not compared pixel by pixel: the larger pixel count
        // stands for the mismatches, so 4x2 against 4x3 gives 12, and first_x and first_y stay -1.
        result.mismatches = static_cast<long>(std::max(actual.pixels.size(), expected.pixels.size()));
        return result;
    }
    PixelMatcher matcher(fixed_colours);
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            bool relabelled = false;
            const bool same = matcher.matches(actual.at(x, y), expected.at(x, y), relabelled);
            result.relabelled += relabelled ? 1 : 0;
            if (!same) {
                if (result.mismatches == 0) {
                    result.first_x = x;
                    result.first_y = y;
                    result.first_actual = actual.at(x, y);
                    result.first_expected = expected.at(x, y);
                }
                ++result.mismatches;
            }
        }
    }
    return result;
}

Image diff_image(const Image &actual, const Image &expected, const std::vector<Rgb> *fixed_colours)
{
    Image diff = actual;
    const bool same_size = actual.width == expected.width && actual.height == expected.height;
    PixelMatcher matcher(fixed_colours);
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const Rgb pixel = actual.at(x, y);
            bool relabelled = false;
            // same_size is tested first so that expected.at() is never asked for a pixel outside a
            // smaller reference. With unequal sizes the whole picture turns magenta.
            const bool same = same_size && matcher.matches(pixel, expected.at(x, y), relabelled);
            // Maps each channel from 0..255 to 170..255: 0 gives 170, 255 gives 170 + 85 = 255, so
            // nothing overflows into the next channel.
            const Rgb dimmed = rgb(170 + static_cast<int>((pixel >> 16) & 0xffu) / 3,
                                   170 + static_cast<int>((pixel >> 8) & 0xffu) / 3,
                                   170 + static_cast<int>(pixel & 0xffu) / 3);
            diff.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(actual.width) +
                        static_cast<std::size_t>(x)] = same ? dimmed : MAGENTA;
        }
    }
    return diff;
}
