/*
 * Turns a drawing style into the colours of rhombi, from a fixed table of named palettes.
 * rhombus_colour is the way in: the style's mode decides whether the colour comes from the rhombus
 * itself, through its place in the palette, or from its family pair alone, through pair_colour.
 * Nothing is kept between calls, so the palette is looked up by name each time.
 */
#include "tiling_draw.h"

#include <array>
#include <cmath>
#include <numbers>

namespace tiling {

namespace {

struct Palette {
    const char *name;
    std::array<Rgb, PALETTE_COLOURS> colours;
};

// The first two colours of each are the thin and the thick rhombus of N = 5.
constexpr std::array<Palette, 5> PALETTES = {{
    {"classic",
     {{{0.89, 0.32, 0.24},
       {0.25, 0.48, 0.78},
       {0.98, 0.80, 0.27},
       {0.36, 0.70, 0.42},
       {0.60, 0.38, 0.72},
       {0.95, 0.58, 0.20}}}},
    {"pastel",
     {{{0.98, 0.71, 0.68},
       {0.68, 0.80, 0.95},
       {0.99, 0.91, 0.66},
       {0.72, 0.89, 0.74},
       {0.84, 0.75, 0.92},
       {0.99, 0.83, 0.65}}}},
    {"ocean",
     {{{0.05, 0.23, 0.40},
       {0.16, 0.50, 0.66},
       {0.49, 0.78, 0.82},
       {0.85, 0.94, 0.93},
       {0.10, 0.36, 0.48},
       {0.33, 0.64, 0.74}}}},
    {"ember",
     {{{0.45, 0.05, 0.07},
       {0.85, 0.30, 0.10},
       {0.98, 0.66, 0.18},
       {1.00, 0.89, 0.55},
       {0.65, 0.15, 0.08},
       {0.93, 0.48, 0.14}}}},
    {"grey",
     {{{0.25, 0.25, 0.25},
       {0.75, 0.75, 0.75},
       {0.50, 0.50, 0.50},
       {0.90, 0.90, 0.90},
       {0.38, 0.38, 0.38},
       {0.62, 0.62, 0.62}}}},
}};

// An unknown name gives the first palette, not an error; is_palette is the way to tell the two
// apart. The reference is into the constant table, so it stays valid.
const Palette &find_palette(const std::string &name)
{
    for (const Palette &palette : PALETTES) {
        if (name == palette.name) {
            return palette;
        }
    }
    return PALETTES[0];
}

// An index's place in the palette's cycle: past the last colour the cycle starts again at the first
// (any index, negative too).
int cycle_position(std::int64_t index)
{
    // The remainder of a negative index is negative or zero, hence the added cycle: with six
    // colours, -1 gives -1 + 6 = 5, the last, and 6 gives 0.
    return static_cast<int>(((index % PALETTE_COLOURS) + PALETTE_COLOURS) % PALETTE_COLOURS);
}

Rgb cyclic(const Palette &palette, std::int64_t index)
{
    return palette.colours[static_cast<std::size_t>(cycle_position(index))];
}

} // namespace

std::span<const char *const> palettes()
{
    // Built once, on the first call; being static, the array outlives the span returned.
    static const std::array<const char *, PALETTES.size()> names = [] {
        std::array<const char *, PALETTES.size()> list{};
        for (std::size_t i = 0; i < PALETTES.size(); ++i) {
            list[i] = PALETTES[i].name;
        }
        return list;
    }();
    return names;
}

bool is_palette(const std::string &name)
{
    for (const Palette &palette : PALETTES) {
        if (name == palette.name) {
            return true;
        }
    }
    return false;
}

Rgb pair_colour(const DrawStyle &style, const PreparedGrid &grid, int r, int s)
{
    const Palette &palette = find_palette(style.palette);
    int n = grid.families;
    switch (style.colour) {
    case ColourMode::shape:
        return cyclic(palette, shape_class(grid, r, s) - 1);
    case ColourMode::pair:
        // Numbers the pairs r < s row by row without gaps: for n = 5, (0, 1) is 0, (0, 4) is 3,
        // (1, 2) is 4 and (3, 4) is 9.
        return cyclic(palette,
                      static_cast<std::int64_t>(r) * n + s - static_cast<std::int64_t>(r + 1) * (r + 2) / 2);
    case ColourMode::orientation: {
        // The axis between the two edge directions, modulo a half turn, blended round the palette.
        double axis = (grid.grid.directions[static_cast<std::size_t>(r)] +
                       grid.grid.directions[static_cast<std::size_t>(s)]) /
                      2;
        double turn = axis / std::numbers::pi;
        turn -= std::floor(turn);
        double position = turn * PALETTE_COLOURS;
        // A tiny negative axis can round turn up to exactly 1; the remainder then brings the index
        // back to 0. A turn of 0.25 is position 1.5 of six: halfway from colour 1 to colour 2.
        int first = static_cast<int>(position) % PALETTE_COLOURS;
        double t = position - std::floor(position);
        Rgb a = palette.colours[static_cast<std::size_t>(first)];
        Rgb b = palette.colours[static_cast<std::size_t>((first + 1) % PALETTE_COLOURS)];
        return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
                a.blue + (b.blue - a.blue) * t};
    }
    // This mode has no colour per pair, so the caller gets the palette's first.
    case ColourMode::vertex_index:
        break;
    }
    return palette.colours[0];
}

Rgb palette_colour(const std::string &palette, int position)
{
    // The position is not wrapped here: it must already lie in the cycle, as cycle_position leaves
    // it.
    return find_palette(palette).colours[static_cast<std::size_t>(position)];
}

int rhombus_palette_position(const DrawStyle &style, const Rhombus &rhombus)
{
    switch (style.colour) {
    case ColourMode::vertex_index:
        return cycle_position(rhombus.index);
    case ColourMode::shape:
    case ColourMode::pair:
    case ColourMode::orientation:
        break;
    }
    return 0;
}

Rgb rhombus_colour(const DrawStyle &style, const PreparedGrid &grid, const Rhombus &rhombus)
{
    if (colour_mode_info(style.colour).each_rhombus) {
        return palette_colour(style.palette, rhombus_palette_position(style, rhombus));
    }
    return pair_colour(style, grid, rhombus.family_r, rhombus.family_s);
}

} // namespace tiling
