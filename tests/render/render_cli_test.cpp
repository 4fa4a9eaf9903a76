// multigrid_render's manners: each bad input gets one line naming it, status 2 and no file; help,
// version, unwritable outputs, --strict on a singular grid and interruption.
#include "render_run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct BadInput {
    std::vector<std::string> arguments;
    std::string named; // the message must contain it
};

void expect_one_line(const std::string &err)
{
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.rfind("multigrid_render: ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST(RenderCommandLine, RefusesEveryBadInputWithItsMessage)
{
    const std::vector<BadInput> cases = {
        {{"--bogus", "--lines", "3", "-o", "a.png"}, "--bogus"},
        {{"--families", "2", "--lines", "3", "-o", "a.png"}, "--families 2"},
        {{"--families", "257", "--lines", "3", "-o", "a.png"}, "--families 257"},
        {{"--families", "nan", "--lines", "3", "-o", "a.png"}, "nan"},
        {{"--edge", "nan", "--lines", "3", "-o", "a.png"}, "--edge nan"},
        {{"--edge", "inf", "--lines", "3", "-o", "a.png"}, "--edge inf"},
        {{"--edge", "0", "--lines", "3", "-o", "a.png"}, "--edge 0"},
        {{"--edge", "-4", "--lines", "3", "-o", "a.png"}, "--edge -4"},
        {{"--offsets", "0.1,inf,0,0,0", "--lines", "3", "-o", "a.png"}, "--offsets inf"},
        {{"--offsets", "0.1,0.2", "--lines", "3", "-o", "a.png"}, "--offsets 0.1,0.2"},
        {{"--directions", "0,10", "--lines", "3", "-o", "a.png"}, "--directions 0,10"},
        {{"--directions", "0,0,72,108,144", "--lines", "3", "-o", "a.png"}, "--directions 0,0,72,108,144"},
        {{"--rotate", "nan", "--lines", "3", "-o", "a.png"}, "--rotate nan"},
        {{"--lines", "0", "-o", "a.png"}, "--lines 0"},
        {{"--lines", "-3", "-o", "a.png"}, "--lines -3"},
        {{"--lines", "2000000", "-o", "a.png"}, "--lines 2000000"},
        {{"--lines", "5000", "-o", "a.png"}, "--lines 5000"}, // wider than 32768 pixels
        {{"--lines", "1500", "--edge", "0.5", "-o", "a.pdf"},
         "--lines 1500: about 22500000 rhombi"}, // beyond the PDF's
        {{"--lines", "abc", "-o", "a.png"}, "abc"},
        {{"--size", "0x100", "-o", "a.png"}, "--size 0x100"},
        {{"--size", "-5x100", "-o", "a.png"}, "--size -5x100"},
        {{"--size", "40000x100", "-o", "a.png"}, "--size 40000x100"},
        {{"--size", "20000x20000", "-o", "a.png"}, "--size 20000x20000"}, // beyond 2^28 pixels
        {{"--size", "10x", "-o", "a.png"}, "--size 10x"},
        {{"--size", "30x30", "--edge", "0.5", "-o", "a.svg", "--centre", "nan,0"}, "--centre nan"},
        {{"--size", "30x30", "--lines", "3", "-o", "a.png"}, "--size given too"},
        {{"--centre", "1,2", "--lines", "3", "-o", "a.png"}, "--centre 1,2"},
        {{"-o", "a.png"}, "--lines L or --size WxH"},
        {{"--lines", "3"}, "--output"},
        {{"--lines", "3", "-o", "a.gif"}, "-o a.gif"},
        {{"--lines", "3", "--cut", "-o", "a.png"}, "--cut"},
        {{"--lines", "3", "--summary", "s.txt", "-o", "a.png"}, "--summary s.txt"},
        {{"--preset", "kite", "--lines", "3", "-o", "a.png"}, "--preset kite"},
        {{"--palette", "neon", "--lines", "3", "-o", "a.png"}, "--palette neon"},
        {{"--colour", "rainbow", "--lines", "3", "-o", "a.png"}, "--colour rainbow"},
        {{"--families", "4", "--colour", "vertex-index", "--lines", "3", "-o", "a.png"},
         "--colour vertex-index"},
        {{"--families", "5", "--directions", "0,10,50,120,150", "--colour", "vertex-index", "--lines", "3",
          "-o", "a.png"},
         "--colour vertex-index"},
        {{"--stroke", "0", "--lines", "3", "-o", "a.png"}, "--stroke 0"},
        {{"--stroke-colour", "red", "--lines", "3", "-o", "a.png"}, "--stroke-colour red"},
        {{"--threads", "-1", "--lines", "3", "-o", "a.png"}, "--threads -1"},
        {{"--random-offsets", "4", "--offsets", "0.1", "--lines", "3", "-o", "a.png"}, "--random-offsets 4"},
        {{"--edge", "25furlong", "--lines", "3", "-o", "a.svg"}, "--edge 25furlong"},
        {{"--edge", "mm", "--lines", "3", "-o", "a.svg"}, "--edge mm"},
        {{"--edge", "0.1mm", "--lines", "3", "-o", "a.svg"}, "--edge 0.1mm"}, // 0.38 pixels at 96 dpi
        {{"--edge", "25mm", "--dpi", "0", "--lines", "3", "-o", "a.svg"}, "--dpi 0"},
        {{"--size", "600x400yd", "-o", "a.svg"}, "--size 600x400yd"},
        {{"--size", "100.5x20", "-o", "a.svg"}, "--size 100.5x20"},
        {{"--size", "9000x400mm", "-o", "a.svg"}, "--size 9000x400mm"}, // 34016 pixels wide
        {{"--lines", "3", "--cut", "wood", "-o", "a.svg"}, "--cut wood"},
        {{"--lines", "3", "--cut", "pieces", "--sheet", "600", "-o", "a.svg"}, "--sheet 600"},
        {{"--lines", "3", "--cut", "pieces", "--sheet", "0x400mm", "-o", "a.svg"}, "--sheet 0x400mm"},
        {{"--lines", "3", "--cut", "pieces", "--gap", "-1mm", "-o", "a.svg"}, "--gap -1mm"},
        {{"--lines", "3", "--cut", "pieces", "--kerf", "0.1ft", "-o", "a.svg"}, "--kerf 0.1ft"},
        // Numbers are decimal: no hex, binary or hex floats.
        {{"--edge", "0x14", "--lines", "3", "-o", "a.png"}, "--edge 0x14: expected a length"},
        {{"--lines", "0x10", "-o", "a.png"}, "--lines 0x10: expected a whole decimal number"},
        {{"--families", "0b101", "--lines", "3", "-o", "a.png"}, "--families 0b101"},
        {{"--rotate", "0x1p3", "--lines", "3", "-o", "a.png"}, "--rotate 0x1p3"},
        {{"--random-offsets", "0x10", "--lines", "3", "-o", "a.png"}, "--random-offsets 0x10"},
        {{"--size", "0x10x10", "-o", "a.png"}, "--size 0x10x10: expected WIDTHxHEIGHT"},
        {{"--lines", "2.5", "-o", "a.png"}, "--lines 2.5: expected a whole decimal number"},
        {{"--lines", " 3", "-o", "a.png"}, "--lines \" 3\": expected a whole decimal number"},
        // An empty value or list item means nothing.
        {{"--rotate", "", "--lines", "3", "-o", "a.png"}, "--rotate \"\""},
        {{"--threads", "", "--lines", "3", "-o", "a.png"}, "--threads \"\""},
        {{"--random-offsets", "", "--lines", "3", "-o", "a.png"}, "--random-offsets \"\""},
        {{"--offsets", "", "--lines", "3", "-o", "a.png"}, "--offsets \"\""},
        {{"--directions", "", "--lines", "3", "-o", "a.png"}, "--directions \"\""},
        {{"--families", "", "--lines", "3", "-o", "a.png"}, "--families \"\""},
        {{"--edge", "", "--lines", "3", "-o", "a.png"}, "--edge \"\""},
        {{"--stroke", "", "--lines", "3", "-o", "a.png"}, "--stroke \"\""},
        {{"--lines", "", "-o", "a.png"}, "--lines \"\""},
        {{"--size", "", "-o", "a.png"}, "--size \"\""},
        {{"--size", "30x30", "--centre", "", "-o", "a.png"}, "--centre \"\""},
        {{"--offsets", "0.1,,0.2,0.3,0.4,0.5", "--lines", "3", "-o", "a.png"},
         "--offsets 0.1,,0.2,0.3,0.4,0.5: item 2 is empty"},
        {{"--offsets", "0.1,", "--lines", "3", "-o", "a.png"}, "--offsets 0.1,: item 2 is empty"},
        {{"--directions", "0,,36,72,108,144", "--lines", "3", "-o", "a.png"},
         "--directions 0,,36,72,108,144: item 2 is empty"},
        {{"--size", "30x30", "--centre", "1,", "-o", "a.png"}, "--centre 1,: item 2 is empty"},
        {{"--size", "30x30", "--centre", "1,2,3", "-o", "a.png"}, "--centre 1,2,3: expected 2 numbers"},
        // Values beyond a machine word are beyond the range, never wrapped round into it.
        {{"--size", "4294967306x10", "-o", "a.png"},
         "--size 4294967306x10: expected sides 1 to 32768 pixels"},
        {{"--size", "2147483648x10", "-o", "a.png"},
         "--size 2147483648x10: expected sides 1 to 32768 pixels"},
        {{"--size", "10x4294967306", "-o", "a.png"}, "--size 10x4294967306"},
        {{"--lines", "18446744073709551617", "-o", "a.png"},
         "--lines 18446744073709551617: expected 1 to 1000000"},
        {{"--families", "4294967301", "--lines", "3", "-o", "a.png"},
         "--families 4294967301: expected 3 to 256"},
        {{"--threads", "4294967296", "--lines", "3", "-o", "a.png"},
         "--threads 4294967296: expected 0 to 1024"},
        {{"--random-offsets", "1e30", "--lines", "3", "-o", "a.png"}, "--random-offsets 1e30"},
        {{"--random-offsets", "-1", "--lines", "3", "-o", "a.png"}, "--random-offsets -1"},
        {{"--random-offsets", "18446744073709551616", "--lines", "3", "-o", "a.png"},
         "--random-offsets 18446744073709551616: expected a whole decimal number 0 to 18446744073709551615"},
        // One limit per value, named with the option, the value as typed and the limit.
        {{"--offsets", "1e7", "--lines", "3", "-o", "a.png"}, "--offsets 1e7: expected -1000000 to 1000000"},
        {{"--offsets", "1000000.5", "--lines", "3", "-o", "a.png"},
         "--offsets 1000000.5: expected -1000000 to 1000000"},
        {{"--directions", "0,36,72,108,144", "--offsets", "0,0,1e7,0,0", "--lines", "3", "-o", "a.png"},
         "--offsets 1e7: expected -1000000 to 1000000"},
        {{"--directions", "1e300,36,72,108,144", "--lines", "3", "-o", "a.png"},
         "--directions 1e300: expected -1000000 to 1000000 degrees"},
        {{"--directions", "0,36,72,108,1000001", "--lines", "3", "-o", "a.png"}, "--directions 1000001"},
        {{"--rotate", "-1e7", "--lines", "3", "-o", "a.png"},
         "--rotate -1e7: expected -1000000 to 1000000 degrees"},
        {{"--size", "30x30", "--centre", "0,2e9", "-o", "a.png"},
         "--centre 2e9: expected -1000000000 to 1000000000"},
        {{"--edge", "1e400", "--lines", "3", "-o", "a.png"}, "--edge 1e400: expected a length"},
        {{"--edge", "10000.001", "--lines", "3", "-o", "a.png"},
         "--edge 10000.001: expected 0.5 to 10000 pixels"},
        {{"--stroke", "100.5", "--lines", "3", "-o", "a.png"}, "--stroke 100.5: expected 0.05 to 100 pixels"},
        {{"--threads", "1025", "--lines", "3", "-o", "a.png"}, "--threads 1025: expected 0 to 1024"},
    };
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "bad_inputs");
    for (const BadInput &bad : cases) {
        std::string shown;
        for (const std::string &argument : bad.arguments) {
            shown += argument + " ";
        }
        SCOPED_TRACE(shown);
        RenderRun run = run_render(bad.arguments, folder);
        EXPECT_EQ(run.status, 2);
        expect_one_line(run.err);
        EXPECT_NE(run.err.find(bad.named), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
        EXPECT_TRUE(folder_names(folder).empty());
    }
}

// Leading zeros change nothing: the same picture as the plain number (the file
// carries the command line of the record, so equal records give equal files).
TEST(RenderCommandLine, NumbersAreReadAsDecimal)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "decimal");
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs = {
        {{"--families", "010", "--lines", "010", "--edge", "08"},
         {"--families", "10", "--lines", "10", "--edge", "8"}},
        {{"--families", "08", "--lines", "2", "--threads", "01"}, {"--families", "8", "--lines", "2"}},
        {{"--size", "040x030", "--random-offsets", "007"}, {"--size", "40x30", "--random-offsets", "7"}},
    };
    for (const auto &[padded, plain] : pairs) {
        std::vector<std::string> first = padded;
        first.insert(first.end(), {"-o", "padded.svg"});
        std::vector<std::string> second = plain;
        second.insert(second.end(), {"-o", "padded.svg"});
        RenderRun run = run_render(first, folder);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string padded_file = read_file(folder + "/padded.svg");
        run = run_render(second, folder);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(padded_file == read_file(folder + "/padded.svg")) << padded[1];
    }
}

