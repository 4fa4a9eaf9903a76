// multigrid_explorer in a real X window driven with real input: a shortcut, a drag, a wheel notch, a
// click on a rhombus and undo, each checked against what the program reports and, pixel for pixel,
// against multigrid_render's picture for the parameters the explorer says it shows. Then the close
// request, the run without a display and the command-line errors, which must be multigrid_render's.
#include "explorer_paths.h"
#include "explorer_session.h"
#include "support/test_folders.h"

#include "tiling_draw.h"
#include "tiling_params.h"

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace {

// Generous for the sanitizer builds.
constexpr double START_TIME_LIMIT = 60;
constexpr double FRAME_TIME_LIMIT = 60;
constexpr double EXIT_TIME_LIMIT = 30;

// The explorer shows the drawing library's pixels as they are when the view is at rest, and the
// library draws the same picture for the same parameters with any number of threads: the window's
// drawing area must equal the renderer's file pixel for pixel.
constexpr int CHANNEL_BOUND = 0;

const std::string &option(const std::vector<std::string> &command, const std::string &name)
{
    static const std::string none;
    for (std::size_t i = 0; i + 1 < command.size(); ++i) {
        if (command[i] == name) {
            return command[i + 1];
        }
    }
    return none;
}

tiling::Vec2 pair_of(const std::string &text)
{
    const std::size_t comma = text.find(',');
    return {std::stod(text.substr(0, comma)), std::stod(text.substr(comma + 1))};
}

// Runs the frame's multigrid_render command with its output in the folder; the picture it wrote.
bool render_reference(const FrameReport &frame, const std::string &folder, const std::string &name,
                      Image &image, std::string &error)
{
    std::vector<std::string> argv = frame.command;
    if (argv.empty() || argv[0] != "multigrid_render") {
        error = "the frame's command is not a multigrid_render command";
        return false;
    }
    argv[0] = RENDER_PATH;
    const std::string output = folder + "/" + name + ".png";
    bool replaced = false;
    for (std::size_t i = 0; i + 1 < argv.size(); ++i) {
        if (argv[i] == "-o") {
            argv[i + 1] = output;
            replaced = true;
        }
    }
    if (!replaced) {
        argv.push_back("-o");
        argv.push_back(output);
    }
    ChildProcess render;
    if (!render.start(argv, child_environment({}), {}, error)) {
        return false;
    }
    if (!render.wait_ended(FRAME_TIME_LIMIT) || !WIFEXITED(render.status()) ||
        WEXITSTATUS(render.status()) != 0) {
        error = "multigrid_render ended with " + render.describe_status();
        return false;
    }
    return read_png(output, image, error);
}

int largest_channel_difference(const Image &a, const Image &b, long &differing)
{
    int largest = 0;
    differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        int here = 0;
        for (int shift : {16, 8, 0}) {
            const int ca = static_cast<int>((a.pixels[i] >> shift) & 0xffu);
            const int cb = static_cast<int>((b.pixels[i] >> shift) & 0xffu);
            here = std::max(here, std::abs(ca - cb));
        }
        differing += here > 0 ? 1 : 0;
        largest = std::max(largest, here);
    }
    return largest;
}

void expect_matches_renderer(ExplorerSession &session, const FrameReport &frame, const std::string &step)
{
    const std::string evidence = std::string(EVIDENCE_FOLDER) + "/" + step;
    const std::string scratch = current_test_folder(SCRATCH_FOLDER, true);
    Image shown;
    Image expected;
    std::string error;
    ASSERT_TRUE(session.capture_area(shown, error)) << step << ": " << error;
    ASSERT_TRUE(render_reference(frame, scratch, step, expected, error)) << step << ": " << error;
    ASSERT_EQ(shown.width, expected.width) << step;
    ASSERT_EQ(shown.height, expected.height) << step;
    long differing = 0;
    const int largest = largest_channel_difference(shown, expected, differing);
    testing::Test::RecordProperty(step + "_differing_pixels", std::to_string(differing));
    testing::Test::RecordProperty(step + "_largest_channel_difference", std::to_string(largest));
    if (largest > CHANNEL_BOUND) {
        std::string command;
        for (const std::string &word : frame.command) {
            command += word + " ";
        }
        ADD_FAILURE() << step << " (" << command << "): " << differing
                      << " pixels differ from multigrid_render's, by up to " << largest
                      << " in a channel; shown " << save_picture(evidence, "shown", shown) << ", expected "
                      << save_picture(evidence, "expected", expected) << ", diff "
                      << save_picture(evidence, "diff", diff_image(shown, expected, nullptr));
    }
}

