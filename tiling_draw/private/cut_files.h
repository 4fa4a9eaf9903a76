// The files for making the tiles: every rhombus as a numbered piece on sheets (--cut pieces), the
// tiling with those numbers (--cut map) and one of each shape as a template (--cut shapes). A piece's
// number is its shape's name and its place among that shape's rhombi in the generation's one fixed
// order, so the pieces and the map always agree.
#pragma once

#include "private/writers.h"

#include <array>
#include <cairo.h>
#include <cstdint>
#include <string>
#include <vector>

namespace tiling {

// The rhombi of one shape: one of the tiling library's shape classes (the family pairs whose
// directions make this acute angle).
struct PieceShape {
    double acute_degrees;
    std::string name; // "A", "B", ... by growing angle
    std::uint64_t count = 0;
};

struct TilingPiece {
    Vec2 centre; // tiling plane, relative to the region's origin
    std::uint32_t shape;
    std::uint32_t number; // from 1 within its shape
};

struct TilingPieces {
    std::vector<PieceShape> shapes;
    std::vector<TilingPiece> pieces; // in the generation's order
    GenerateResult generated;
};

// Every rhombus of the region as a piece, its shape its shape class.
TilingPieces list_pieces(const PreparedGrid &grid, const Region &region, const DrawOptions &options);
std::string piece_label(const TilingPieces &pieces, const TilingPiece &piece);

// The summary's parts list (its "parts" member): per shape its angles, the edge, the count.
std::string parts_list(const TilingParameters &parameters, const TilingPieces &pieces);

// The map's labels: each piece's number at its rhombus's centre, sized to fit inside it.
std::vector<PictureLabel> map_labels(const TilingPieces &pieces, const PixelMap &map, double edge_pixels);

// Draws labels (black, centred on their points) with cairo in the context's current coordinates.
void draw_labels(cairo_t *cr, std::span<const PictureLabel> labels);

// One page of a cut file, in millimetres, y downwards: outlines cut in red hairlines, the pieces'
// numbers engraved in blue on a layer of their own, notes in black.
struct PageText {
    Vec2 at;
    double size;
    std::string text;
    bool centred = true; // else starting at `at`
};
struct CutPage {
    double width;
    double height;
    std::vector<std::array<Vec2, 4>> cuts;
    std::vector<PageText> engraving;
    std::vector<PageText> notes;
};

// The pages in a file: the unit its width and height are written in, the resolution of a PNG and
// the command that made it.
struct PageFormat {
    LengthUnit unit;
    double dpi;
    double edge_millimetres; // sets the SVG's unit, as svg_unit does for pictures
    std::string command;
};

// --cut pieces: the sheets, as NAME-1.svg, NAME-2.svg, ... (or .png) beside the -o name, or as the
// pages of the -o PDF; each file appears whole or not at all. --cut shapes: the template into the -o
// stream. Both report their parts list for the summary. "" or a usage message: the sheet holds the
// largest piece.
WriteOutcome write_pieces(const PictureJob &job, const std::string &suffix);
WriteOutcome write_shapes(std::FILE *stream, const PictureJob &job, const std::string &suffix);
std::string check_sheet(const TilingParameters &parameters, const PreparedGrid &grid);

// After a run that wrote `written` sheets NAME-1 ... as separate files: the sheets NAME-(written+1),
// ... that a run with more sheets left (each one a sheet these programs wrote, by the command in it),
// removed, up to the first that is missing or is not such a sheet. Their names, in order.
std::vector<std::string> remove_stale_sheets(const std::string &output, const std::string &suffix,
                                             std::size_t written);

bool write_page_svg(std::FILE *stream, const CutPage &page, const PageFormat &format);
bool write_page_png(std::FILE *stream, const CutPage &page, const PageFormat &format);
// Every page of a PDF; false when cairo could not write it.
bool write_pages_pdf(std::FILE *stream, std::span<const CutPage> pages, const PageFormat &format);

} // namespace tiling