TEST(RenderCommandLine, HelpAndVersionSucceed)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "help");
    RenderRun help = run_render({"--help"}, folder);
    EXPECT_EQ(help.status, 0);
    for (const char *expected :
         {"--preset", "penrose", "anti-penrose", "ammann-beenker", "decagonal", "dodecagonal",
          "Examples:", "--random-offsets", "--no-stroke", "Exit status"}) {
        EXPECT_NE(help.out.find(expected), std::string::npos) << expected;
    }
    RenderRun version = run_render({"--version"}, folder);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("multigrid_render ", 0), 0u);
    EXPECT_TRUE(folder_names(folder).empty());
}

TEST(RenderCommandLine, UnwritableOutputIsStatusOneAndLeavesNothing)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "unwritable");
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--lines", "3", "-o", "missing/a.png"},
          std::vector<std::string>{"--lines", "3", "-o", "a.png", "--summary", "missing/s.json"},
          std::vector<std::string>{"--lines", "3", "-o", "/dev/full/a.svg"},
          std::vector<std::string>{"--lines", "3", "--cut", "pieces", "-o", "missing/sheet.svg"},
          std::vector<std::string>{"--lines", "3", "--cut", "pieces", "-o", "sheet.png", "--summary",
                                   "missing/s.json"}}) {
        RenderRun run = run_render(arguments, folder);
        EXPECT_EQ(run.status, 1);
        expect_one_line(run.err);
        EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
        EXPECT_TRUE(folder_names(folder).empty());
    }
}

