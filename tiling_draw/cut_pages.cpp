/*
 * Writes pages of rhombus outlines and text, measured in millimetres, as SVG, PNG or PDF to a
 * stream the caller has opened and still has to close. SVG goes out as text with whole-number
 * coordinates, while PNG and PDF share one cairo drawing routine whose context is scaled so that
 * one user unit is a millimetre. Both routes put down the cuts first, then the engraving, then the
 * notes. Errors show up late, in the stream's or the surface's state, so each writer finishes its
 * output before it reads that state for its result.
 */
#include "private/cut_files.h"

#include <cairo-pdf.h>
#include <cmath>
#include <memory>

namespace tiling {

namespace {

// A laser cutter's software cuts along the thinnest red lines and engraves blue fills.
constexpr double HAIRLINE_MM = 0.025;
const Rgb CUT_COLOUR = {1, 0, 0};
const Rgb ENGRAVE_COLOUR = {0, 0, 1};
const Rgb NOTE_COLOUR = {0, 0, 0};

// The element carries no alignment of its own and does not read text.centred. The enclosing group
// decides: the engrave group centres text on x, the notes group lets it start there.
void text_element(TextOut &out, const PageText &text, double unit)
{
    out.text("<text x=\"");
    out.integer(std::llround(text.at.x / unit));
    out.text("\" y=\"");
    out.integer(std::llround(text.at.y / unit));
    out.text("\" font-size=\"");
    out.integer(std::llround(text.size / unit));
    out.text("\">");
    out.text(xml_escaped(text.text));
    out.text("</text>\n");
}

void cairo_colour(cairo_t *cr, Rgb colour)
{
    cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
}

void cairo_text(cairo_t *cr, const PageText &text)
{
    // The size has to be set before the extents are measured, since they depend on it.
    cairo_set_font_size(cr, text.size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.text.c_str(), &extents);
    // Centres the inked area, not the advance width. With x 50, width 10 and bearing 1 the text
    // starts at 44 and its ink runs from 45 to 55. Vertical centring is done the same way for all
    // text.
    double x = text.centred ? text.at.x - (extents.width / 2 + extents.x_bearing) : text.at.x;
    cairo_move_to(cr, x, text.at.y - (extents.height / 2 + extents.y_bearing));
    cairo_show_text(cr, text.text.c_str());
}

// The page in millimetres in the context's coordinates, lines `line` millimetres wide.
void draw_page(cairo_t *cr, const CutPage &page, double line)
{
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_line_width(cr, line);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_colour(cr, CUT_COLOUR);
    for (const auto &outline : page.cuts) {
        for (std::size_t i = 0; i < 4; ++i) {
            i == 0 ? cairo_move_to(cr, outline[i].x, outline[i].y)
                   : cairo_line_to(cr, outline[i].x, outline[i].y);
        }
        // Closing the path gives the last corner a mitred join; a line back to the start would
        // leave two loose ends there.
        cairo_close_path(cr);
        cairo_stroke(cr);
    }
    cairo_colour(cr, ENGRAVE_COLOUR);
    for (const PageText &text : page.engraving) {
        cairo_text(cr, text);
    }
    cairo_colour(cr, NOTE_COLOUR);
    for (const PageText &text : page.notes) {
        cairo_text(cr, text);
    }
}

// Cairo calls this with each piece of the PDF. A short write becomes an error status that stays on
// the surface, where write_pages_pdf finds it at the end.
cairo_status_t write_to_stream(void *closure, const unsigned char *data, unsigned int length)
{
    auto *stream = static_cast<std::FILE *>(closure);
    return std::fwrite(data, 1, length, stream) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// A point is 1/72 inch, so a page 210 mm wide becomes about 595.28 points.
constexpr double POINTS_PER_MM = 72 / 25.4;

} // namespace

// Works in whatever coordinates the context already has, with each label centred on its point.
void draw_labels(cairo_t *cr, std::span<const PictureLabel> labels)
{
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_colour(cr, NOTE_COLOUR);
    for (const PictureLabel &label : labels) {
        cairo_text(cr, {label.at, label.size, label.text, true});
    }
}

bool write_page_svg(std::FILE *stream, const CutPage &page, const PageFormat &format)
{
    TextOut out(stream);
    // Millimetres per viewBox unit. Every coordinate, text size and stroke below is divided by it,
    // so they must all use the same value to stay in scale.
    double unit = svg_unit(format.edge_millimetres); // millimetres
    double millimetres_per_unit = in_millimetres({1, format.unit}, format.dpi);
    // SVG reads a length without a unit as pixels.
    const char *unit_text = format.unit == LengthUnit::px ? "" : unit_name(format.unit);
    out.text(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
    out.fixed(page.width / millimetres_per_unit, 6);
    out.text(unit_text);
    out.text("\" height=\"");
    out.fixed(page.height / millimetres_per_unit, 6);
    out.text(unit_text);
    out.text("\" viewBox=\"0 0 ");
    out.integer(std::llround(page.width / unit));
    out.text(" ");
    out.integer(std::llround(page.height / unit));
    out.text("\">\n<desc>");
    out.text(xml_escaped(format.command));
    out.text("</desc>\n<g id=\"cut\" fill=\"none\" stroke=\"");
    out.text(hex_colour(CUT_COLOUR));
    out.text("\" stroke-width=\"");
    // Two decimals are enough only because this is in viewBox units: with a unit of 0.001 mm the
    // hairline is 25.00.
    out.fixed(HAIRLINE_MM / unit, 2);
    out.text("\">\n");
    for (const auto &outline : page.cuts) {
        out.text("<path d=\"");
        for (std::size_t i = 0; i < 4; ++i) {
            out.text(i == 0 ? "M" : "L");
            out.integer(std::llround(outline[i].x / unit));
            out.text(" ");
            out.integer(std::llround(outline[i].y / unit));
        }
        out.text("Z\"/>\n");
    }
    out.text("</g>\n<g id=\"engrave\" fill=\"");
    out.text(hex_colour(ENGRAVE_COLOUR));
    out.text("\" font-family=\"sans-serif\" text-anchor=\"middle\" dominant-baseline=\"central\">\n");
    for (const PageText &text : page.engraving) {
        text_element(out, text, unit);
    }
    out.text("</g>\n<g id=\"notes\" fill=\"");
    out.text(hex_colour(NOTE_COLOUR));
    out.text("\" font-family=\"sans-serif\" dominant-baseline=\"central\">\n");
    for (const PageText &text : page.notes) {
        text_element(out, text, unit);
    }
    out.text("</g>\n</svg>\n");
    // Text still held in out must reach the stream before ferror can tell of its failure.
    out.flush();
    return std::ferror(stream) == 0;
}

bool write_page_png(std::FILE *stream, const CutPage &page, const PageFormat &format)
{
    double pixels_per_mm = format.dpi / 25.4;
    // Rounded up so that a partly covered last pixel is kept: 100 mm at 96 dpi is 377.95, so 378
    // pixels.
    int width = static_cast<int>(std::ceil(page.width * pixels_per_mm));
    int height = static_cast<int>(std::ceil(page.height * pixels_per_mm));
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t *cr = cairo_create(surface);
    // A new ARGB32 surface is transparent, so it is painted white first.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, pixels_per_mm, pixels_per_mm);
    draw_page(cr, page, 1 / pixels_per_mm); // a one-pixel line
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(surface);
    PixelBuffer buffer{cairo_image_surface_get_data(surface), width, height,
                       cairo_image_surface_get_stride(surface)};
    // The status is tested first because a surface in error has no pixel data to pass on.
    bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
                   write_png(stream, buffer, format.command, format.dpi, 0, nullptr);
    cairo_surface_destroy(surface);
    return written;
}

bool write_pages_pdf(std::FILE *stream, std::span<const CutPage> pages, const PageFormat &format)
{
    if (pages.empty()) {
        return false;
    }
    cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(
        write_to_stream, stream, pages[0].width * POINTS_PER_MM, pages[0].height * POINTS_PER_MM);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, format.command.c_str());
    cairo_t *cr = cairo_create(surface);
    for (const CutPage &page : pages) {
        // The size applies to the current page and must be set before anything is drawn on it.
        cairo_pdf_surface_set_size(surface, page.width * POINTS_PER_MM, page.height * POINTS_PER_MM);
        // Without the save and restore the scale would multiply from page to page.
        cairo_save(cr);
        cairo_scale(cr, POINTS_PER_MM, POINTS_PER_MM);
        draw_page(cr, page, HAIRLINE_MM);
        cairo_restore(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes the end of the PDF through write_to_stream, so the status is complete only
    // after it, and it must be read before the surface is destroyed.
    cairo_surface_finish(surface);
    bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

} // namespace tiling