// The pointer away from the window, so no hover highlight is in the picture.
void park_pointer(Display *display)
{
    move_pointer(display, X_SCREEN_WIDTH - 1, X_SCREEN_HEIGHT - 1);
}

// The rhombus the tiling library puts under a point of the picture the frame describes, when the
// point lies clearly inside one (two pixels from every edge); false otherwise.
bool rhombus_under(const FrameReport &frame, double px, double py, std::string &description)
{
    tiling::TilingParameters parameters;
    CLI::App app;
    tiling::add_tiling_options(app, parameters);
    std::vector<std::string> words(frame.command.rbegin(),
                                   frame.command.rend() - 1); // CLI11 wants them reversed
    app.parse(words);
    if (!tiling::finish_parameters(app, parameters).empty()) {
        return false;
    }
    const tiling::PreparedGrid grid = tiling::prepare_grid(tiling::make_multigrid(parameters));
    const tiling::Region region = tiling::make_region(parameters);
    const tiling::View view = tiling::make_view(parameters, grid, region);
    const tiling::Vec2 point = tiling::view_map(view, parameters.width, parameters.height).inverse({px, py});
    const tiling::Vec2 origin = tiling::region_origin(grid, region);
    const double inside = 2 / view.scale;
    int found = 0;
    tiling::generate(grid, region, {}, [&](int, std::span<const tiling::Rhombus> batch) {
        for (const tiling::Rhombus &rhombus : batch) {
            tiling::Vec2 c[4];
            tiling::rhombus_corners(grid, rhombus, c);
            // Signed distances to the four edges, all on the inner side by the margin.
            double least = INFINITY;
            double sign = 0;
            for (int e = 0; e < 4; ++e) {
                const tiling::Vec2 a = {c[e].x + origin.x, c[e].y + origin.y};
                const tiling::Vec2 b = {c[(e + 1) % 4].x + origin.x, c[(e + 1) % 4].y + origin.y};
                const double length = std::hypot(b.x - a.x, b.y - a.y);
                const double side = ((b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x)) / length;
                if (e == 0) {
                    sign = side >= 0 ? 1 : -1;
                }
                least = std::min(least, side * sign);
            }
            if (least > inside) {
                ++found;
                description = "rhombus of line " + std::to_string(rhombus.line_r) + " of family " +
                              std::to_string(rhombus.family_r) + " and line " +
                              std::to_string(rhombus.line_s) + " of family " +
                              std::to_string(rhombus.family_s);
            }
        }
    });
    return found == 1;
}