TEST(RenderCommandLine, StrictRefusesASingularGridAndListsItsPoints)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "strict");
    // All offsets 0: the five lines through the origin meet there.
    RenderRun run = run_render({"--offsets", "0", "--lines", "4", "--strict", "-o", "a.png"}, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("singular"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("singular point at (0, 0)"), std::string::npos) << run.err;
    EXPECT_TRUE(folder_names(folder).empty());
    // Lines 1e-12 apart are reported too (they pass within 1e-9 of one point).
    RenderRun near =
        run_render({"--offsets", "0,-1e-12,0,0,0", "--lines", "1", "--strict", "-o", "a.png"}, folder);
    EXPECT_EQ(near.status, 1);
    EXPECT_NE(near.err.find("singular point at"), std::string::npos) << near.err;
    // Generic offsets 10^7 edges out: nothing to report, however large the line numbers.
    RenderRun far = run_render({"--families", "7", "--size", "600x600", "--edge", "2", "--centre", "1e7,1e7",
                                "--strict", "-o", "a.png"},
                               folder);
    EXPECT_EQ(far.status, 0) << far.err;
    std::filesystem::remove(folder + "/a.png");
    // Without --strict the same grid is drawn, resolved.
    RenderRun relaxed = run_render({"--offsets", "0", "--lines", "4", "-o", "a.png"}, folder);
    EXPECT_EQ(relaxed.status, 0) << relaxed.err;
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{"a.png"});
}

