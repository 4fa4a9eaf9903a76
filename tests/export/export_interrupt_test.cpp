// export_views as a user interrupts it and as a script redirects it: a termination signal at any
// moment of an export leaves complete files only, a signal ignored by whoever started it stays
// ignored, and standard output that cannot be written is an error.
#include "run_export.h"
#include "support/image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace {

// The export of every flip of tetragrid_tiling writes 89 files (84 flips, 3 views, the SVG and the
// summary) and names each on standard output as soon as it is complete.
constexpr std::size_t EXPORT_FILES = 89;
constexpr double EXPORT_TIME_LIMIT = 60;

const std::vector<std::string> EVERY_FLIP = {EXPORT_VIEWS_PATH, "--seed", "1", "--every-flip", "--out"};

std::string error_path(const std::string &folder)
{
    return folder + "/stderr";
}

bool unnamed_files_supported(const std::string &folder)
{
    const int descriptor = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (descriptor < 0) {
        return false;
    }
    close(descriptor);
    return true;
}

// One export of every flip into out, its file list read from a pipe as it is reported and its
// standard error kept in a file of folder.
struct ReportingExport {
    ChildProcess child;
    int reported = -1; // the read end of standard output
    std::string lines;
    std::string error_path;

    bool start(const std::string &folder, const std::string &out, const std::vector<int> &ignored = {})
    {
        int pipe_ends[2];
        if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
            return false;
        }
        error_path = ::error_path(folder);
        const int error = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::vector<std::string> argv = EVERY_FLIP;
        argv.insert(argv.end(), {out, "tetragrid_tiling"});
        std::string failure;
        const bool started = child.start(
            argv, child_environment({}), ChildStreams{.input = -1, .output = pipe_ends[1], .error = error},
            failure, ChildSetup{.working_folder = {}, .file_size_limit = -1, .ignored_signals = ignored});
        close(pipe_ends[1]);
        close(error);
        reported = pipe_ends[0];
        EXPECT_TRUE(started) << failure;
        return started;
    }

    // Waits until the export has named at least count files (or ended); one read may bring several.
    std::size_t wait_for_files(std::size_t count)
    {
        const double deadline = now_seconds() + EXPORT_TIME_LIMIT;
        while (files_named() < count && now_seconds() < deadline) {
            const std::size_t before = lines.size();
            read_at_least(reported, lines, before + 1, deadline - now_seconds());
            if (lines.size() == before) {
                break; // the stream ended
            }
        }
        return files_named();
    }

    std::size_t files_named() const
    {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
    }

    ~ReportingExport()
    {
        child.stop(2.0);
        if (reported >= 0) {
            close(reported);
        }
    }
};

// Every file the export left in out is whole and under its own name.
void expect_only_complete_files(const std::string &out)
{
    if (!std::filesystem::exists(out)) {
        return;
    }
    for (const std::string &name : folder_names(out)) {
        EXPECT_NE(name[0], '.') << "temporary file left: " << name;
        if (name.ends_with(".png")) {
            Image picture;
            std::string error;
            EXPECT_TRUE(read_png(out + "/" + name, picture, error)) << name << ": " << error;
        }
    }
}

