#include "svg_writer.h"

#include "output_file.h"

#include <charconv>
#include <cmath>

namespace {

struct Bounds {
    double min_x;
    double min_y;
    double max_x;
    double max_y;
};

Bounds corner_bounds(const TilingRecord &tiling)
{
    Bounds bounds{.min_x = 0, .min_y = 0, .max_x = 0, .max_y = 0};
    for (int r = 0; r < tiling.rhombus_count; ++r) {
        const ExportRhombus &rhombus = tiling.rhombi[r];
        for (int k = 0; k < 4; ++k) {
            if ((r == 0 && k == 0) || rhombus.x[k] < bounds.min_x) {
                bounds.min_x = rhombus.x[k];
            }
            if ((r == 0 && k == 0) || rhombus.y[k] < bounds.min_y) {
                bounds.min_y = rhombus.y[k];
            }
            if ((r == 0 && k == 0) || rhombus.x[k] > bounds.max_x) {
                bounds.max_x = rhombus.x[k];
            }
            if ((r == 0 && k == 0) || rhombus.y[k] > bounds.max_y) {
                bounds.max_y = rhombus.y[k];
            }
        }
    }
    return bounds;
}

// Shortest decimal that reads back as the same double, so the polygons are the computed corners.
void put_number(std::FILE *stream, double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::fwrite(text, 1, static_cast<std::size_t>(result.ptr - text), stream);
}

} // namespace

void write_svg(std::FILE *stream, const char *title, const TilingRecord &tiling)
{
    const Bounds bounds = corner_bounds(tiling);
    const double left = std::floor(bounds.min_x) - 1;
    const double top = std::floor(bounds.min_y) - 1;
    const double width = std::ceil(bounds.max_x) + 1 - left;
    const double height = std::ceil(bounds.max_y) + 1 - top;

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
        std::fprintf(stream, "\" fill=\"#%02x%02x%02x\"/>\n", rhombus.red, rhombus.green, rhombus.blue);
    }
    std::fprintf(stream, "</g>\n</svg>\n");
}

bool export_svg(const char *folder, const char *file_name, const char *title, const TilingRecord &tiling)
{
    OutputFile file;
    if (!open_output(folder, file_name, file)) {
        return false;
    }
    write_svg(file.stream, title, tiling);
    return commit_output(file);
}