TEST(RenderCommandLine, PresetsDrawAndLaterOptionsOverrideThem)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "presets");
    for (const char *preset : {"penrose", "anti-penrose", "ammann-beenker", "decagonal", "dodecagonal"}) {
        RenderRun run = run_render({"--preset", preset, "--lines", "3", "--quiet", "-o", "p.svg"}, folder);
        EXPECT_EQ(run.status, 0) << preset << ": " << run.err;
        EXPECT_TRUE(run.err.empty()) << run.err;
    }
    // --families after the preset wins; the preset's five offsets then no longer apply.
    RenderRun run =
        run_render({"--preset", "penrose", "--families", "7", "--lines", "2", "-o", "p.svg"}, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string svg = read_file(folder + "/p.svg");
    EXPECT_NE(svg.find("--families 7"), std::string::npos);
    EXPECT_EQ(svg.find("0.12,0.31"), std::string::npos);
}

// Help and version text that cannot be written is an error, as any other failed write.
TEST(RenderCommandLine, HelpAndVersionIntoAFullStandardOutputFail)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "help-full");
    for (const char *option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        RenderRun run = run_render_set_up({option}, folder, {}, "/dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "multigrid_render: cannot write standard output: No space left on device\n");
    }
    EXPECT_TRUE(folder_names(folder).empty());
}

