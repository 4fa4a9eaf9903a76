/*
 * Turns a generated tiling into numbered pieces, packs them onto sheets and writes the sheets as
 * files, or writes a template with one of each shape present, and builds the JSON parts list for
 * the summary. Both writers start from list_pieces, which gives each piece a shape index and a
 * number within its shape; the shape's letters and that number form the label. The same shape
 * index runs through the piece list, the packing and the report, so their order must stay the
 * same. check_sheet belongs before the work and remove_stale_sheets after it, once the number of
 * sheets is known.
 */
#include "atomic_output.h"
#include "piece_packing.h"
#include "private/cut_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace tiling {

namespace {

// The grid's shape classes (by growing angle) as pieces, each named by a letter.
std::vector<PieceShape> grid_shapes(const PreparedGrid &grid)
{
    std::vector<PieceShape> shapes;
    // The position in this list is the class index that list_pieces uses, so classes are kept even
    // if the region turns out to hold none of their pieces.
    for (std::size_t c = 0; c < grid.shape_class_angles.size(); ++c) {
        shapes.push_back({grid.shape_class_angles[c], piece_shape_name(c), 0});
    }
    return shapes;
}

std::string number(double value)
{
    char text[64];
    // Gives the shortest text that reads back as the same double, with a decimal point in any
    // locale. It adds no terminating null, so the string is built up to end.
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    (void)error;
    return std::string(text, end);
}

// "36°" to a hundredth of a degree, as a note shows it.
std::string degrees_text(double degrees)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", degrees);
    std::string shown = text;
    // The decimal point stops this loop, so zeros before it survive: "100.00" becomes "100." and
    // then "100", and "22.50" becomes "22.5".
    while (shown.back() == '0') {
        shown.pop_back();
    }
    if (shown.back() == '.') {
        shown.pop_back();
    }
    return shown + "\u00b0";
}

// The edge in millimetres at the record's resolution; the sheet and its spacings likewise.
double millimetres(const TilingParameters &parameters, Length length)
{
    return in_millimetres(length, parameters.dpi);
}

std::vector<piece_packing::RhombusShape> packing_shapes(const TilingPieces &pieces, double edge_millimetres)
{
    std::vector<piece_packing::RhombusShape> shapes;
    // Shapes with a count of zero are passed on too, so that a placed piece's shape index fits
    // both lists.
    for (const PieceShape &shape : pieces.shapes) {
        shapes.push_back({edge_millimetres, shape.acute_degrees, static_cast<std::size_t>(shape.count)});
    }
    return shapes;
}

// Labels fit inside the piece's inscribed circle (its height across): a label of k characters is
// about 0.6 k of its size wide. One size for every label of a shape, set by its longest.
double label_size(double side, const PieceShape &shape)
{
    // The result is in the units of side. For side 50, angle 36 and 100 pieces of shape A, the
    // height across is 29.4 and the longest label, "A100", has four characters: 0.75 * 29.4 / 2.4
    // gives 9.2, below the cap of 0.4 * 29.4 = 11.8. Up to three characters the cap decides.
    double across = side * std::sin(shape.acute_degrees * std::numbers::pi / 180);
    auto characters = static_cast<double>(shape.name.size() + std::to_string(shape.count).size());
    return std::min(0.4 * across, 0.75 * across / (0.6 * std::max(characters, 2.0)));
}

std::string output_stem(const std::string &output, const std::string &suffix)
{
    // Only the suffix's length is used, so output must already end in it.
    return output.substr(0, output.size() - suffix.size());
}

// "NAME-K.suffix" for sheet K (from 1).
std::string sheet_path(const std::string &output, const std::string &suffix, std::size_t sheet)
{
    // The argument counts from 0 and the name from 1: sheet 0 of "tiles.svg" is "tiles-1.svg".
    return output_stem(output, suffix) + "-" + std::to_string(sheet + 1) + suffix;
}

PageFormat page_format(const PictureJob &job, LengthUnit unit)
{
    const TilingParameters &parameters = *job.parameters;
    // The unit matters only for the width and height stated in an SVG; PNG and PDF pages do not
    // use it.
    return {unit, parameters.dpi, millimetres(parameters, asked_edge(parameters)), job.command};
}

std::string json_text(const std::string &text)
{
    std::string quoted = "\"";
    // Only quotes and backslashes are escaped; the texts quoted here are shape names and lengths.
    for (char c : text) {
        quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    }
    return quoted + "\"";
}

