// The explorer's export settings against the renderer: a command line's settings export exactly the
// files its command makes, a physical edge keeps the view's part of the plane, and every bad value
// is refused with the renderer's own message.
#include "export_settings.h"

#include "explorer_model.h"
#include "picture_output.h"
#include "support/test_folders.h"
#include "view_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

namespace {

using explorer::ExportSettings;
using tiling::CutMode;
using tiling::LengthUnit;
using tiling::TilingParameters;

// A failed parse is recorded but does not stop the test, because GoogleTest's ASSERT_ macros
// cannot be used in a function that returns a value. The caller goes on with whatever the parser
// left in parameters.
TilingParameters parsed(const std::vector<std::string> &words)
{
    TilingParameters parameters;
    std::string error;
    EXPECT_TRUE(explorer::parse_parameters(words, parameters, error)) << error;
    return parameters;
}

// The view a command line opens, as the explorer's start makes it.
explorer::View view_of(const TilingParameters &parameters)
{
    return {parameters.edge, parameters.centre, parameters.rotate_degrees};
}

// Round trip: a command is parsed, taken apart into picture options, a view, a window size and
// export settings, and put together again by export_record. The command lines are compared as
// text, so an option dropped, added or changed on the way shows in the failure.
TEST(ExportSettings, ACommandLinesSettingsExportWhatItsCommandWrites)
{
    const std::vector<std::vector<std::string>> commands = {
        {"multigrid_explorer", "--preset", "penrose", "--lines", "10", "--edge", "30mm", "--cut", "pieces",
         "--sheet", "300x200mm", "--gap", "1mm", "--kerf", "0.15mm", "--dpi", "300", "-o", "sheet.svg"},
        {"multigrid_explorer", "--preset", "ammann-beenker", "--size", "400x300mm", "--edge", "2.5cm",
         "--centre", "3.5,-2", "--cut", "map", "-o", "map.pdf"},
        {"multigrid_explorer", "--families", "7", "--size", "8x6in", "--edge", "0.5in", "--rotate", "12",
         "--cut", "shapes", "-o", "shapes.png"},
        {"multigrid_explorer", "--preset", "penrose", "--size", "640x480", "--edge", "25", "-o", "a.png"},
        {"multigrid_explorer", "--preset", "penrose", "--size", "100x75mm", "--edge", "20", "-o", "a.svg"},
    };
    for (const std::vector<std::string> &command : commands) {
        const TilingParameters given = parsed(command);
        const ExportSettings settings = explorer::export_settings_of(given);
        EXPECT_EQ(settings.cut, given.cut);
        TilingParameters record;
        const std::string error =
            explorer::export_record(explorer::picture_options(given), view_of(given), given.width,
                                    given.height, settings, given.output, record);
        // An empty string means success. The check is fatal because the record is compared next;
        // command[2] labels a failure with the preset's name or the number of families.
        ASSERT_EQ(error, "") << command[2];
        EXPECT_EQ(tiling::command_line(record), tiling::command_line(given)) << command[2];
    }
}

// The 400 by 300 window at 20 pixels an edge shows 20 by 15 edges around (7.25, -3.5). Whatever
// edge is asked for, the exported area must stay 20 by 15 edges around the same centre, so its
// size follows the edge: 30mm gives 600 by 450 mm, 2.5cm gives 50 by 37.5 cm.
TEST(ExportSettings, APhysicalEdgeKeepsTheViewsPartOfThePlane)
{
    const TilingParameters given = parsed({"multigrid_explorer", "--preset", "penrose", "--size", "400x300",
                                           "--edge", "20", "--centre", "7.25,-3.5", "-o", "view.png"});
    const TilingParameters options = explorer::picture_options(given);
    const explorer::View view = view_of(given);
    const TilingParameters shown = explorer::view_parameters(options, view, 400, 300);
    struct Case {
        const char *edge;
        const char *dpi;
        LengthUnit unit;
        double value; // the edge in its unit
    };
    for (const Case &c : {Case{"30mm", "96", LengthUnit::mm, 30}, Case{"2.5cm", "300", LengthUnit::cm, 2.5},
                          Case{"1in", "72", LengthUnit::in, 1}, Case{"45", "96", LengthUnit::px, 45},
                          Case{"12.5", "150", LengthUnit::px, 12.5}}) {
        ExportSettings settings;
        settings.edge = c.edge;
        settings.dpi = c.dpi;
        TilingParameters record;
        ASSERT_EQ(explorer::export_record(options, view, 400, 300, settings, "out.svg", record), "")
            << c.edge;
        EXPECT_EQ(tiling::asked_edge(record), (tiling::Length{c.value, c.unit})) << c.edge;
        const std::optional<std::array<tiling::Length, 2>> size = tiling::asked_size(record);
        ASSERT_TRUE(size.has_value());
        // 20 by 15 edges, in the edge's unit (whole pixels for pixels).
        const double rounding = c.unit == LengthUnit::px ? 0.5 : 1e-4;
        EXPECT_EQ((*size)[0].unit, c.unit) << c.edge;
        EXPECT_NEAR((*size)[0].value, 20 * c.value, rounding) << c.edge;
        // At 12.5 pixels an edge the height is 15 * 12.5 = 187.5, which no whole pixel count
        // meets: 187 and 188 are both off by exactly 0.5, and EXPECT_NEAR accepts a difference
        // equal to its bound.
        EXPECT_NEAR((*size)[1].value, 15 * c.value, rounding) << c.edge;
        EXPECT_EQ(record.centre.x, 7.25);
        EXPECT_EQ(record.centre.y, -3.5);

        // The same rhombi: none the view's cover lacks, and every one wholly inside the window.
        const tiling::PreparedGrid grid = tiling::prepare_grid(tiling::make_multigrid(record));
        // Collects the rhombi that generate() yields for the parameters, each identified by its
        // two families and two line numbers instead of its position. That makes the sets for
        // different parameters comparable, provided they come from the same grid, which is why one
        // prepared grid serves all three calls.
        auto rhombi = [&grid](const TilingParameters &p, bool whole_in_window) {
            std::set<std::tuple<int, int, std::int64_t, std::int64_t>> found;
            const tiling::Region region = tiling::make_region(p);
            const tiling::Vec2 origin = tiling::region_origin(grid, region);
            tiling::generate(grid, region, {}, [&](int, std::span<const tiling::Rhombus> batch) {
                for (const tiling::Rhombus &r : batch) {
                    tiling::Vec2 corners[4];
                    tiling::rhombus_corners(grid, r, corners);
                    // The corners are relative to the region's origin, which is added before the
                    // distance to the centre is taken. The bounds are half the window in edges:
                    // 400 / 20 / 2 = 10 across and 300 / 20 / 2 = 7.5 up and down. One corner
                    // outside is enough to leave the rhombus out.
                    const bool inside = std::all_of(corners, corners + 4, [&](tiling::Vec2 q) {
                        return std::abs(origin.x + q.x - 7.25) <= 10 && std::abs(origin.y + q.y + 3.5) <= 7.5;
                    });
                    if (!whole_in_window || inside) {
                        found.insert({r.family_r, r.family_s, r.line_r, r.line_s});
                    }
                }
            });
            return found;
        };
        const auto exported = rhombi(record, false);
        const auto covered = rhombi(shown, false);
        const auto whole = rhombi(shown, true);
        // The export is held between two sets: it may contain no rhombus that the view's own cover
        // lacks, and must contain each one lying wholly in the window. Rhombi across the border
        // are left open, since rounding the size can move the border a little. std::includes needs
        // sorted ranges, which std::set provides.
        EXPECT_TRUE(std::includes(covered.begin(), covered.end(), exported.begin(), exported.end()))
            << c.edge;
        EXPECT_TRUE(std::includes(exported.begin(), exported.end(), whole.begin(), whole.end())) << c.edge;
        // Without a count, the inclusion just above would also hold for an empty set and prove
        // nothing.
        EXPECT_GT(whole.size(), 300U);
    }

    // A complete patch stays that patch at any edge.
    const TilingParameters patch =
        parsed({"multigrid_explorer", "--preset", "penrose", "--lines", "6", "-o", "patch.png"});
    ExportSettings settings;
    settings.edge = "30mm";
    settings.cut = CutMode::pieces;
    TilingParameters record;
    // The window's 800 by 600 is passed here too, but a patch given by --lines must not turn into
    // an area of that size: the record keeps the 6 lines and gains no --size.
    ASSERT_EQ(explorer::export_record(explorer::picture_options(patch), view_of(patch), 800, 600, settings,
                                      "sheet.svg", record),
              "");
    EXPECT_EQ(record.lines, 6);
    EXPECT_EQ(tiling::command_line(record).find("--size"), std::string::npos);
}

TEST(ExportSettings, BadValuesGetTheRenderersMessages)
{
    const TilingParameters given =
        parsed({"multigrid_explorer", "--preset", "penrose", "--lines", "4", "-o", "view.png"});
    struct Case {
        ExportSettings settings;
        const char *output;
        const char *message; // what it begins with
    };
    // Starts from fresh settings with the cut set to pieces and applies the case's change, so a
    // case holds only what it is about. The last case replaces the cut itself.
    auto with = [](auto change) {
        ExportSettings settings;
        settings.cut = CutMode::pieces;
        change(settings);
        return settings;
    };
    // The message quotes a value that is empty or contains a space. The cases fail at different
    // stages: 30furlongs and 3m do not parse as lengths, -2mm parses but is out of range, and the
    // sheet 50x20mm is refused only in view of the piece it must hold at a 30mm edge.
    const Case cases[] = {
        {with([](ExportSettings &s) { s.edge = "30 mm"; }), "a.svg", "--edge \"30 mm\": expected a length"},
        {with([](ExportSettings &s) { s.edge = "30furlongs"; }), "a.svg",
         "--edge 30furlongs: expected a length"},
        {with([](ExportSettings &s) { s.edge = "-2mm"; }), "a.svg",
         "--edge -2mm: expected 0.5 to 10000 pixels"},
        {with([](ExportSettings &s) { s.edge = "3m"; }), "a.svg", "--edge 3m: expected a length"},
        {with([](ExportSettings &s) { s.dpi = "0"; }), "a.svg", "--dpi 0: expected 1 to 100000"},
        {with([](ExportSettings &s) { s.dpi = ""; }), "a.svg", "--dpi \"\": expected a decimal number"},
        {with([](ExportSettings &s) { s.gap = "-1mm"; }), "a.svg", "--gap -1mm: expected 0 to 1000mm"},
        {with([](ExportSettings &s) { s.kerf = "2000mm"; }), "a.svg", "--kerf 2000mm: expected 0 to 1000mm"},
        {with([](ExportSettings &s) { s.sheet = "600"; }), "a.svg", "--sheet 600:"},
        {with([](ExportSettings &s) { s.edge = "30mm", s.sheet = "50x20mm"; }), "a.svg",
         "--sheet 50x20mm: a piece of"},
        {with([](ExportSettings &s) { s.cut = CutMode::edges; }), "a.png",
         "-o a.png: --cut edges writes .svg"},
    };
    for (const Case &c : cases) {
        TilingParameters record;
        const std::string error = explorer::export_record(explorer::picture_options(given), view_of(given),
                                                          800, 600, c.settings, c.output, record);
        EXPECT_TRUE(error.starts_with(c.message)) << error << "\n  expected: " << c.message;
    }
}

// Reads in binary mode, so the bytes of a PDF come through unchanged. A file that cannot be opened
// gives an empty string, which the caller notices when its search for the page box fails.
std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The views with the grid are drawn at the edge's true size too: the page of a vector file is the
// area grown to that edge, in points at the resolution; a PNG has those pixels.
TEST(ExportSettings, TheGridViewsComeOutAtTheTrueSize)
{
    const std::string folder = test_folder(SCRATCH_FOLDER);
    const TilingParameters given = parsed(
        {"multigrid_explorer", "--preset", "penrose", "--size", "400x300", "--edge", "20", "-o", "view.png"});
    ExportSettings settings;
    settings.edge = "30mm"; // 113.39 pixels an edge at 96 dpi: the area 5.669 times as wide
    explorer::ExportRequest request{.parameters = explorer::picture_options(given),
                                    .view = view_of(given),
                                    .mode = explorer::ViewMode::side_by_side,
                                    .width = 400,
                                    .height = 300,
                                    .settings = settings,
                                    .output = folder + "/view.pdf"};
    explorer::WrittenFiles written = explorer::export_view(request);
    ASSERT_EQ(written.error, "");
    EXPECT_EQ(written.files, std::vector<std::string>{request.output});
    const std::string pdf = file_text(request.output);
    const std::size_t box = pdf.find("/MediaBox [");
    ASSERT_NE(box, std::string::npos);
    double x0 = -1, y0 = -1, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(pdf.c_str() + box, "/MediaBox [ %lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4);
    // 2268 x 1701 pixels of 0.75 points (72 points an inch at 96 pixels an inch).
    EXPECT_EQ(x1 - x0, 2268 * 0.75);
    // The height is 15 edges of 113.39 pixels: 1700.8, rounded to 1701 whole pixels, or 1275.75
    // points. Exact equality works because quarters of a point have exact binary values.
    EXPECT_EQ(y1 - y0, 1701 * 0.75);

    request.settings.edge = "";
    request.output = folder + "/view.png";
    written = explorer::export_view(request);
    ASSERT_EQ(written.error, "");
    Image image;
    std::string error;
    ASSERT_TRUE(read_png(request.output, image, error)) << error;
    EXPECT_EQ(image.width, 400);
    // 40 is twice the view's 20 pixels an edge, so 400 by 300 becomes 800 by 600. The output name
    // is unchanged, so this export replaces the picture just read.
    request.settings.edge = "40";
    ASSERT_EQ(explorer::export_view(request).error, "");
    ASSERT_TRUE(read_png(request.output, image, error)) << error;
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.height, 600);
}

TEST(ExportSettings, TheNoteNamesWhatWasWritten)
{
    EXPECT_EQ(explorer::export_note("", {"/t/a.png"}, CutMode::none), "exported /t/a.png");
    EXPECT_EQ(explorer::export_note("", {"/t/s-1.svg", "/t/s-2.svg", "/t/s-3.svg"}, CutMode::pieces),
              "exported /t/s-1.svg to /t/s-3.svg (3 sheets)");
    EXPECT_EQ(explorer::export_note("--gap x: expected", {}, CutMode::pieces),
              "not exported: --gap x: expected");
    // Every kind offers the formats the renderer writes for it, each once.
    for (const explorer::ExportKind &kind : explorer::export_kinds()) {
        const auto formats = explorer::export_formats(kind.cut);
        ASSERT_FALSE(formats.empty()) << kind.label;
        for (const tiling::OutputFormat *format : formats) {
            // Pointers are compared: looking a format up by its suffix and cut must return the
            // very entry that the kind offers, not merely an equal one.
            EXPECT_EQ(tiling::output_format(std::string("x") + format->suffix, kind.cut), format);
        }
        EXPECT_EQ(explorer::export_kinds()[explorer::export_kind_index(kind.cut)].cut, kind.cut);
    }
}

} // namespace
