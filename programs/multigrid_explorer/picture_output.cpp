#include "picture_output.h"

#include "multigrid_version.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace explorer {

namespace {

constexpr const char *PROGRAM = "multigrid_explorer";
constexpr const char *VERSION = "multigrid_explorer " MULTIGRID_VERSION;
constexpr const char *DEFAULT_SIZE = "800x600";

} // namespace

ParseOutcome parse_command_line(int argc, const char *const *argv, tiling::TilingParameters &parameters)
{
    CLI::App app{
        "Change a multigrid and watch its rhombus tiling follow, live. Takes multigrid_render's\n"
        "options, so a copied command opens the same view; -o is only the export's default name, and\n"
        "without --lines or --size the view fills an 800x600 area.",
        PROGRAM};
    app.set_version_flag("--version", VERSION);
    tiling::add_picture_options(app, parameters);
    app.get_option("--output")->required(false);
    // Without a region the explorer fills its default area, as if --size had been given.
    std::vector<std::string> words(argv + 1, argv + argc);
    const bool has_region = std::any_of(words.begin(), words.end(), [](const std::string &word) {
        return word == "--lines" || word == "--size" || word.starts_with("--lines=") ||
               word.starts_with("--size=");
    });
    if (!has_region) {
        words.insert(words.begin(), {"--size", DEFAULT_SIZE});
    }
    // CLI11's parse of a word list takes the words from the back (the last word first), so the list
    // goes in reversed.
    std::reverse(words.begin(), words.end());
    // The renderer's order of checks and its messages: the parser's, the record's, the palette, the limits.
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
    // The window shows pixels whatever -o names: a view the renderer could not draw as a PNG is no view.
    if (message.empty()) {
        tiling::TilingParameters raster = parameters;
        raster.output = DEFAULT_OUTPUT;
        message = tiling::check_request(raster);
    }
    if (!message.empty()) {
        return {2, std::string(PROGRAM) + ": " + message + "\n", false};
    }
    return {};
}

bool parse_parameters(const std::vector<std::string> &words, tiling::TilingParameters &parameters,
                      std::string &error)
{
    std::vector<const char *> argv;
    for (const std::string &word : words) {
        argv.push_back(word.c_str());
    }
    const ParseOutcome outcome = parse_command_line(static_cast<int>(argv.size()), argv.data(), parameters);
    error = outcome.message;
    while (!error.empty() && error.back() == '\n') {
        error.pop_back();
    }
    return outcome.status < 0;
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

std::string write_picture(const tiling::TilingParameters &parameters)
{
    const std::string refused = tiling::check_request(parameters);
    if (!refused.empty()) {
        return refused;
    }
    const tiling::RenderResult result = tiling::write_picture(parameters, {});
    return result.status == 0 ? std::string() : result.message;
}

} // namespace explorer
