#include "view_export.h"

#include "atomic_output.h"
#include "picture_output.h"
#include "view_picture.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>

namespace explorer {

namespace {

constexpr tiling::Rgb GRID_LINE = {0.1, 0.2, 0.6};
constexpr double GRID_LINE_ALPHA = 0.55;
constexpr double CROSSING_HALF = 1.5;

cairo_status_t write_to_stream(void *closure, const unsigned char *data, unsigned int length)
{
    return std::fwrite(data, 1, length, static_cast<std::FILE *>(closure)) == length
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

bool ends_with(const std::string &text, const char *tail)
{
    const std::string end(tail);
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The grid pane as strokes: lines, then the crossings' squares (origin at the pane's corner).
void stroke_grid_pane(cairo_t *cr, const tiling::Multigrid &grid, const View &view, const Pane &pane,
                      LineRange range, bool crossings)
{
    const std::vector<LineSegment> lines =
        visible_grid_lines(grid, view, pane.width, pane.height, MAX_GRID_LINES, range);
    cairo_save(cr);
    cairo_translate(cr, pane.x, 0);
    cairo_rectangle(cr, 0, 0, pane.width, pane.height);
    cairo_clip(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, GRID_LINE.red, GRID_LINE.green, GRID_LINE.blue, GRID_LINE_ALPHA);
    for (const LineSegment &line : lines) {
        cairo_move_to(cr, line.from.x, line.from.y);
        cairo_line_to(cr, line.to.x, line.to.y);
    }
    cairo_stroke(cr);
    if (crossings && !lines.empty()) {
        cairo_set_source_rgb(cr, GRID_LINE.red, GRID_LINE.green, GRID_LINE.blue);
        for_each_visible_crossing(grid, view, pane.width, pane.height, CROSSING_HALF, range,
                                  [cr](const VisibleCrossing &c) {
                                      cairo_rectangle(cr, c.at.x - CROSSING_HALF, c.at.y - CROSSING_HALF,
                                                      2 * CROSSING_HALF, 2 * CROSSING_HALF);
                                  });
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

} // namespace

std::string export_view(const ExportRequest &request)
{
    const Layout layout = layout_of(request.mode, request.width, request.height);
    const Pane placed = layout.tiling.shown() ? layout.tiling : layout.grid;
    tiling::TilingParameters record = view_parameters(request.parameters, request.view,
                                                      std::max(1, placed.width), std::max(1, placed.height));
    record.output = request.output;
    if (request.mode == ViewMode::tiling) {
        return write_picture(record);
    }
    // The limits of the tiling pane's record, as for the window's own picture.
    tiling::TilingParameters raster = record;
    raster.output = DEFAULT_OUTPUT;
    if (const std::string refused = tiling::check_request(raster); !refused.empty()) {
        return refused;
    }
    const bool vector = ends_with(request.output, ".svg") || ends_with(request.output, ".pdf");
    ViewRequest picture_request;
    picture_request.parameters = record;
    picture_request.parameters.output = DEFAULT_OUTPUT;
    picture_request.mode = request.mode;
    picture_request.area_width = request.width;
    picture_request.area_height = request.height;
    picture_request.layout = layout;
    if (vector) {
        picture_request.layout.grid = {}; // stroked below instead
    }
    const std::unique_ptr<ViewPicture> picture = make_view_picture(picture_request, nullptr);
    if (picture == nullptr) {
        return "the picture could not be made";
    }
    OutputFile file;
    if (!open_output_path(request.output.c_str(), file)) {
        return file.error;
    }
    cairo_surface_t *pixels = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(picture->pixels.data()), CAIRO_FORMAT_RGB24, picture->width,
        picture->height, picture->width * 4);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (!vector) {
        status = cairo_surface_write_to_png_stream(pixels, write_to_stream, file.stream);
    } else {
        cairo_surface_t *target = ends_with(request.output, ".svg")
                                      ? cairo_svg_surface_create_for_stream(write_to_stream, file.stream,
                                                                            request.width, request.height)
                                      : cairo_pdf_surface_create_for_stream(write_to_stream, file.stream,
                                                                            request.width, request.height);
        cairo_t *cr = cairo_create(target);
        cairo_set_source_surface(cr, pixels, 0, 0);
        cairo_paint(cr);
        if (layout.grid.shown()) {
            stroke_grid_pane(cr, picture->contents->grid, picture->view, layout.grid,
                             patch_line_range(record.lines), shows_crossings(request.mode));
        }
        cairo_destroy(cr);
        cairo_surface_finish(target);
        status = cairo_surface_status(target);
        cairo_surface_destroy(target);
    }
    cairo_surface_destroy(pixels);
    if (status != CAIRO_STATUS_SUCCESS) {
        discard_output(file);
        return "cannot write " + request.output + ": " + cairo_status_to_string(status);
    }
    if (!commit_output(file)) {
        return file.error;
    }
    return "";
}

} // namespace explorer
