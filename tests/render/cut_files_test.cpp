// The files for making the tiles, read back as a maker would use them: every rhombus of the tiling is
// one piece on one sheet, at its true size once the kerf is taken off, inside its sheet and the gap
// away from every other piece; the map puts each piece's number on a rhombus of that piece's shape;
// the shapes template holds one of each shape at its true size with its angles.
#include "outline_checks.h"
#include "private/cut_files.h"
#include "render_run.h"
#include "support/image.h"
#include "tiling_draw.h"
#include "tiling_params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>

namespace {

using namespace tiling;

// Finds the first such attribute at or after from, even if it belongs to a later element. The
// leading space keeps a key like "x" from matching the end of a longer name, and the 3 skips that
// space, the equals sign and the opening quote. strtod stops at a unit or the closing quote. A
// missing attribute gives NaN, which fails every equality and range check made on it.
double attribute(const std::string &text, const std::string &key, std::size_t from = 0)
{
    std::size_t at = text.find(" " + key + "=\"", from);
    return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + key.size() + 3, nullptr);
}

// A sheet as its SVG says: its size in millimetres, its outlines and its engraved labels (in mm).
struct ReadSheet {
    double width = 0;
    double height = 0;
    std::vector<Outline> outlines;
    struct Label {
        Corner at;
        std::string text;
    };
    std::vector<Label> labels;
};

// Converts all coordinates to millimetres with one factor, the sheet's width over the viewBox's
// width, so x and y must have the same scale. It returns a value and so cannot use ASSERT; a
// malformed file is recorded as a failure and reading goes on.
ReadSheet read_sheet(const std::string &svg)
{
    ReadSheet sheet;
    std::size_t head = svg.find("<svg ");
    sheet.width = attribute(svg, "width", head);
    sheet.height = attribute(svg, "height", head);
    EXPECT_NE(svg.find("mm\" height=", head), std::string::npos) << "not in millimetres";
    // The 13 skips the searched text itself, up to the viewBox's width.
    double units = std::strtod(svg.c_str() + svg.find("viewBox=\"0 0 ") + 13, nullptr);
    double mm = sheet.width / units;
    std::size_t cut = svg.find("<g id=\"cut\"");
    std::size_t engrave = svg.find("<g id=\"engrave\"");
    EXPECT_NE(cut, std::string::npos);
    EXPECT_NE(engrave, std::string::npos);
    // Stopping at the engrave group keeps paths of later groups out of the outlines, which relies
    // on the cut group coming first.
    for (std::size_t at = svg.find("<path d=\"M", cut); at != std::string::npos && at < engrave;
         at = svg.find("<path d=\"M", at + 1)) {
        // The 9 skips the tag up to the opening quote, so p stands on the M. Each turn of the loop
        // below then reads one command letter with its two numbers and leaves p on the next
        // letter.
        const char *p = svg.c_str() + at + 9;
        char *end = nullptr;
        Outline outline{};
        for (Corner &corner : outline) {
            EXPECT_TRUE(*p == 'M' || *p == 'L');
            corner.x = std::strtod(p + 1, &end) * mm;
            corner.y = std::strtod(end, &end) * mm;
            p = end;
        }
        // A path with more than four corners would have another L here instead of the closing Z.
        EXPECT_EQ(*p, 'Z');
        sheet.outlines.push_back(outline);
    }
    std::size_t notes = svg.find("<g id=\"notes\"");
    // Texts in the notes group are no piece labels. Without such a group notes is npos, larger
    // than any position, and the labels are read to the end of the file.
    for (std::size_t at = svg.find("<text ", engrave); at != std::string::npos && at < notes;
         at = svg.find("<text ", at + 1)) {
        std::size_t open = svg.find('>', at) + 1;
        sheet.labels.push_back({{attribute(svg, "x", at) * mm, attribute(svg, "y", at) * mm},
                                svg.substr(open, svg.find('<', open) - open)});
    }
    return sheet;
}

