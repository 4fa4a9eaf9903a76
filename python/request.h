// A request from the Python module as multigrid_render's command line: the same words, so the same
// defaults, presets, checks and one-line reasons, and the record its picture writer takes. Numbers are
// also kept exactly and written over what the parser read back from their text. Plain C++.
#pragma once

#include "tiling_params.h"

#include <string>
#include <vector>

namespace request {

class Command {
  public:
    void option(const std::string &name, const std::string &value);
    void flag(const std::string &name);
    // A number or a list of numbers (--offsets G or G0,G1,..).
    void numbers(const std::string &name, const std::vector<double> &values);
    void append(const Command &other);

    // The record multigrid_render makes of these words: "" or its one-line reason (the parser's, the
    // record's and, for a picture, the palette's, the format's and the limits').
    std::string parse(tiling::TilingParameters &parameters, bool picture) const;

  private:
    std::vector<std::string> words_;
    std::vector<std::pair<std::string, std::vector<double>>> exact_;
};

// Shortest text that reads back as exactly this double.
std::string number_text(double value);

} // namespace request
