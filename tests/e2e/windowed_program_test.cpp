// Every windowed program in a real X window: the window appears by itself, each view stays until a
// key press or a close request, ignored input leaves it alone, and after the last view the program
// ends with status 0. Each view is checked for its pixel facts and, pixel for pixel, against the
// same view rendered in-process by export_views.
#include "built_programs.h"
#include "program_facts.h"
#include "support/test_folders.h"
#include "windowed_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

// Generous for the sanitizer builds, where the index map computes for many seconds.
constexpr double WINDOW_TIME_LIMIT = 60;
// Applies to each wait for a settled picture, and the test waits twice per view.
constexpr double VIEW_TIME_LIMIT = 60;
constexpr double EXIT_TIME_LIMIT = 30;
// Applies to each run of export_views, and there can be one run for each seed tried.
constexpr double EXPORT_TIME_LIMIT = 180;

enum class Advance { key_press, close_request };

struct RunCase {
    // Points into the static table of windowed_program_facts(), so copies of a case stay valid.
    const ProgramFacts *facts;
    const char *path;
    Advance first; // how the first wait is ended; the later waits alternate
};

// Each program gets two cases. As the inputs alternate, the wait of any given view is ended by a
// key press in one case and by a close request in the other.
std::vector<RunCase> run_cases()
{
    std::vector<RunCase> cases;
    for (const ProgramFacts &facts : windowed_program_facts()) {
        cases.push_back({&facts, program_path(facts.name), Advance::key_press});
        cases.push_back({&facts, program_path(facts.name), Advance::close_request});
    }
    return cases;
}

void PrintTo(const RunCase &run_case, std::ostream *out)
{
    *out << run_case.facts->name
         << (run_case.first == Advance::key_press ? ", key press first" : ", close first");
}

// GoogleTest accepts only letters, digits and underscores here and needs distinct names, so the
// suffix separates a program's two cases.
std::string case_name(const testing::TestParamInfo<RunCase> &info)
{
    return info.param.facts->name + (info.param.first == Advance::key_press ? "_KeyFirst" : "_CloseFirst");
}

// Even view numbers use first and odd ones the other input: three views starting with a key press
// give key, close, key.
Advance advance_for_view(Advance first, int view)
{
    if (view % 2 == 0) {
        return first;
    }
    return first == Advance::key_press ? Advance::close_request : Advance::key_press;
}

// Views are counted from 0 in the code and from 1 in labels. The label is also part of the file
// names that export_views() looks for, so both must change together.
std::string view_label(int view)
{
    return "view" + std::to_string(view + 1);
}

// Renders the program's views in-process with the given seed; false (with why) when that fails.
bool export_views(const std::string &program, std::time_t seed, const std::string &folder,
                  std::vector<Image> &views, std::string &error)
{
    // The folder has to exist before the log inside it can be opened.
    std::filesystem::create_directories(folder);
    const std::string log = folder + "/export_views.log";
    ChildProcess exporter;
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Both output streams go to one log, which is quoted if the program fails. SDL's dummy video
    // driver needs no X display.
    const bool started =
        exporter.start({export_views_path, "--seed", std::to_string(seed), "--out", folder, program},
                       child_environment({"SDL_VIDEODRIVER=dummy"}),
                       ChildStreams{.input = -1, .output = output, .error = output}, error);
    if (output >= 0) {
        close(output);
    }
    if (!started) {
        return false;
    }
    if (!exporter.wait_ended(EXPORT_TIME_LIMIT)) {
        error = "export_views did not finish within " + std::to_string(EXPORT_TIME_LIMIT) + " s";
        return false;
    }
    if (!WIFEXITED(exporter.status()) || WEXITSTATUS(exporter.status()) != 0) {
        error = "export_views ended with " + exporter.describe_status() + ":\n" + read_file(log);
        return false;
    }
    views.clear();
    // The number of views is not known here, so files are read from view1 upwards until one is
    // absent. If there is none, the result is true with an empty list, and the caller's comparison
    // of sizes reports it.
    for (int view = 0;; ++view) {
        const std::string path = folder + "/" + program + "-" + view_label(view) + ".png";
        if (!std::filesystem::exists(path)) {
            return true;
        }
        views.emplace_back();
        if (!read_png(path, views.back(), error)) {
            return false;
        }
    }
}

