/*
 * Starts a program in a child process under chosen limits, follows it to its end and collects its
 * output. launch() does the work for both kinds of start: it forks, applies the ChildSetup in the
 * child, executes the program, and learns through a close-on-exec pipe whether that worked. After
 * that, ended(), wait() and stop() share child, reaped and wait_status; a child is reaped exactly
 * once, and its pid must not be signalled afterwards. run_to_end wraps the whole sequence for
 * callers that only want the result, and the clock and reading helpers at the end serve the
 * polling loops.
 */
#include "support/process.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

extern char **environ;

// Copies the test's environment without its display settings and without the variables that extra
// sets anew, then appends extra. A child that needs a display or a video driver must therefore get
// it through extra.
std::vector<std::string> child_environment(const std::vector<std::string> &extra)
{
    const auto named_in_extra = [&extra](const std::string &text) {
        for (const std::string &entry : extra) {
            const std::size_t equals = entry.find('=');
            // The comparison includes the equals sign, so "PATH=/bin" replaces PATH but leaves a
            // variable such as PATH_INFO alone. An entry without one replaces nothing.
            if (equals != std::string::npos && text.starts_with(entry.substr(0, equals + 1))) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> result;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.starts_with("DISPLAY=") || text.starts_with("SDL_VIDEODRIVER=") ||
            text.starts_with("XAUTHORITY=") || named_in_extra(text)) {
            continue;
        }
        result.push_back(text);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

namespace {

// The pointers borrow the strings' own storage, so the vector passed in must outlive the result
// and stay unchanged. The closing null is how execve finds the end of the list.
std::vector<char *> c_strings(const std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (const std::string &text : strings) {
        result.push_back(const_cast<char *>(text.c_str()));
    }
    result.push_back(nullptr);
    return result;
}

// In the child, after fork: die with the test, then become the program. Only async-signal-safe
// calls from here on.
[[noreturn]] void become(char *const *argv, char *const *environment, pid_t parent, int error_pipe)
{
    // The kernel sends this signal when the thread that forked ends, so a child must be started
    // from a thread that outlives it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no signal will come. The child has then been
    // given a new parent, which this comparison detects.
    if (getppid() != parent) {
        _exit(127);
    }
    execve(argv[0], argv, environment);
    // execve returns only on failure. On success the pipe closes by itself and these lines never
    // run.
    const int code = errno;
    [[maybe_unused]] ssize_t written = write(error_pipe, &code, sizeof code);
    _exit(127);
}

#if defined(__x86_64__)
#define SECCOMP_ARCHITECTURE AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define SECCOMP_ARCHITECTURE AUDIT_ARCH_AARCH64
#endif

// A seccomp filter under which open and openat with O_TMPFILE fail with EOPNOTSUPP, as they do on a
// file system without unnamed files; every other call goes through. False where it cannot be set.
bool refuse_unnamed_files()
{
#ifndef SECCOMP_ARCHITECTURE
    // The caller sends errno to the parent, so it needs a value here as well.
    errno = ENOSYS;
    return false;
#else
#ifdef __NR_open
    constexpr unsigned OPEN_CALL = __NR_open;
#else
    constexpr unsigned OPEN_CALL = 0xffffffff; // no such call here: never matches
#endif
    // O_TMPFILE contains the O_DIRECTORY bit. Testing for the whole value would also refuse the
    // plain opening of a directory, so only the remaining bit is checked.
    constexpr unsigned TMPFILE_BIT = O_TMPFILE & ~O_DIRECTORY;
    constexpr unsigned ARGS = offsetof(seccomp_data, args);
    // Each argument takes 8 bytes while the filter loads 4 at a time. On a little-endian machine
    // the low half comes first, and the flags fit into it: argument 2 lies at ARGS + 16.
    constexpr auto low_half_of = [](unsigned argument) { return ARGS + 8 * argument; };
    // Jump offsets count the instructions skipped after the jump.
    sock_filter program[] = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SECCOMP_ARCHITECTURE, 1, 0),
        /* 2 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /* 3 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
        /* 5 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, OPEN_CALL, 2, 5),
        /* 6 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_half_of(2)), // openat's flags
        /* 7 */ BPF_STMT(BPF_JMP | BPF_JA, 1),
        /* 8 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_half_of(1)), // open's flags
        /* 9 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, TMPFILE_BIT, 0, 1),
        /* 10 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        /* 11 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // Traced by instruction number: openat with O_TMPFILE runs 0, 1, 3, 4, 6, 7, 9, 10 and is
    // refused; without the flag it goes from 9 to 11. A call such as read runs 0, 1, 3, 4, 5, 11.
    // Inserting an instruction means recounting every jump that crosses it.
    const sock_fprog filter = {.len = static_cast<unsigned short>(sizeof program / sizeof program[0]),
                               .filter = program};
    // Without privileges the kernel accepts a filter only once no_new_privs is set, hence the
    // order. Both settings survive execve and so reach the program.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
#endif
}

// A tmpfs of bytes on folder, seen by this process and its children only.
bool mount_small_file_system(const char *folder, long bytes)
{
    char options[64];
    std::snprintf(options, sizeof options, "size=%ld", bytes);
    // The order matters: the process first gets its own mount namespace, then marks every mount in
    // it private so that nothing spreads back to the system, and only then mounts the tmpfs. The
    // chain stops at the first failure, leaving its errno for the caller.
    return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", folder, "tmpfs", 0, options) == 0;
}

// A negative value means no limit is wanted and counts as success. The hard limit is lowered along
// with the soft one, so an unprivileged program cannot raise it again.
bool set_limit(int resource, long bytes)
{
    const rlimit limit{.rlim_cur = static_cast<rlim_t>(bytes), .rlim_max = static_cast<rlim_t>(bytes)};
    return bytes < 0 || setrlimit(resource, &limit) == 0;
}

// The exec failure travels back through a close-on-exec pipe: an empty read means exec worked.
bool exec_succeeded(int error_pipe, const std::string &program, std::string &error)
{
    int code = 0;
    ssize_t got;
    // Blocks until the child either writes an error code or drops its last write end through exec
    // or exit. A signal arriving meanwhile only restarts the read.
    do {
        got = read(error_pipe, &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    close(error_pipe);
    if (got == static_cast<ssize_t>(sizeof code)) {
        error = "cannot run " + program + ": " + std::strerror(code);
        return false;
    }
    return true;
}

} // namespace

// Ensures that no child outlives its object. This may block for the two-second grace period, but
// returns at once when the child has already been reaped or was never started.
ChildProcess::~ChildProcess()
{
    stop(2.0);
}

bool ChildProcess::start(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                         const ChildStreams &streams, std::string &error, const ChildSetup &setup)
{
    return launch(argv, environment, &streams, setup, nullptr, error);
}

// On success terminal receives the controlling side of the pseudo-terminal, which the caller must
// close. The child has the other side as its standard input, output and error.
bool ChildProcess::start_in_terminal(const std::vector<std::string> &argv,
                                     const std::vector<std::string> &environment, int &terminal,
                                     std::string &error, const ChildSetup &setup)
{
    return launch(argv, environment, nullptr, setup, &terminal, error);
}

bool small_file_systems_possible()
{
    // Mounting takes CAP_SYS_ADMIN; a child that tries without it would only fail to start.
    if (geteuid() != 0) {
        return false;
    }
    // The attempt is made in a throwaway child, so the test process keeps its own mount namespace.
    // Even root may be refused, for example inside a container.
    const pid_t child = fork();
    if (child == 0) {
        _exit(unshare(CLONE_NEWNS) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ChildProcess::launch(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                          const ChildStreams *streams, const ChildSetup &setup, int *terminal,
                          std::string &error)
{
    // Both lists are built before the fork, so the child has no need to allocate memory for them.
    std::vector<char *> args = c_strings(argv);
    std::vector<char *> env = c_strings(environment);
    int error_pipe[2];
    if (pipe2(error_pipe, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // Taken before the fork, so the child has a value to compare getppid() with even if the parent
    // dies at once.
    const pid_t parent = getpid();
    child = terminal != nullptr ? forkpty(terminal, nullptr, nullptr, nullptr) : fork();
    if (child < 0) {
        error = std::string(terminal != nullptr ? "forkpty: " : "fork: ") + std::strerror(errno);
        close(error_pipe[0]);
        close(error_pipe[1]);
        return false;
    }
    if (child == 0) {
        close(error_pipe[0]);
        if (streams != nullptr) {
            const int wanted[3] = {streams->input, streams->output, streams->error};
            for (int fd = 0; fd < 3; ++fd) {
                // The copy made by dup2 does not inherit close-on-exec, so files opened with that
                // flag still reach the program as descriptors 0 to 2. A negative entry leaves the
                // inherited stream in place.
                if (wanted[fd] >= 0 && dup2(wanted[fd], fd) < 0) {
                    _exit(127);
                }
            }
        }
        // Relative paths in argv[0] and small_file_system resolve from this folder, since both are
        // used after the change. A failure here writes nothing to the pipe and shows up as exit
        // status 126.
        if (!setup.working_folder.empty() && chdir(setup.working_folder.c_str()) != 0) {
            _exit(126);
        }
        if (setup.file_size_limit >= 0) {
            const rlimit limit{.rlim_cur = static_cast<rlim_t>(setup.file_size_limit),
                               .rlim_max = static_cast<rlim_t>(setup.file_size_limit)};
            if (!setup.keep_file_size_signal) {
                // By default, passing the limit raises SIGXFSZ, which kills the process. Once it
                // is ignored, the write fails with EFBIG instead, and the program can handle that.
                signal(SIGXFSZ, SIG_IGN);
            }
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        for (const int signal_number : setup.ignored_signals) {
            // An ignored signal stays ignored across execve, whereas a handler would be reset.
            signal(signal_number, SIG_IGN);
        }
        // A failed set-up travels back as the exec failure does, so start() names it.
        const auto fail = [&error_pipe](int code) {
            [[maybe_unused]] ssize_t written = write(error_pipe[1], &code, sizeof code);
            _exit(127);
        };
        if (!setup.small_file_system.empty() &&
            !mount_small_file_system(setup.small_file_system.c_str(), setup.small_file_system_bytes)) {
            fail(errno);
        }
        if (setup.no_unnamed_files && !refuse_unnamed_files()) {
            fail(errno);
        }
        // These limits come last, so the set-up steps above are not themselves held to them.
        if (!set_limit(RLIMIT_STACK, setup.stack_limit) || !set_limit(RLIMIT_AS, setup.address_space_limit)) {
            fail(errno);
        }
        become(args.data(), env.data(), parent, error_pipe[1]);
    }
    reaped = false;
    // The parent must drop its own write end first, or the read in exec_succeeded would never see
    // the end of the pipe.
    close(error_pipe[1]);
    if (terminal != nullptr) {
        // Keeps the terminal out of programs started later, which would otherwise hold it open
        // after this object's user has closed it.
        fcntl(*terminal, F_SETFD, FD_CLOEXEC);
    }
    // When this returns false the failed child has not been reaped yet; the next ended(), wait()
    // or stop() collects it.
    return exec_succeeded(error_pipe[0], argv[0], error);
}

bool ChildProcess::ended()
{
    // A child that was never started counts as ended. Once reaped, waitpid must not be called
    // again, because the pid may by then belong to another process.
    if (child < 0 || reaped) {
        return true;
    }
    const pid_t got = waitpid(child, &wait_status, WNOHANG);
    if (got == child) {
        reaped = true;
    }
    return reaped;
}

bool ChildProcess::wait()
{
    if (child < 0) {
        return false;
    }
    while (!reaped) {
        const pid_t got = waitpid(child, &wait_status, 0);
        if (got == child) {
            reaped = true;
        } else if (got < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool ChildProcess::wait_ended(double seconds)
{
    const double deadline = now_seconds() + seconds;
    while (!ended()) {
        // The check comes after ended(), so even a wait of zero seconds looks at the child once.
        if (now_seconds() > deadline) {
            return false;
        }
        sleep_seconds(0.005);
    }
    return true;
}

std::string ChildProcess::describe_status() const
{
    // Reports only what an earlier call has collected: a process that has exited still reads as
    // running until ended(), wait() or stop() reaps it.
    if (!reaped) {
        return "still running";
    }
    if (WIFEXITED(wait_status)) {
        return "exit status " + std::to_string(WEXITSTATUS(wait_status));
    }
    if (WIFSIGNALED(wait_status)) {
        return "killed by signal " + std::to_string(WTERMSIG(wait_status)) + " (" +
               strsignal(WTERMSIG(wait_status)) + ")";
    }
    return "wait status " + std::to_string(wait_status);
}

void ChildProcess::stop(double seconds)
{
    // This guard also covers child < 0, where kill(-1) would signal every process the test is
    // allowed to reach.
    if (ended()) {
        return;
    }
    kill(child, SIGTERM);
    if (!wait_ended(seconds)) {
        kill(child, SIGKILL);
        // SIGKILL can be neither caught nor ignored, so this wait needs no time limit.
        waitpid(child, &wait_status, 0);
        reaped = true;
    }
}

bool ChildProcess::cpu_ticks(long long &ticks, char &state) const
{
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces; the fields after it are plain.
    const std::size_t close_paren = text.rfind(')');
    if (close_paren == std::string::npos) {
        return false;
    }
    std::istringstream fields(text.substr(close_paren + 1));
    std::string field;
    fields >> state;
    // After the state: ppid, pgrp, session, tty_nr, tpgid, flags, minflt, cminflt, majflt, cmajflt,
    // then utime and stime.
    for (int skip = 0; skip < 10; ++skip) {
        fields >> field;
    }
    long long user = 0;
    long long system = 0;
    fields >> user >> system;
    ticks = user + system;
    // A read that fails at any field leaves the stream in a failed state, so this one test covers
    // them all. The sum is in clock ticks, not seconds.
    return static_cast<bool>(fields);
}

FinishedRun run_to_end(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                       const std::string &folder, double seconds, const ChildSetup &setup)
{
    FinishedRun run;
    const std::string out_path = folder + "/stdout";
    const std::string err_path = folder + "/stderr";
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0) {
        run.error = "cannot create " + out_path + " or " + err_path + ": " + std::strerror(errno);
    } else {
        // The child lives in this inner scope, so its destructor has ended it before the output
        // files are read below.
        ChildProcess child;
        if (child.start(argv, environment, ChildStreams{.input = -1, .output = out, .error = err}, run.error,
                        setup)) {
            if (!child.wait_ended(seconds)) {
                run.error = argv[0] + " did not end within " + std::to_string(seconds) + " s";
                child.stop(2.0);
            } else if (WIFEXITED(child.status())) {
                run.status = WEXITSTATUS(child.status());
            }
        }
    }
    for (const int fd : {out, err}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    return run;
}

double now_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void sleep_seconds(double seconds)
{
    timespec pause{};
    // The whole seconds are split off because tv_nsec must stay below one billion: 1.25 becomes 1
    // s and 250000000 ns.
    pause.tv_sec = static_cast<time_t>(seconds);
    pause.tv_nsec = static_cast<long>((seconds - static_cast<double>(pause.tv_sec)) * 1e9);
    // nanosleep writes the time still left back into pause, so an interrupted sleep resumes rather
    // than starting over.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

bool read_at_least(int fd, std::string &text, std::size_t length, double seconds)
{
    const double deadline = now_seconds() + seconds;
    // length counts everything in text, including what it held on entry, and not just the newly
    // read bytes.
    while (text.size() < length) {
        const double left = deadline - now_seconds();
        if (left <= 0) {
            return false;
        }
        pollfd waiting{.fd = fd, .events = POLLIN, .revents = 0};
        // The added millisecond rounds up: with 0.4 ms left the cast gives 0, and poll would
        // return at once and spin until the deadline.
        const int ready = poll(&waiting, 1, static_cast<int>(left * 1000) + 1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            // End of stream; a pseudo-terminal reports EIO once the child side is closed.
            return true;
        }
        // A read takes whatever is there, up to 4096 bytes, so text may grow beyond length.
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

std::string read_file(const std::string &path)
{
    // A file that cannot be opened yields an empty string, just as an empty file does.
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
