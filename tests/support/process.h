// Child processes of the tests: the programs under test, the export tool and the X server. Every
// child is killed when the test process dies (PR_SET_PDEATHSIG) and when its ChildProcess goes out of
// scope, so no path of a test leaves a stray process behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The test's own environment without any display setting, plus the given NAME=value entries, each
// in place of the test's own entry of that name.
// The shared test main selects SDL's dummy driver for in-process tests; a program under test must
// find its display only where a test puts it.
std::vector<std::string> child_environment(const std::vector<std::string> &extra);

// Where the child's standard streams go; -1 keeps the test's own.
struct ChildStreams {
    int input = -1;
    int output = -1;
    int error = -1;
};

// What the child sets up for itself before it becomes the program.
struct ChildSetup {
    std::string working_folder; // empty: the test's own
    long file_size_limit = -1;  // RLIMIT_FSIZE in bytes, -1 for none; SIGXFSZ is ignored so writes fail
    bool keep_file_size_signal = false; // leave SIGXFSZ as it is: the program must handle it itself
    std::vector<int> ignored_signals{}; // ignored from the start, as a script's background job inherits them
    long address_space_limit = -1;      // RLIMIT_AS in bytes, -1 for none: allocations and threads fail
    long stack_limit = -1;              // RLIMIT_STACK in bytes (a new thread's stack size), -1 for none
    // Opening a file unnamed (O_TMPFILE) fails, as on a file system without unnamed files.
    bool no_unnamed_files = false;
    // A folder (relative to working_folder) on a tmpfs of this many bytes, in a mount namespace of the
    // child's own; needs root (start fails with the reason otherwise) and vanishes with the child.
    std::string small_file_system{};
    long small_file_system_bytes = 0;
};

// Whether this process may give a child a small file system of its own (ChildSetup).
bool small_file_systems_possible();

class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess();

    // Both return false and fill error when the child cannot be started.
    bool start(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
               const ChildStreams &streams, std::string &error, const ChildSetup &setup = {});
    // Standard input, output and error on a new pseudo-terminal; terminal is its controlling side.
    bool start_in_terminal(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                           int &terminal, std::string &error, const ChildSetup &setup = {});

    pid_t pid() const
    {
        return child;
    }
    // Reaps the child if it has ended; true once it has.
    bool ended();
    // Waits at most seconds for the child to end.
    bool wait_ended(double seconds);
    // Blocks until the child ends, reaping it at once (for timing a run: no polling delay); false when
    // there is no child.
    bool wait();
    // The wait status, once ended() is true.
    int status() const
    {
        return wait_status;
    }
    // "exit status 0", "killed by signal 11", ...
    std::string describe_status() const;
    // SIGTERM, then SIGKILL when it does not end within seconds; reaps it.
    void stop(double seconds);

    // Clock ticks of CPU time used so far by all threads, and the scheduler state letter, from
    // /proc/<pid>/stat; false when the process is gone.
    bool cpu_ticks(long long &ticks, char &state) const;

  private:
    // fork, or forkpty when terminal is given; the child's streams replaced where streams names them.
    bool launch(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                const ChildStreams *streams, const ChildSetup &setup, int *terminal, std::string &error);

    pid_t child = -1;
    bool reaped = false;
    int wait_status = 0;
};

// A program run to its end with its standard output and error collected.
struct FinishedRun {
    std::string error; // why it could not be started or did not end in time; empty when it ended
    int status = -1;   // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Starts argv, waits at most seconds for it to end (then stops it) and collects its standard output
// and error through files in folder, which must exist.
FinishedRun run_to_end(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                       const std::string &folder, double seconds, const ChildSetup &setup = {});

// Seconds on a monotonic clock.
double now_seconds();
void sleep_seconds(double seconds);

// Reads what is available on fd within seconds, appending to text, until text holds at least
// length bytes, the stream ends or the time runs out. Returns false on time-out.
bool read_at_least(int fd, std::string &text, std::size_t length, double seconds);

std::string read_file(const std::string &path);