// The parts list for the summary: per shape its angles, edge, count and (for sheets) the sheets used.
std::string parts_report(const TilingParameters &parameters, const TilingPieces &pieces,
                         const std::vector<std::vector<std::size_t>> &sheets_of_shape,
                         const std::string &sheets_part)
{
    Length edge = asked_edge(parameters);
    // This is one member of a larger JSON object, without the outer braces or a comma after it.
    // sheets_part has to bring its own leading comma. sheets_of_shape is either empty or holds one
    // list for each shape.
    std::string out = "  \"parts\": {\n    \"shapes\": [";
    for (std::size_t k = 0; k < pieces.shapes.size(); ++k) {
        const PieceShape &shape = pieces.shapes[k];
        out += std::string(k == 0 ? "\n" : ",\n") + "      {\"name\": " + json_text(shape.name) +
               ", \"angles_degrees\": [" + number(shape.acute_degrees) + ", " +
               number(180 - shape.acute_degrees) + "], \"edge\": " + json_text(length_text(edge)) +
               ", \"edge_mm\": " + number(millimetres(parameters, edge)) +
               ", \"count\": " + std::to_string(shape.count);
        // A shape's pieces fill its sheets in turn: its sheets are one run, the first to the last.
        if (!sheets_of_shape.empty() && !sheets_of_shape[k].empty()) {
            // Sheets are counted from 1 here, as in the file names.
            out += ", \"first_sheet\": " + std::to_string(sheets_of_shape[k].front() + 1) +
                   ", \"last_sheet\": " + std::to_string(sheets_of_shape[k].back() + 1);
        }
        out += "}";
    }
    out += "\n    ]" + sheets_part + "\n  }";
    return out;
}

} // namespace

std::string piece_shape_name(std::size_t shape_class)
{
    // "A" to "Z", then "AA", "AB", ...: as short as a label can be.
    std::string name;
    // There is no zero digit in this numbering, hence the one taken off at each step. Class 25
    // gives "Z"; class 26 starts with i = 27, which yields "A" and leaves i = 1, which yields the
    // "A" before it.
    for (std::size_t i = shape_class + 1; i > 0; i = (i - 1) / 26) {
        name.insert(name.begin(), static_cast<char>('A' + (i - 1) % 26));
    }
    return name;
}

std::string parts_list(const TilingParameters &parameters, const TilingPieces &pieces)
{
    return parts_report(parameters, pieces, {}, "");
}

TilingPieces list_pieces(const PreparedGrid &grid, const Region &region, const DrawOptions &options)
{
    TilingPieces pieces;
    pieces.shapes = grid_shapes(grid);
    GenerateOptions generate_options;
    generate_options.threads = options.threads;
    generate_options.in_order = true; // the numbers follow the one fixed order
    generate_options.cancel = options.cancel;
    generate_options.progress = options.progress;
    // The callback changes pieces without a lock, so it relies on batches being handed over one at
    // a time. After a cancelled run the list may be partial, and both writers test
    // generated.cancelled before they use it.
    pieces.generated = generate(grid, region, generate_options, [&](int, std::span<const Rhombus> batch) {
        for (const Rhombus &rhombus : batch) {
            Vec2 corners[4];
            rhombus_corners(grid, rhombus, corners);
            // shape_class counts from 1, the shapes list from 0.
            auto shape =
                static_cast<std::uint32_t>(shape_class(grid, rhombus.family_r, rhombus.family_s) - 1);
            // Adding one first makes the first piece number 1 and leaves count as the shape's
            // total at the end.
            auto number_in_shape = static_cast<std::uint32_t>(++pieces.shapes[shape].count);
            // Corners 0 and 2 are opposite, so their midpoint is the centre of the rhombus.
            pieces.pieces.push_back({{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2},
                                     shape,
                                     number_in_shape});
        }
    });
    return pieces;
}

// write_pieces builds the same text from the packing's index plus one; the two must agree for a
// label on a picture to find its piece on a sheet.
std::string piece_label(const TilingPieces &pieces, const TilingPiece &piece)
{
    return pieces.shapes[piece.shape].name + std::to_string(piece.number);
}

// edge_pixels must be in the same units as the points that map gives, or the labels will not fit
// their pieces.
std::vector<PictureLabel> map_labels(const TilingPieces &pieces, const PixelMap &map, double edge_pixels)
{
    std::vector<PictureLabel> labels;
    labels.reserve(pieces.pieces.size());
    for (const TilingPiece &piece : pieces.pieces) {
        labels.push_back({map.point(piece.centre), label_size(edge_pixels, pieces.shapes[piece.shape]),
                          piece_label(pieces, piece)});
    }
    return labels;
}

