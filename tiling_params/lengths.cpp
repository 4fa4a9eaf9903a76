/*
 * Converts lengths between pixels and physical units at a given dpi, and reads and prints them in
 * the command line's form. The conversions and the unit names share one table.
 */
#include "option_values.h"
#include "tiling_params.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace tiling {

namespace {

struct UnitInfo {
    LengthUnit unit;
    const char *name;
    double millimetres; // 0: a pixel, 25.4 / dpi
};

// Rows are looked up by the enum's value, so their order must follow LengthUnit.
constexpr UnitInfo UNITS[] = {
    {LengthUnit::px, "px", 0},
    {LengthUnit::mm, "mm", 1},
    {LengthUnit::cm, "cm", 10},
    {LengthUnit::in, "in", 25.4},
};

} // namespace

const char *unit_name(LengthUnit unit)
{
    return UNITS[static_cast<int>(unit)].name;
}

double millimetres_per_unit(LengthUnit unit, double dpi)
{
    double millimetres = UNITS[static_cast<int>(unit)].millimetres;
    return millimetres > 0 ? millimetres : 25.4 / dpi;
}

double in_pixels(Length length, double dpi)
{
    // Pixels stay exact; a physical length is the one product of its value and the unit's pixels.
    return length.unit == LengthUnit::px
               ? length.value
               : length.value * (millimetres_per_unit(length.unit, dpi) * dpi / 25.4);
}

double in_millimetres(Length length, double dpi)
{
    // 96 pixels at 96 dpi give 96 * 25.4 / 96 = 25.4 mm.
    return length.value * millimetres_per_unit(length.unit, dpi);
}

bool parse_length(const std::string &text, Length &length)
{
    // The number as every option reads numbers, then the unit's name or nothing (pixels).
    std::string_view whole(text);
    std::size_t number_end = whole.size();
    // Strips trailing lower-case letters as the unit: "25mm" splits into "25" and "mm", while
    // "1e3" ends in a digit and stays whole. A text of letters alone leaves no number and is
    // refused.
    while (number_end > 0 && whole[number_end - 1] >= 'a' && whole[number_end - 1] <= 'z') {
        --number_end;
    }
    std::string_view suffix = whole.substr(number_end);
    double value = 0;
    if (!read_decimal(whole.substr(0, number_end), value)) {
        return false;
    }
    if (suffix.empty()) {
        length = {value, LengthUnit::px};
        return true;
    }
    for (const UnitInfo &info : UNITS) {
        if (suffix == info.name) {
            length = {value, info.unit};
            return true;
        }
    }
    return false;
}

std::string length_text(Length length)
{
    char text[64];
    // The shortest digits that read back as the same double, so a printed length can be given
    // again without loss.
    auto [end, error] = std::to_chars(text, text + sizeof text, length.value);
    (void)error;
    std::string number(text, end);
    return length.unit == LengthUnit::px ? number : number + unit_name(length.unit);
}

} // namespace tiling
