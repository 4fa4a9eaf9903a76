/*
 * Each run forks the renderer through ChildProcess, polls it until it ends, and turns its wait
 * status into one number. The three run_render variants share run_render_child, which sends the
 * output to files and reads them back once the child is gone, so a full pipe can never stall it.
 * interrupt_render instead gives the child a pseudo-terminal and reads it while the child runs,
 * because the progress shown there decides when to send the signal. Time-outs and failed starts
 * are recorded as non-fatal test failures, so callers still get a result back.
 */
#include "render_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::vector<std::string> render_argv(const std::vector<std::string> &arguments)
{
    // The program path goes first because ChildProcess executes argv[0] as it stands, with no
    // search through PATH.
    std::vector<std::string> argv = {MULTIGRID_RENDER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// The last percentage the progress bar shows in text ("[####....]  37%"), or -1.
int last_percent(const std::string &text)
{
    const std::size_t sign = text.rfind('%');
    if (sign == std::string::npos) {
        return -1;
    }
    std::size_t start = sign;
    // Walks back over the digits before the sign: in "]  37%" it stops at the space, leaving "37".
    // A sign with no digit before it leaves start == sign.
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') {
        --start;
    }
    return start == sign ? -1 : std::stoi(text.substr(start, sign - start));
}

// Runs the program in folder, set up as given, to its end; sends signal_number once ready() says so,
// looking every 5 ms while it runs. Standard output goes to output_path when one is given (and is then
// not read back), standard error always to a file of the run's own.
RenderRun run_render_child(const std::vector<std::string> &arguments, const std::string &folder,
                           ChildSetup setup, const std::string &output_path,
                           std::chrono::milliseconds timeout, int signal_number,
                           const std::function<bool()> &ready)
{
    // The program's output goes into a folder of its own, never into the one it runs in.
    const std::string streams = test_folder(RENDER_TEST_WORK_DIR, "streams");
    const std::string out_path = output_path.empty() ? streams + "/stdout" : output_path;
    const std::string err_path = streams + "/stderr";
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The folder argument replaces any working folder the caller put into setup.
    setup.working_folder = folder;
    RenderRun run;
    ChildProcess child;
    std::string error;
    if (out < 0 || err < 0) {
        ADD_FAILURE() << "cannot create " << out_path << " or " << err_path;
    } else if (!child.start(render_argv(arguments), child_environment({}),
                            ChildStreams{.input = -1, .output = out, .error = err}, error, setup)) {
        ADD_FAILURE() << error;
    } else {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // Signal number 0 means that none is wanted: the run counts as signalled from the start
        // and ready() is never called.
        bool signalled = signal_number == 0;
        while (!child.ended()) {
            if (!signalled && ready()) {
                // ended() has just returned false, so the child is not yet reaped and its pid
                // cannot have passed to another process.
                kill(child.pid(), signal_number);
                signalled = true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "multigrid_render outlasted its time-out";
                child.stop(2.0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const int status = child.status();
        // Follows the shell's convention: exit(3) gives 3, death by SIGINT (2) gives 130. When the
        // start failed, this is skipped and status stays -1.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    for (const int fd : {out, err}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    run.out = output_path.empty() ? read_file(out_path) : "";
    run.err = read_file(err_path);
    return run;
}

} // namespace

RenderRun run_render(const std::vector<std::string> &arguments, const std::string &folder,
                     std::chrono::milliseconds timeout)
{
    return run_render_child(arguments, folder, {}, "", timeout, 0, [] { return false; });
}

RenderRun run_render_until_file(const std::vector<std::string> &arguments, const std::string &folder,
                                const std::string &file_name, int signal_number,
                                std::chrono::milliseconds timeout)
{
    const std::string path = folder + "/" + file_name;
    // The lambda may hold path by reference because run_render_child returns before path goes out
    // of scope.
    return run_render_child(arguments, folder, {}, "", timeout, signal_number,
                            [&path] { return std::filesystem::exists(path); });
}

RenderRun run_render_set_up(const std::vector<std::string> &arguments, const std::string &folder,
                            ChildSetup setup, const std::string &output_path)
{
    return run_render_child(arguments, folder, std::move(setup), output_path, std::chrono::seconds(60), 0,
                            [] { return false; });
}

InterruptedRun interrupt_render(const std::vector<std::string> &arguments, const std::string &folder,
                                int signal_number, int percent, ChildSetup setup)
{
    InterruptedRun result;
    setup.working_folder = folder;
    ChildProcess child;
    int terminal = -1;
    std::string error;
    if (!child.start_in_terminal(render_argv(arguments), child_environment({}), terminal, error, setup)) {
        ADD_FAILURE() << error;
        return result;
    }
    std::string text;
    constexpr double TIME_OUT = 120;
    // One deadline covers both loops below, so the wait after the signal gets only what the wait
    // for the progress left over.
    const double deadline = now_seconds() + TIME_OUT;
    // What the program reports decides the moment, never a clock.
    while (!child.ended() && now_seconds() < deadline) {
        // Asking for one byte more than text holds waits up to 10 ms for new output, which also
        // paces the loop.
        read_at_least(terminal, text, text.size() + 1, 0.01);
        if (last_percent(text) >= percent) {
            kill(child.pid(), signal_number);
            result.signalled = true;
            break;
        }
    }
    const double signalled_at = now_seconds();
    // Reading goes on after the signal, since a child blocked on a full terminal buffer could not
    // end. The shorter 1 ms wait keeps the measured time fine-grained.
    while (!child.ended() && now_seconds() < deadline) {
        read_at_least(terminal, text, text.size() + 1, 0.001);
    }
    result.seconds_to_end = now_seconds() - signalled_at;
    if (!child.ended()) {
        ADD_FAILURE() << "multigrid_render outlasted its time-out";
        child.stop(2.0);
    }
    // No text reaches SIZE_MAX, so this drains what is left until the terminal reports its end or
    // 50 ms pass.
    read_at_least(terminal, text, SIZE_MAX, 0.05);
    close(terminal);
    const int status = child.status();
    result.run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The terminal carries standard output and standard error as one stream, so both land in err
    // and out stays empty.
    result.run.err = text;
    return result;
}