// Returns an empty text when the sheet will do or when no pieces are to be cut. It needs only the
// grid, not the generated pieces, so it also tests shapes the region may not contain.
std::string check_sheet(const TilingParameters &parameters, const PreparedGrid &grid)
{
    if (parameters.cut != CutMode::pieces) {
        return "";
    }
    std::vector<piece_packing::RhombusShape> shapes;
    double edge = millimetres(parameters, asked_edge(parameters));
    for (const PieceShape &shape : grid_shapes(grid)) {
        shapes.push_back({edge, shape.acute_degrees, 1});
    }
    piece_packing::SheetSpec sheet{
        millimetres(parameters, parameters.sheet_width), millimetres(parameters, parameters.sheet_height),
        millimetres(parameters, parameters.gap), millimetres(parameters, parameters.kerf)};
    for (const piece_packing::RhombusShape &shape : shapes) {
        // Each shape is packed alone, as a single piece, so the message can name the one that does
        // not fit.
        if (!piece_packing::pack_rhombi(std::span(&shape, 1), sheet).error.empty()) {
            return "--sheet " + length_text({parameters.sheet_width.value, LengthUnit::px}) + "x" +
                   length_text(parameters.sheet_height) + ": a piece of " +
                   degrees_text(shape.acute_degrees) + " with " + number(edge) +
                   "mm sides does not fit with the gaps and the kerf";
        }
    }
    return "";
}

namespace {

// A sheet these programs wrote carries its command near its start (the SVG's <desc>, the PNG's tEXt
// chunk before the pixels): any other file of that name is the user's and is left alone.
bool is_pieces_sheet(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    // Reads at most 64 KiB and then shrinks the string to what was read, so a short file is not
    // searched past its end. A std::string can hold the null bytes of a PNG.
    std::string head(1 << 16, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);
    // Both marks are needed, so a picture from the same program in another mode is not taken for a
    // sheet.
    return head.find("multigrid_render ") != std::string::npos &&
           head.find(" --cut pieces ") != std::string::npos;
}

} // namespace

// Here written is both the number of sheets just made and the index of the first one to look for:
// after 3 sheets the search starts at "-4".
std::vector<std::string> remove_stale_sheets(const std::string &output, const std::string &suffix,
                                             std::size_t written)
{
    std::vector<std::string> removed;
    if (suffix == ".pdf") {
        return removed; // the sheets are the pages of the one file
    }
    for (std::size_t sheet = written;; ++sheet) {
        std::string path = sheet_path(output, suffix, sheet);
        // The first file that is missing, not a pieces sheet or not removable ends the search, so
        // sheets beyond a gap in the numbers stay.
        if (!is_pieces_sheet(path) || std::remove(path.c_str()) != 0) {
            return removed;
        }
        removed.push_back(path);
    }
}

