// How the tiling options read the text of their values (private to tiling_params). Numbers are
// decimal only: a leading 0 is not octal, 0x is not hex, and neither an empty value nor an empty
// list item means anything. Each option's numbers have one range, checked as they are read, and a
// refused value gets one line naming the option, the text as typed and the range.
#pragma once

#include "tiling_params.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tiling {

// The numbers one option accepts, low to high inclusive, and the unit its message names ("" none).
struct ValueRange {
    const char *option;
    double low;
    double high;
    const char *unit;
};

// A plain decimal number, the whole text, as every option reads its numbers (a length's number too);
// false for anything else, and for a number beyond a double.
bool read_decimal(std::string_view text, double &value);

// Each returns "" with the value set, or the one-line message (the value unchanged).
std::string read_real(const ValueRange &range, std::string_view text, double &value);
std::string read_whole(const ValueRange &range, std::string_view text, std::int64_t &value);
// Any whole number 0 to 2^64 - 1.
std::string read_seed(const char *option, std::string_view text, std::uint64_t &value);
// Comma-separated numbers, each within range; count 0 takes any number of them.
std::string read_real_list(const ValueRange &range, std::string_view text, std::size_t count,
                           std::vector<double> &values);
// "WIDTHxHEIGHT", each side whole and within range.
std::string read_size(const ValueRange &range, std::string_view text, int &width, int &height);

} // namespace tiling
