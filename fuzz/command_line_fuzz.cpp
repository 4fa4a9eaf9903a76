// The options of multigrid_render and the explorer over any argument list: the words are the input
// split at its zero bytes (the program's name first). Parsing never crashes and refuses with one
// line; a record it accepts passes the limits check without a fault and its command line reads back
// as the same record, word for word.
#include "fuzz_failure.h"
#include "support/shell_words.h"
#include "tiling_draw.h"
#include "tiling_params.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MAX_WORDS = 40;

// "" when the words parse and pass finish_parameters, else the message (parser's or the record's).
std::string parse(const std::vector<std::string> &words, tiling::TilingParameters &parameters)
{
    CLI::App app;
    tiling::add_tiling_options(app, parameters);
    std::vector<const char *> argv;
    for (const std::string &word : words) {
        argv.push_back(word.c_str());
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp &) {
        return "help";
    } catch (const CLI::ParseError &error) {
        std::string message = error.what();
        return message.empty() ? "(empty message)" : message;
    }
    return tiling::finish_parameters(app, parameters);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> words = {"multigrid_render"};
    std::string word;
    for (std::size_t i = 0; i < size && words.size() <= MAX_WORDS; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (words.size() <= MAX_WORDS) {
        words.push_back(word);
    }
    tiling::TilingParameters parameters;
    const std::string message = parse(words, parameters);
    if (!message.empty()) {
        // A refusal is one line for the programs to print after their name (they join the lines of
        // CLI11's own few longer messages).
        if (message.find('\n') != std::string::npos && message.rfind("--", 0) == 0) {
            fuzz_failure("a refusal of two lines: %s", message.c_str());
        }
        return 0;
    }
    // Accepted: the limits check runs on any such record without a sanitizer finding.
    const std::string refused = tiling::check_request(parameters);
    if (refused.find('\n') != std::string::npos) {
        fuzz_failure("a refusal of two lines: %s", refused.c_str());
    }
    const std::string line = tiling::command_line(parameters);
    std::vector<std::string> back_words;
    if (!shell_words(line, back_words)) {
        fuzz_failure("unclosed quote in the command line: %s", line.c_str());
    }
    tiling::TilingParameters back;
    const std::string back_message = parse(back_words, back);
    if (!back_message.empty()) {
        fuzz_failure("the command line %s does not read back: %s", line.c_str(), back_message.c_str());
    }
    const std::string again = tiling::command_line(back);
    if (again != line) {
        fuzz_failure("the command line %s reads back as %s", line.c_str(), again.c_str());
    }
    if (back.families != parameters.families || back.directions_degrees != parameters.directions_degrees ||
        back.offsets != parameters.offsets || back.random_offsets_seed != parameters.random_offsets_seed ||
        back.lines != parameters.lines || back.width != parameters.width ||
        back.height != parameters.height || back.edge != parameters.edge ||
        back.rotate_degrees != parameters.rotate_degrees || back.style != parameters.style ||
        back.output != parameters.output || back.cut != parameters.cut) {
        fuzz_failure("the command line %s reads back as another record", line.c_str());
    }
    if (parameters.lines == 0 &&
        (back.centre.x != parameters.centre.x || back.centre.y != parameters.centre.y)) {
        fuzz_failure("the command line %s reads back with another centre", line.c_str());
    }
    return 0;
}
