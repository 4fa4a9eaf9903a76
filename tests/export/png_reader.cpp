/*
 * Reads the header first for the size, then has libpng decode the pixels into a buffer allocated
 * to fit.
 */
#include "png_reader.h"

#include <png.h>

bool read_png(const std::string &path, DecodedPicture &picture, std::string &error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        error = image.message;
        return false;
    }
    // Must precede PNG_IMAGE_SIZE, which depends on it: at 3 bytes a pixel, 4 x 2 pixels take 24.
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
        // The picture is already resized here, so its contents mean nothing after this failure.
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}
