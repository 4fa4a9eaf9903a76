// Without any X display (no DISPLAY, no SDL video driver chosen) every windowed program says so in
// one line on standard error and exits with status 1, without crashing.
#include "built_programs.h"
#include "program_facts.h"
#include "support/process.h"
#include "support/test_folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

// Stands outside the unnamed namespace so that GoogleTest's argument-dependent lookup can find it
// beside BuiltProgram and show the program's name in failure output.
void PrintTo(const BuiltProgram &program, std::ostream *out)
{
    *out << program.name;
}

namespace {

// Failing to open the display takes a moment; anything longer means the program runs on.
constexpr double END_TIME_LIMIT = 30;

std::vector<BuiltProgram> windowed_programs()
{
    std::vector<BuiltProgram> result;
    for (const ProgramFacts &facts : windowed_program_facts()) {
        // The c_str() pointer stays valid because windowed_program_facts() returns a reference to
        // a static table that outlives the tests; binding facts by reference matters, since a
        // copy's string would end with the loop step.
        result.push_back(BuiltProgram{facts.name.c_str(), program_path(facts.name)});
    }
    return result;
}

class WindowedProgramWithoutDisplay : public testing::TestWithParam<BuiltProgram> {};

TEST_P(WindowedProgramWithoutDisplay, PrintsOneLineAndExitsWithStatusOne)
{
    const BuiltProgram &program = GetParam();
    // A missing path fails the program's own case here, so the other programs are still tested.
    ASSERT_NE(program.path, nullptr) << program.name << " is not listed in programs/programs.txt";
    const std::string scratch = test_folder(scratch_folder);
    const std::string output_path = scratch + "/stdout.txt";
    const std::string error_path = scratch + "/stderr.txt";
    const int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int error_stream = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ChildProcess run;
    std::string error;
    const bool started = run.start({program.path}, child_environment({}),
                                   ChildStreams{.input = -1, .output = output, .error = error_stream}, error);
    // Closed before the assertion on started, because a failing ASSERT returns from the test at
    // once and would leave both descriptors open.
    close(output);
    close(error_stream);
    ASSERT_TRUE(started) << error;
    if (!run.wait_ended(END_TIME_LIMIT)) {
        const std::size_t written = read_file(output_path).size();
        FAIL() << program.name << " still runs " << END_TIME_LIMIT << " s after starting without a display"
               << (written == 0 ? std::string()
                                : "; it wrote " + std::to_string(written) +
                                      " bytes to standard output, as a text-mode SDL video driver would")
               << "\n  standard output: " << output_path << "\n  standard error:  " << error_path;
    }

    const std::string messages = read_file(error_path);
    // WEXITSTATUS has a meaning only when WIFEXITED holds, so a program killed by a signal fails
    // here too.
    EXPECT_TRUE(WIFEXITED(run.status()) && WEXITSTATUS(run.status()) == 1)
        << program.name << " ended with " << run.describe_status() << "; standard error:\n"
        << messages;
    const std::string expected_start = std::string(program.name) + ": cannot open the display: ";
    // The first newline must also be the last character, which rules out a second line and a
    // missing line end. For an empty file size() - 1 wraps round to npos and equals the result of
    // find, so it is starts_with that rejects that case.
    EXPECT_TRUE(messages.starts_with(expected_start) && messages.find('\n') == messages.size() - 1)
        << "standard error should be one line beginning \"" << expected_start << "\", it is:\n"
        << messages;
    // Standard output has its own file, so a message sent to the wrong stream is noticed.
    EXPECT_EQ(read_file(output_path), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowedProgramWithoutDisplay, testing::ValuesIn(windowed_programs()),
                         [](const testing::TestParamInfo<BuiltProgram> &param) {
                             return std::string(param.param.name);
                         });

} // namespace
