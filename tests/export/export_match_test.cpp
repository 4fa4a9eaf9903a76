// The exports against the programs' own drawing, run in this process with the same seed.
#include "program_render.h"
#include "run_export.h"

#include "cli.h"
#include "support/image.h"
#include "support/process.h"
#include "support/screen.h"
#include "support/test_folders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

namespace {

constexpr unsigned SEED = 20261222;

Rgb palette_rgb(const ProgramRender &render, int shape_class)
{
    return rgb_of(render.palette[shape_class]);
}

// Writes the expected and the exported picture, and a diff (mismatches in magenta), into the build
// tree; returns where.
std::string write_evidence(const std::string &name, const Image &expected, const Image &actual)
{
    const std::string folder = test_folder(EXPORT_TEST_WORK_DIR, "evidence");
    save_picture(folder, name + "-expected", expected);
    save_picture(folder, name + "-exported", actual);
    save_picture(folder, name + "-diff", diff_image(actual, expected, nullptr));
    return folder;
}

// Pixel for pixel; on a mismatch names the first differing pixel and leaves evidence.
void expect_png_equals(const std::string &path, const Image &expected, const std::string &name)
{
    Image picture;
    std::string error;
    ASSERT_TRUE(read_png(path, picture, error)) << error;
    ASSERT_EQ(picture.width, SCREEN_WIDTH) << path;
    ASSERT_EQ(picture.height, SCREEN_HEIGHT) << path;
    const Comparison comparison = compare_images(picture, expected, nullptr);
    if (comparison.mismatches > 0) {
        const std::string folder = write_evidence(name, expected, picture);
        FAIL() << path << ": first differing pixel (" << comparison.first_x << ", " << comparison.first_y
               << ") is " << describe(comparison.first_actual) << ", the program shows "
               << describe(comparison.first_expected) << "; pictures in " << folder;
    }
}

Image decoded(const std::string &path)
{
    Image picture;
    std::string error;
    EXPECT_TRUE(read_png(path, picture, error)) << error;
    return picture;
}

// An export into a fresh folder, run from another fresh folder that must stay empty.
struct Exported {
    std::string folder;
    ExportRun run;
    std::vector<std::string> stray; // whatever appeared in the working folder
};

Exported export_program(const std::vector<std::string> &options)
{
    Exported exported;
    exported.folder = test_folder(EXPORT_TEST_WORK_DIR, "out");
    const std::string working = test_folder(EXPORT_TEST_WORK_DIR, "cwd");
    std::vector<std::string> arguments = {"--out", exported.folder};
    arguments.insert(arguments.end(), options.begin(), options.end());
    exported.run = run_export(arguments, ChildSetup{.working_folder = working});
    exported.stray = folder_names(working);
    return exported;
}

struct SvgPolygon {
    std::array<double, 4> x;
    std::array<double, 4> y;
    Rgb fill;
};

std::vector<SvgPolygon> read_svg_polygons(const std::string &path)
{
    std::vector<SvgPolygon> polygons;
    std::istringstream lines(read_file(path));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("<polygon", 0) != 0) {
            continue;
        }
        SvgPolygon polygon{};
        unsigned red = 0;
        unsigned green = 0;
        unsigned blue = 0;
        const int fields = std::sscanf(
            line.c_str(), "<polygon points=\"%lf,%lf %lf,%lf %lf,%lf %lf,%lf\" fill=\"#%2x%2x%2x\"",
            &polygon.x[0], &polygon.y[0], &polygon.x[1], &polygon.y[1], &polygon.x[2], &polygon.y[2],
            &polygon.x[3], &polygon.y[3], &red, &green, &blue);
        EXPECT_EQ(fields, 11) << line;
        polygon.fill = rgb(static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue));
        polygons.push_back(polygon);
    }
    return polygons;
}

// The integer after "key": in a summary; -1 when the key is missing.
long json_integer(const std::string &json, const std::string &key)
{
    const std::size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::strtol(json.c_str() + at + key.size() + 3, nullptr, 10);
}

std::vector<std::string> view_files(const std::string &program, int views)
{
    std::vector<std::string> names;
    for (int k = 1; k <= views; ++k) {
        names.push_back(program + "-view" + std::to_string(k) + ".png");
    }
    return names;
}

class TilingExport : public testing::TestWithParam<const TilingConfig *> {};

INSTANTIATE_TEST_SUITE_P(EveryTilingProgram, TilingExport, testing::ValuesIn(TILING_PROGRAMS),
                         [](const testing::TestParamInfo<const TilingConfig *> &param) {
                             return std::string(param.param->name);
                         });