TEST(ExplorerWindow, FollowsRealInputAndMatchesTheRenderer)
{
    const std::string scratch = current_test_folder(SCRATCH_FOLDER);
    XServer server;
    std::string error;
    ASSERT_TRUE(server.start(scratch + "/xvfb.log", error)) << error;
    Display *display = server.display();
    ExplorerSession session(server, EXPLORER_PATH, scratch);
    ASSERT_TRUE(
        session.start({"--preset", "penrose", "--size", "480x360", "--edge", "30"}, START_TIME_LIMIT, error))
        << error;
    ASSERT_EQ(session.area().width, 480);
    ASSERT_EQ(session.area().height, 360);
    // The desktop entry finds its window by the class it names.
    const std::string entry = read_file(DESKTOP_ENTRY);
    const std::string key = "\nStartupWMClass=";
    const std::size_t at = entry.find(key);
    ASSERT_NE(at, std::string::npos) << DESKTOP_ENTRY;
    const std::string wm_class = entry.substr(at + key.size(), entry.find('\n', at + 1) - at - key.size());
    EXPECT_EQ(window_class(display, session.window()), wm_class);
    EXPECT_EQ(wm_class, "org.multigrid.Explorer") << "the application id";

    FrameReport frame;
    ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, error)) << error;
    EXPECT_GT(frame.rhombi, 100);
    expect_matches_renderer(session, frame, "start");

    // A shortcut: one family more.
    move_pointer(display, session.screen_x(240), session.screen_y(180));
    press(display, "Page_Up");
    park_pointer(display);
    ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, error)) << error;
    EXPECT_EQ(option(frame.command, "--families"), "6");
    expect_matches_renderer(session, frame, "families");

    // A drag: the tiling follows the pointer, 60 pixels right and 30 up at 30 pixels per edge.
    const tiling::Vec2 centre_before =
        pair_of(option(frame.command, "--centre").empty() ? "0,0" : option(frame.command, "--centre"));
    move_pointer(display, session.screen_x(240), session.screen_y(180));
    pointer_button(display, 1, true);
    for (int step = 1; step <= 6; ++step) {
        move_pointer(display, session.screen_x(240 + 10 * step), session.screen_y(180 - 5 * step));
    }
    pointer_button(display, 1, false);
    park_pointer(display);
    ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, error)) << error;
    const tiling::Vec2 centre_dragged = pair_of(option(frame.command, "--centre"));
    // Pointer positions reach GTK in fixed point; a thousandth of a pixel is far below what shows.
    constexpr double POINTER_ROUNDING = 1e-3 / 30;
    EXPECT_NEAR(centre_dragged.x, centre_before.x - 2, POINTER_ROUNDING);
    EXPECT_NEAR(centre_dragged.y, centre_before.y - 1, POINTER_ROUNDING);
    expect_matches_renderer(session, frame, "drag");

    // A wheel notch up zooms in by 1.25 about the pointer: the plane point under it stays.
    move_pointer(display, session.screen_x(100), session.screen_y(80));
    pointer_button(display, 4, true);
    pointer_button(display, 4, false);
    park_pointer(display);
    ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, error)) << error;
    EXPECT_DOUBLE_EQ(std::stod(option(frame.command, "--edge")), 37.5);
    const tiling::Vec2 under = {centre_dragged.x + (100 - 240) / 30.0, centre_dragged.y + (180 - 80) / 30.0};
    const tiling::Vec2 centre_zoomed = pair_of(option(frame.command, "--centre"));
    EXPECT_NEAR(centre_zoomed.x + (100 - 240) / 37.5, under.x, POINTER_ROUNDING);
    EXPECT_NEAR(centre_zoomed.y + (180 - 80) / 37.5, under.y, POINTER_ROUNDING);
    expect_matches_renderer(session, frame, "wheel");

    // A click on a rhombus names the two lines the tiling library says made it.
    std::string expected_rhombus;
    double click_x = 0;
    double click_y = 0;
    for (const auto &[x, y] : {std::pair{300, 200}, {310, 205}, {290, 190}, {320, 170}, {200, 250}}) {
        if (rhombus_under(frame, x, y, expected_rhombus)) {
            click_x = x;
            click_y = y;
            break;
        }
    }
    ASSERT_FALSE(expected_rhombus.empty()) << "none of the click points lies clearly inside a rhombus";
    move_pointer(display, session.screen_x(click_x), session.screen_y(click_y));
    pointer_button(display, 1, true);
    pointer_button(display, 1, false);
    std::string status;
    bool named = false;
    while (!named && session.wait_for_line("status", FRAME_TIME_LIMIT, status, error)) {
        named = status.find("selected: " + expected_rhombus) != std::string::npos;
    }
    EXPECT_TRUE(named) << "expected \"selected: " << expected_rhombus << "\"; " << error;

    // Undo takes the family back (and the selection with it); the view stays where it was.
    key_event(display, "Control_L", true);
    press(display, "z");
    key_event(display, "Control_L", false);
    park_pointer(display);
    ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, error)) << error;
    EXPECT_EQ(option(frame.command, "--families"), "5");
    const tiling::Vec2 centre_undone = pair_of(option(frame.command, "--centre"));
    EXPECT_EQ(centre_undone.x, centre_zoomed.x);
    EXPECT_EQ(centre_undone.y, centre_zoomed.y);
    EXPECT_DOUBLE_EQ(std::stod(option(frame.command, "--edge")), 37.5);
    expect_matches_renderer(session, frame, "undo");

    // The window manager's close request ends the program with status 0.
    send_close_request(display, session.window());
    ASSERT_TRUE(session.process().wait_ended(EXIT_TIME_LIMIT)) << "still running after the close request";
    EXPECT_TRUE(WIFEXITED(session.process().status()) && WEXITSTATUS(session.process().status()) == 0)
        << session.process().describe_status() << "\n"
        << session.messages();
}

