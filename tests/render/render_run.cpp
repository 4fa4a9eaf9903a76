#include "render_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

std::string fresh_folder(const std::string &name)
{
    std::string folder = std::string(RENDER_TEST_WORK_DIR) + "/" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<std::string> folder_names(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_text(const std::string &path)
{
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

namespace {

// Runs the program; sends signal_number once ready() says so (polled between waits).
RenderRun run_render_signalled(const std::vector<std::string> &arguments, const std::string &folder,
                               std::chrono::milliseconds timeout, int signal_number,
                               const std::function<bool(std::chrono::steady_clock::duration)> &ready)
{
    // The program's output goes beside the folder, never into it.
    std::string out_path = folder + ".stdout";
    std::string err_path = folder + ".stderr";
    pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char *> argv;
        std::string program = MULTIGRID_RENDER_PATH;
        argv.push_back(program.data());
        std::vector<std::string> copies = arguments;
        for (std::string &argument : copies) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    auto start = std::chrono::steady_clock::now();
    bool signalled = signal_number == 0;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        auto elapsed = std::chrono::steady_clock::now() - start;
        if (!signalled && ready(elapsed)) {
            kill(child, signal_number);
            signalled = true;
        }
        if (elapsed > timeout) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "multigrid_render outlasted its time-out";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    RenderRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_text(out_path);
    run.err = read_text(err_path);
    return run;
}

} // namespace

RenderRun run_render(const std::vector<std::string> &arguments, const std::string &folder,
                     std::chrono::milliseconds timeout, int signal_number, std::chrono::milliseconds delay)
{
    return run_render_signalled(
        arguments, folder, timeout, signal_number,
        [delay](std::chrono::steady_clock::duration elapsed) { return elapsed >= delay; });
}

RenderRun run_render_until_file(const std::vector<std::string> &arguments, const std::string &folder,
                                const std::string &file_name, int signal_number,
                                std::chrono::milliseconds timeout)
{
    std::string path = folder + "/" + file_name;
    return run_render_signalled(
        arguments, folder, timeout, signal_number,
        [&path](std::chrono::steady_clock::duration) { return std::filesystem::exists(path); });
}