TEST_P(TilingExport, ViewsEqualTheScreensTheProgramShows)
{
    const TilingConfig &config = *GetParam();
    const std::string program = config.name;
    const Exported exported = export_program({"--seed", std::to_string(SEED), program});
    ASSERT_EQ(exported.run.status, 0) << exported.run.err;
    EXPECT_TRUE(exported.stray.empty()) << "written outside the output folder: " << exported.stray.front();

    const ProgramRender render = render_program(program, SEED);
    const std::size_t views = config.separate_grid_view ? 3 : 2;
    ASSERT_EQ(render.views.size(), views);
    std::vector<std::string> expected_files = view_files(program, static_cast<int>(views));
    expected_files.push_back(program + ".json");
    expected_files.push_back(program + ".svg");
    std::sort(expected_files.begin(), expected_files.end());
    EXPECT_EQ(folder_names(exported.folder), expected_files);

    for (std::size_t k = 0; k < views; ++k) {
        const std::string name = program + "-view" + std::to_string(k + 1);
        expect_png_equals(exported.folder + "/" + name + ".png", render.views[k], name);
    }
}

// Every rhombus once, at the corners the walk computed (no rounding on the way), in its class colour.
TEST_P(TilingExport, SvgHoldsEveryRhombusAtItsWalkCorners)
{
    const TilingConfig &config = *GetParam();
    const std::string program = config.name;
    const Exported exported = export_program({"--seed", std::to_string(SEED), program});
    ASSERT_EQ(exported.run.status, 0) << exported.run.err;
    const std::vector<SvgPolygon> polygons = read_svg_polygons(exported.folder + "/" + program + ".svg");

    const int n = config.family_count;
    const int l = config.lines_per_family;
    ASSERT_EQ(static_cast<int>(polygons.size()), n * (n - 1) / 2 * l * l);

    const ProgramRender render = render_program(program, SEED);
    std::size_t p = 0;
    for (const TileVisit &visit : render.visits) {
        if (visit.family > visit.crossing_family) {
            continue;
        }
        ASSERT_LT(p, polygons.size());
        const SvgPolygon &polygon = polygons[p++];
        const WalkPoint corners[4] = {visit.a, visit.b, visit.b_next, visit.a_next};
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(polygon.x[k], double{corners[k].x}) << "rhombus " << p - 1 << " corner " << k;
            ASSERT_EQ(polygon.y[k], 600.0 - double{corners[k].y}) << "rhombus " << p - 1 << " corner " << k;
        }
        ASSERT_EQ(polygon.fill, palette_rgb(render, visit.shape_class))
            << "rhombus " << p - 1 << ": " << describe(polygon.fill);
    }
    EXPECT_EQ(p, polygons.size());
}

// The PNG shows each rhombus that lies wholly on the Screen, and whose centre passes the program's
// seed margins, in the SVG's colour at the pixel its fill started from. For the four programs whose
// tiling lies wholly on the Screen that is every rhombus.
TEST_P(TilingExport, SvgAgreesWithTheTilingView)
{
    const TilingConfig &config = *GetParam();
    const std::string program = config.name;
    const Exported exported = export_program({"--seed", std::to_string(SEED), program});
    ASSERT_EQ(exported.run.status, 0) << exported.run.err;
    const std::vector<SvgPolygon> polygons = read_svg_polygons(exported.folder + "/" + program + ".svg");
    const int views = config.separate_grid_view ? 3 : 2;
    const Image tiling_view =
        decoded(exported.folder + "/" + program + "-view" + std::to_string(views) + ".png");
    ASSERT_FALSE(tiling_view.pixels.empty());

    std::size_t checked = 0;
    bool tiling_on_screen = true;
    for (std::size_t p = 0; p < polygons.size(); ++p) {
        const SvgPolygon &polygon = polygons[p];
        bool on_screen = true;
        for (int k = 0; k < 4; ++k) {
            on_screen = on_screen && polygon.x[k] >= 0 && polygon.x[k] < SCREEN_WIDTH && polygon.y[k] >= 0 &&
                        polygon.y[k] < SCREEN_HEIGHT;
        }
        tiling_on_screen = tiling_on_screen && on_screen;
        // The fill seed: the midpoint of the diagonal A-B', stored as a float, truncated.
        const auto cx = static_cast<float>((polygon.x[0] + polygon.x[2]) * 0.5);
        const auto cy = static_cast<float>((polygon.y[0] + polygon.y[2]) * 0.5);
        const SeedMargins &m = config.seed_margins;
        if (!on_screen ||
            (config.has_seed_margins && !(m.x_low < cx && cx < m.x_high && m.y_low < cy && cy < m.y_high))) {
            continue;
        }
        const int x = static_cast<int>(cx);
        const int y = static_cast<int>(cy);
        ASSERT_EQ(tiling_view.at(x, y), polygon.fill)
            << "rhombus " << p << " at (" << x << ", " << y << "): " << describe(tiling_view.at(x, y))
            << " instead of " << describe(polygon.fill);
        ++checked;
    }
    if (tiling_on_screen) {
        EXPECT_EQ(checked, polygons.size());
    } else {
        EXPECT_GT(checked, polygons.size() / 10) << "too few rhombi wholly on the Screen to compare";
    }
}