// The signal comes after the k-th file is reported, for k from 0 (while the first view is drawn) to
// well before the end, so it falls while a picture is drawn, encoded or linked in; the signals take
// turns over the moments, so together they cover them all at a quarter of the cost. The export still
// has at least MARGIN_FILES files to write then; if it outruns the signal all the same (a test
// process starved by a busy machine), that run is repeated rather than judged.
TEST(ExportInterrupted, SignalAtAnyMomentLeavesOnlyCompleteFiles)
{
    const std::string probe = test_folder(EXPORT_TEST_WORK_DIR, "probe");
    std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    // SIGQUIT would dump a core per run.
    const rlimit no_core{.rlim_cur = 0, .rlim_max = 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
    // SIGKILL leaves nothing only where files are written unnamed (see atomic_output.h).
    if (unnamed_files_supported(probe)) {
        signals.push_back(SIGKILL);
    }
    constexpr std::size_t MARGIN_FILES = 10;
    constexpr std::size_t RUNS_PER_SIGNAL = 4;
    constexpr int ATTEMPTS = 3;
    const std::size_t runs = RUNS_PER_SIGNAL * signals.size();
    for (std::size_t run = 0; run < runs; ++run) {
        const int signal_number = signals[run % signals.size()];
        const std::size_t after_files = (EXPORT_FILES - MARGIN_FILES) * run / (runs - 1);
        SCOPED_TRACE(std::string(strsignal(signal_number)) + " after " + std::to_string(after_files) +
                     " files");
        for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
            const std::string folder = test_folder(EXPORT_TEST_WORK_DIR, "interrupted");
            const std::string out = folder + "/out";
            ReportingExport exporting;
            ASSERT_TRUE(exporting.start(folder, out));
            ASSERT_GE(exporting.wait_for_files(after_files), after_files) << read_file(exporting.error_path);
            kill(exporting.child.pid(), signal_number);
            ASSERT_TRUE(exporting.child.wait_ended(EXPORT_TIME_LIMIT));
            const int status = exporting.child.status();
            const bool outran = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                                exporting.wait_for_files(EXPORT_FILES) == EXPORT_FILES;
            if (!outran || attempt + 1 == ATTEMPTS) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
                    << exporting.child.describe_status() << ": " << read_file(exporting.error_path);
                expect_only_complete_files(out);
                break;
            }
        }
    }
}

// A background job of a script starts with SIGINT and SIGQUIT ignored; the terminal's Ctrl-C must not
// end it. The signals are sent once the first file is reported, with the rest still to come.
TEST(ExportInterrupted, IgnoredSignalsStayIgnored)
{
    const std::string folder = test_folder(EXPORT_TEST_WORK_DIR, "ignored");
    const std::string out = folder + "/out";
    ReportingExport exporting;
    ASSERT_TRUE(exporting.start(folder, out, {SIGINT, SIGQUIT}));
    ASSERT_GE(exporting.wait_for_files(1), 1u) << read_file(exporting.error_path);
    kill(exporting.child.pid(), SIGINT);
    kill(exporting.child.pid(), SIGQUIT);
    EXPECT_EQ(exporting.wait_for_files(EXPORT_FILES), EXPORT_FILES);
    ASSERT_TRUE(exporting.child.wait_ended(EXPORT_TIME_LIMIT));
    EXPECT_TRUE(WIFEXITED(exporting.child.status()) && WEXITSTATUS(exporting.child.status()) == 0)
        << exporting.child.describe_status();
    EXPECT_EQ(folder_names(out).size(), EXPORT_FILES);
}

TEST(ExportStandardOutput, FailedWriteIsAnErrorWithOneLine)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"--seed", "1", "tetragrid_tiling"},
        {"--seed", "1", "--final-only", "all"},
    };
    for (const std::vector<std::string> &arguments : cases) {
        SCOPED_TRACE(arguments.back());
        const std::string folder = test_folder(EXPORT_TEST_WORK_DIR, "full");
        std::vector<std::string> with_folder = arguments;
        with_folder.insert(with_folder.begin(), {"--out", folder + "/out"});
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        const int error = open(error_path(folder).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        with_folder.insert(with_folder.begin(), EXPORT_VIEWS_PATH);
        ChildProcess child;
        std::string failure;
        const bool started = child.start(with_folder, child_environment({}),
                                         ChildStreams{.input = -1, .output = full, .error = error}, failure);
        close(full);
        close(error);
        ASSERT_TRUE(started) << failure;
        ASSERT_TRUE(child.wait_ended(EXPORT_TIME_LIMIT));
        EXPECT_TRUE(WIFEXITED(child.status()) && WEXITSTATUS(child.status()) == 1) << child.describe_status();
        EXPECT_EQ(read_file(error_path(folder)),
                  "export_views: cannot write standard output: No space left on device\n");
    }
}

} // namespace