// The cross product tells on which side of each edge p lies; in a convex outline an inner point is
// on the same side of all four. Checking for mixed signs makes the winding irrelevant, and a point
// on an edge counts as inside. For the square (0, 0), (2, 0), (2, 2), (0, 2), the point (3, 1)
// gives 2 at the first edge and -2 at the second, so it is outside.
bool inside(const Outline &outline, Corner p)
{
    bool positive = false;
    bool negative = false;
    for (std::size_t i = 0; i < 4; ++i) {
        Corner a = outline[i];
        Corner b = outline[(i + 1) % 4];
        double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        positive = positive || cross > 0;
        negative = negative || cross < 0;
    }
    return !(positive && negative);
}

// The tiling's rhombi as the test sees them: per shape (by its acute angle, rounded to 1e-6 degree)
// the count, and each rhombus's corners in pixels.
struct TilingRhombi {
    std::map<long, std::int64_t> count_by_angle;
    std::vector<std::pair<Outline, long>> outlines; // pixels, angle key
};

// A whole number serves as map key because angles of equal rhombi computed from different families
// can differ in their last bits. 36 degrees becomes 36000000.
long angle_key(double degrees)
{
    return std::lround(degrees * 1e6);
}

// Generates the tiling directly from the same parameters as the written files, so that counts,
// shapes and places can be compared with what was read back. The corners go through the picture's
// own pixel map, which makes them comparable with the labels of a map file once those are
// converted to pixels.
TilingRhombi tiling_rhombi(const TilingParameters &p)
{
    TilingRhombi rhombi;
    PreparedGrid grid = prepare_grid(make_multigrid(p));
    Region region = make_region(p);
    PictureSize size = picture_size(p, grid, region);
    PixelMap map = view_map(make_view(p, grid, region), size.width, size.height, region_origin(grid, region));
    generate(grid, region, {}, [&](int, std::span<const Rhombus> batch) {
        for (const Rhombus &rhombus : batch) {
            Vec2 a = grid.normals[static_cast<std::size_t>(rhombus.family_r)];
            Vec2 b = grid.normals[static_cast<std::size_t>(rhombus.family_s)];
            // The absolute value folds an obtuse angle onto its acute partner: normals 144 degrees
            // apart give 36, the same shape as normals 36 degrees apart.
            double angle = std::acos(std::abs(a.x * b.x + a.y * b.y)) * 180 / std::numbers::pi;
            ++rhombi.count_by_angle[angle_key(angle)];
            Vec2 corners[4];
            rhombus_corners(grid, rhombus, corners);
            Outline outline;
            for (std::size_t i = 0; i < 4; ++i) {
                Vec2 q = map.point(corners[i]);
                outline[i] = {q.x, q.y};
            }
            rhombi.outlines.push_back({outline, angle_key(angle)});
        }
    });
    return rhombi;
}

// The common request of these tests: five families of six lines, 30 mm edges, and explicit sheet,
// gap and kerf sizes on which the numbers expected below rest. Only the mode and the output name
// vary, so a pieces file and a map file made from it describe the same tiling.
TilingParameters cut_record(const std::string &folder, CutMode cut, const std::string &output)
{
    TilingParameters p;
    p.families = 5;
    p.offsets = {0.12, 0.31, 0.27, 0.43, 0.35};
    p.lines = 6;
    p.edge_asked = {30, LengthUnit::mm};
    // The edge in pixels is derived from the dpi, so a test that changes the dpi must compute it
    // again.
    p.edge = in_pixels(p.edge_asked, p.dpi);
    p.sheet_width = {300, LengthUnit::mm};
    p.sheet_height = {200, LengthUnit::mm};
    p.gap = {2, LengthUnit::mm};
    p.kerf = {0.15, LengthUnit::mm};
    p.cut = cut;
    p.output = folder + "/" + output;
    return p;
}

// The largest error the SVG's rounding can add to a length in millimetres (two units of 0.001 mm).
constexpr double ROUNDING_MM = 0.003;

