#include "png_writer.h"

#include "write_failure.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace {

RgbPicture screen_copy; // the picture being written, program-wide like the Screen it copies

// libpng would print its messages itself; the caller reports the failure in its own one line.
[[noreturn]] void png_failed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void png_warned(png_structp, png_const_charp)
{
}

} // namespace

void copy_screen_rgb(RgbPicture &picture)
{
    std::size_t i = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            SDL_GetRGB(get_pixel(x, y), Screen->format, &picture[i], &picture[i + 1], &picture[i + 2]);
            i += 3;
        }
    }
}

bool write_png(std::FILE *stream, const RgbPicture &picture)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports its errors by longjmp back here; nothing below owns anything that a jump
    // would leak apart from the two structs destroyed here.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, stream);
    png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        png_write_row(png, &picture[static_cast<std::size_t>(y) * SCREEN_WIDTH * 3]);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool export_screen_png(const char *folder, const char *file_name)
{
    copy_screen_rgb(screen_copy);
    OutputFile file;
    if (!open_output(folder, file_name, file)) {
        report_output_failure(file);
        return false;
    }
    errno = 0;
    if (!write_png(file.stream, screen_copy)) {
        // libpng stops at the first failed write of the stream, whose errno says why (a full disk,
        // a file size limit); anything else is libpng's own failure.
        const int reason = errno;
        const bool stream_failed = std::ferror(file.stream) != 0 && reason != 0;
        discard_output(file);
        report_write_failure(file.final_path, stream_failed ? std::strerror(reason) : "PNG encoding failed");
        return false;
    }
    if (!commit_output(file)) {
        report_output_failure(file);
        return false;
    }
    return true;
}
