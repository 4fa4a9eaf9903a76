// Runs the export_views executable as a child process and collects what it did.
#pragma once

#include <string>
#include <vector>

struct ExportRun {
    int status; // exit status, or -1 when the child did not exit normally
    std::string out;
    std::string err;
};

struct RunSettings {
    std::string working_folder; // empty: the test's own
    long file_size_limit = -1;  // RLIMIT_FSIZE in bytes, -1 for none; SIGXFSZ is ignored so writes fail
};

// SDL_VIDEODRIVER is removed from the child's environment: the program must choose the dummy driver
// itself.
ExportRun run_export(const std::vector<std::string> &arguments, const RunSettings &settings = {});

// A new empty folder under the build tree for one test.
std::string make_work_folder(const std::string &label);

// The names in folder, hidden ones included, sorted.
std::vector<std::string> folder_entries(const std::string &folder);

std::string read_text(const std::string &path);