TEST(CutPieces, EveryRhombusIsOnePieceAtItsSizeInsideItsSheetTheGapFromTheOthers)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "cut_pieces");
    TilingParameters p = cut_record(folder, CutMode::pieces, "sheet.svg");
    ASSERT_EQ(check_request(p), "");
    RenderResult result = write_picture(p, {});
    ASSERT_EQ(result.status, 0) << result.message;
    TilingRhombi rhombi = tiling_rhombi(p);
    ASSERT_EQ(rhombi.count_by_angle.size(), 2u); // the Penrose tiling's thin and thick rhombi

    std::vector<std::string> names = folder_names(folder);
    ASSERT_GE(names.size(), 2u) << "expected several sheets";
    std::vector<std::string> expected_names;
    for (std::size_t k = 0; k < names.size(); ++k) {
        expected_names.push_back("sheet-" + std::to_string(k + 1) + ".svg");
    }
    // The names are compared in text order, where sheet-10 comes before sheet-2, so the numbered
    // list has to be sorted the same way.
    std::sort(expected_names.begin(), expected_names.end());
    ASSERT_EQ(names, expected_names);
    std::map<std::string, long> label_angle; // every label once over all sheets, with its piece's angle
    std::map<long, std::int64_t> pieces_by_angle;
    // Goes by sheet number rather than through names, whose order is that of the text.
    for (std::size_t k = 0; k < names.size(); ++k) {
        std::string name = "sheet-" + std::to_string(k + 1) + ".svg";
        SCOPED_TRACE(name);
        ReadSheet sheet = read_sheet(read_file(folder + "/" + name));
        EXPECT_EQ(sheet.width, 300);
        EXPECT_EQ(sheet.height, 200);
        ASSERT_FALSE(sheet.outlines.empty());
        // The labels are matched to the outlines by index below, so unequal counts must stop the
        // test here.
        ASSERT_EQ(sheet.labels.size(), sheet.outlines.size());
        for (std::size_t i = 0; i < sheet.outlines.size(); ++i) {
            const Outline &outline = sheet.outlines[i];
            // The cut line runs half the kerf outside the piece, so 0.15 / 2 = 0.075 mm comes off
            // each side before the true size is measured.
            RhombusMeasure piece = measure_rhombus(shrunk_rhombus(outline, 0.075));
            for (double side : piece.sides) {
                EXPECT_NEAR(side, 30, ROUNDING_MM) << i;
            }
            // Replaces the measured angle by the tiling's own key, so that the two count maps can
            // be compared exactly at the end. The shapes are 36 degrees apart, far more than the
            // tolerance, so at most one key matches.
            long key = -1;
            for (const auto &[angle, count] : rhombi.count_by_angle) {
                if (std::abs(angle * 1e-6 - piece.acute_degrees) < 0.01) { // the rounding of 0.001 mm
                    key = angle;
                }
            }
            ASSERT_NE(key, -1) << "piece " << i << " of " << piece.acute_degrees
                               << " degrees is no shape of the tiling";
            ++pieces_by_angle[key];
            for (Corner corner : outline) {
                // The gap of 2 mm also applies to the sheet's edges: from 2 to 300 - 2 = 298
                // across and to 200 - 2 = 198 down. The cut outline is checked, kerf included.
                EXPECT_GE(corner.x, 2 - ROUNDING_MM);
                EXPECT_LE(corner.x, 298 + ROUNDING_MM);
                EXPECT_GE(corner.y, 2 - ROUNDING_MM);
                EXPECT_LE(corner.y, 198 + ROUNDING_MM);
            }
            // Starting at i + 1 tests each pair once. An ASSERT keeps overlapping pieces from
            // flooding the log with one failure per pair.
            for (std::size_t j = i + 1; j < sheet.outlines.size(); ++j) {
                ASSERT_GE(outline_distance(outline, sheet.outlines[j]), 2 - ROUNDING_MM) << i << ", " << j;
            }
            // Its label is on it, and no label is on two pieces.
            std::size_t holding = 0;
            const ReadSheet::Label &label = sheet.labels[i];
            // Counts every outline that holds the label, its own included, so exactly 1 is right.
            for (const Outline &other : sheet.outlines) {
                holding += inside(other, label.at);
            }
            EXPECT_TRUE(inside(outline, label.at)) << label.text;
            EXPECT_EQ(holding, 1u) << label.text;
            // emplace refuses a label that is already there, on this sheet or an earlier one, and
            // keeps the first angle.
            EXPECT_TRUE(label_angle.emplace(label.text, key).second) << label.text << " twice";
        }
    }
    EXPECT_EQ(pieces_by_angle, rhombi.count_by_angle);
    // Five families make 5 * 4 / 2 = 10 pairs, and the 6 lines of one cross the 6 of the other in
    // 36 points, each giving one rhombus: 360 in all.
    EXPECT_EQ(static_cast<std::int64_t>(label_angle.size()), 10 * 36);

    // The map: each number on exactly one rhombus, of the shape of the piece that carries it.
    TilingParameters m = cut_record(folder, CutMode::map, "map.svg");
    // The map goes into the same folder, which does no harm because the sheets' names were listed
    // before.
    ASSERT_EQ(write_picture(m, {}).status, 0);
    std::string svg = read_file(m.output);
    double unit = attribute(svg, "width", svg.find("<svg ")) /
                  std::strtod(svg.c_str() + svg.find("viewBox=\"0 0 ") + 13, nullptr); // mm per unit
    // The rhombi are in pixels at the request's dpi and the map's labels in SVG units, so they are
    // converted through millimetres, 25.4 to the inch.
    double pixels_per_unit = unit * m.dpi / 25.4;
    std::set<std::string> on_map;
    std::vector<int> labels_per_rhombus(rhombi.outlines.size());
    for (std::size_t at = svg.find("<text ", svg.find("<g id=\"numbers\"")); at != std::string::npos;
         at = svg.find("<text ", at + 1)) {
        std::size_t open = svg.find('>', at) + 1;
        std::string text = svg.substr(open, svg.find('<', open) - open);
        Corner point{attribute(svg, "x", at) * pixels_per_unit, attribute(svg, "y", at) * pixels_per_unit};
        auto piece = label_angle.find(text);
        // Has to be an ASSERT, since piece is dereferenced below.
        ASSERT_NE(piece, label_angle.end()) << text << " is on no piece";
        EXPECT_TRUE(on_map.insert(text).second) << text << " twice on the map";
        // Does not stop at the first hit, so a number on an edge shared by two rhombi is counted
        // for both and shows up as a surplus.
        for (std::size_t r = 0; r < rhombi.outlines.size(); ++r) {
            if (inside(rhombi.outlines[r].first, point)) {
                ++labels_per_rhombus[r];
                EXPECT_EQ(rhombi.outlines[r].second, piece->second)
                    << text << " on a rhombus of another shape";
            }
        }
    }
    EXPECT_EQ(on_map.size(), label_angle.size());
    for (std::size_t r = 0; r < labels_per_rhombus.size(); ++r) {
        // With as many distinct numbers as rhombi, a number that lies on no rhombus leaves some
        // rhombus at 0, so this also catches numbers outside the tiling.
        EXPECT_EQ(labels_per_rhombus[r], 1) << "rhombus " << r;
    }
}