// Either all the sheets are in place at the end or the ones already written are taken back. A
// cancelled run returns with no failure text, and files and report are filled in only on success.
WriteOutcome write_pieces(const PictureJob &job, const std::string &suffix)
{
    const TilingParameters &parameters = *job.parameters;
    WriteOutcome outcome;
    TilingPieces pieces = list_pieces(job.grid, job.region, job.options);
    outcome.generated = pieces.generated;
    if (pieces.generated.cancelled) {
        return outcome;
    }
    double edge = millimetres(parameters, asked_edge(parameters));
    double kerf = millimetres(parameters, parameters.kerf);
    piece_packing::SheetSpec sheet{millimetres(parameters, parameters.sheet_width),
                                   millimetres(parameters, parameters.sheet_height),
                                   millimetres(parameters, parameters.gap), kerf};
    std::vector<piece_packing::RhombusShape> shapes = packing_shapes(pieces, edge);
    piece_packing::Packing packing = piece_packing::pack_rhombi(shapes, sheet);
    if (!packing.error.empty()) { // check_sheet refused such a sheet before any work
        outcome.failure = "cannot write " + parameters.output + ": " + packing.error;
        return outcome;
    }
    // The pieces in generation order within their shape: the packing's index is the number less one.
    std::vector<CutPage> pages(packing.sheets, CutPage{sheet.width, sheet.height, {}, {}, {}});
    std::vector<std::vector<std::size_t>> sheets_of_shape(pieces.shapes.size());
    for (const piece_packing::PlacedPiece &placed : packing.pieces) {
        CutPage &page = pages[placed.sheet];
        std::array<Vec2, 4> outline;
        for (std::size_t i = 0; i < 4; ++i) {
            outline[i] = {placed.outline[i].x, placed.outline[i].y};
        }
        page.cuts.push_back(outline);
        const PieceShape &shape = pieces.shapes[placed.shape];
        page.engraving.push_back({{placed.centre.x, placed.centre.y},
                                  label_size(edge, shape),
                                  shape.name + std::to_string(placed.index + 1)});
        auto &used = sheets_of_shape[placed.shape];
        // Comparing with the last entry is enough because a shape's pieces come sheet by sheet:
        // sheets 0, 0, 1, 1, 2 are kept as 0, 1, 2. The first and last sheet in the report rest on
        // this order.
        if (used.empty() || used.back() != placed.sheet) {
            used.push_back(placed.sheet);
        }
    }

    PageFormat format = page_format(job, parameters.sheet_width.unit);
    // One file at a time, each linked in when whole (so a run of thousands of sheets holds one file
    // open); a failure or an interruption takes back the sheets already written.
    std::vector<std::string> written_paths;
    // Drops the file in hand, then removes the ones already committed. It returns outcome so that
    // a caller can fail in one statement.
    auto give_up = [&](OutputFile &file, const std::string &why) {
        discard_output(file);
        for (const std::string &path : written_paths) {
            std::remove(path.c_str());
        }
        outcome.failure = why;
        return outcome;
    };
    // A PDF holds all the pages in one file; the other formats take one file for each page.
    std::size_t count = suffix == ".pdf" ? 1 : pages.size();
    for (std::size_t i = 0; i < count; ++i) {
        OutputFile file;
        std::string path = suffix == ".pdf" ? parameters.output : sheet_path(parameters.output, suffix, i);
        if (!open_output_path(path.c_str(), file)) {
            return give_up(file, file.error);
        }
        bool written = suffix == ".pdf"   ? write_pages_pdf(file.stream, pages, format)
                       : suffix == ".svg" ? write_page_svg(file.stream, pages[i], format)
                                          : write_page_png(file.stream, pages[i], format);
        if (!written) {
            return give_up(file, "cannot write " + path +
                                     (suffix == ".pdf" ? ": cairo could not make the PDF" : ""));
        }
        // Tested after the sheet is written but before it is committed, so an interrupted run does
        // not leave this sheet under its final name.
        if (job.options.cancel != nullptr && job.options.cancel->load()) {
            // The returned copy is dropped here: give_up works on outcome by reference, and the
            // cancelled mark still has to be set on it.
            give_up(file, "");
            outcome.generated.cancelled = true; // an interruption, not a failure (status 130)
            return outcome;
        }
        if (!commit_output(file)) {
            return give_up(file, file.error);
        }
        // Added only after the commit, so give_up removes nothing but sheets from this run.
        written_paths.push_back(path);
    }
    outcome.files = written_paths;

    // With 150000 square millimetres of pieces on 300 by 200 sheets, the area bound is 2.5, so no
    // packing could use fewer than 3 sheets. If the packing took 4, sheet_use is 0.625.
    double area = piece_packing::pieces_area(shapes);
    std::string sheets_part =
        ",\n    \"sheet_mm\": [" + number(sheet.width) + ", " + number(sheet.height) +
        "],\n    \"gap_mm\": " + number(sheet.gap) + ",\n    \"kerf_mm\": " + number(kerf) +
        ",\n    \"sheets\": " + std::to_string(packing.sheets) +
        ",\n    \"pieces_area_mm2\": " + number(area) + ",\n    \"sheet_use\": " +
        number(area / (static_cast<double>(packing.sheets) * sheet.width * sheet.height)) +
        ",\n    \"sheets_area_bound\": " + number(area / (sheet.width * sheet.height));
    // Each sheet's share covered by its pieces (their true area).
    std::vector<double> used(packing.sheets, 0);
    for (const piece_packing::PlacedPiece &placed : packing.pieces) {
        const piece_packing::RhombusShape &shape = shapes[placed.shape];
        // A rhombus has the area side squared times the sine of its angle: side 50 at 30 degrees
        // covers 1250 square millimetres.
        used[placed.sheet] += shape.side * shape.side *
                              std::sin(shape.acute_degrees * std::numbers::pi / 180) /
                              (sheet.width * sheet.height);
    }
    sheets_part += ",\n    \"sheet_use_each\": [";
    for (std::size_t i = 0; i < used.size(); ++i) {
        sheets_part += (i == 0 ? "" : ", ") + number(used[i]);
    }
    sheets_part += "]";
    outcome.report = parts_report(parameters, pieces, sheets_of_shape, sheets_part);
    return outcome;
}

