// The windowed programs under the faults a user's system can throw at them: a signal at any moment
// of start-up, signals ignored from the start, the window destroyed by another client and the X
// server ending under the program. Each program runs in its own Xvfb.
#include "built_programs.h"
#include "support/test_folders.h"
#include "windowed_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double WINDOW_TIME_LIMIT = 60;
constexpr double VIEW_TIME_LIMIT = 60;
constexpr double EXIT_TIME_LIMIT = 30;
// How long an ignored signal is given to act before the program is looked at again.
constexpr double SIGNAL_SETTLE_TIME = 1.0;

const char *signal_name(int signal_number)
{
    return signal_number == SIGINT ? "SIGINT" : signal_number == SIGTERM ? "SIGTERM" : "another signal";
}

std::string view_facts(WindowedRun &run)
{
    return run.process().describe_status() + "\n" + run.program_messages();
}

bool ended_by(ChildProcess &process, int signal_number)
{
    return WIFSIGNALED(process.status()) && WTERMSIG(process.status()) == signal_number;
}

// The environment entries that preload the signal raiser; a sanitizer runtime must then allow a
// library ahead of it.
std::vector<std::string> raising_environment(int signal_number)
{
    std::string asan_options = "ASAN_OPTIONS=";
    for (const std::string &entry : child_environment({})) {
        if (entry.starts_with("ASAN_OPTIONS=")) {
            asan_options = entry + ":";
        }
    }
    return {std::string("LD_PRELOAD=") + RAISE_AT_HANDLER_INSTALL_PATH,
            std::string("RAISE_AT_HANDLER_INSTALL=") + (signal_number == SIGINT ? "INT" : "TERM"),
            asan_options + "verify_asan_link_order=0"};
}

// A program that ignores a signal neither ends nor moves on when it arrives: after it the program
// still runs and still shows the view it showed.
void expect_view_kept(WindowedRun &run, const Image &shown, const std::string &what)
{
    sleep_seconds(SIGNAL_SETTLE_TIME);
    ASSERT_FALSE(run.process().ended()) << what << ": the program ended (" << view_facts(run) << ")";
    Image after;
    std::string error;
    ASSERT_TRUE(run.wait_for_settled_view(nullptr, VIEW_TIME_LIMIT, after, error)) << what << ": " << error;
    EXPECT_TRUE(after == shown) << what << ": the program moved on to another view";
}

struct StartUpCase {
    const char *program;
    int signal_number; // raised when SDL installs its handler for it
    bool ignored;      // ignored from the start, so the signal must be discarded
};

void PrintTo(const StartUpCase &c, std::ostream *out)
{
    *out << c.program << ", " << signal_name(c.signal_number) << (c.ignored ? " ignored" : "");
}

class SignalAtStartUp : public testing::TestWithParam<StartUpCase> {};

// The signal arrives at the worst moment: right when SDL has put its handler in place, which turns
// it into a quit event. It must act as it would without SDL: end the program, or be discarded when
// the program was started with it ignored.
TEST_P(SignalAtStartUp, ActsAsWithoutSdl)
{
    const StartUpCase &c = GetParam();
    const std::string scratch = test_folder(scratch_folder);
    std::string error;
    XServer server;
    ASSERT_TRUE(server.start(scratch + "/xvfb.log", error)) << error;
    WindowedRun run(server, c.program, program_path(c.program), scratch + "/program.log");
    ChildSetup setup;
    if (c.ignored) {
        setup.ignored_signals = {c.signal_number};
    }
    const bool shown =
        run.launch_and_find_window(WINDOW_TIME_LIMIT, error, raising_environment(c.signal_number), setup);
    if (!c.ignored) {
        ASSERT_TRUE(run.process().wait_ended(shown ? EXIT_TIME_LIMIT : 0.0))
            << c.program << " runs on after " << signal_name(c.signal_number) << " at start-up";
        EXPECT_TRUE(ended_by(run.process(), c.signal_number))
            << c.program << " ended with " << view_facts(run) << ", not by " << signal_name(c.signal_number);
        return;
    }
    ASSERT_TRUE(shown) << error;
    Image view;
    ASSERT_TRUE(run.wait_for_settled_view(nullptr, VIEW_TIME_LIMIT, view, error)) << error;
    expect_view_kept(run, view, std::string("the ignored ") + signal_name(c.signal_number) + " at start-up");
}

INSTANTIATE_TEST_SUITE_P(Programs, SignalAtStartUp,
                         testing::Values(StartUpCase{"tetragrid_tiling", SIGINT, false},
                                         StartUpCase{"tetragrid_tiling", SIGTERM, false},
                                         StartUpCase{"pentagrid_index_map", SIGINT, false},
                                         StartUpCase{"tetragrid_tiling", SIGINT, true},
                                         StartUpCase{"decagrid_tiling", SIGTERM, true}));

struct InheritedCase {
    std::vector<int> ignored; // from the start
    int sent;                 // while the first view is shown
};

void PrintTo(const InheritedCase &c, std::ostream *out)
{
    *out << signal_name(c.sent) << " with";
    for (const int s : c.ignored) {
        *out << " " << signal_name(s);
    }
    *out << (c.ignored.empty() ? " nothing" : "") << " ignored";
}