TEST(CutPieces, SheetsAsPagesOfOnePdfAndTheirPartsListInTheSummary)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "cut_pdf");
    TilingParameters p = cut_record(folder, CutMode::pieces, "sheets.pdf");
    p.summary = folder + "/parts.json";
    ASSERT_EQ(write_picture(p, {}).status, 0);
    EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"parts.json", "sheets.pdf"}));
    std::string json = read_file(p.summary);
    // The search starts after kerf_mm so that an earlier key of the same name is not taken for the
    // count of sheets. If kerf_mm is missing, the outer search starts at npos and fails too.
    std::size_t at = json.find("\"sheets\": ", json.find("\"kerf_mm\""));
    ASSERT_NE(at, std::string::npos) << json;
    long sheets = std::strtol(json.c_str() + at + 10, nullptr, 10);
    std::string pdf = read_file(p.output);
    long pages = 0;
    for (std::size_t page = pdf.find("/Type /Page"); page != std::string::npos;
         page = pdf.find("/Type /Page", page + 1)) {
        // "/Type /Page" is also the start of "/Type /Pages", the node of the page tree, which must
        // not count as a page.
        pages += pdf.compare(page, 12, "/Type /Pages") != 0;
    }
    EXPECT_EQ(pages, sheets);
    // Of the 10 pairs of families 5 give each shape, and 5 * 36 = 180. The texts break off before
    // the sheet numbers that depend on how the pieces are packed; only shape A's first sheet is
    // fixed, at 1.
    for (const char *expected :
         {"{\"name\": \"A\", \"angles_degrees\": [36, 144], \"edge\": \"30mm\", \"edge_mm\": 30, "
          "\"count\": 180, \"first_sheet\": 1, \"last_sheet\": ",
          "{\"name\": \"B\", \"angles_degrees\": [72, 108], \"edge\": \"30mm\", \"edge_mm\": 30, "
          "\"count\": 180, \"first_sheet\": ",
          "\"sheet_mm\": [300, 200]", "\"gap_mm\": 2", "\"kerf_mm\": 0.15"}) {
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
    }
}

