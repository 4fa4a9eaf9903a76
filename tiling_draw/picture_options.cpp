// The command line of a picture: the record's options with what the drawing library adds to them
// (the palettes, the formats), and the one order of checks both programs give their messages in.
#include "tiling_draw.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace tiling {

namespace {

// "10^8", "2*10^7": a limit as --help shows it.
std::string power_text(std::uint64_t value)
{
    int exponent = 0;
    while (value >= 10 && value % 10 == 0) {
        value /= 10;
        ++exponent;
    }
    return (value == 1 ? "" : std::to_string(value) + "*") + "10^" + std::to_string(exponent);
}

} // namespace

void add_picture_options(CLI::App &app, TilingParameters &parameters)
{
    add_tiling_options(app, parameters);
    std::vector<std::string> names;
    for (const char *name : palettes()) {
        names.push_back(name + std::string(name == DrawStyle().palette ? " (default)" : ""));
    }
    app.get_option("--palette")->description(word_list(names));
    std::vector<std::string> files;
    for (const OutputFormat &format : output_formats()) {
        if (format.cut == CutMode::none) {
            files.push_back(std::string("FILE") + format.suffix);
        }
    }
    app.get_option("--output")->description("the picture: " + word_list(files));
}

std::string finish_request(const CLI::App &app, TilingParameters &parameters)
{
    std::string message = finish_parameters(app, parameters);
    if (message.empty() && !is_palette(parameters.style.palette)) {
        message = "--palette " + parameters.style.palette + ": unknown palette";
    }
    if (message.empty()) {
        message = check_request(parameters);
    }
    return message;
}

std::string rhombus_limits_help()
{
    // Each limit once with the names of its formats (each name once: the cut files come in three).
    std::vector<std::pair<std::uint64_t, std::vector<std::string>>> limits;
    for (const OutputFormat &format : output_formats()) {
        if (limits.empty() || limits.back().first != format.max_rhombi) {
            limits.push_back({format.max_rhombi, {}});
        }
        std::vector<std::string> &names = limits.back().second;
        if (std::find(names.begin(), names.end(), format.name) == names.end()) {
            names.emplace_back(format.name);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < limits.size(); ++i) {
        text += (i == 0 ? "" : ", ") + power_text(limits[i].first) + " (";
        for (std::size_t k = 0; k < limits[i].second.size(); ++k) {
            text += (k == 0 ? "" : ", ") + limits[i].second[k];
        }
        text += ")";
    }
    return text;
}

} // namespace tiling
