// Per-test folders in the build tree: scratch files of the runs, and evidence of failed checks.
#pragma once

#include "support/image.h"

#include <string>
#include <vector>

// <base>/<suite>.<test> for the test that is running, emptied of an earlier run's files, and
// created if create is set.
std::string current_test_folder(const char *base, bool create = true);

// The names in folder, hidden ones included (no dot entries), sorted.
std::vector<std::string> folder_names(const std::string &folder);

// Writes the picture as <folder>/<file>.png, creating the folder when missing, and returns the
// path (or why the picture could not be written).
std::string save_picture(const std::string &folder, const std::string &file, const Image &image);