// The files of a run are written out before any is named: a summary that cannot be written leaves
// the picture already there as it was, and the message gives the write's own reason. A file size
// limit (whose signal the program must not die of) fails the summary, which is larger than the picture.
TEST(RenderWriteFailure, AFailedSummaryLeavesTheExistingPictureAsItWas)
{
    const std::string old_picture = "the picture of an earlier run";
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "hidden names");
        std::string folder = test_folder(RENDER_TEST_WORK_DIR, "summary-fails");
        std::FILE *stream = std::fopen((folder + "/a.png").c_str(), "wb");
        std::fputs(old_picture.c_str(), stream);
        std::fclose(stream);
        ChildSetup setup;
        setup.file_size_limit = 8192; // the picture takes about 1.8 KB, the summary about 20 KB
        setup.keep_file_size_signal = true;
        setup.no_unnamed_files = !unnamed;
        RenderRun run = run_render_set_up(
            {"--families", "256", "--lines", "1", "--edge", "0.5", "--summary", "s.json", "-o", "a.png"},
            folder, setup);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "multigrid_render: cannot write s.json: File too large\n");
        EXPECT_TRUE(read_file(folder + "/a.png") == old_picture) << "the earlier picture was replaced";
        EXPECT_EQ(folder_names(folder), std::vector<std::string>{"a.png"});
    }
}

// Every writer, on either kind of temporary file, beyond a file size limit: status 1, the real reason
// (not a later errno of another thread) and nothing left.
TEST(RenderWriteFailure, AFileSizeLimitIsAWriteErrorWithItsReason)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--preset", "penrose", "--size", "3000x3000", "--edge", "4", "-o", "a.png"},
        {"--preset", "penrose", "--lines", "40", "-o", "a.svg"},
        {"--preset", "penrose", "--lines", "40", "-o", "a.pdf"},
        {"--preset", "penrose", "--lines", "40", "--cut", "-o", "a.svg"},
        {"--families", "256", "--lines", "1", "--edge", "0.5", "--summary", "s.json", "-o", "a.png"},
    };
    for (bool unnamed : {true, false}) {
        for (const std::vector<std::string> &arguments : cases) {
            // The summary is the larger file, and fails first.
            const std::string &name = arguments.back() == "a.png" && arguments.size() > 4 &&
                                              arguments[arguments.size() - 4] == "--summary"
                                          ? arguments[arguments.size() - 3]
                                          : arguments.back();
            SCOPED_TRACE(arguments.back() + (unnamed ? ", unnamed files" : ", hidden names"));
            std::string folder = test_folder(RENDER_TEST_WORK_DIR, "file-size-limit");
            ChildSetup setup;
            setup.file_size_limit = 8192;
            setup.keep_file_size_signal = true;
            setup.no_unnamed_files = !unnamed;
            RenderRun run = run_render_set_up(arguments, folder, setup);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "multigrid_render: cannot write " + name + ": File too large\n");
            EXPECT_TRUE(folder_names(folder).empty());
        }
    }
}

