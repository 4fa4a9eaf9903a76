// atomic_output as a program with paths and its own signal handling uses it (multigrid_render).
#include "atomic_output.h"
#include "render_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Works in folder for its lifetime, so bare names land there, then goes back.
class InFolder {
  public:
    explicit InFolder(const std::string &folder) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder()
    {
        std::filesystem::current_path(previous);
    }
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;

  private:
    std::filesystem::path previous;
};

TEST(AtomicOutputPath, BareRelativeAndAbsolutePathsLandWhereGiven)
{
    const std::string folder = test_folder(RENDER_TEST_WORK_DIR, "atomic-paths");
    std::filesystem::create_directories(folder + "/sub");
    {
        const InFolder here(folder);
        for (const std::string &path : {std::string("a.txt"), std::string("sub/b.txt"), folder + "/c.txt"}) {
            SCOPED_TRACE(path);
            OutputFile file;
            ASSERT_TRUE(open_output_path(path.c_str(), file)) << file.error;
            std::fputs(path.c_str(), file.stream);
            ASSERT_TRUE(commit_output(file)) << file.error;
            EXPECT_EQ(read_file(path), path);
        }
    }
    EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"a.txt", "c.txt", "sub"}));
    EXPECT_EQ(folder_names(folder + "/sub"), std::vector<std::string>{"b.txt"});
}

TEST(AtomicOutputPath, FailuresNameThePathAsGivenAndLeaveNothing)
{
    const std::string folder = test_folder(RENDER_TEST_WORK_DIR, "atomic-failures");
    {
        const InFolder here(folder);
        struct Case {
            const char *path;
            const char *message;
        };
        const Case cases[] = {
            {"missing/a.png", "cannot write missing/a.png: No such file or directory"},
            {"/dev/null/a.svg", "cannot write /dev/null/a.svg: Not a directory"},
        };
        for (const Case &c : cases) {
            OutputFile file;
            EXPECT_FALSE(open_output_path(c.path, file));
            EXPECT_STREQ(file.error, c.message);
            discard_output(file); // as a program's tidy path does with whatever it holds
        }
        // A write error on the stream fails the commit and removes the file, of either kind.
        for (const TemporaryKind kind : {TemporaryKind::unnamed, TemporaryKind::hidden_name}) {
            OutputFile file;
            ASSERT_TRUE(open_output_as(kind, ".", "w.txt", file)) << file.error;
            std::fputc('x', file.stream);
            std::fflush(file.stream);
            // Writing to a stream opened for writing only is fine; reading from it sets the error.
            std::fgetc(file.stream);
            ASSERT_NE(std::ferror(file.stream), 0);
            EXPECT_FALSE(commit_output(file));
            EXPECT_EQ(std::string(file.error).rfind("cannot write ./w.txt: ", 0), 0u) << file.error;
        }
    }
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{});
}

// A picture and its summary are open together; both kinds, and a signal ending the process while
// several hidden temporaries exist removes every one of them.
TEST(AtomicOutputPath, SeveralFilesOpenTogether)
{
    const std::string folder = test_folder(RENDER_TEST_WORK_DIR, "atomic-several");
    OutputFile files[3];
    const char *names[] = {"p.png", "s.json", "t.txt"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(open_output_as(TemporaryKind::hidden_name, folder.c_str(), names[i], files[i]));
        std::fputs(names[i], files[i].stream);
    }
    EXPECT_EQ(folder_names(folder).size(), 3u);
    discard_output(files[1]);
    discard_output(files[1]); // twice is harmless
    ASSERT_TRUE(commit_output(files[0]));
    ASSERT_TRUE(commit_output(files[2]));
    EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"p.png", "t.txt"}));
    EXPECT_EQ(read_file(folder + "/t.txt"), "t.txt");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        protect_output_from_signals();
        OutputFile open_files[3];
        for (int i = 0; i < 3; ++i) {
            const std::string name = "child" + std::to_string(i);
            if (!open_output_as(TemporaryKind::hidden_name, folder.c_str(), name.c_str(), open_files[i])) {
                _exit(3);
            }
        }
        raise(SIGTERM);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"p.png", "t.txt"}));
}

volatile std::sig_atomic_t flag_raised = 0;

extern "C" void raise_flag(int)
{
    flag_raised = 1;
}

// multigrid_render's way: its own handler only sets a flag and the program discards its files. The
// library must leave that handler in place (it installs its own only when asked).
TEST(AtomicOutputPath, OwnHandlerIsKeptAndTheProgramDiscards)
{
    const std::string folder = test_folder(RENDER_TEST_WORK_DIR, "atomic-own-handler");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct sigaction action = {};
        action.sa_handler = raise_flag;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        OutputFile picture;
        OutputFile summary;
        const std::string picture_path = folder + "/p.png";
        if (!open_output_path(picture_path.c_str(), picture) ||
            !open_output_as(TemporaryKind::hidden_name, folder.c_str(), "s.json", summary)) {
            _exit(3);
        }
        std::fputs("partial", picture.stream);
        raise(SIGINT);
        if (flag_raised == 0) {
            _exit(4);
        }
        struct sigaction current;
        sigaction(SIGTERM, nullptr, &current);
        if (current.sa_handler != raise_flag) {
            _exit(5);
        }
        discard_output(picture);
        discard_output(summary);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{});
}

} // namespace
