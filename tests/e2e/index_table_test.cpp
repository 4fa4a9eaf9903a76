// pentagrid_index_table as a user runs it: in a terminal it prints its one line of indices and
// waits; Enter ends it with status 0, and so does the end of its input, at once.
#include "built_programs.h"
#include "support/process.h"
#include "support/test_folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int LATTICE_SIDE = 101;
// Every index on the lattice is 1 to 4: one digit and a space per point, no newline.
constexpr std::size_t OUTPUT_LENGTH = 2 * LATTICE_SIDE * LATTICE_SIDE;
constexpr double OUTPUT_TIME_LIMIT = 60;
// "At once": the program only has to return from its read and exit.
constexpr double END_TIME_LIMIT = 10;

// The shape of the whole line and the numbers known at its two ends.
void expect_index_line(const std::string &text)
{
    ASSERT_EQ(text.size(), OUTPUT_LENGTH) << "the line should hold 101 x 101 indices as \"%d \"";
    for (std::size_t i = 0; i < text.size(); i += 2) {
        ASSERT_TRUE(text[i] >= '1' && text[i] <= '4' && text[i + 1] == ' ')
            << "index " << i / 2 << " is written as \"" << text.substr(i, 2) << "\"";
    }
    EXPECT_EQ(text.substr(0, 40), "3 3 3 3 3 3 2 2 2 2 2 4 4 4 4 4 3 3 2 2 ") << "x = -5, the first twenty y";
    EXPECT_EQ(text.substr(2 * LATTICE_SIDE - 20, 20), "2 2 2 2 2 1 2 3 3 3 ") << "end of the group x = -5";
    EXPECT_EQ(text.substr(text.size() - 20), "3 3 3 3 3 3 3 3 4 3 ") << "end of the last group";
}

class IndexTable : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(path, nullptr) << "pentagrid_index_table is not listed in programs/programs.txt";
    }

    const char *path = program_path("pentagrid_index_table");
};

// In a terminal: the line, then a wait; what the terminal does with a key decides the end.
class IndexTableInTerminal : public IndexTable {
  protected:
    void start_and_read_line()
    {
        std::string error;
        ASSERT_TRUE(run.start_in_terminal({path}, child_environment({}), terminal, error)) << error;
        ASSERT_TRUE(read_at_least(terminal, shown, OUTPUT_LENGTH, OUTPUT_TIME_LIMIT) ||
                    shown.size() >= OUTPUT_LENGTH)
            << "the terminal showed " << shown.size() << " characters within " << OUTPUT_TIME_LIMIT << " s";
        // The program now waits: it stays, and writes nothing more.
        std::string more;
        read_at_least(terminal, more, 1, 0.5);
        shown += more;
        EXPECT_FALSE(run.ended()) << "it ended (" << run.describe_status() << ") without input";
        ASSERT_NO_FATAL_FAILURE(expect_index_line(shown));
    }

    void type(const std::string &keys)
    {
        ASSERT_EQ(write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    void expect_ended_with_status_zero()
    {
        ASSERT_TRUE(run.wait_ended(END_TIME_LIMIT))
            << "still running " << END_TIME_LIMIT << " s after the input";
        EXPECT_TRUE(WIFEXITED(run.status()) && WEXITSTATUS(run.status()) == 0) << run.describe_status();
    }

    void TearDown() override
    {
        run.stop(2.0);
        if (terminal >= 0) {
            close(terminal);
        }
    }

    ChildProcess run;
    int terminal = -1;
    std::string shown;
};

TEST_F(IndexTableInTerminal, PrintsItsLineThenEndsOnEnter)
{
    ASSERT_NO_FATAL_FAILURE(start_and_read_line());
    type("\r");
    expect_ended_with_status_zero();
}

TEST_F(IndexTableInTerminal, EndOfInputEndsItAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(start_and_read_line());
    termios settings{};
    ASSERT_EQ(tcgetattr(terminal, &settings), 0);
    type(std::string(1, static_cast<char>(settings.c_cc[VEOF])));
    expect_ended_with_status_zero();
}

// Standard input at its end from the start: the program's one read returns at once.
TEST_F(IndexTable, EndsAtOnceWhenItsInputIsAtItsEnd)
{
    struct InputCase {
        const char *what;
        bool from_pipe; // else /dev/null
    };
    for (const InputCase input :
         {InputCase{"a pipe closed by its writer", true}, InputCase{"/dev/null", false}}) {
        SCOPED_TRACE(input.what);
        int input_pipe[2];
        int output_pipe[2];
        ASSERT_EQ(pipe2(input_pipe, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(output_pipe, O_CLOEXEC), 0);
        const int input_fd = input.from_pipe ? input_pipe[0] : open("/dev/null", O_RDONLY | O_CLOEXEC);
        close(input_pipe[1]);
        ChildProcess run;
        std::string error;
        const bool started =
            run.start({path}, child_environment({}),
                      ChildStreams{.input = input_fd, .output = output_pipe[1], .error = -1}, error);
        close(input_pipe[0]);
        if (input_fd != input_pipe[0]) {
            close(input_fd);
        }
        close(output_pipe[1]);
        ASSERT_TRUE(started) << error;
        std::string output;
        read_at_least(output_pipe[0], output, OUTPUT_LENGTH + 1, OUTPUT_TIME_LIMIT);
        close(output_pipe[0]);
        ASSERT_TRUE(run.wait_ended(END_TIME_LIMIT)) << "still running with its input at the end";
        EXPECT_TRUE(WIFEXITED(run.status()) && WEXITSTATUS(run.status()) == 0) << run.describe_status();
        expect_index_line(output);
    }
}

} // namespace