// A file system that fills up. Each run gets a tmpfs of 16 KiB of its own
// (a mount namespace, so it needs root); the files on it vanish with the run, the picture beside it
// stays.
TEST(RenderWriteFailure, AFullFileSystemIsNamedAsSuch)
{
    if (!small_file_systems_possible()) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const std::vector<std::vector<std::string>> cases = {
        {"--preset", "penrose", "--size", "3000x3000", "--edge", "4", "-o", "tiny/a.png"},
        {"--preset", "penrose", "--lines", "40", "-o", "tiny/a.svg"},
        {"--preset", "penrose", "--lines", "40", "-o", "tiny/a.pdf"},
        {"--families", "256", "--lines", "2", "--edge", "0.5", "--summary", "tiny/s.json", "-o", "a.png"},
    };
    const std::string old_picture = "the picture of an earlier run";
    for (const std::vector<std::string> &arguments : cases) {
        SCOPED_TRACE(arguments.back());
        std::string folder = test_folder(RENDER_TEST_WORK_DIR, "full-file-system");
        std::filesystem::create_directories(folder + "/tiny");
        std::FILE *stream = std::fopen((folder + "/a.png").c_str(), "wb");
        std::fputs(old_picture.c_str(), stream);
        std::fclose(stream);
        ChildSetup setup;
        setup.small_file_system = "tiny";
        setup.small_file_system_bytes = 16 * 1024;
        RenderRun run = run_render_set_up(arguments, folder, setup);
        const std::string &name =
            arguments.back() == "a.png" ? arguments[arguments.size() - 3] : arguments.back();
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "multigrid_render: cannot write " + name + ": No space left on device\n");
        EXPECT_TRUE(read_file(folder + "/a.png") == old_picture) << "the earlier picture was replaced";
        EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"a.png", "tiny"}));
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UNDER_ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UNDER_ADDRESS_SANITIZER = true;
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif

// Short of memory (an address-space limit): one line naming what could not be made, status 1, no
// file of either kind left, never an abort. The poster is drawn on one thread: with more, how much
// address space their malloc arenas reserve depends on how the threads meet, so a busy machine could
// let it through. Its limit leaves room for the program itself, which the small picture shows.
TEST(RenderOutOfMemory, AFailedAllocationIsOneLineAndLeavesNothing)
{
    if (UNDER_ADDRESS_SANITIZER) {
        GTEST_SKIP() << "the address sanitizer reserves terabytes of address space";
    }
    struct Case {
        std::vector<std::string> arguments;
        long megabytes;
        std::string message; // empty: made whole within the limit
    };
    const std::vector<Case> cases = {
        {{"--preset", "penrose", "--size", "7680x4320", "--edge", "4", "--threads", "1", "-o", "v.png"},
         48,
         "multigrid_render: out of memory while making v.png\n"},
        {{"--preset", "penrose", "--lines", "2", "--threads", "1", "-o", "small.png"}, 48, ""},
        {{"--preset", "penrose", "--lines", "1000", "--edge", "0.5", "--summary", "s.json", "-o", "a.svg"},
         300,
         "multigrid_render: out of memory while counting the vertices and edges for s.json\n"},
    };
    for (bool unnamed : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.arguments.back() + " within " + std::to_string(c.megabytes) + " MB" +
                         (unnamed ? ", unnamed files" : ", hidden names"));
            std::string folder = test_folder(RENDER_TEST_WORK_DIR, "out-of-memory");
            ChildSetup setup;
            setup.address_space_limit = c.megabytes << 20;
            setup.no_unnamed_files = !unnamed;
            RenderRun run = run_render_set_up(c.arguments, folder, setup);
            EXPECT_EQ(run.err, c.message);
            if (c.message.empty()) {
                EXPECT_EQ(run.status, 0);
                EXPECT_EQ(folder_names(folder), std::vector<std::string>{c.arguments.back()});
            } else {
                EXPECT_EQ(run.status, 1);
                EXPECT_TRUE(folder_names(folder).empty());
            }
        }
    }
}

