/*
 * Writes the current view to a file by one of two routes. The request is first turned into a
 * record; the plain tiling and cut files go from there straight to write_picture. Other views are
 * sized in pixels, checked through a second record, rendered by make_view_picture, then saved as a
 * PNG or painted onto an SVG or PDF page with the grid stroked on top. The output is opened after
 * rendering succeeds, and is either committed or discarded.
 */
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

// Same numbers as GRID_COLOURS in view_picture.cpp, so stroked and rasterised grids match; change
// both together.
constexpr tiling::Rgb GRID_LINE = {0.1, 0.2, 0.6};
constexpr double GRID_LINE_ALPHA = 0.55;
// Half a square's side in pixels: a crossing at (10, 10) covers 8.5 to 11.5 both ways.
constexpr double CROSSING_HALF = 1.5;

// An item size of 1 makes fwrite return bytes, so a short write becomes a cairo error, which
// export_view finds in the status.
cairo_status_t write_to_stream(void *closure, const unsigned char *data, unsigned int length)
{
    return std::fwrite(data, 1, length, static_cast<std::FILE *>(closure)) == length
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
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
    // One stroke for the whole path: stroking line by line would blend twice where lines cross,
    // raising the opacity there from 0.55 to about 0.80.
    cairo_stroke(cr);
    // With no lines returned the squares are left out too, so crossings don't appear without their
    // grid.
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

WrittenFiles export_view(const ExportRequest &request)
{
    const Layout asked_layout = layout_of(request.mode, request.width, request.height);
    // The record describes one pane: the tiling's, or the grid's when no tiling is shown.
    const Pane asked_pane = asked_layout.tiling.shown() ? asked_layout.tiling : asked_layout.grid;
    tiling::TilingParameters record;
    if (std::string refused =
            export_record(request.parameters, request.view, std::max(1, asked_pane.width),
                          std::max(1, asked_pane.height), request.settings, request.output, record);
        !refused.empty()) {
        return {refused, {}};
    }
    if (request.mode == ViewMode::tiling || record.cut != tiling::CutMode::none) {
        return write_picture(record);
    }

    // The other views: the whole area at the record's scale, in pixels; a physical edge makes a
    // vector file that true size.
    View view = request.view;
    int width = request.width;
    int height = request.height;
    if (!request.settings.edge.empty()) {
        // The area grows with the edge so it shows the same part of the plane: a view scale of 40
        // and a record edge of 100 give 2.5, and 800 by 600 becomes 2000 by 1500.
        const double grown = record.edge / request.view.scale;
        view.scale = record.edge;
        width = std::max(1, static_cast<int>(std::lround(width * grown)));
        height = std::max(1, static_cast<int>(std::lround(height * grown)));
    }
    // Read before the second export_record refills the record. At 300 dpi a pixel is 72 / 300 =
    // 0.24 points, so 2000 pixels make a page 480 points wide.
    const bool physical = tiling::picture_unit(record) != tiling::LengthUnit::px;
    const double points_per_pixel = physical ? 72 / record.dpi : 1;
    const Layout layout = layout_of(request.mode, width, height);
    const Pane placed = layout.tiling.shown() ? layout.tiling : layout.grid;
    // The view's scale already includes the physical edge, so the second record must not apply it
    // again.
    ExportSettings in_pixels = request.settings;
    in_pixels.edge.clear();
    // The limits of the tiling pane's record, as for the window's own picture.
    if (std::string refused = export_record(request.parameters, view, std::max(1, placed.width),
                                            std::max(1, placed.height), in_pixels, DEFAULT_OUTPUT, record);
        !refused.empty()) {
        return {refused, {}};
    }
    const bool vector = request.output.ends_with(".svg") || request.output.ends_with(".pdf");
    ViewRequest picture_request;
    picture_request.parameters = record;
    picture_request.mode = request.mode;
    picture_request.area_width = width;
    picture_request.area_height = height;
    picture_request.layout = layout;
    if (vector) {
        picture_request.layout.grid = {}; // stroked below instead
    }
    const std::unique_ptr<ViewPicture> picture = make_view_picture(picture_request, nullptr);
    if (picture == nullptr) {
        return {"the picture could not be made", {}};
    }
    OutputFile file;
    if (!open_output_path(request.output.c_str(), file)) {
        return {file.error, {}};
    }
    // Cairo borrows these pixels without copying, so the picture must outlive the surface. Rows
    // are packed, four bytes a pixel.
    cairo_surface_t *pixels = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(picture->pixels.data()), CAIRO_FORMAT_RGB24, picture->width,
        picture->height, picture->width * 4);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (!vector) {
        status = cairo_surface_write_to_png_stream(pixels, write_to_stream, file.stream);
    } else {
        const double page_width = width * points_per_pixel;
        const double page_height = height * points_per_pixel;
        cairo_surface_t *target =
            request.output.ends_with(".svg")
                ? cairo_svg_surface_create_for_stream(write_to_stream, file.stream, page_width, page_height)
                : cairo_pdf_surface_create_for_stream(write_to_stream, file.stream, page_width, page_height);
        cairo_t *cr = cairo_create(target);
        // From here on drawing is in pixels, so the image and the strokes share coordinates on
        // either kind of page.
        cairo_scale(cr, points_per_pixel, points_per_pixel);
        cairo_set_source_surface(cr, pixels, 0, 0);
        cairo_paint(cr);
        if (layout.grid.shown()) {
            stroke_grid_pane(cr, picture->contents->grid, picture->view, layout.grid,
                             patch_line_range(record.lines), shows_crossings(request.mode));
        }
        cairo_destroy(cr);
        // Finishing pushes the remaining output through write_to_stream, so the status is read
        // after it and before the surface is released.
        cairo_surface_finish(target);
        status = cairo_surface_status(target);
        cairo_surface_destroy(target);
    }
    cairo_surface_destroy(pixels);
    if (status != CAIRO_STATUS_SUCCESS) {
        discard_output(file);
        return {"cannot write " + request.output + ": " + cairo_status_to_string(status), {}};
    }
    if (!commit_output(file)) {
        return {file.error, {}};
    }
    return {"", {request.output}};
}

} // namespace explorer
