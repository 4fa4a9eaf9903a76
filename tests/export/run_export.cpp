#include "run_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr double EXPORT_TIME_LIMIT = 60;

} // namespace

ExportRun run_export(const std::vector<std::string> &arguments, const ChildSetup &setup)
{
    const std::string capture = make_work_folder("capture");
    std::vector<std::string> argv = {EXPORT_VIEWS_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const FinishedRun run = run_to_end(argv, child_environment({}), capture, EXPORT_TIME_LIMIT, setup);
    std::filesystem::remove_all(capture);
    EXPECT_EQ(run.error, "");
    return ExportRun{.status = run.status, .out = run.out, .err = run.err};
}

std::string make_work_folder(const std::string &label)
{
    const std::filesystem::path base = std::filesystem::path(EXPORT_TEST_WORK_DIR);
    std::filesystem::create_directories(base);
    std::string pattern = (base / (label + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}
