#include "support/test_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

std::string current_test_folder(const char *base, bool create)
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::replace(name.begin(), name.end(), '/', '_');
    const std::filesystem::path folder = std::filesystem::path(base) / name;
    // What an earlier run left there would pass for this run's evidence.
    std::filesystem::remove_all(folder);
    if (create) {
        std::filesystem::create_directories(folder);
    }
    return folder.string();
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

std::string save_picture(const std::string &folder, const std::string &file, const Image &image)
{
    const std::string path = folder + "/" + file + ".png";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::string error;
    if (!write_png(path, image, error)) {
        return "(not saved: " + error + ")";
    }
    return path;
}