// The times the explorer reports from input events to the frames that answer them, as a table on
// standard output and as test properties (ctest --output-on-failure or the XML report shows them).
// They are measurements, not limits: the limits are met and checked in explorer_benchmark. The test
// checks that each input was answered with a picture of the size the figures claim.
std::vector<double> moved_frame_times(const std::string &messages, std::size_t from)
{
    std::vector<double> times;
    const std::string key = "trace: moved input_to_frame_ms=";
    for (std::size_t at = messages.find(key, from); at != std::string::npos;
         at = messages.find(key, at + 1)) {
        times.push_back(std::stod(messages.substr(at + key.size())));
    }
    return times;
}

std::string summary(const std::vector<double> &times)
{
    if (times.empty()) {
        return "none";
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    char text[120];
    std::snprintf(text, sizeof text, "%zu frames, median %.1f ms, worst %.1f ms", sorted.size(),
                  sorted[sorted.size() / 2], sorted.back());
    return text;
}

TEST(ExplorerFrames, ReportsTheTimeFromInputToFrame)
{
    const std::string scratch = current_test_folder(SCRATCH_FOLDER);
    XServer server;
    std::string error;
    ASSERT_TRUE(server.start(scratch + "/xvfb.log", error)) << error;
    Display *display = server.display();
    struct Case {
        const char *edge;
        long at_least; // rhombi on screen
    };
    for (const Case &c : {Case{"4.3", 20000}, Case{"1.35", 200000}}) {
        ExplorerSession session(server, EXPLORER_PATH, scratch);
        ASSERT_TRUE(session.start({"--preset", "penrose", "--size", "640x480", "--edge", c.edge},
                                  START_TIME_LIMIT, error))
            << error;
        FrameReport frame;
        ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, error)) << error;
        EXPECT_GE(frame.rhombi, c.at_least);

        // In every view: re-tiling (one family more, one fewer, each answered by a new picture), then
        // panning (the cached picture moves at once; the new one follows when the motion stops).
        for (const auto &[key, view] :
             {std::pair{"1", "tiling"}, std::pair{"2", "grid"}, std::pair{"3", "crossings"},
              std::pair{"4", "overlay"}, std::pair{"5", "side-by-side"}}) {
            move_pointer(display, session.screen_x(320), session.screen_y(240));
            press(display, key);
            ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, error)) << error;
            std::vector<double> retile;
            for (int change = 0; change < 4; ++change) {
                move_pointer(display, session.screen_x(320), session.screen_y(240));
                press(display, change % 2 == 0 ? "Page_Up" : "Page_Down");
                ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, error)) << error;
                EXPECT_EQ(option(frame.command, "--families"), change % 2 == 0 ? "6" : "5");
                retile.push_back(frame.input_to_frame_ms);
            }
            const std::size_t before_drag = session.messages().size();
            move_pointer(display, session.screen_x(320), session.screen_y(240));
            pointer_button(display, 1, true);
            for (int step = 1; step <= 20; ++step) {
                move_pointer(display, session.screen_x(320 + 4 * step), session.screen_y(240 + 2 * step));
                sleep_seconds(0.01);
            }
            pointer_button(display, 1, false);
            ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, error)) << error;
            const std::vector<double> moved = moved_frame_times(session.messages(), before_drag);
            EXPECT_FALSE(moved.empty()) << view << ": the drag showed no moved frame";

            const std::string label = std::string("edge ") + c.edge + ", " + view + " (" +
                                      std::to_string(frame.rhombi) + " rhombi)";
            std::cout << label << ": re-tile " << summary(retile) << "; pan " << summary(moved) << "\n";
            testing::Test::RecordProperty(std::string("retile_edge_") + c.edge + "_" + view, summary(retile));
            testing::Test::RecordProperty(std::string("pan_edge_") + c.edge + "_" + view, summary(moved));
        }
        send_close_request(display, session.window());
        EXPECT_TRUE(session.process().wait_ended(EXIT_TIME_LIMIT));
    }
}