TEST(CutShapes, OneOfEachShapeAtItsTrueSizeWithItsAnglesAndCount)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "cut_shapes");
    TilingParameters p = cut_record(folder, CutMode::shapes, "shapes.svg");
    ASSERT_EQ(write_picture(p, {}).status, 0);
    std::string svg = read_file(p.output);
    ReadSheet page = read_sheet(svg);
    ASSERT_EQ(page.outlines.size(), 2u);
    std::set<long> angles;
    for (const Outline &outline : page.outlines) {
        // Measured as read, without taking off a kerf: the template shows the true size, so an
        // outline widened by 0.15 mm would fail here.
        RhombusMeasure shape = measure_rhombus(outline);
        EXPECT_NEAR(shape.sides[0], 30, ROUNDING_MM);
        angles.insert(std::lround(shape.acute_degrees));
    }
    EXPECT_EQ(angles, (std::set<long>{36, 72}));
    EXPECT_NE(svg.find("A: 36\u00b0 and 144\u00b0, edge 30mm, 180 pieces"), std::string::npos);
    EXPECT_NE(svg.find("B: 72\u00b0 and 108\u00b0, edge 30mm, 180 pieces"), std::string::npos);
}

// A PNG map is drawn band by band, each band's numbers drawn into it before it is deflated: numbers
// across two bands must come out exactly as if drawn once on the whole picture.
TEST(CutMap, ThePngsNumbersAreWholeAcrossItsBands)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "cut_map_png");
    TilingParameters p = cut_record(folder, CutMode::map, "map.png");
    p.lines = 4;
    p.dpi = 50;
    // Follows the dpi set just above; otherwise the edge would keep its length in pixels at the
    // former dpi.
    p.edge = in_pixels(p.edge_asked, p.dpi);
    ASSERT_EQ(write_picture(p, {}).status, 0);
    Image written;
    std::string error;
    ASSERT_TRUE(read_png(p.output, written, error)) << error;

    PreparedGrid grid = prepare_grid(make_multigrid(p));
    Region region = make_region(p);
    View view = make_view(p, grid, region);
    PictureSize size = picture_size(p, grid, region);
    // Guarantees several band boundaries; in a picture of a single band no number could be split.
    ASSERT_GT(size.height, 4 * DRAW_BAND_ROWS);
    ASSERT_EQ(written.width, size.width);
    ASSERT_EQ(written.height, size.height);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
    PixelBuffer whole{cairo_image_surface_get_data(surface), size.width, size.height,
                      cairo_image_surface_get_stride(surface)};
    // Writes straight into the surface's memory, so cairo has to be told by the mark_dirty call
    // before it draws the labels on top. The flush after them completes cairo's drawing before the
    // pixels are read.
    draw_pixels(grid, region, p.style, view, whole, {});
    cairo_surface_mark_dirty(surface);
    TilingPieces pieces = list_pieces(grid, region, {});
    std::vector<PictureLabel> labels =
        map_labels(pieces, view_map(view, size.width, size.height, region_origin(grid, region)), view.scale);
    cairo_t *cr = cairo_create(surface);
    draw_labels(cr, labels);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    long differing = 0;
    long dark = 0; // the numbers' black
    for (int y = 0; y < size.height; ++y) {
        // The stride counts bytes and may exceed the width times four, so the row's address is
        // computed on the byte pointer before the cast.
        const auto *row = reinterpret_cast<const std::uint32_t *>(
            whole.pixels + static_cast<std::ptrdiff_t>(y) * whole.stride);
        for (int x = 0; x < size.width; ++x) {
            // Drops the alpha byte, leaving the colour to compare with the PNG's.
            std::uint32_t expected = row[x] & 0xffffff;
            differing += written.at(x, y) != expected;
            dark += expected == 0;
        }
    }
    cairo_surface_destroy(surface);
    EXPECT_EQ(differing, 0);
    // Without this the comparison would also pass if both pictures lacked their numbers.
    EXPECT_GT(dark, 1000) << "no numbers drawn";
}