// Where threads cannot be made (each new stack is 256 MB, the address space 1.5 GB), the work runs on
// the ones that could: the same files as with threads to spare.
TEST(RenderOutOfMemory, FewerThreadsWhereNoMoreCanBeMade)
{
    if (UNDER_ADDRESS_SANITIZER) {
        GTEST_SKIP() << "the address sanitizer reserves terabytes of address space";
    }
    const std::vector<std::string> arguments = {"--preset", "penrose",   "--lines", "60", "--threads",
                                                "64",       "--summary", "s.json",  "-o", "a.png"};
    std::string plenty = test_folder(RENDER_TEST_WORK_DIR, "threads-plenty");
    RenderRun run = run_render(arguments, plenty);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string scarce = test_folder(RENDER_TEST_WORK_DIR, "threads-scarce");
    ChildSetup setup;
    setup.stack_limit = 256L << 20;
    setup.address_space_limit = 1536L << 20;
    run = run_render_set_up(arguments, scarce, setup);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char *name : {"a.png", "s.json"}) {
        EXPECT_TRUE(read_file(plenty + "/" + name) == read_file(scarce + "/" + name)) << name;
    }
}

// A termination signal at a moment the program itself reports (its progress bar, on a terminal)
// stops the work: status 130, one line, no file of either kind left, soon after the signal. The
// moments are spread over the runs.
TEST(RenderInterrupt, SignalStopsTheWorkAndLeavesNoFile)
{
    const std::vector<std::vector<std::string>> runs = {
        {"--preset", "penrose", "--size", "16000x16000", "--edge", "4", "--threads", "2", "--summary",
         "s.json", "-o", "big.png"},
        {"--preset", "penrose", "--size", "6000x6000", "--edge", "4", "-o", "big.png"},
        {"--preset", "penrose", "--lines", "800", "--edge", "0.5", "-o", "big.svg"},
        {"--preset", "penrose", "--lines", "1000", "--edge", "0.5", "--summary", "s.json", "-o", "big.svg"},
        {"--preset", "penrose", "--lines", "300", "--edge", "0.5", "-o", "big.pdf"},
    };
    constexpr double PROMPTLY = 2.0; // seconds; a signal used to wait for seconds of sorting
    int moment = 0;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (bool unnamed : {true, false}) {
            for (const std::vector<std::string> &arguments : runs) {
                const int percent = (moment++ * 37) % 95;
                SCOPED_TRACE(std::string(strsignal(signal_number)) + " at " + std::to_string(percent) +
                             "% of " + arguments.back() + (arguments.size() > 10 ? " with its summary" : "") +
                             (unnamed ? ", unnamed files" : ", hidden names"));
                ChildSetup setup;
                setup.no_unnamed_files = !unnamed;
                std::string folder;
                InterruptedRun interrupted;
                for (int attempt = 0; attempt < 5; ++attempt) {
                    folder = test_folder(RENDER_TEST_WORK_DIR, "interrupt");
                    interrupted = interrupt_render(arguments, folder, signal_number, percent, setup);
                    // A test process starved of the processor can send the signal only after the
                    // last percent's work is done and the file is in place: such a run says nothing
                    // about the signal, and the moment is tried again.
                    if (!(interrupted.signalled && interrupted.run.status == 0)) {
                        break;
                    }
                }
                EXPECT_TRUE(interrupted.signalled) << interrupted.run.err;
                EXPECT_EQ(interrupted.run.status, 130) << interrupted.run.err;
                EXPECT_NE(interrupted.run.err.find("multigrid_render: interrupted"), std::string::npos)
                    << interrupted.run.err;
                EXPECT_LT(interrupted.seconds_to_end, PROMPTLY);
                EXPECT_TRUE(folder_names(folder).empty());
            }
        }
    }
}

} // namespace
