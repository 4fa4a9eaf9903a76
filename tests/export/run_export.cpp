/*
 * Starts the exporter with the given arguments, waits for it and returns its status and both
 * output streams.
 */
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
    const std::string capture = test_folder(EXPORT_TEST_WORK_DIR, "capture");
    std::vector<std::string> argv = {EXPORT_VIEWS_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const FinishedRun run = run_to_end(argv, child_environment({}), capture, EXPORT_TIME_LIMIT, setup);
    // A run error fails the calling test without ending it, so the caller still gets a result.
    EXPECT_EQ(run.error, "");
    return ExportRun{.status = run.status, .out = run.out, .err = run.err};
}
