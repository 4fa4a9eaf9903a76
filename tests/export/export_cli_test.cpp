// The command-line manners of export_views: usage errors, write failures, and what they leave behind.
#include "run_export.h"
#include "support/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// Counts newlines, so an unfinished last line does not count: a result of 1 needs a line that is
// properly ended.
int line_count(const std::string &text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(ExportCommandLine, UsageErrorsExitTwoWithOneLineAndWriteNothing)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // A seed must be a plain number that fits 32 bits without a sign: 4294967296 is 2^32, one past
    // the largest. A minus sign and a leading blank, both of which strtoul accepts, are refused
    // too.
    const Case cases[] = {
        {{"hexagrid_tiling"}, "unknown program 'hexagrid_tiling'"},
        {{"--colour", "all"}, "unknown option '--colour'"},
        {{"all", "-x"}, "unknown option '-x'"},
        {{"--seed", "-1", "all"}, "bad seed"},
        {{"--seed", "12x", "all"}, "bad seed"},
        {{"--seed", " 12", "all"}, "bad seed"},
        {{"--seed", "", "all"}, "bad seed"},
        {{"--seed", "4294967296", "all"}, "bad seed"},
        {{"--seed", "99999999999999999999999", "all"}, "bad seed"},
        {{"all", "--seed"}, "missing value after '--seed'"},
        {{"all", "--out"}, "missing output folder after '--out'"},
        {{}, "no program named"},
        {{"tetragrid_tiling", "decagrid_tiling"}, "more than one program named: 'decagrid_tiling'"},
        {{"pentagrid_index_table"}, "console program"},
        {{"--every-flip", "--final-only", "all"}, "--every-flip and --final-only exclude each other"},
    };
    for (const Case &c : cases) {
        const std::string folder = test_folder(EXPORT_TEST_WORK_DIR, "usage");
        const std::string out = folder + "/out";
        // The output folder comes first, so a case that breaks off after its own --out or --seed
        // still does so at the very end. The fresh folder is also the working folder, so anything
        // written to a relative path there would be found by the check that closes the loop.
        std::vector<std::string> arguments = {"--out", out};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ExportRun run = run_export(arguments, ChildSetup{.working_folder = folder});
        std::string shown;
        for (const std::string &argument : c.arguments) {
            // The brackets keep an empty argument and a leading blank visible: [--seed] [] [all].
            shown += " [" + argument + "]";
        }
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << shown << ": " << run.err;
        // rfind with position 0 can only match at the start, so a result of 0 means that the text
        // begins with the prefix.
        EXPECT_EQ(run.err.rfind("export_views: ", 0), 0u) << shown << ": " << run.err;
        EXPECT_EQ(line_count(run.err), 1) << shown << ": " << run.err;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(folder_names(folder), std::vector<std::string>{})
            << shown << ": the output folder was made";
    }
}

TEST(ExportCommandLine, HelpShowsUsageAndExamples)
{
    const ExportRun run = run_export({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: export_views [--seed N] [--out DIR]", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("Examples:"), std::string::npos);
    EXPECT_NE(run.out.find("decagrid_tiling_offsets"), std::string::npos);
    EXPECT_EQ(run.err, "");
    // Help asked for after a program name gives the same text as help alone.
    EXPECT_EQ(run_export({"tetragrid_tiling", "-h"}).out, run.out);
    // As the other tools do: the name and the version, nothing exported.
    const ExportRun version = run_export({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("export_views ", 0), 0u) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
    EXPECT_EQ(version.err, "");
}

TEST(ExportCommandLine, UnusableOutputFolderExitsOne)
{
    const std::string folder = test_folder(EXPORT_TEST_WORK_DIR, "unusable");
    const std::string plain_file = folder + "/plain_file";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the export starts.
    std::ofstream(plain_file) << "not a folder\n";
    struct Case {
        std::string out;
        std::string message;
    };
    // The name is taken by a plain file, the parent does not exist, or the parent is a plain file.
    // The messages end in the system's texts for ENOTDIR and ENOENT. A missing parent must not be
    // created: the listing after the loop shows plain_file alone.
    const Case cases[] = {
        {plain_file, "cannot write " + plain_file + ": Not a directory"},
        {folder + "/missing/out", "cannot write " + folder + "/missing/out: No such file or directory"},
        {plain_file + "/out", "cannot write " + plain_file + "/out: Not a directory"},
    };
    for (const Case &c : cases) {
        const ExportRun run = run_export({"--seed", "1", "--out", c.out, "tetragrid_tiling"});
        EXPECT_EQ(run.status, 1) << c.out;
        EXPECT_EQ(run.err, "export_views: " + c.message + "\n") << c.out;
    }
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{"plain_file"});
    EXPECT_EQ(read_file(plain_file), "not a folder\n");
}

// A file that cannot be finished is never left behind, neither under its name nor as a temporary.
TEST(ExportWriteFailure, FileTooLargeLeavesNothingBehind)
{
    const std::string out = test_folder(EXPORT_TEST_WORK_DIR, "too-large");
    // 1000 bytes is less than the first picture needs, so the first file already fails. Going past
    // the limit raises SIGXFSZ, whose default action ends the process; the exit status 1 checked
    // below requires the write to fail with EFBIG instead.
    const ExportRun run = run_export({"--seed", "1", "--out", out, "tetragrid_tiling"},
                                     ChildSetup{.working_folder = "", .file_size_limit = 1000});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "export_views: cannot write " + out + "/tetragrid_tiling-view1.png: File too large\n");
    EXPECT_EQ(folder_names(out), std::vector<std::string>{});
}

// decagrid_tiling's two views pack into about 50 kB each, its SVG takes about 290 kB: a limit between
// them stops the export at the SVG, after both pictures are complete.
TEST(ExportWriteFailure, FailureMidwayKeepsOnlyTheFinishedFiles)
{
    const std::string out = test_folder(EXPORT_TEST_WORK_DIR, "midway");
    const ExportRun run = run_export({"--seed", "1", "--out", out, "decagrid_tiling"},
                                     ChildSetup{.working_folder = "", .file_size_limit = 150000});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "export_views: cannot write " + out + "/decagrid_tiling.svg: File too large\n");
    // The list must match exactly, so neither a partial SVG nor a temporary file may remain.
    ASSERT_EQ(folder_names(out),
              (std::vector<std::string>{"decagrid_tiling-view1.png", "decagrid_tiling-view2.png"}));
    for (const std::string &name : folder_names(out)) {
        Image picture;
        std::string error;
        EXPECT_TRUE(read_png(out + "/" + name, picture, error)) << error;
    }
}

} // namespace