TEST(ExplorerWindow, ExportsTheFileTheRendererWrites)
{
    const std::string scratch = current_test_folder(SCRATCH_FOLDER);
    XServer server;
    std::string error;
    ASSERT_TRUE(server.start(scratch + "/xvfb.log", error)) << error;
    Display *display = server.display();
    ExplorerSession session(server, EXPLORER_PATH, scratch);
    ASSERT_TRUE(
        session.start({"--preset", "penrose", "--size", "320x240", "--edge", "25", "--colour", "pair"},
                      START_TIME_LIMIT, error))
        << error;
    FrameReport frame;
    ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, error)) << error;

    // Ctrl+S opens the file dialog; the name typed over the proposed one, Return exports.
    const std::string exported = scratch + "/exported.png";
    const std::string status = export_through_dialog(session, display, START_TIME_LIMIT, exported);
    ASSERT_NE(status.find("exported " + exported), std::string::npos) << "status: " << status;

    Image file;
    Image expected;
    ASSERT_TRUE(read_png(exported, file, error)) << error;
    ASSERT_TRUE(render_reference(frame, scratch, "reference", expected, error)) << error;
    EXPECT_TRUE(file == expected) << "the exported picture differs from multigrid_render's for " << exported;
}

// The files for making the tiles come out of the window as the renderer makes them: the options on
// the command line choose the pieces, their edge and their sheets, and the export's sheets are, byte
// for byte, the sheets multigrid_render writes for the same command.
TEST(ExplorerWindow, ExportsThePiecesTheRendererCuts)
{
    const std::string scratch = current_test_folder(SCRATCH_FOLDER);
    XServer server;
    std::string error;
    ASSERT_TRUE(server.start(scratch + "/xvfb.log", error)) << error;
    Display *display = server.display();
    ExplorerSession session(server, EXPLORER_PATH, scratch);
    const std::vector<std::string> options = {"--preset", "penrose",   "--lines", "3",
                                              "--edge",   "30mm",      "--cut",   "pieces",
                                              "--sheet",  "200x150mm", "--kerf",  "0.15mm"};
    // -o names the dialog's folder (the explorer runs in the scratch folder) and its filter.
    ASSERT_EQ(mkdir((scratch + "/exports").c_str(), 0755), 0);
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-o", "exports/sheet.svg"});
    ASSERT_TRUE(session.start(arguments, START_TIME_LIMIT, error)) << error;
    FrameReport frame;
    ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, error)) << error;

    // Typed without a suffix, the name takes the dialog's filter: the cutting sheets of -o.
    const std::string stem = scratch + "/exports/sheet";
    const std::string status = export_through_dialog(session, display, START_TIME_LIMIT, stem);
    const std::vector<std::string> sheets = folder_names(scratch + "/exports");
    ASSERT_GE(sheets.size(), 2U) << "status: " << status;
    EXPECT_NE(status.find("exported " + stem + "-1.svg to " + stem + "-" + std::to_string(sheets.size()) +
                          ".svg (" + std::to_string(sheets.size()) + " sheets)"),
              std::string::npos)
        << "status: " << status;
    send_close_request(display, session.window());
    EXPECT_TRUE(session.process().wait_ended(EXIT_TIME_LIMIT));

    // The renderer's sheets for the same command, written under the same names (each sheet names its
    // command, -o included).
    std::vector<std::string> exported;
    for (const std::string &name : sheets) {
        exported.push_back(read_file(scratch + "/exports/" + name));
        ASSERT_EQ(std::remove((scratch + "/exports/" + name).c_str()), 0);
    }
    std::vector<std::string> argv = {RENDER_PATH};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-o", stem + ".svg"});
    ChildProcess render;
    ASSERT_TRUE(render.start(argv, child_environment({}), {}, error)) << error;
    ASSERT_TRUE(render.wait_ended(FRAME_TIME_LIMIT));
    ASSERT_TRUE(WIFEXITED(render.status()) && WEXITSTATUS(render.status()) == 0) << render.describe_status();
    ASSERT_EQ(folder_names(scratch + "/exports"), sheets);
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        EXPECT_TRUE(read_file(scratch + "/exports/" + sheets[k]) == exported[k])
            << sheets[k] << " differs from the renderer's";
    }
}

