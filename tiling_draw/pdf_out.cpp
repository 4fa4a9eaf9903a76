#include "private/cut_files.h"

#include <cairo-pdf.h>

namespace tiling {

namespace {

cairo_status_t write_to_stream(void *closure, const unsigned char *data, unsigned int length)
{
    auto *stream = static_cast<std::FILE *>(closure);
    return std::fwrite(data, 1, length, stream) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

GenerateResult write_pdf(std::FILE *stream, const PictureJob &job, bool &failed)
{
    // A pixel is a point, unless the picture is asked in a physical unit: then the page has that size.
    const PictureExtent &extent = job.extent;
    double points_per_pixel = 1;
    if (extent.unit != LengthUnit::px) {
        points_per_pixel =
            extent.width_in_unit * (in_millimetres({1, extent.unit}, 96) / 25.4 * 72) / extent.width;
    }
    cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(
        write_to_stream, stream, extent.width * points_per_pixel, extent.height * points_per_pixel);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, job.command.c_str());
    cairo_t *cr = cairo_create(surface);
    cairo_scale(cr, points_per_pixel, points_per_pixel);
    const DrawStyle &style = job.style;
    cairo_set_source_rgb(cr, style.background.red, style.background.green, style.background.blue);
    cairo_paint(cr);
    cairo_set_line_width(cr, style.stroke_width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    PixelMap map = pixel_map(job.grid, job.region, job.view, extent.width, extent.height);
    GenerateOptions options;
    options.threads = job.options.threads;
    options.cancel = job.options.cancel;
    options.progress = job.options.progress;
    GenerateResult result = generate(job.grid, job.region, options, [&](int, std::span<const Rhombus> batch) {
        for (const Rhombus &rhombus : batch) {
            Vec2 corners[4];
            rhombus_corners(job.grid, rhombus, corners);
            for (int i = 0; i < 4; ++i) {
                Vec2 p = map.point(corners[i]);
                i == 0 ? cairo_move_to(cr, p.x, p.y) : cairo_line_to(cr, p.x, p.y);
            }
            cairo_close_path(cr);
            Rgb colour = rhombus_colour(style, job.grid, rhombus);
            cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
            if (style.stroke) {
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, style.stroke_colour.red, style.stroke_colour.green,
                                     style.stroke_colour.blue);
                cairo_stroke(cr);
            } else {
                cairo_fill(cr);
            }
        }
    });
    draw_labels(cr, job.labels);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    failed = cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return result;
}

} // namespace tiling