// The captured views against export_views' renderings. The program seeded its random Palette with
// the second in which it started; the seed that reproduces every view exactly is searched among
// those seconds. When none does, pixels in random colours are compared by relabelling instead.
void expect_views_match_exported(const ProgramFacts &facts, const std::vector<Image> &captured,
                                 std::time_t seed_low, std::time_t seed_high, const std::string &scratch,
                                 const std::string &evidence)
{
    std::vector<Image> reference;
    long fewest_mismatches = 0;
    // Both ends are included, and seed_low must not be above seed_high: without at least one pass
    // reference stays empty, yet it is indexed below.
    for (std::time_t seed = seed_low; seed <= seed_high; ++seed) {
        std::vector<Image> rendered;
        std::string error;
        ASSERT_TRUE(
            export_views(facts.name, seed, scratch + "/seed-" + std::to_string(seed), rendered, error))
            << error;
        // The loops below index both lists with the same number, so their sizes must agree first.
        ASSERT_EQ(rendered.size(), captured.size())
            << "export_views rendered " << rendered.size() << " views of " << facts.name
            << ", the window showed " << captured.size();
        long mismatches = 0;
        for (std::size_t view = 0; view < captured.size(); ++view) {
            // The null pointer asks for an exact comparison without relabelling, since the right
            // seed also reproduces the random colours.
            mismatches += compare_images(captured[view], rendered[view], nullptr).mismatches;
        }
        if (mismatches == 0) {
            return;
        }
        // With a fault in the picture no seed matches; the closest is the program's own seed, so
        // the evidence then shows the fault alone.
        if (reference.empty() || mismatches < fewest_mismatches) {
            reference = rendered;
            fewest_mismatches = mismatches;
        }
    }
    bool relabelled_everywhere = true;
    for (std::size_t view = 0; view < captured.size(); ++view) {
        // Passing the fixed colours allows relabelling of the others only, so a wrong fixed colour
        // still counts as a mismatch.
        const Comparison result = compare_images(captured[view], reference[view], &facts.fixed_colours);
        if (result.mismatches == 0) {
            continue;
        }
        relabelled_everywhere = false;
        const int index = static_cast<int>(view);
        const std::string shown = save_picture(evidence, view_label(index) + "-window", captured[view]);
        const std::string expected = save_picture(evidence, view_label(index) + "-exported", reference[view]);
        const std::string diff =
            save_picture(evidence, view_label(index) + "-diff",
                         diff_image(captured[view], reference[view], &facts.fixed_colours));
        ADD_FAILURE() << facts.name << " " << view_label(index) << " differs from export_views' rendering in "
                      << result.mismatches << " pixels; the first at (" << result.first_x << ", "
                      << result.first_y << ") is " << describe(result.first_actual) << " in the window and "
                      << describe(result.first_expected) << " in the rendering (random colours relabelled)\n"
                      << "  window:   " << shown << "\n  exported: " << expected << "\n  diff:     " << diff;
    }
    // Reached without an exact seed match. Agreement after relabelling is a pass, so this prints a
    // note instead of failing.
    if (relabelled_everywhere) {
        std::cout << "note: no seed from " << seed_low << " to " << seed_high
                  << " reproduced the random colours of " << facts.name
                  << "; the views match with the random colours relabelled\n";
    }
}

class WindowedProgramRun : public testing::TestWithParam<RunCase> {};

