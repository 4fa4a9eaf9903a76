/*
 * Builds up a command line as a word list, with a parallel list of the doubles behind its numeric
 * options, and turns both into a parameter record. Parsing leaves the two lists unchanged, so one
 * command can be extended and parsed again.
 */
#include "request.h"

#include "tiling_draw.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>

namespace request {

std::string number_text(double value)
{
    char text[64];
    // The shortest round-trip form of a double needs at most 24 characters, so the buffer cannot
    // run out.
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    (void)error;
    return std::string(text, end);
}

void Command::option(const std::string &name, const std::string &value)
{
    words_.push_back(name);
    words_.push_back(value);
}

void Command::flag(const std::string &name)
{
    words_.push_back(name);
}

void Command::numbers(const std::string &name, const std::vector<double> &values)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // For {0.5, 2} the text becomes "0.5,2", a single word.
        text += (i == 0 ? "" : ",") + number_text(values[i]);
    }
    option(name, text);
    exact_.emplace_back(name, values);
}

void Command::append(const Command &other)
{
    words_.insert(words_.end(), other.words_.begin(), other.words_.end());
    // Order matters: when a name repeats, the later entry is written last in parse and wins.
    exact_.insert(exact_.end(), other.exact_.begin(), other.exact_.end());
}

std::string Command::parse(tiling::TilingParameters &parameters, bool picture) const
{
    CLI::App app;
    parameters = {};
    tiling::add_picture_options(app, parameters);
    std::vector<std::string> reversed(words_.rbegin(), words_.rend()); // CLI11 takes them last first
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError &error) {
        std::string message = error.what();
        // Keeps a multi-line parser message to one line.
        std::replace(message.begin(), message.end(), '\n', ' ');
        return message;
    }
    // The parser reads numbers through long double, which could round a double's text differently.
    for (const auto &[name, values] : exact_) {
        if (name == "--directions") {
            parameters.directions_degrees = values;
        } else if (name == "--offsets") {
            parameters.offsets = values;
        } else if (name == "--edge") {
            // The kept number carries no unit, so it is taken as pixels.
            parameters.edge_asked = {values.at(0), tiling::LengthUnit::px};
        } else if (name == "--rotate") {
            parameters.rotate_degrees = values.at(0);
        } else if (name == "--centre") {
            parameters.centre = {values.at(0), values.at(1)};
        } else if (name == "--stroke") {
            parameters.style.stroke_width = values.at(0);
        }
    }
    // Runs after the overwrite, so it receives the exact values.
    return picture ? tiling::finish_request(app, parameters) : tiling::finish_parameters(app, parameters);
}

} // namespace request
