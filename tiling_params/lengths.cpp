#include "tiling_params.h"

#include <charconv>
#include <cmath>

namespace tiling {

namespace {

struct UnitInfo {
    LengthUnit unit;
    const char *name;
    double millimetres; // 0: a pixel, 25.4 / dpi
};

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
    return length.value * millimetres_per_unit(length.unit, dpi);
}

bool parse_length(const std::string &text, Length &length)
{
    // A plain decimal number (no sign but '-', no hexadecimal) and then the unit's name or nothing.
    const char *begin = text.data();
    const char *end = text.data() + text.size();
    double value = 0;
    auto [rest, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error != std::errc() || rest == begin) {
        return false;
    }
    std::string_view suffix(rest, static_cast<std::size_t>(end - rest));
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
    auto [end, error] = std::to_chars(text, text + sizeof text, length.value);
    (void)error;
    std::string number(text, end);
    return length.unit == LengthUnit::px ? number : number + unit_name(length.unit);
}

} // namespace tiling