TEST_P(WindowedProgramRun, ShowsEachViewUntilAKeyPressOrCloseRequestThenEnds)
{
    const ProgramFacts &facts = *GetParam().facts;
    ASSERT_NE(GetParam().path, nullptr) << facts.name << " is not listed in programs/programs.txt";
    const std::string scratch = test_folder(scratch_folder);
    const std::string evidence = test_folder(evidence_folder);
    std::string error;

    // Declared before run, so it is destroyed after it and the display outlives the program's run.
    XServer server;
    ASSERT_TRUE(server.start(scratch + "/xvfb.log", error)) << error;
    WindowedRun run(server, facts.name, GetParam().path, scratch + "/program.log");
    ASSERT_TRUE(run.launch_and_find_window(WINDOW_TIME_LIMIT, error)) << error;
    EXPECT_EQ(run.window_state().width, 800);
    EXPECT_EQ(run.window_state().height, 600);

    std::vector<Image> views;
    // The key whose press ended the previous wait. It is handed to send_ignored_input() once the
    // next view is up, so that its release is tested as input that must not end that view.
    const char *held_key = nullptr;
    std::string last_input = "shown without any input";
    for (int view = 0; view < facts.view_count; ++view) {
        Image shown;
        // Later views are given the previous picture to be told apart from. The first has none, so
        // it gets a null pointer.
        if (!run.wait_for_settled_view(view == 0 ? nullptr : &views.back(), VIEW_TIME_LIMIT, shown, error)) {
            const std::string path = shown.pixels.empty()
                                         ? std::string("(no capture)")
                                         : save_picture(evidence, view_label(view) + "-window", shown);
            FAIL() << view_label(view) << " of " << facts.view_count << ", " << last_input << ": " << error
                   << "\n  window: " << path;
        }
        views.push_back(shown);

        run.send_ignored_input(held_key);
        held_key = nullptr;
        Image after;
        // No earlier picture is passed, because here the view is expected to stay the same; the
        // exact comparison below decides.
        ASSERT_TRUE(run.wait_for_settled_view(nullptr, VIEW_TIME_LIMIT, after, error))
            << "after pointer movement, clicks and key releases in " << view_label(view) << ": " << error;
        if (!(after == shown)) {
            FAIL() << facts.name << " moved on from " << view_label(view)
                   << " without a key press or close request\n  before: "
                   << save_picture(evidence, view_label(view) + "-window", shown) << "\n  after:  "
                   << save_picture(evidence, view_label(view) + "-after-ignored-input", after);
        }

        // Input is sent only after the view has proved stable, so the next picture can be put down
        // to this key press or close request.
        if (advance_for_view(GetParam().first, view) == Advance::key_press) {
            run.press_key("space");
            held_key = "space";
            last_input = "after the key press that ended the wait of " + view_label(view);
        } else {
            run.request_close();
            last_input = "after the close request that ended the wait of " + view_label(view);
        }
    }
    ASSERT_TRUE(run.process().wait_ended(EXIT_TIME_LIMIT))
        << facts.name << " still runs " << EXIT_TIME_LIMIT << " s after the wait of its last view ("
        << view_label(facts.view_count - 1) << ") was answered";
    EXPECT_TRUE(WIFEXITED(run.process().status()) && WEXITSTATUS(run.process().status()) == 0)
        << facts.name << " ended with " << run.process().describe_status() << "\n"
        << run.program_messages();

    // The pixel checks wait until the program has ended and views is complete, as some also read
    // views[0]. Failures are added without stopping, so a single run reports the bad views
    // together.
    for (int view = 0; view < facts.view_count; ++view) {
        Findings findings;
        facts.check_view(views, view, findings);
        if (!findings.empty()) {
            ADD_FAILURE() << facts.name << " " << view_label(view) << ":\n"
                          << findings.text() << "  window: "
                          << save_picture(evidence, view_label(view) + "-window", views[view]);
        }
    }

    // Comes last because it may start export_views several times, once for each second in which
    // the program could have taken its seed.
    expect_views_match_exported(facts, views, run.seed_low(), run.seed_high(), scratch, evidence);
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowedProgramRun, testing::ValuesIn(run_cases()), case_name);

} // namespace