struct RunOutput {
    int status = -1;
    std::string standard_error;
};

RunOutput run_to_end(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                     const std::string &folder)
{
    const std::string error_path = folder + "/stderr.txt";
    const int error_stream = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int output = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ChildProcess run;
    std::string error;
    RunOutput result;
    const bool started = run.start(argv, environment,
                                   ChildStreams{.input = -1, .output = output, .error = error_stream}, error);
    close(error_stream);
    close(output);
    if (started && run.wait_ended(EXIT_TIME_LIMIT) && WIFEXITED(run.status())) {
        result.status = WEXITSTATUS(run.status());
    }
    result.standard_error = read_file(error_path);
    return result;
}

TEST(ExplorerWindow, WithoutADisplayPrintsOneLineAndExitsWithStatusOne)
{
    const std::string scratch = current_test_folder(SCRATCH_FOLDER);
    std::vector<std::string> environment = child_environment({"GDK_BACKEND=x11", "GTK_A11Y=none"});
    const RunOutput run = run_to_end({EXPLORER_PATH}, environment, scratch);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.standard_error.starts_with("multigrid_explorer: cannot open the display: ") &&
                run.standard_error.find('\n') == run.standard_error.size() - 1)
        << run.standard_error;
}

TEST(ExplorerCommandLine, RefusesWhatTheRendererRefusesWithItsMessagesAndStatuses)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--families", "2"},
        {"--families", "x"},
        {"--no-such-option"},
        {"--edge", "nan"},
        {"--offsets", "0.1,0.2"},
        {"--size", "0x100", "--edge", "20"},
        {"--preset", "no-such-preset"},
        {"--lines", "-3"},
    };
    const std::string scratch = current_test_folder(SCRATCH_FOLDER);
    for (const std::vector<std::string> &arguments : cases) {
        std::vector<std::string> explorer = {EXPLORER_PATH};
        std::vector<std::string> render = {RENDER_PATH};
        explorer.insert(explorer.end(), arguments.begin(), arguments.end());
        render.insert(render.end(), arguments.begin(), arguments.end());
        render.insert(render.end(), {"-o", scratch + "/refused.png"});
        // No display: a request the parser accepted would fail there instead, with status 1.
        const RunOutput shown = run_to_end(explorer, child_environment({}), scratch);
        const RunOutput reference = run_to_end(render, child_environment({}), scratch);
        std::string expected = reference.standard_error;
        const std::string renderer = "multigrid_render";
        for (std::size_t at = expected.find(renderer); at != std::string::npos;
             at = expected.find(renderer, at)) {
            expected.replace(at, renderer.size(), "multigrid_explorer");
        }
        std::string words;
        for (const std::string &word : arguments) {
            words += " " + word;
        }
        EXPECT_EQ(reference.status, 2) << words;
        EXPECT_EQ(shown.status, reference.status) << words;
        EXPECT_EQ(shown.standard_error, expected) << words;
    }
}

} // namespace