// An interruption while the sheets are written takes back the sheets already there: the signal is sent
// as soon as the first sheet appears, with thousands still to come.
TEST(CutPieces, AnInterruptionLeavesNoSheet)
{
    for (int signal_number : {SIGINT, SIGTERM}) {
        std::string folder = test_folder(RENDER_TEST_WORK_DIR, "cut_interrupt");
        RenderRun run = run_render_until_file({"--preset", "penrose", "--lines", "440", "--edge", "30mm",
                                               "--cut", "pieces", "--threads", "2", "-o", "sheet.svg"},
                                              folder, "sheet-1.svg", signal_number);
        // Both signals must give 130, although the shell's convention of 128 plus the signal
        // number would make it 143 for SIGTERM.
        EXPECT_EQ(run.status, 130) << run.err;
        EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
        // Looks at the whole folder, so a partly written file under another name fails as well.
        EXPECT_TRUE(folder_names(folder).empty()) << folder_names(folder).size() << " files left";
    }
}

// --cut without a mode is what it always was: every edge once.
TEST(CutEdges, BareCutIsTheEdgesCut)
{
    std::string bare = test_folder(RENDER_TEST_WORK_DIR, "cut_bare");
    std::string named = test_folder(RENDER_TEST_WORK_DIR, "cut_named");
    std::vector<std::string> words = {"--preset", "ammann-beenker", "--lines", "4", "-o", "cut.svg"};
    std::vector<std::string> bare_words = words;
    // Position 4 is just before -o, so the bare --cut is followed by another option and not by a
    // word that could be read as its mode.
    bare_words.insert(bare_words.begin() + 4, "--cut");
    std::vector<std::string> named_words = words;
    named_words.insert(named_words.begin() + 4, {"--cut", "edges"});
    ASSERT_EQ(run_render(bare_words, bare).status, 0);
    ASSERT_EQ(run_render(named_words, named).status, 0);
    std::string svg = read_file(bare + "/cut.svg");
    EXPECT_EQ(svg, read_file(named + "/cut.svg"));
    EXPECT_NE(svg.find("stroke=\"#ff0000\""), std::string::npos);
    EXPECT_EQ(svg.find("<use "), std::string::npos);
}

