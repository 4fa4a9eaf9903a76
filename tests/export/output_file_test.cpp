// Output files of export_views in-process, for both kinds of temporary file: nothing but complete
// files ever carries a name a reader would take, and a termination signal at any moment leaves no
// temporary file behind.
#include "atomic_output.h"
#include "run_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

const char *kind_name(TemporaryKind kind)
{
    return kind == TemporaryKind::unnamed ? "unnamed" : "hidden_name";
}

bool write_text(TemporaryKind kind, const std::string &folder, const char *name, const std::string &text)
{
    OutputFile file;
    if (!open_output_as(kind, folder.c_str(), name, file)) {
        return false;
    }
    std::fputs(text.c_str(), file.stream);
    return commit_output(file);
}

std::vector<std::string> hidden_entries(const std::string &folder)
{
    std::vector<std::string> hidden;
    for (const std::string &name : folder_names(folder)) {
        if (name[0] == '.') {
            hidden.push_back(name);
        }
    }
    return hidden;
}

TEST(OutputFile, OnlyCompleteFilesCarryTheirNames)
{
    for (const TemporaryKind kind : {TemporaryKind::unnamed, TemporaryKind::hidden_name}) {
        SCOPED_TRACE(kind_name(kind));
        const std::string folder = test_folder(EXPORT_TEST_WORK_DIR, "output-file");
        OutputFile file;
        ASSERT_TRUE(open_output_as(kind, folder.c_str(), "a.txt", file));
        std::fputs("first\n", file.stream);
        std::fflush(file.stream);
        // While it is written the file has no name (unnamed) or only the hidden one.
        const std::vector<std::string> while_writing = folder_names(folder);
        if (kind == TemporaryKind::unnamed) {
            EXPECT_EQ(while_writing, std::vector<std::string>{});
        } else {
            ASSERT_EQ(while_writing.size(), 1u);
            EXPECT_EQ(while_writing[0].rfind(".a.txt.", 0), 0u) << while_writing[0];
        }
        ASSERT_TRUE(commit_output(file));
        EXPECT_EQ(folder_names(folder), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(read_file(folder + "/a.txt"), "first\n");
        // The mode any new file of the user gets, not mkstemp's 0600.
        const mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(static_cast<mode_t>(std::filesystem::status(folder + "/a.txt").permissions()),
                  0666 & ~mask);

        // A replacement appears whole, in place of the old file.
        ASSERT_TRUE(write_text(kind, folder, "a.txt", "second\n"));
        EXPECT_EQ(folder_names(folder), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(read_file(folder + "/a.txt"), "second\n");

        // A discarded file leaves the old one as it was and nothing else.
        ASSERT_TRUE(open_output_as(kind, folder.c_str(), "a.txt", file));
        std::fputs("never\n", file.stream);
        discard_output(file);
        EXPECT_EQ(folder_names(folder), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(read_file(folder + "/a.txt"), "second\n");
    }
}

// A child writes file after file until the signal ends it, at a random moment: inside a write, at the
// naming, between two files. Afterwards the folder holds complete files only.
TEST(OutputFile, SignalAtAnyMomentLeavesNoTemporaryFile)
{
    struct Case {
        TemporaryKind kind;
        int signal_number;
        bool replace; // every file under one name, so each commit replaces the last; else new names
    };
    const Case cases[] = {
        {TemporaryKind::unnamed, SIGINT, true},
        {TemporaryKind::unnamed, SIGTERM, false},
        {TemporaryKind::unnamed, SIGHUP, true},
        {TemporaryKind::hidden_name, SIGINT, true},
        {TemporaryKind::hidden_name, SIGTERM, false},
        {TemporaryKind::hidden_name, SIGQUIT, true},
        {TemporaryKind::hidden_name, SIGHUP, false},
        // SIGKILL cannot be handled: only a file with no name yet can promise to leave nothing.
        {TemporaryKind::unnamed, SIGKILL, false},
        {TemporaryKind::unnamed, SIGKILL, true},
    };
    constexpr int RUNS = 60;
    const std::string block(20000, 'x');
    std::mt19937 random(12);
    std::uniform_int_distribution<int> delay_us(0, 3000);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(kind_name(c.kind)) + ", " + strsignal(c.signal_number) +
                     (c.replace ? ", replacing" : ", new names"));
        const std::string folder = test_folder(EXPORT_TEST_WORK_DIR, "interrupted");
        for (int run = 0; run < RUNS; ++run) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // SIGQUIT would dump a core per run.
                const rlimit no_core{.rlim_cur = 0, .rlim_max = 0};
                setrlimit(RLIMIT_CORE, &no_core);
                protect_output_from_signals();
                for (int n = 0;; ++n) {
                    const std::string name =
                        c.replace ? "file.txt"
                                  : "run" + std::to_string(run) + "-" + std::to_string(n) + ".txt";
                    if (!write_text(c.kind, folder, name.c_str(), block)) {
                        _exit(3);
                    }
                }
            }
            usleep(static_cast<useconds_t>(delay_us(random)));
            kill(child, c.signal_number);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number)
                << "run " << run << ": the child did not end by the signal (status " << status << ")";
            ASSERT_EQ(hidden_entries(folder), std::vector<std::string>{}) << "run " << run;
        }
        for (const std::string &name : folder_names(folder)) {
            EXPECT_EQ(read_file(folder + "/" + name), block) << name << " is not complete";
        }
    }
}

} // namespace
