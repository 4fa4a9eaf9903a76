/*
 * Writes a recorded tiling as an SVG picture with one filled, outlined polygon per rhombus, in
 * record order, so later outlines lie over earlier ones. The extent of the corners sets the size
 * and the viewBox, which keeps the recorded coordinates unshifted. The file gets its final name
 * only after the whole text has been written and closed without error.
 */
#include "svg_writer.h"

#include "write_failure.h"

#include <charconv>
#include <cmath>

namespace {

// Shortest decimal that reads back as the same double, so the polygons are the computed corners.
void put_number(std::FILE *stream, double value)
{
    char text[32];
    // to_chars adds no terminating null, so the length comes from result.ptr. The shortest form of
    // a double takes at most 24 characters, so 32 are enough.
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::fwrite(text, 1, static_cast<std::size_t>(result.ptr - text), stream);
}

} // namespace

void write_svg(std::FILE *stream, const char *title, const TilingRecord &tiling)
{
    const CornerBounds bounds = corner_bounds(tiling);
    // Rounding outwards and adding one unit leaves room for the half of the outline that falls
    // outside the corners. A left of -3.2 becomes -5 and a right of 10.4 becomes 12, giving a
    // width of 17.
    const double left = std::floor(bounds.left) - 1;
    const double top = std::floor(bounds.top) - 1;
    const double width = std::ceil(bounds.right) + 1 - left;
    const double height = std::ceil(bounds.bottom) + 1 - top;

    std::fprintf(stream, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    std::fprintf(stream,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                 "viewBox=\"%.0f %.0f %.0f %.0f\">\n",
                 width, height, left, top, width, height);
    std::fprintf(stream, "<title>%s: %d rhombi</title>\n", title, tiling.rhombus_count);
    std::fprintf(stream, "<g stroke=\"#000000\" stroke-width=\"1\" stroke-linejoin=\"round\">\n");
    for (int r = 0; r < tiling.rhombus_count; ++r) {
        const ExportRhombus &rhombus = tiling.rhombi[r];
        std::fputs("<polygon points=\"", stream);
        for (int k = 0; k < 4; ++k) {
            if (k > 0) {
                std::fputc(' ', stream);
            }
            put_number(stream, rhombus.x[k]);
            std::fputc(',', stream);
            put_number(stream, rhombus.y[k]);
        }
        // Two padded digits per channel keep the colour six digits long: red 5 is written as 05.
        std::fprintf(stream, "\" fill=\"#%02x%02x%02x\"/>\n", rhombus.red, rhombus.green, rhombus.blue);
    }
    std::fprintf(stream, "</g>\n</svg>\n");
}

bool export_svg(const char *folder, const char *file_name, const char *title, const TilingRecord &tiling)
{
    OutputFile file;
    if (!open_output(folder, file_name, file)) {
        report_output_failure(file);
        return false;
    }
    write_svg(file.stream, title, tiling);
    if (!commit_output(file)) {
        report_output_failure(file);
        return false;
    }
    return true;
}
