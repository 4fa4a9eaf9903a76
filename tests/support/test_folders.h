// Per-test folders in the build tree: scratch files of the runs, and evidence of failed checks.
#pragma once

#include "support/image.h"

#include <string>
#include <vector>

// A new, empty folder of the running test's own: <base>/<Suite>.<Test>[-label]-XXXXXX. The letters
// (mkdtemp's) make it the only folder of that name, whatever else runs beside it: other tests under
// ctest -j, the same test in another build tree or again. When the test ends and has passed, the
// folder goes with everything in it; a failed test's folder stays for a look (an empty one goes too).
// A folder made outside any test goes when the whole program ends without a failure.
std::string test_folder(const std::string &base, const std::string &label = "");

// The name the explorer's tests still call: test_folder(base). Every folder is made now, so create no
// longer matters.
inline std::string current_test_folder(const char *base, [[maybe_unused]] bool create = true)
{
    return test_folder(base);
}

// Removes the folders of a test as test_folder promises; the shared test main installs it.
void watch_test_folders();

// The names in folder, hidden ones included (no dot entries), sorted.
std::vector<std::string> folder_names(const std::string &folder);

// Writes the picture as <folder>/<file>.png, creating the folder when missing, and returns the
// path (or why the picture could not be written).
std::string save_picture(const std::string &folder, const std::string &file, const Image &image);
