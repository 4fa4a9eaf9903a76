// Runs the export_views executable as a child process and collects what it did.
#pragma once

#include "support/process.h"
#include "support/test_folders.h"

#include <string>
#include <vector>

struct ExportRun {
    int status; // exit status, or -1 when the child did not exit normally or in time
    std::string out;
    std::string err;
};

// Without any display or SDL_VIDEODRIVER in its environment: the program must choose the dummy driver
// itself. At most a minute, which the slowest export in a sanitizer build stays well within.
ExportRun run_export(const std::vector<std::string> &arguments, const ChildSetup &setup = {});