class InheritedSignalDisposition : public testing::TestWithParam<InheritedCase> {};

// A signal that was ignored when the program started stays ignored; one that was not ends it.
TEST_P(InheritedSignalDisposition, IsKept)
{
    const InheritedCase &c = GetParam();
    const std::string scratch = test_folder(scratch_folder);
    std::string error;
    XServer server;
    ASSERT_TRUE(server.start(scratch + "/xvfb.log", error)) << error;
    WindowedRun run(server, "tetragrid_tiling", program_path("tetragrid_tiling"), scratch + "/program.log");
    ChildSetup setup;
    setup.ignored_signals = c.ignored;
    ASSERT_TRUE(run.launch_and_find_window(WINDOW_TIME_LIMIT, error, {}, setup)) << error;
    Image view;
    ASSERT_TRUE(run.wait_for_settled_view(nullptr, VIEW_TIME_LIMIT, view, error)) << error;

    kill(run.process().pid(), c.sent);
    bool ignored = false;
    for (const int s : c.ignored) {
        ignored = ignored || s == c.sent;
    }
    if (ignored) {
        expect_view_kept(run, view, std::string("the ignored ") + signal_name(c.sent));
        return;
    }
    ASSERT_TRUE(run.process().wait_ended(EXIT_TIME_LIMIT))
        << "the program runs on after " << signal_name(c.sent);
    EXPECT_TRUE(ended_by(run.process(), c.sent)) << "ended with " << view_facts(run);
}

INSTANTIATE_TEST_SUITE_P(Signals, InheritedSignalDisposition,
                         testing::Values(InheritedCase{{SIGINT}, SIGINT}, InheritedCase{{SIGTERM}, SIGTERM},
                                         InheritedCase{{SIGINT, SIGTERM}, SIGTERM},
                                         InheritedCase{{SIGINT}, SIGTERM}, InheritedCase{{SIGTERM}, SIGINT},
                                         InheritedCase{{}, SIGINT}, InheritedCase{{}, SIGTERM}));

struct WindowFaultCase {
    const char *program;
    int view;          // the view (0 for the first) during whose wait the fault comes
    int server_signal; // 0: another client destroys the window; else Xvfb ends by this signal
};

void PrintTo(const WindowFaultCase &c, std::ostream *out)
{
    *out << c.program << ", view " << c.view + 1 << ", "
         << (c.server_signal == 0 ? std::string("window destroyed")
                                  : std::string("X server ended by ") + strsignal(c.server_signal));
}

class WindowSystemFault : public testing::TestWithParam<WindowFaultCase> {};

// Without its window the program can show nothing more: it ends with status 0 and no message, as
// after a close request of its last view. Without its X server it says so in one line naming
// itself and ends with status 1.
TEST_P(WindowSystemFault, EndsTheProgramCleanly)
{
    const WindowFaultCase &c = GetParam();
    const std::string scratch = test_folder(scratch_folder);
    std::string error;
    XServer server;
    ASSERT_TRUE(server.start(scratch + "/xvfb.log", error)) << error;
    WindowedRun run(server, c.program, program_path(c.program), scratch + "/program.log");
    ASSERT_TRUE(run.launch_and_find_window(WINDOW_TIME_LIMIT, error)) << error;
    Image previous;
    for (int view = 0; view <= c.view; ++view) {
        Image shown;
        ASSERT_TRUE(run.wait_for_settled_view(view == 0 ? nullptr : &previous, VIEW_TIME_LIMIT, shown, error))
            << "view " << view + 1 << ": " << error;
        previous = shown;
        if (view < c.view) {
            run.press_key("space");
            key_event(server.display(), "space", false);
        }
    }

    std::string expected_messages;
    int expected_status = 0;
    if (c.server_signal == 0) {
        run.destroy_window();
    } else {
        expected_messages =
            std::string(c.program) + ": lost the connection to the X server " + server.name() + "\n";
        expected_status = 1;
        server.end_server(c.server_signal);
    }
    ASSERT_TRUE(run.process().wait_ended(EXIT_TIME_LIMIT)) << c.program << " runs on";
    EXPECT_TRUE(WIFEXITED(run.process().status()) && WEXITSTATUS(run.process().status()) == expected_status)
        << c.program << " ended with " << view_facts(run);
    EXPECT_EQ(read_file(scratch + "/program.log"), expected_messages);
}

INSTANTIATE_TEST_SUITE_P(DestroyedWindow, WindowSystemFault,
                         testing::Values(WindowFaultCase{"tetragrid_tiling", 0, 0},
                                         WindowFaultCase{"tetragrid_tiling", 2, 0},
                                         WindowFaultCase{"decagrid_tiling_offsets", 1, 0},
                                         WindowFaultCase{"pentagrid_index_map", 0, 0}));

INSTANTIATE_TEST_SUITE_P(XServerEnd, WindowSystemFault,
                         testing::Values(WindowFaultCase{"tetragrid_tiling", 0, SIGTERM},
                                         WindowFaultCase{"decagrid_tiling", 1, SIGKILL},
                                         WindowFaultCase{"pentagrid_tiling", 2, SIGTERM},
                                         WindowFaultCase{"pentagrid_index_map", 0, SIGKILL}));

} // namespace
