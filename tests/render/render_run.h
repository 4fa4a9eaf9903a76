// Starts multigrid_render as a child process in a folder of its own and collects what it printed.
#pragma once

#include "support/process.h"
#include "support/test_folders.h"

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

struct RenderRun {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs the program with arguments inside folder to its end. A run that outlasts timeout is killed and
// fails the test. (Signals go only at moments the program reports: run_render_until_file,
// interrupt_render.)
RenderRun run_render(const std::vector<std::string> &arguments, const std::string &folder,
                     std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs the program and sends signal_number as soon as folder/file_name exists (the program reports its
// progress through the files it names), so the signal is never timed by a guess.
RenderRun run_render_until_file(const std::vector<std::string> &arguments, const std::string &folder,
                                const std::string &file_name, int signal_number,
                                std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs the program in folder with the child set up as given (limits, no unnamed files, a small file
// system of its own); standard output goes to output_path when one is given (such as /dev/full).
RenderRun run_render_set_up(const std::vector<std::string> &arguments, const std::string &folder,
                            ChildSetup setup, const std::string &output_path = "");

// A run interrupted once its progress bar (standard error on a pseudo-terminal) shows percent or
// more: what it printed, its status, and the seconds from the signal to its end.
struct InterruptedRun {
    RenderRun run;
    bool signalled = false; // the progress reached percent and the signal was sent
    double seconds_to_end = 0;
};
InterruptedRun interrupt_render(const std::vector<std::string> &arguments, const std::string &folder,
                                int signal_number, int percent, ChildSetup setup = {});