// A run with fewer sheets than the last one of the same name takes away the sheets beyond its own, so
// that no stale sheet passes for one of this set; a file of such a name that is no sheet stays, and
// ends the removal there.
TEST(CutPieces, SheetsOfAnEarlierLargerRunAreRemovedButNoOtherFile)
{
    for (const char *suffix : {".svg", ".png"}) {
        // suffix + 1 skips the dot, giving each format a folder of its own named svg or png.
        std::string folder = test_folder(RENDER_TEST_WORK_DIR, suffix + 1);
        auto run = [&folder, suffix](const char *sheet) {
            return run_render({"--preset", "penrose", "--lines", "4", "--edge", "30mm", "--cut", "pieces",
                               "--sheet", sheet, "-o", std::string("sheet") + suffix},
                              folder);
        };
        auto sheet_name = [suffix](std::size_t k) { return "sheet-" + std::to_string(k) + suffix; };
        ASSERT_EQ(run("600x400mm").status, 0);
        std::size_t few = folder_names(folder).size();
        // Smaller sheets hold fewer pieces, so this run overwrites the first few files and adds
        // more after them.
        ASSERT_EQ(run("150x100mm").status, 0);
        std::size_t many = folder_names(folder).size();
        // At least two surplus sheets are needed: the message checked below names a range, and the
        // second half needs a stale sheet after the foreign file.
        ASSERT_GT(many, few + 1) << "the small sheets should need more of them";

        RenderRun fewer = run("600x400mm");
        ASSERT_EQ(fewer.status, 0) << fewer.err;
        std::vector<std::string> expected;
        for (std::size_t k = 1; k <= few; ++k) {
            expected.push_back(sheet_name(k));
        }
        std::vector<std::string> names = folder_names(folder);
        // Compared as sets because the numbered list is not in text order once there are ten
        // sheets.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
                  std::set<std::string>(expected.begin(), expected.end()));
        // With 2 sheets written over an earlier 9, for example, the message would say that sheet-3
        // to sheet-9 were removed, 7 sheets beyond the 2 written.
        EXPECT_NE(fewer.err.find("removed " + sheet_name(few + 1) + " to " + sheet_name(many) + ", " +
                                 std::to_string(many - few) + " sheets of an earlier run beyond the " +
                                 std::to_string(few) + " written"),
                  std::string::npos)
            << fewer.err;

        // Brings back the full set of small sheets. The first one beyond the large run's count,
        // exactly where the removal would begin, is then replaced by a file that is no sheet.
        ASSERT_EQ(run("150x100mm").status, 0);
        const std::string other = folder + "/" + sheet_name(few + 1);
        {
            std::FILE *file = std::fopen(other.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fputs("not a sheet", file);
            std::fclose(file);
        }
        RenderRun stopped = run("600x400mm");
        ASSERT_EQ(stopped.status, 0) << stopped.err;
        EXPECT_EQ(read_file(other), "not a sheet");
        // The total stays the same: the few sheets written anew, the foreign file, and the stale
        // sheets after it that the removal never reached.
        EXPECT_EQ(folder_names(folder).size(), many) << "removed past a file that is no sheet";
        EXPECT_EQ(stopped.err.find("removed"), std::string::npos) << stopped.err;
    }
}

TEST(CutPieces, ASheetTooSmallForAPieceIsAUsageError)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "cut_small_sheet");
    // The thick rhombus with 30 mm edges is 30 * sin 72° = 28.5 mm across at its narrowest, so it
    // cannot fit a height of 20 mm however it is turned. The error must come before anything is
    // written.
    RenderRun run = run_render({"--preset", "penrose", "--lines", "3", "--edge", "30mm", "--cut", "pieces",
                                "--sheet", "50x20mm", "-o", "sheet.svg"},
                               folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--sheet 50x20mm"), std::string::npos) << run.err;
    EXPECT_TRUE(folder_names(folder).empty());
}

} // namespace
