// The two real programs as processes: pentagrid_index_table's output and wait, and how
// pentagrid_index_map ends on a signal or when it cannot open the display.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using namespace std::chrono_literals;

struct Child {
    pid_t pid = -1;
    int input = -1;  // write end of its standard input, or -1 when that is /dev/null
    int output = -1; // read end of its standard output
    int errors = -1; // read end of its standard error
};

// The environment of this process with SDL_VIDEODRIVER replaced by video_driver.
std::vector<std::string> child_environment(const char *video_driver)
{
    std::vector<std::string> entries;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "SDL_VIDEODRIVER=", 16) != 0) {
            entries.emplace_back(*entry);
        }
    }
    entries.push_back(std::string("SDL_VIDEODRIVER=") + video_driver);
    return entries;
}

Child spawn(const char *path, bool open_input, const char *video_driver = "dummy")
{
    int in[2] = {-1, -1};
    int out[2];
    int err[2];
    if ((open_input && pipe2(in, O_CLOEXEC) != 0) || pipe2(out, O_CLOEXEC) != 0 ||
        pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (open_input) {
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    std::vector<std::string> entries = child_environment(video_driver);
    std::vector<char *> env;
    for (std::string &entry : entries) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);
    char *argv[] = {const_cast<char *>(path), nullptr};

    Child child;
    const int status = posix_spawn(&child.pid, path, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (open_input) {
        close(in[0]);
    }
    close(out[1]);
    close(err[1]);
    if (status != 0) {
        ADD_FAILURE() << "posix_spawn " << path << ": " << std::strerror(status);
        return {};
    }
    child.input = in[1];
    child.output = out[0];
    child.errors = err[0];
    return child;
}

// Reads until end of file or until the deadline; returns what arrived.
std::string read_all(int fd, std::chrono::milliseconds limit = 20s)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            return text;
        }
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// Reads exactly size bytes or until the deadline.
std::string read_exactly(int fd, std::size_t size, std::chrono::milliseconds limit = 20s)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    while (text.size() < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, size - text.size()));
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// The wait status once the child has ended, or -1 if it is still running at the deadline.
int wait_for_exit(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return status;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
}

// Ends a child a test gave up on, so that no process outlives the test.
void reap(Child &child)
{
    if (child.pid > 0 && wait_for_exit(child.pid, 0ms) == -1) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, nullptr, 0);
    }
    for (int fd : {child.input, child.output, child.errors}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    child = {};
}

struct ProcessTimes {
    char state = 0;  // R running or runnable, S sleeping, ...
    long ticks = -1; // user plus system time in clock ticks, -1 if unreadable
};

ProcessTimes process_times(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return {};
    }
    char line[1024] = {};
    const bool read_ok = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    const char *after_name = read_ok ? std::strrchr(line, ')') : nullptr;
    if (after_name == nullptr) {
        return {};
    }
    // Fields after the name: state, then ten more, then utime and stime (fields 14 and 15).
    ProcessTimes times;
    long skipped = 0;
    long user = 0;
    long system = 0;
    if (std::sscanf(after_name + 1, " %c %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld", &times.state,
                    &skipped, &skipped, &skipped, &skipped, &skipped, &skipped, &skipped, &skipped, &skipped,
                    &skipped, &user, &system) != 13) {
        return {};
    }
    times.ticks = user + system;
    return times;
}

// True once the child has used no processor time for 300 ms and sleeps: it has drawn and sits in its
// wait. A child that is only starved of the processor stays runnable and does not count.
bool wait_until_idle(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    long last = process_times(pid).ticks;
    int quiet_polls = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        const ProcessTimes now = process_times(pid);
        if (now.ticks < 0) {
            return false;
        }
        quiet_polls = now.ticks == last && now.state == 'S' ? quiet_polls + 1 : 0;
        last = now.ticks;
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
    Child child = spawn(PENTAGRID_INDEX_TABLE_PATH, false);
    ASSERT_GT(child.pid, 0);
    const std::string output = read_all(child.output);
    const std::string errors = read_all(child.errors, 1s);
    const int status = wait_for_exit(child.pid, 10s);
    reap(child);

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
    ASSERT_NE(status, -1) << "still running at end of input";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(IndexTableProgram, WaitsForOneCharacterAfterTheTable)
{
    Child child = spawn(PENTAGRID_INDEX_TABLE_PATH, true);
    ASSERT_GT(child.pid, 0);
    // The table is all written before the wait, even into a pipe.
    const std::string output = read_exactly(child.output, 2u * 101 * 101);
    EXPECT_EQ(output.size(), 2u * 101 * 101);
    std::this_thread::sleep_for(300ms);
    const bool still_waiting = wait_for_exit(child.pid, 0ms) == -1;
    EXPECT_TRUE(still_waiting) << "ended without reading a character";
    int status = 0;
    if (still_waiting) {
        ASSERT_EQ(write(child.input, "\n", 1), 1);
        status = wait_for_exit(child.pid, 10s);
    }
    const std::string rest = read_all(child.output, 1s);
    reap(child);
    ASSERT_NE(status, -1) << "still running after the character";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(rest, "") << "written after the wait";
}

// SDL turns these two signals into quit events; the program restores their default action, so a
// signal ends it at once instead of ending its wait.
TEST(IndexMapProgram, SigintAndSigtermEndItWhileItWaits)
{
    for (int signal_number : {SIGINT, SIGTERM}) {
        Child child = spawn(PENTAGRID_INDEX_MAP_PATH, false);
        ASSERT_GT(child.pid, 0);
        const bool idle = wait_until_idle(child.pid, 60s);
        const bool running = wait_for_exit(child.pid, 0ms) == -1;
        if (!idle || !running) {
            reap(child);
            FAIL() << "signal " << signal_number << ": "
                   << (running ? "never reached its wait" : "ended by itself");
        }
        ASSERT_EQ(kill(child.pid, signal_number), 0);
        const int status = wait_for_exit(child.pid, 2s);
        const std::string errors = read_all(child.errors, 1s);
        reap(child);
        ASSERT_NE(status, -1) << "signal " << signal_number << " did not end it within 2 s";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
            << "signal " << signal_number << ": wait status " << status << "; stderr: " << errors;
    }
}

TEST(IndexMapProgram, ReportsADisplayThatCannotBeOpenedAndExitsWithOne)
{
    Child child = spawn(PENTAGRID_INDEX_MAP_PATH, false, "no_such_driver");
    ASSERT_GT(child.pid, 0);
    const std::string errors = read_all(child.errors);
    const std::string output = read_all(child.output, 1s);
    const int status = wait_for_exit(child.pid, 10s);
    reap(child);
    ASSERT_NE(status, -1) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status << "; stderr: " << errors;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string prefix = "pentagrid_index_map: cannot open the display: ";
    EXPECT_EQ(errors.rfind(prefix, 0), 0u) << errors;
    EXPECT_GT(errors.size(), prefix.size() + 1) << "SDL's reason is missing: " << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "not exactly one line: " << errors;
    EXPECT_EQ(output, "");
}

} // namespace
