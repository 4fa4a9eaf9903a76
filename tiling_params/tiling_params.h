// Tiling parameters: the one record of what picture of a multigrid tiling to make, shared by
// multigrid_render and multigrid_explorer, with the one command-line definition, the presets and the
// command line that reproduces a record. A command copied from one program opens the same picture in
// the other.
#pragma once

#include "tiling.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Only the programs that define a command line include CLI11; every other user of the record
// does without parsing it.
namespace CLI {
class App;
} // namespace CLI

namespace tiling {

// Limits of a request (beyond them: a usage error naming the option), with MIN_FAMILIES,
// MAX_FAMILIES and MAX_OFFSET of the tiling library. The options check them as they read a value;
// the lengths, whose pixels depend on --dpi, are checked by finish_parameters.
constexpr std::int64_t MAX_LINES = 1'000'000; // lines per family of a complete patch
constexpr int MAX_SIDE = 32768;               // pixels per side of a --size picture
constexpr double MIN_EDGE = 0.5;              // pixels per edge
constexpr double MAX_EDGE = 10000;
constexpr double MAX_DEGREES = 1e6; // a direction or the rotation, either way
constexpr double MAX_CENTRE = 1e9;  // edge units from the grid's origin, each coordinate
constexpr double MIN_STROKE = 0.05; // pixels
constexpr double MAX_STROKE = 100;
constexpr int MAX_THREADS = 1024;

// Every colouring, in --help order: its name on the command line and in the summary, and whether it
// colours each rhombus on its own (by a palette position) or every rhombus of a family pair alike. A
// new colouring is a row here and its case in tiling_draw's pair_colour or rhombus_palette_position.
enum class ColourMode { shape, pair, orientation, vertex_index };
struct ColourModeInfo {
    ColourMode mode;
    const char *name;
    bool each_rhombus;
};
inline constexpr std::array<ColourModeInfo, 4> COLOUR_MODES = {{
    {ColourMode::shape, "shape", false},
    {ColourMode::pair, "pair", false},
    {ColourMode::orientation, "orientation", false},
    {ColourMode::vertex_index, "vertex-index", true},
}};
const ColourModeInfo &colour_mode_info(ColourMode mode);

// A length as asked: pixels, or a physical unit that the record's dpi relates to pixels.
enum class LengthUnit { px, mm, cm, in };
struct Length {
    double value = 0;
    LengthUnit unit = LengthUnit::px;
    bool operator==(const Length &) const = default;
};
constexpr double DEFAULT_DPI = 96;
constexpr double MIN_DPI = 1;
constexpr double MAX_DPI = 100000;

// The unit's name ("px", "mm", "cm", "in") and its size in millimetres at dpi pixels per inch.
const char *unit_name(LengthUnit unit);
double millimetres_per_unit(LengthUnit unit, double dpi);
double in_pixels(Length length, double dpi);
double in_millimetres(Length length, double dpi);
// "25mm", "2.5cm", "1in", "20px" or a bare number (pixels): false when the text is none of these.
bool parse_length(const std::string &text, Length &length);
// The text parse_length reads back as exactly this length ("20" for pixels, "25mm").
std::string length_text(Length length);
// "WIDTHxHEIGHT" in the height's unit, as --size and --sheet read it back ("600x400mm"); the width's
// unit is taken to be the same.
std::string size_text(Length width, Length height);

// What --cut makes: nothing (the picture), every edge of the tiling once, every rhombus as its own
// piece on sheets, the tiling with the pieces' numbers, or one of each shape as a template.
enum class CutMode { none, edges, pieces, map, shapes };
const char *cut_mode_name(CutMode mode); // "none", "edges", ...

struct Rgb {
    double red, green, blue; // 0 to 1
    bool operator==(const Rgb &) const = default;
};

// "#rrggbb", each channel clamped to 0 to 1 and rounded to the nearest of 256 steps.
std::string hex_colour(Rgb colour);

// "a, b or c": the words as a help text or a message lists them.
std::string word_list(const std::vector<std::string> &words);

// Fill, stroke and background of a picture.
struct DrawStyle {
    ColourMode colour = ColourMode::shape;
    std::string palette = "classic";
    bool stroke = true;
    double stroke_width = 1; // pixels
    Rgb stroke_colour = {0, 0, 0};
    Rgb background = {1, 1, 1};
    bool operator==(const DrawStyle &) const = default;
};

struct TilingParameters {
    std::string preset; // "" or the preset applied before the other options
    int families = 5;
    std::vector<double> directions_degrees; // empty: k·180/N
    std::vector<double> offsets;            // empty: the default; one value: every family; else one each
    std::optional<std::uint64_t> random_offsets_seed;

