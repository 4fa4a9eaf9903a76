#include "picture_output.h"

#include "multigrid_version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <sstream>

namespace explorer {

namespace {

constexpr const char *PROGRAM = "multigrid_explorer";
constexpr const char *VERSION = "multigrid_explorer " MULTIGRID_VERSION;
constexpr const char *DEFAULT_SIZE = "800x600";

} // namespace

namespace {

// The renderer's order of checks and its messages: the parser's, the record's, the palette, the
// limits. The window adds its own: without a region it fills its default area, and a view the
// renderer could not draw as a PNG is no view (the window shows pixels whatever -o names).
ParseOutcome parse_words(std::vector<std::string> words, tiling::TilingParameters &parameters, bool window)
{
    CLI::App app{
        "Change a multigrid and watch its rhombus tiling follow, live. Takes multigrid_render's\n"
        "options, so a copied command opens the same view; -o is only the export's default name, and\n"
        "without --lines or --size the view fills an 800x600 area.",
        PROGRAM};
    app.set_version_flag("--version", VERSION);
    tiling::add_picture_options(app, parameters);
    app.get_option("--output")->required(!window);
    const bool has_region = std::any_of(words.begin(), words.end(), [](const std::string &word) {
        return word == "--lines" || word == "--size" || word.starts_with("--lines=") ||
               word.starts_with("--size=");
    });
    if (window && !has_region) {
        words.insert(words.begin(), {"--size", DEFAULT_SIZE});
    }
    // CLI11's parse of a word list takes the words from the back (the last word first), so the list
    // goes in reversed.
    std::reverse(words.begin(), words.end());
    try {
        app.parse(words);
    } catch (const CLI::CallForHelp &) {
        return {0, app.help(), true};
    } catch (const CLI::CallForVersion &) {
        return {0, std::string(VERSION) + "\n", true};
    } catch (const CLI::ParseError &error) {
        std::string message = error.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        return {2, std::string(PROGRAM) + ": " + message + "\n", false};
    }
    if (parameters.output.empty()) {
        parameters.output = DEFAULT_OUTPUT;
    }
    // The record keeps the preset's name (the finished record no longer needs it): the window's
    // title and panel name it until the first edit.
    const std::string preset = parameters.preset;
    std::string message = tiling::finish_request(app, parameters);
    parameters.preset = preset;
    if (window && message.empty()) {
        tiling::TilingParameters raster = parameters;
        raster.output = DEFAULT_OUTPUT;
        raster.cut = tiling::CutMode::none;
        message = tiling::check_request(raster);
    }
    if (!message.empty()) {
        return {2, std::string(PROGRAM) + ": " + message + "\n", false};
    }
    return {};
}

bool parse_word_list(const std::vector<std::string> &words, tiling::TilingParameters &parameters,
                     std::string &error, bool window)
{
    const ParseOutcome outcome = parse_words(
        std::vector<std::string>(words.begin() + (words.empty() ? 0 : 1), words.end()), parameters, window);
    error = outcome.message;
    while (!error.empty() && error.back() == '\n') {
        error.pop_back();
    }
    const std::string prefix = std::string(PROGRAM) + ": ";
    if (!window && error.starts_with(prefix)) {
        error.erase(0, prefix.size());
    }
    return outcome.status < 0;
}

} // namespace

ParseOutcome parse_command_line(int argc, const char *const *argv, tiling::TilingParameters &parameters)
{
    return parse_words(std::vector<std::string>(argv + 1, argv + argc), parameters, true);
}

bool parse_parameters(const std::vector<std::string> &words, tiling::TilingParameters &parameters,
                      std::string &error)
{
    return parse_word_list(words, parameters, error, true);
}

bool parse_render_command(const std::vector<std::string> &words, tiling::TilingParameters &parameters,
                          std::string &error)
{
    return parse_word_list(words, parameters, error, false);
}

bool read_back(const tiling::TilingParameters &record, bool window, tiling::TilingParameters &parsed,
               std::string &error)
{
    // Every value of the command is a word without spaces but the output's name, which ends it.
    tiling::TilingParameters named = record;
    named.output = "-";
    std::istringstream in(tiling::command_line(named));
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    words.back() = record.output;
    const bool read = parse_word_list(words, parsed, error, window);
    const std::string prefix = std::string(PROGRAM) + ": ";
    if (error.starts_with(prefix)) {
        error.erase(0, prefix.size());
    }
    return read;
}

tiling::TilingParameters picture_options(const tiling::TilingParameters &parameters)
{
    tiling::TilingParameters options = parameters;
    const tiling::TilingParameters defaults;
    options.width = defaults.width;
    options.height = defaults.height;
    options.edge = defaults.edge;
    options.centre = defaults.centre;
    options.rotate_degrees = defaults.rotate_degrees;
    options.output = DEFAULT_OUTPUT;
    options.summary.clear();
    options.cut = tiling::CutMode::none;
    options.quiet = true;
    return options;
}

std::string check_parameters(const tiling::TilingParameters &parameters)
{
    return tiling::check_multigrid(tiling::make_multigrid(parameters));
}

std::vector<std::string> palette_names()
{
    std::vector<std::string> names;
    for (const char *name : tiling::palettes()) {
        names.emplace_back(name);
    }
    return names;
}

WrittenFiles write_picture(const tiling::TilingParameters &parameters)
{
    const std::string refused = tiling::check_request(parameters);
    if (!refused.empty()) {
        return {refused, {}};
    }
    const tiling::RenderResult result = tiling::write_picture(parameters, {});
    if (result.status != 0) {
        return {result.message, {}};
    }
    return {"", result.files};
}

} // namespace explorer
