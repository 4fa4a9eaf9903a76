// export_views as a user interrupts it and as a script redirects it: a termination signal at any
// moment of an export leaves complete files only, a signal ignored by whoever started it stays
// ignored, and standard output that cannot be written is an error.
#include "run_export.h"
#include "support/image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>

namespace {

// Starts export_views with standard output and error on the given descriptors and the signals in
// ignored ignored, as a shell does for a background job.
pid_t start_export(const std::vector<std::string> &arguments, int output, int error,
                   const std::vector<int> &ignored = {})
{
    std::vector<std::string> copies = arguments;
    copies.insert(copies.begin(), EXPORT_VIEWS_PATH);
    std::vector<char *> argv;
    for (std::string &argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(output, 1);
        dup2(error, 2);
        for (int signal_number : ignored) {
            std::signal(signal_number, SIG_IGN);
        }
        unsetenv("SDL_VIDEODRIVER");
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

int open_for_writing(const std::string &path)
{
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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

// The export of every flip of tetragrid_tiling writes 89 files (84 flips, 3 views, the SVG and the
// summary) in about 1.4 s; the signals are spread over its first 0.8 s, where it draws, encodes and
// names files.
TEST(ExportInterrupted, SignalAtAnyMomentLeavesOnlyCompleteFiles)
{
    const std::string probe = make_work_folder("probe");
    std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP};
    // SIGKILL leaves nothing only where files are written unnamed (see atomic_output.h).
    if (unnamed_files_supported(probe)) {
        signals.push_back(SIGKILL);
    }
    std::filesystem::remove_all(probe);
    constexpr int RUNS_PER_SIGNAL = 8;
    constexpr int SPREAD_US = 800000;
    for (const int signal_number : signals) {
        for (int run = 0; run < RUNS_PER_SIGNAL; ++run) {
            const int delay_us = SPREAD_US * run / RUNS_PER_SIGNAL + 7919 * run % 50000;
            SCOPED_TRACE(std::string(strsignal(signal_number)) + " after " + std::to_string(delay_us) +
                         " us");
            const std::string folder = make_work_folder("interrupted");
            const std::string out = folder + "/out";
            const int output = open_for_writing(folder + "/stdout");
            const pid_t child = start_export(
                {"--seed", "1", "--every-flip", "--out", out, "tetragrid_tiling"}, output, output);
            close(output);
            usleep(static_cast<useconds_t>(delay_us));
            kill(child, signal_number);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
                << "status " << status << ": " << read_file(folder + "/stdout");
            if (std::filesystem::exists(out)) {
                for (const std::string &name : folder_entries(out)) {
                    EXPECT_NE(name[0], '.') << "temporary file left: " << name;
                    Image picture;
                    std::string error;
                    if (name.ends_with(".png")) {
                        EXPECT_TRUE(read_png(out + "/" + name, picture, error)) << name << ": " << error;
                    }
                }
            }
            std::filesystem::remove_all(folder);
        }
    }
}

// A background job of a script starts with SIGINT and SIGQUIT ignored; the terminal's Ctrl-C must not
// end it. The signals are sent once files are being written.
TEST(ExportInterrupted, IgnoredSignalsStayIgnored)
{
    const std::string folder = make_work_folder("ignored");
    const std::string out = folder + "/out";
    const int output = open_for_writing(folder + "/stdout");
    const pid_t child = start_export({"--seed", "1", "--every-flip", "--out", out, "tetragrid_tiling"},
                                     output, output, {SIGINT, SIGQUIT});
    close(output);
    for (int wait = 0; wait < 3000 && read_file(folder + "/stdout").empty(); ++wait) {
        usleep(1000);
    }
    kill(child, SIGINT);
    kill(child, SIGQUIT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(folder_entries(out).size(), 89u); // 84 flips, 3 views, the SVG and the summary
    std::filesystem::remove_all(folder);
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
        const std::string folder = make_work_folder("full");
        std::vector<std::string> with_folder = arguments;
        with_folder.insert(with_folder.begin(), {"--out", folder + "/out"});
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        const int error = open_for_writing(folder + "/stderr");
        const pid_t child = start_export(with_folder, full, error);
        close(full);
        close(error);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        EXPECT_EQ(read_file(folder + "/stderr"),
                  "export_views: cannot write standard output: No space left on device\n");
        std::filesystem::remove_all(folder);
    }
}

} // namespace