    // The region: a complete patch of `lines` lines per family fitted to the picture, or (lines == 0)
    // a width x height picture wholly covered around the tiling-plane point centre.
    std::int64_t lines = 0;
    int width = 0;
    int height = 0;
    double edge = 20;     // pixels per rhombus edge
    Vec2 centre = {0, 0}; // tiling plane, edge units
    double rotate_degrees = 0;

    // --edge and --size as asked, in their own units, and --dpi relating them to pixels:
    // finish_parameters derives edge, width and height from them. A program that changes those pixel
    // fields afterwards (the explorer's view) leaves these behind; where they no longer agree with the
    // pixels (asked_edge, asked_size), the pixels count.
    Length edge_asked = {20, LengthUnit::px};
    Length width_asked, height_asked;
    double dpi = DEFAULT_DPI;

    DrawStyle style;

    std::string output;  // the picture, in the format its suffix names (tiling_draw's output_formats)
    std::string summary; // JSON, "" for none
    CutMode cut = CutMode::none;
    // The pieces' sheets, the gap between pieces and to the sheet's edge, and the kerf (each outline is
    // grown by half of it, so the piece cut out has the true size).
    Length sheet_width = {600, LengthUnit::mm};
    Length sheet_height = {400, LengthUnit::mm};
    Length gap = {2, LengthUnit::mm};
    Length kerf = {0, LengthUnit::mm};
    bool strict = false;
    int threads = 0; // 0: every core
    bool quiet = false;
};

// Every named preset with its one-line description, in --help order.
struct PresetInfo {
    const char *name;
    const char *description;
};
std::span<const PresetInfo> presets();

// Registers every option on the app, writing into the record when parsed. After app.parse(),
// finish_parameters applies the preset under the explicit options and checks the values; it returns
// "" or a one-line message naming the bad value (a usage error: exit status 2). The palette and the
// output's format are the drawing library's: a program parses through tiling_draw's
// add_picture_options and finish_request, which add those.
void add_tiling_options(CLI::App &app, TilingParameters &parameters);
std::string finish_parameters(const CLI::App &app, TilingParameters &parameters);

// frac(0.1 + k·(phi - 1)) for every family k: generic (no three lines meet in practice) and the same
// for every run.
std::vector<double> default_offsets(int families);

// The multigrid and the region the record describes (after finish_parameters).
Multigrid make_multigrid(const TilingParameters &parameters);
Region make_region(const TilingParameters &parameters);

// The cover of a width x height picture (pixels) around the tiling-plane point centre at scale pixels
// per edge, turned by rotate_degrees, grown by margin_pixels on every side.
Region picture_cover(Vec2 centre, double width, double height, double scale, double rotate_degrees,
                     double margin_pixels);

// The edge and the --size as asked where they still describe the pixel fields; else those in pixels.
Length asked_edge(const TilingParameters &parameters);
std::optional<std::array<Length, 2>> asked_size(const TilingParameters &parameters);

// The unit a picture file's width and height are given in: that of --size, else of --edge (as asked).
LengthUnit picture_unit(const TilingParameters &parameters);

// How far beyond a rhombus its drawing can reach, in pixels: the stroke and the anti-aliased fringe.
double stroke_margin(const TilingParameters &parameters);

// "multigrid_render --families 5 ... -o FILE": reproduces the record's picture (every option that
// differs from the default, numbers printed so they read back exactly).
std::string command_line(const TilingParameters &parameters);

// Text as a message shows it: as typed, but quoted with C escapes when it is empty or holds a space
// or a control character, so a message stays one line that shows what was given.
std::string shown_text(std::string_view text);

} // namespace tiling
