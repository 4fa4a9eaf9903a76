// Leak detection in the sanitizer builds: with the libraries' own leaks suppressed (tests/lsan.supp),
// a program that opens the real display ends cleanly, and a block lost by the program's own code is
// still reported.
#include "built_programs.h"
#include "support/process.h"
#include "support/test_folders.h"
#include "x_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In seconds, for each child. The leak check runs as the program exits, so its time counts too.
constexpr double END_TIME_LIMIT = 60;

// Tells how this test itself was compiled. __has_feature is tested in a nested #if because a
// compiler without it could not parse the call, even behind a defined() in the same condition.
bool built_with_address_sanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

TEST(LeakDetection, ReportsTheProgramsOwnLeakAndNoneOfTheLibraries)
{
    if (!built_with_address_sanitizer()) {
        GTEST_SKIP() << "leak detection runs only in the sanitizer builds";
    }
    const std::string scratch = test_folder(scratch_folder);
    // One server serves both runs, so they differ only in the argument.
    XServer x;
    std::string error;
    ASSERT_TRUE(x.start(scratch + "/xvfb.log", error)) << error;

    struct Case {
        const char *argument;
        bool leaks;
    };
    for (const Case c : {Case{"clean", false}, Case{"leak", true}}) {
        const std::string log_path = scratch + "/" + c.argument + ".log";
        // Output and errors share this log, since the sanitizer writes its report to standard
        // error.
        const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ChildProcess run;
        // SDL12COMPAT_NO_QUIT_VIDEO: see windowed_run.cpp.
        const bool started =
            run.start({planted_leak_path, c.argument},
                      child_environment({"DISPLAY=" + x.name(), "SDL12COMPAT_NO_QUIT_VIDEO=1"}),
                      ChildStreams{.input = -1, .output = log, .error = log}, error);
        // The child has its own copy by now; closing before the assertion keeps the descriptor
        // from staying open if the start failed.
        close(log);
        ASSERT_TRUE(started) << error;
        ASSERT_TRUE(run.wait_ended(END_TIME_LIMIT)) << c.argument << ": still running; see " << log_path;
        const std::string output = read_file(log_path);
        const bool exited_zero = WIFEXITED(run.status()) && WEXITSTATUS(run.status()) == 0;
        // A found leak turns the exit status nonzero. The total must be exactly one block of 48
        // bytes, so a library leak that slipped past the suppressions would change it and fail
        // here, and the stack must name lose_a_block.
        if (c.leaks) {
            EXPECT_FALSE(exited_zero) << "the lost block went unreported:\n" << output;
            EXPECT_NE(output.find("detected memory leaks"), std::string::npos) << output;
            EXPECT_NE(output.find("lose_a_block"), std::string::npos) << output;
            EXPECT_NE(output.find("48 byte(s) leaked in 1 allocation(s)"), std::string::npos) << output;
        } else {
            EXPECT_TRUE(exited_zero) << run.describe_status() << ":\n" << output;
            // Status 0 alone is not enough: the log may not mention the leak checker at all.
            EXPECT_EQ(output.find("LeakSanitizer"), std::string::npos) << output;
        }
    }
}

} // namespace
