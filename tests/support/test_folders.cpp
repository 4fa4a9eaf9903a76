#include "support/test_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

// The folders made so far and not yet removed, by the test that made them ("" outside any test).
struct MadeFolders {
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> folders; // test, folder
};

MadeFolders &made_folders()
{
    static MadeFolders made;
    return made;
}

// <Suite>.<Test>, with the slashes of parameterised names made file-name safe.
std::string test_name(const testing::TestInfo &test)
{
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// Removes the folders test made: all of them when it passed, else only the empty ones.
void remove_folders_of(const std::string &test, bool passed)
{
    MadeFolders &made = made_folders();
    const std::lock_guard<std::mutex> guard(made.lock);
    std::erase_if(made.folders, [&](const std::pair<std::string, std::string> &entry) {
        if (entry.first != test) {
            return false;
        }
        std::error_code ignored;
        if (passed || std::filesystem::is_empty(entry.second, ignored)) {
            std::filesystem::remove_all(entry.second, ignored);
        }
        return true;
    });
}

class FolderRemover : public testing::EmptyTestEventListener {
    // The test's fixture, and with it any child writing into its folders, is gone by now.
    void OnTestEnd(const testing::TestInfo &test) override
    {
        remove_folders_of(test_name(test), !test.result()->Failed());
    }
    void OnTestProgramEnd(const testing::UnitTest &unit_test) override
    {
        remove_folders_of("", unit_test.Passed());
    }
};

} // namespace

std::string test_folder(const std::string &base, const std::string &label)
{
    const testing::TestInfo *running = testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = running == nullptr ? "" : test_name(*running);
    std::filesystem::create_directories(base);
    std::string name = test.empty() ? "outside-tests" : test;
    if (!label.empty()) {
        name += "-" + label;
    }
    std::string path = (std::filesystem::path(base) / (name + "-XXXXXX")).string();
    if (mkdtemp(path.data()) == nullptr) {
        std::perror(path.c_str());
        std::abort();
    }
    MadeFolders &made = made_folders();
    const std::lock_guard<std::mutex> guard(made.lock);
    made.folders.emplace_back(test, path);
    return path;
}

void watch_test_folders()
{
    testing::UnitTest::GetInstance()->listeners().Append(new FolderRemover);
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