// The counts follow from the grid alone: each line of N * L is a ribbon of (N - 1) * L rhombi with
// (N - 1) * L + 1 cross edges, and a tiling without holes has V - E + F = 1.
TEST_P(TilingExport, SummaryCountsFollowFromTheGrid)
{
    const TilingConfig &config = *GetParam();
    const std::string program = config.name;
    const Exported exported = export_program({"--seed", std::to_string(SEED), program});
    ASSERT_EQ(exported.run.status, 0) << exported.run.err;
    const std::string json = read_file(exported.folder + "/" + program + ".json");

    const long n = config.family_count;
    const long l = config.lines_per_family;
    const long rhombi = n * (n - 1) / 2 * l * l;
    const long edges = n * l * ((n - 1) * l + 1);
    EXPECT_NE(json.find("\"program\": \"" + program + "\""), std::string::npos) << json;
    EXPECT_EQ(json_integer(json, "families"), n);
    EXPECT_EQ(json_integer(json, "lines_per_family"), l);
    EXPECT_EQ(json_integer(json, "lines"), n * l);
    EXPECT_EQ(json_integer(json, "rhombi"), rhombi);
    EXPECT_EQ(json_integer(json, "edges"), edges);
    EXPECT_EQ(json_integer(json, "vertices"), 1 + edges - rhombi);
    EXPECT_EQ(json_integer(json, "euler_characteristic"), 1);

    // Classes with their angles and the number of rhombi the walk gave each.
    const ProgramRender render = render_program(program, SEED);
    std::array<long, ENGINE_MAX_FAMILIES + 1> per_class{};
    for (const TileVisit &visit : render.visits) {
        if (visit.family < visit.crossing_family) {
            ++per_class[visit.shape_class];
        }
    }
    for (int c = 1; c <= n / 2; ++c) {
        char entry[128];
        std::snprintf(
            entry, sizeof entry, "{\"class\": %d, \"angles_degrees\": [%.10g, %.10g], \"rhombi\": %ld}", c,
            c * 180.0 / static_cast<double>(n), 180.0 - c * 180.0 / static_cast<double>(n), per_class[c]);
        EXPECT_NE(json.find(entry), std::string::npos) << "missing " << entry << " in\n" << json;
    }
}

// "all" runs the programs one after the other in one process: nothing of one program may carry over
// into the next, so each file equals the one its program's own export writes.
TEST(AllExport, EqualsEachProgramExportedOnItsOwn)
{
    const Exported all = export_program({"--seed", std::to_string(SEED), "all"});
    ASSERT_EQ(all.run.status, 0) << all.run.err;
    std::vector<std::string> expected_files;
    for (std::string_view name : WINDOWED_PROGRAMS) {
        const std::string program(name);
        const Exported alone = export_program({"--seed", std::to_string(SEED), program});
        ASSERT_EQ(alone.run.status, 0) << alone.run.err;
        for (const std::string &file : folder_names(alone.folder)) {
            expected_files.push_back(file);
            EXPECT_TRUE(read_file(all.folder + "/" + file) == read_file(alone.folder + "/" + file))
                << file << " differs between the export of all and that of " << program << " alone";
        }
    }
    std::sort(expected_files.begin(), expected_files.end());
    EXPECT_EQ(folder_names(all.folder), expected_files);
}

TEST(IndexMapExport, ViewEqualsTheMapTheProgramShows)
{
    const Exported exported = export_program({"--every-flip", "pentagrid_index_map"});
    ASSERT_EQ(exported.run.status, 0) << exported.run.err;
    EXPECT_TRUE(exported.stray.empty()) << "written outside the output folder: " << exported.stray.front();
    // One view, shown by the one flip: no SVG or summary, since there is no tiling.
    EXPECT_EQ(folder_names(exported.folder),
              (std::vector<std::string>{"pentagrid_index_map-flip1.png", "pentagrid_index_map-view1.png"}));
    const ProgramRender render = render_program("pentagrid_index_map", SEED);
    ASSERT_EQ(render.views.size(), 1u);
    expect_png_equals(exported.folder + "/pentagrid_index_map-view1.png", render.views[0], "index-map");
    expect_png_equals(exported.folder + "/pentagrid_index_map-flip1.png", render.views[0], "index-map-flip");
}