// Writes to a stream the caller owns, so opening, committing or discarding the file is left to the
// caller.
WriteOutcome write_shapes(std::FILE *stream, const PictureJob &job, const std::string &suffix)
{
    const TilingParameters &parameters = *job.parameters;
    WriteOutcome outcome;
    TilingPieces pieces = list_pieces(job.grid, job.region, job.options);
    outcome.generated = pieces.generated;
    if (pieces.generated.cancelled) {
        return outcome;
    }
    // One of each shape present, at its true size, in a column with its angles and count beside it.
    Length edge_length = asked_edge(parameters);
    double edge = millimetres(parameters, edge_length);
    // Both follow the edge within limits, in millimetres: an edge of 30 gives a margin of 7.5 and
    // text of size 5.
    double margin = std::max(5.0, edge / 4);
    double text_size = std::clamp(edge / 6, 3.0, 8.0);
    // The height doubles as the top of the next row, so it starts one margin down and grows with
    // each shape.
    CutPage page{0, margin, {}, {}, {}};
    double widest_note = 0;
    // The notes in one column beside the widest shape.
    double notes_at = 0;
    for (const PieceShape &shape : pieces.shapes) {
        // A rhombus lying on one edge is edge * (1 + cos) wide: 150 for an edge of 100 at 60
        // degrees. This needs a pass of its own because every note starts at the same x.
        notes_at = std::max(notes_at, edge * (1 + std::cos(shape.acute_degrees * std::numbers::pi / 180)));
    }
    // One margin lies to the left of the shapes, the other between them and the notes.
    notes_at += 2 * margin;
    for (const PieceShape &shape : pieces.shapes) {
        if (shape.count == 0) {
            continue;
        }
        double angle = shape.acute_degrees * std::numbers::pi / 180;
        double height = edge * std::sin(angle);
        double width = edge * (1 + std::cos(angle));
        double top = page.height;
        // Corners run from the lower left along the base and back along the top, with y growing
        // downwards. For edge 40, angle 60 and margin and top 10 they are (10, 44.64), (50,
        // 44.64), (70, 10) and (30, 10).
        page.cuts.push_back({Vec2{margin, top + height}, Vec2{margin + edge, top + height},
                             Vec2{margin + width, top}, Vec2{margin + edge * std::cos(angle), top}});
        std::string note = shape.name + ": " + degrees_text(shape.acute_degrees) + " and " +
                           degrees_text(180 - shape.acute_degrees) + ", edge " + length_text(edge_length) +
                           (edge_length.unit == LengthUnit::mm ? "" : " (" + number(edge) + "mm)") + ", " +
                           std::to_string(shape.count) + (shape.count == 1 ? " piece" : " pieces");
        page.notes.push_back({{notes_at, top + height / 2}, text_size, note, false});
        // The width is estimated at 0.6 of the text size per byte. The degree sign takes two bytes
        // in UTF-8, so the estimate comes out a little wide.
        widest_note = std::max(widest_note, notes_at + 0.6 * text_size * static_cast<double>(note.size()));
        // Its name on it, as on its pieces.
        page.engraving.push_back(
            {{margin + width / 2, top + height / 2}, label_size(edge, shape), shape.name});
        // A flat rhombus can be lower than its note, so the row takes the larger of the two and
        // the notes do not overlap.
        page.height = top + std::max(height, text_size) + margin;
    }
    page.width = widest_note + margin;
    // A template for an edge given in pixels states its page size in millimetres.
    PageFormat format =
        page_format(job, edge_length.unit == LengthUnit::px ? LengthUnit::mm : edge_length.unit);
    bool written = suffix == ".pdf"   ? write_pages_pdf(stream, std::span(&page, 1), format)
                   : suffix == ".svg" ? write_page_svg(stream, page, format)
                                      : write_page_png(stream, page, format);
    if (!written) {
        outcome.failure = "the template could not be written";
    }
    outcome.report = parts_report(parameters, pieces, {}, "");
    return outcome;
}

} // namespace tiling
