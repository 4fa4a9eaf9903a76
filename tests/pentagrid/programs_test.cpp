// The two real programs as processes: pentagrid_index_table's output and wait, and how
// pentagrid_index_map ends on a signal or when it cannot open the display.
#include "support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace {

// A program under test with its standard output and error on pipes; the process is stopped when this
// goes out of scope, so no path of a test leaves it running.
class PipedChild {
  public:
    PipedChild() = default;
    PipedChild(const PipedChild &) = delete;
    PipedChild &operator=(const PipedChild &) = delete;
    ~PipedChild()
    {
        for (const int fd : {input, output, errors}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    // Standard input on a pipe the test writes to when open_input is set, else on /dev/null; SDL's
    // video driver is video_driver. False, with error filled, when it cannot be started.
    bool start(const char *path, bool open_input, const char *video_driver, std::string &error)
    {
        int in[2] = {-1, -1};
        int out[2] = {-1, -1};
        int err[2] = {-1, -1};
        const bool opened = (open_input ? pipe2(in, O_CLOEXEC) == 0
                                        : (in[0] = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0) &&
                            pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0;
        if (!opened) {
            error = std::string("standard streams: ") + std::strerror(errno);
        }
        const bool started =
            opened &&
            process.start({path}, child_environment({std::string("SDL_VIDEODRIVER=") + video_driver}),
                          ChildStreams{.input = in[0], .output = out[1], .error = err[1]}, error);
        // The child holds its own copies now; the test keeps the other ends.
        for (const int fd : {in[0], out[1], err[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        input = in[1];
        output = out[0];
        errors = err[0];
        return started;
    }

    ChildProcess process;
    int input = -1;  // write end of its standard input, or -1 when that is /dev/null
    int output = -1; // read end of its standard output
    int errors = -1; // read end of its standard error
};

// What arrives on fd until its end, or until seconds have passed.
std::string read_to_end(int fd, double seconds = 20)
{
    std::string text;
    read_at_least(fd, text, std::string::npos, seconds);
    return text;
}

// True once the child has used no processor time for 300 ms and sleeps: it has drawn and sits in its
// wait. A child that is only starved of the processor stays runnable and does not count.
bool wait_until_idle(const ChildProcess &process, double seconds)
{
    const double deadline = now_seconds() + seconds;
    long long last = -1;
    char state = '?';
    process.cpu_ticks(last, state);
    int quiet_polls = 0;
    while (now_seconds() < deadline) {
        sleep_seconds(0.05);
        long long ticks = 0;
        if (!process.cpu_ticks(ticks, state)) {
            return false;
        }
        quiet_polls = ticks == last && state == 'S' ? quiet_polls + 1 : 0;
        last = ticks;
        if (quiet_polls >= 6) {
            return true;
        }
    }
    return false;
}

std::string group_of(const std::string &numbers, int group)
{
    return numbers.substr(static_cast<std::size_t>(group) * 202, 202);
}

TEST(IndexTableProgram, WritesTheWholeTableAndEndsAtEndOfInput)
{
    PipedChild child;
    std::string error;
    ASSERT_TRUE(child.start(PENTAGRID_INDEX_TABLE_PATH, false, "dummy", error)) << error;
    const std::string output = read_to_end(child.output);
    const std::string errors = read_to_end(child.errors, 1);
    const bool ended = child.process.wait_ended(10);

    ASSERT_EQ(output.size(), 2u * 101 * 101);
    EXPECT_EQ(output.substr(0, 40), "3 3 3 3 3 3 2 2 2 2 2 4 4 4 4 4 3 3 2 2 ");
    EXPECT_EQ(group_of(output, 0).substr(202 - 20), "2 2 2 2 2 1 2 3 3 3 ");
    EXPECT_EQ(group_of(output, 100).substr(202 - 20), "3 3 3 3 3 3 3 3 4 3 ");
    // Every number is one digit from 1 to 4 followed by one space: no newline anywhere, a space last.
    for (std::size_t i = 0; i < output.size(); i += 2) {
        ASSERT_TRUE(output[i] >= '1' && output[i] <= '4') << "character " << i << ": '" << output[i] << "'";
        ASSERT_EQ(output[i + 1], ' ') << "character " << i + 1;
    }
    EXPECT_EQ(errors, "");
    ASSERT_TRUE(ended) << "still running at end of input";
    ASSERT_TRUE(WIFEXITED(child.process.status())) << child.process.describe_status();
    EXPECT_EQ(WEXITSTATUS(child.process.status()), 0);
}

TEST(IndexTableProgram, WaitsForOneCharacterAfterTheTable)
{
    PipedChild child;
    std::string error;
    ASSERT_TRUE(child.start(PENTAGRID_INDEX_TABLE_PATH, true, "dummy", error)) << error;
    // The table is all written before the wait, even into a pipe.
    std::string output;
    read_at_least(child.output, output, 2u * 101 * 101, 20);
    EXPECT_EQ(output.size(), 2u * 101 * 101);
    sleep_seconds(0.3);
    const bool still_waiting = !child.process.ended();
    EXPECT_TRUE(still_waiting) << "ended (" << child.process.describe_status()
                               << ") without reading a character";
    bool ended = true;
    if (still_waiting) {
        ASSERT_EQ(write(child.input, "\n", 1), 1);
        ended = child.process.wait_ended(10);
    }
    const std::string rest = read_to_end(child.output, 1);
    ASSERT_TRUE(ended) << "still running after the character";
    ASSERT_TRUE(WIFEXITED(child.process.status())) << child.process.describe_status();
    EXPECT_EQ(WEXITSTATUS(child.process.status()), 0);
    EXPECT_EQ(rest, "") << "written after the wait";
}

// SDL turns these two signals into quit events; the program restores their default action, so a
// signal ends it at once instead of ending its wait.
TEST(IndexMapProgram, SigintAndSigtermEndItWhileItWaits)
{
    for (int signal_number : {SIGINT, SIGTERM}) {
        PipedChild child;
        std::string error;
        ASSERT_TRUE(child.start(PENTAGRID_INDEX_MAP_PATH, false, "dummy", error)) << error;
        const bool idle = wait_until_idle(child.process, 60);
        const bool running = !child.process.ended();
        if (!idle || !running) {
            FAIL() << "signal " << signal_number << ": "
                   << (running ? "never reached its wait"
                               : "ended by itself (" + child.process.describe_status() + ")");
        }
        ASSERT_EQ(kill(child.process.pid(), signal_number), 0);
        const bool ended = child.process.wait_ended(2);
        const std::string errors = read_to_end(child.errors, 1);
        ASSERT_TRUE(ended) << "signal " << signal_number << " did not end it within 2 s";
        const int status = child.process.status();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
            << "signal " << signal_number << ": " << child.process.describe_status()
            << "; stderr: " << errors;
    }
}

TEST(IndexMapProgram, ReportsADisplayThatCannotBeOpenedAndExitsWithOne)
{
    PipedChild child;
    std::string error;
    ASSERT_TRUE(child.start(PENTAGRID_INDEX_MAP_PATH, false, "no_such_driver", error)) << error;
    const std::string errors = read_to_end(child.errors);
    const std::string output = read_to_end(child.output, 1);
    ASSERT_TRUE(child.process.wait_ended(10)) << "still running";
    ASSERT_TRUE(WIFEXITED(child.process.status()))
        << child.process.describe_status() << "; stderr: " << errors;
    EXPECT_EQ(WEXITSTATUS(child.process.status()), 1);
    const std::string prefix = "pentagrid_index_map: cannot open the display: ";
    EXPECT_EQ(errors.rfind(prefix, 0), 0u) << errors;
    EXPECT_GT(errors.size(), prefix.size() + 1) << "SDL's reason is missing: " << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "not exactly one line: " << errors;
    EXPECT_EQ(output, "");
}

} // namespace