TEST(EveryFlipExport, WritesTheScreenAtEachFlipInsideAView)
{
    const Exported exported =
        export_program({"--seed", std::to_string(SEED), "--every-flip", "tetragrid_tiling"});
    ASSERT_EQ(exported.run.status, 0) << exported.run.err;
    // One flip per view, and 81 more while the crossing discs of families 0, 1 and 3 are drawn.
    constexpr int flips = 3 + 81;
    int files = 0;
    for (const std::string &name : folder_names(exported.folder)) {
        files += name.find("-flip") != std::string::npos ? 1 : 0;
    }
    ASSERT_EQ(files, flips);
    const auto flip = [&](int k) {
        return decoded(exported.folder + "/tetragrid_tiling-flip" + std::to_string(k) + ".png");
    };
    const auto view = [&](int k) {
        return decoded(exported.folder + "/tetragrid_tiling-view" + std::to_string(k) + ".png");
    };
    EXPECT_EQ(flip(1), view(1));
    EXPECT_EQ(flip(flips - 2), view(2)) << "the last disc's flip shows the finished intersection view";
    EXPECT_EQ(flip(flips - 1), view(2));
    EXPECT_EQ(flip(flips), view(3));

    // Each flip inside the intersection view shows one disc more, a change within a 9 x 9 box, except
    // the first flip of family 3: the 27 discs of the vertical family 2, drawn without flips, appear
    // with it.
    constexpr int first_flip_after_vertical = 1 + 2 * 27 + 1;
    Image before = flip(1);
    for (int k = 2; k <= flips - 2; ++k) {
        const Image after = flip(k);
        int left = SCREEN_WIDTH, right = -1, top = SCREEN_HEIGHT, bottom = -1;
        ASSERT_EQ(after.pixels.size(), before.pixels.size()) << "flip " << k;
        for (int y = 0; y < after.height; ++y) {
            for (int x = 0; x < after.width; ++x) {
                if (before.at(x, y) != after.at(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GE(right, left) << "flip " << k << " shows nothing new";
        const bool one_disc = right - left <= 8 && bottom - top <= 8;
        ASSERT_EQ(one_disc, k != first_flip_after_vertical)
            << "flip " << k << " changes columns " << left << " to " << right << ", rows " << top << " to "
            << bottom;
        before = after;
    }
}

// tetragrid_tiling shows random Palette entries (its family 3 discs), so its second view shows the seed.
TEST(SeedExport, LargestSeedIsTheProgramsSeed)
{
    const Exported exported = export_program({"--seed", "4294967295", "tetragrid_tiling"});
    ASSERT_EQ(exported.run.status, 0) << exported.run.err;
    const ProgramRender render = render_program("tetragrid_tiling", 4294967295u);
    expect_png_equals(exported.folder + "/tetragrid_tiling-view2.png", render.views[1], "largest-seed-view2");
}

// Without --seed the program seeds itself with the time, as the program started then would.
TEST(SeedExport, WithoutSeedThePaletteComesFromTheStartingSecond)
{
    const auto now = [] { return static_cast<unsigned>(std::time(nullptr)); };
    const unsigned before = now();
    const Exported exported = export_program({"tetragrid_tiling"});
    const unsigned after = now();
    ASSERT_EQ(exported.run.status, 0) << exported.run.err;
    const Image shown = decoded(exported.folder + "/tetragrid_tiling-view2.png");
    bool found = false;
    for (unsigned second = before; second <= after && !found; ++second) {
        found = render_program("tetragrid_tiling", second).views[1] == shown;
    }
    EXPECT_TRUE(found) << "no second from " << before << " to " << after << " gives the exported palette";
    // And a fixed other seed does not, or the check above could not fail.
    EXPECT_NE(render_program("tetragrid_tiling", before - 100).views[1], shown);
}

TEST(FinalOnlyExport, WritesTheLastViewAlone)
{
    const Exported exported =
        export_program({"--seed", std::to_string(SEED), "--final-only", "decagrid_tiling"});
    ASSERT_EQ(exported.run.status, 0) << exported.run.err;
    EXPECT_EQ(folder_names(exported.folder), std::vector<std::string>{"decagrid_tiling.png"});
    const ProgramRender render = render_program("decagrid_tiling", SEED);
    expect_png_equals(exported.folder + "/decagrid_tiling.png", render.views.back(), "final-only");
}

} // namespace
