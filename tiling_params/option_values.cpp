/*
 * Turns the text of option values into numbers and words the message for each refusal. Two private
 * parsers do the reading and tell text that is no number from a number too large for its type. The
 * public readers answer the first with the expected form and the second with the option's range.
 * They parse into locals and copy out at the end, which keeps the caller's value intact when they
 * refuse.
 */
#include "option_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tiling {

namespace {

std::string limit_text(double value)
{
    // Fifteen digits print a limit such as 1000000 in full, where plain %g would give 1e+06.
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string range_text(const ValueRange &range)
{
    std::string text = "expected " + limit_text(range.low) + " to " + limit_text(range.high);
    return *range.unit != '\0' ? text + " " + range.unit : text;
}

std::string refused(const ValueRange &range, std::string_view text, const std::string &why)
{
    return std::string(range.option) + " " + shown_text(text) + ": " + why;
}

// Plain decimal (a '-' but no '+', digits, a point, an exponent), the whole text, as the lengths
// read; nan and inf read as such.
bool parse_decimal(std::string_view text, double &value, bool &beyond)
{
    const char *end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // A number beyond a double still counts as well formed: "1e999" returns true with beyond set,
    // and value keeps what the caller put there.
    beyond = error == std::errc::result_out_of_range;
    // Reading has to stop exactly at the end, which refuses "12x", and also "0x10", where it stops
    // at the x.
    return stop == end && !text.empty() && (error == std::errc() || beyond);
}

enum class Whole { read, not_whole, beyond };

// Plain decimal digits, the whole text.
Whole parse_whole(std::string_view text, std::int64_t &value)
{
    const char *end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    // "12.5" stops at the point and is not whole. Twenty nines are read to the end but do not fit,
    // so they count as beyond and get the range message.
    if (stop != end || text.empty() || (error != std::errc() && error != std::errc::result_out_of_range)) {
        return Whole::not_whole;
    }
    return error == std::errc() ? Whole::read : Whole::beyond;
}

bool within(const ValueRange &range, std::int64_t value)
{
    // The limits are doubles, so the value is compared as one.
    return static_cast<double>(value) >= range.low && static_cast<double>(value) <= range.high;
}

} // namespace

bool read_decimal(std::string_view text, double &value)
{
    // The text "nan" or "inf" passes through here, so a caller that needs a finite number has to
    // test for it.
    double read = 0;
    bool beyond = false;
    if (!parse_decimal(text, read, beyond) || beyond) {
        return false;
    }
    value = read;
    return true;
}

std::string shown_text(std::string_view text)
{
    bool plain = !text.empty();
    for (char c : text) {
        // The unsigned cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as control
        // characters where char is signed. An empty text is not plain and is shown as a pair of
        // quotes.
        plain = plain && static_cast<unsigned char>(c) > ' ' && c != '"' && c != '\\' && c != 0x7f;
    }
    if (plain) {
        return std::string(text);
    }
    std::string shown = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            shown += '\\';
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < ' ' || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

std::string read_real(const ValueRange &range, std::string_view text, double &value)
{
    double read = 0;
    bool beyond = false;
    if (!parse_decimal(text, read, beyond)) {
        return refused(range, text, "expected a decimal number");
    }
    if (std::isnan(read) || std::isinf(read)) {
        return refused(range, text, "not a finite number");
    }
    // beyond needs its own test: "1e999" leaves read at 0, which would fall inside a range such as
    // -1 to 1.
    if (beyond || !(read >= range.low && read <= range.high)) {
        return refused(range, text, range_text(range));
    }
    value = read;
    return "";
}

std::string read_whole(const ValueRange &range, std::string_view text, std::int64_t &value)
{
    std::int64_t read = 0;
    const Whole whole = parse_whole(text, read);
    if (whole == Whole::not_whole) {
        return refused(range, text, "expected a whole decimal number");
    }
    // As with the reals, a number that did not fit leaves read at 0, so its outcome is tested
    // before the range.
    if (whole == Whole::beyond || !within(range, read)) {
        return refused(range, text, range_text(range));
    }
    value = read;
    return "";
}

std::string read_seed(const char *option, std::string_view text, std::uint64_t &value)
{
    // Seeds have their own reader because they run up to 2^64 - 1, past the signed type that
    // read_whole fills. Parsing into an unsigned type also refuses a minus sign.
    std::uint64_t read = 0;
    const char *end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, read, 10);
    if (stop != end || text.empty() || error != std::errc()) {
        return std::string(option) + " " + shown_text(text) + ": expected a whole decimal number 0 to " +
               std::to_string(UINT64_MAX);
    }
    value = read;
    return "";
}

std::string read_real_list(const ValueRange &range, std::string_view text, std::size_t count,
                           std::vector<double> &values)
{
    std::vector<double> read;
    std::size_t start = 0;
    for (;;) {
        // When no comma is left, find returns npos and the minimum turns that into the end of the
        // text, which ends the loop below.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        // Catches an empty text, a doubled comma and a trailing one: "0.1," reports that item 2 is
        // empty.
        if (item.empty()) {
            return std::string(range.option) + " " + shown_text(text) + ": item " +
                   std::to_string(read.size() + 1) + " is empty";
        }
        double value = 0;
        if (std::string message = read_real(range, item, value); !message.empty()) {
            return message;
        }
        read.push_back(value);
        if (comma == text.size()) {
            break;
        }
        start = comma + 1;
    }
    if (count != 0 && read.size() != count) {
        return std::string(range.option) + " " + shown_text(text) + ": expected " + std::to_string(count) +
               " numbers";
    }
    values = std::move(read);
    return "";
}

std::string read_size(const ValueRange &range, std::string_view text, int &width, int &height)
{
    // Splits at the first x. A second one ends up in the height, where it is not a digit and is
    // refused.
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) {
        return refused(range, text, "expected WIDTHxHEIGHT in whole pixels");
    }
    const std::string_view parts[2] = {text.substr(0, cross), text.substr(cross + 1)};
    std::int64_t sides[2] = {0, 0};
    bool inside = true;
    for (int i = 0; i < 2; ++i) {
        const Whole whole = parse_whole(parts[i], sides[i]);
        if (whole == Whole::not_whole) {
            return refused(range, text, "expected WIDTHxHEIGHT in whole pixels");
        }
        // A side out of range is only noted, so that a malformed second side still gets the
        // message about the form.
        inside = inside && whole == Whole::read && within(range, sides[i]);
    }
    if (!inside) {
        return refused(range, text,
                       "expected sides " + limit_text(range.low) + " to " + limit_text(range.high) + " " +
                           range.unit);
    }
    width = static_cast<int>(sides[0]);
    height = static_cast<int>(sides[1]);
    return "";
}

} // namespace tiling
