/*
 * Defines the tiling's command-line options and turns their values into a grid and a region.
 * add_tiling_options registers callbacks that check each value alone and store it in
 * TilingParameters. finish_parameters has to follow the parse: it fills in the preset, checks the
 * options against each other and converts lengths to pixels. make_multigrid and make_region then
 * build the geometry from the result, and command_line writes the parameters back as a command.
 * The callbacks refer to the parameters object, which must outlive the parse.
 */
#include "tiling_params.h"

#include "option_values.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>

namespace tiling {

namespace {

// Offsets of five families at k·36 degrees whose star sum g0 + g2 + g4 - g1 - g3 is 0: the families at
// 36 and 108 degrees are the star's 216 and 288 degrees reversed, so their offsets count negatively.
// No sum of two or three of them is a whole number, so no three lines meet.
constexpr std::array<double, 5> PENROSE_OFFSETS = {0.12, 0.31, 0.27, 0.43, 0.35};

// Values that a preset puts in place of options not given. A single offset stands for every
// family, and an empty list leaves the choice to default_offsets.
struct Preset {
    PresetInfo info;
    int families;
    std::vector<double> offsets; // empty: the generic default
};

const std::vector<Preset> &preset_table()
{
    // Built on first use and kept for the life of the program, so the pointers that find_preset
    // returns stay valid.
    static const std::vector<Preset> table = {
        {{"penrose", "N=5, directions k*36 deg, offsets 0.12,0.31,0.27,0.43,0.35 (star sum 0: Penrose)"},
         5,
         {PENROSE_OFFSETS.begin(), PENROSE_OFFSETS.end()}},
        {{"anti-penrose", "N=5, directions k*36 deg, every offset 0.5 (star sum 1/2)"}, 5, {0.5}},
        {{"ammann-beenker", "N=4, directions k*45 deg, generic default offsets (squares and 45 deg rhombi)"},
         4,
         {}},
        {{"decagonal", "N=10, directions k*18 deg, generic default offsets"}, 10, {}},
        {{"dodecagonal", "N=12, directions k*15 deg, generic default offsets"}, 12, {}},
    };
    return table;
}

const Preset *find_preset(const std::string &name)
{
    for (const Preset &preset : preset_table()) {
        if (name == preset.info.name) {
            return &preset;
        }
    }
    return nullptr;
}

// Shortest text that reads back as exactly the same double.
std::string number_text(double value)
{
    char text[64];
    // 64 characters are ample for the shortest form of any double, so the error result is ignored.
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    (void)error;
    return std::string(text, end);
}

std::string list_text(const std::vector<double> &values)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Commas without spaces, the form in which the list options read their values back.
        text += (i == 0 ? "" : ",") + number_text(values[i]);
    }
    return text;
}

bool parse_colour(const std::string &text, Rgb &colour)
{
    if (text == "black") {
        colour = {0, 0, 0};
        return true;
    }
    if (text == "white") {
        colour = {1, 1, 1};
        return true;
    }
    // Exactly # and six digits. "#ff8000" becomes 0xff8000 and then 255/255, 128/255 and 0/255.
    if (text.size() != 7 || text[0] != '#') {
        return false;
    }
    unsigned value = 0;
    // Reading hexadecimal into an unsigned value takes neither a sign nor an 0x prefix, and the
    // test of end refuses a text like "#12g456", where reading stops early.
    auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
    if (error != std::errc() || end != text.data() + 7) {
        return false;
    }
    colour = {((value >> 16) & 255) / 255.0, ((value >> 8) & 255) / 255.0, (value & 255) / 255.0};
    return true;
}

// The word as a shell reads it back: single-quoted unless every character is plainly safe.
std::string shell_word(const std::string &word)
{
    // An empty word is not plain: it has to become a pair of quotes, or the shell would drop it.
    bool plain = !word.empty();
    for (char c : word) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("._/-,:+=").find(c) != std::string_view::npos;
        plain = plain && safe;
    }
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (char c : word) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// "WxH" and an optional unit for both: "800x600", "600x400mm", "8.5x11in".
bool parse_size(const std::string &text, Length &width, Length &height)
{
    // The first x divides the sides, and at least one character must stand before it.
    std::size_t x = text.find('x');
    if (x == std::string::npos || x == 0) {
        return false;
    }
    std::string rest = text.substr(x + 1);
    Length second;
    // The height is read first because the unit written after it applies to the width too.
    if (!parse_length(rest, second)) {
        return false;
    }
    Length first;
    std::string head = text.substr(0, x);
    // For "600x400mm" the width is read as "600mm". A width with a unit of its own, as in
    // "600mmx400mm", becomes "600mmmm" and is refused as an unknown unit.
    if (!parse_length(head + (second.unit == LengthUnit::px ? "" : unit_name(second.unit)), first)) {
        return false;
    }
    // Both sides are stored together at the end, so a refused text changes neither.
    width = first;
    height = second;
    return true;
}

struct CutModeName {
    const char *name;
    CutMode mode;
};

// Used in both directions, by find_cut_mode and cut_mode_name. CutMode::none has no entry because
// no word selects it.
constexpr CutModeName CUT_MODES[] = {{"edges", CutMode::edges},
                                     {"pieces", CutMode::pieces},
                                     {"map", CutMode::map},
                                     {"shapes", CutMode::shapes}};

const CutModeName *find_cut_mode(const std::string &name)
{
    for (const CutModeName &mode : CUT_MODES) {
        if (name == mode.name) {
            return &mode;
        }
    }
    return nullptr;
}

// Each call advances the state and returns one mixed 64-bit value, so the seed alone fixes the
// whole sequence. Changing any constant or shift would change the offsets that existing seeds
// give.
std::uint64_t splitmix64(std::uint64_t &state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Returns a message for the first value that is nan or infinite, or "" when there is none.
std::string non_finite(const char *option, const std::vector<double> &values)
{
    for (double value : values) {
        if (!std::isfinite(value)) {
            return std::string(option) + " " + number_text(value) + ": not a finite number";
        }
    }
    return "";
}

// Every numeric option's range, in one place: its reading checks it and its message names it.
constexpr ValueRange FAMILIES_RANGE = {"--families", MIN_FAMILIES, MAX_FAMILIES, ""};
constexpr ValueRange DIRECTIONS_RANGE = {"--directions", -MAX_DEGREES, MAX_DEGREES, "degrees"};
constexpr ValueRange OFFSETS_RANGE = {"--offsets", -MAX_OFFSET, MAX_OFFSET, ""};
constexpr ValueRange LINES_RANGE = {"--lines", 1, static_cast<double>(MAX_LINES), ""};
constexpr ValueRange DPI_RANGE = {"--dpi", MIN_DPI, MAX_DPI, "pixels per inch"};
constexpr ValueRange CENTRE_RANGE = {"--centre", -MAX_CENTRE, MAX_CENTRE, "edges"};
constexpr ValueRange ROTATE_RANGE = {"--rotate", -MAX_DEGREES, MAX_DEGREES, "degrees"};
constexpr ValueRange STROKE_RANGE = {"--stroke", MIN_STROKE, MAX_STROKE, "pixels"};
// 0 lies within the range because it asks for every core.
constexpr ValueRange THREADS_RANGE = {"--threads", 0, MAX_THREADS, ""};

// A refused value ends the parse with its one-line message (a usage error).
void refuse(const std::string &message)
{
    // An empty message means success, so a reader's result can be passed straight in; the code
    // after the call runs only for an accepted value.
    if (!message.empty()) {
        throw CLI::ValidationError(message);
    }
}

// Options that take several words ("--offsets 0.1 0.2") read them as one comma-separated list.
std::string joined(const std::vector<std::string> &words)
{
    // The words "0.1" and "0.2" become "0.1,0.2". A word that already ends in a comma gives
    // "0.1,,0.2", which read_real_list refuses for its empty item.
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        text += (i == 0 ? "" : ",") + words[i];
    }
    return text;
}

// The callback keeps references to range and value, so both must live until the parse is over. The
// range constants above have static storage; value is a field of the caller's parameters.
CLI::Option *add_real(CLI::App &app, const ValueRange &range, double &value, const std::string &help)
{
    return app
        .add_option_function<std::string>(
            range.option,
            [&range, &value](const std::string &text) { refuse(read_real(range, text, value)); }, help)
        ->type_name("X");
}

// For whole numbers held in different types. The text is read as 64 bits and checked against the
// range before it is narrowed, so the range has to fit the target type.
template <typename Whole>
CLI::Option *add_whole(CLI::App &app, const ValueRange &range, Whole &value, const std::string &help)
{
    return app
        .add_option_function<std::string>(
            range.option,
            [&range, &value](const std::string &text) {
                std::int64_t read = 0;
                // Throws for a refused value, which leaves the target untouched.
                refuse(read_whole(range, text, read));
                value = static_cast<Whole>(read);
            },
            help)
        ->type_name("N");
}

// count 0 accepts any number of items. The words are joined first, so spaces and commas both
// separate numbers. The type name is left for the caller to add.
CLI::Option *add_real_list(CLI::App &app, const ValueRange &range, std::size_t count,
                           std::vector<double> &values, const std::string &help)
{
    return app.add_option_function<std::vector<std::string>>(
        range.option,
        [&range, count, &values](const std::vector<std::string> &words) {
            refuse(read_real_list(range, joined(words), count, values));
        },
        help);
}

} // namespace

// Prints the unit once, after the height, in the form that parse_size reads: 600mm and 400mm give
// 600x400mm. The width's unit is not shown, so the two are expected to share one.
std::string size_text(Length width, Length height)
{
    return length_text({width.value, LengthUnit::px}) + "x" + length_text(height);
}

const ColourModeInfo &colour_mode_info(ColourMode mode)
{
    for (const ColourModeInfo &info : COLOUR_MODES) {
        if (info.mode == mode) {
            return info;
        }
    }
    // A mode missing from the table falls back to the first entry, so a caller gets a usable
    // reference in every case.
    return COLOUR_MODES[0];
}

std::string hex_colour(Rgb colour)
{
    auto byte = [](double channel) {
        // Rounds to the nearest of 256 steps, with values outside 0 to 1 clamped first: 0.5 gives
        // 127.5, rounded to 128 and written as 80. A colour read by parse_colour comes back with
        // the same digits.
        return static_cast<int>(std::lround(std::clamp(channel, 0.0, 1.0) * 255));
    };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(colour.red), byte(colour.green),
                  byte(colour.blue));
    return text;
}

std::string word_list(const std::vector<std::string> &words)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Three words read "a, b or c", two read "a or b", and an empty list gives an empty text.
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    }
    return text;
}

const char *cut_mode_name(CutMode mode)
{
    for (const CutModeName &entry : CUT_MODES) {
        if (entry.mode == mode) {
            return entry.name;
        }
    }
    // Reached for CutMode::none, which has no word.
    return "";
}

std::span<const PresetInfo> presets()
{
    // The table's entries hold more than callers need, so their public parts are copied out once.
    // The static list keeps the returned span valid.
    static const std::vector<PresetInfo> infos = [] {
        std::vector<PresetInfo> list;
        for (const Preset &preset : preset_table()) {
            list.push_back(preset.info);
        }
        return list;
    }();
    return infos;
}

std::vector<double> default_offsets(int families)
{
    std::vector<double> offsets(static_cast<std::size_t>(families));
    for (int k = 0; k < families; ++k) {
        // Steps by the golden ratio's fraction and keeps what lies after the point, which spreads
        // the offsets over 0 to 1: the first five are about 0.1, 0.718, 0.336, 0.954 and 0.572.
        double value = 0.1 + k * (std::numbers::phi - 1);
        offsets[static_cast<std::size_t>(k)] = value - std::floor(value);
    }
    return offsets;
}

// Each callback judges its own value and no other option, because the rest of the command line may
// not have been read yet. Rules that join several options are left to finish_parameters.
void add_tiling_options(CLI::App &app, TilingParameters &parameters)
{
    // Only the name is stored here. The preset yields to other options because finish_parameters
    // fills in just those that were not given.
    app.add_option("--preset", parameters.preset,
                   "apply a preset (listed below) first; other options override it")
        ->type_name("NAME");
    add_whole(app, FAMILIES_RANGE, parameters.families, "number of line families N (3 to 256; default 5)");
    // Any length is accepted at this point, since the number of families may still change;
    // finish_parameters compares the two.
    add_real_list(app, DIRECTIONS_RANGE, 0, parameters.directions_degrees,
                  "N directions in degrees (default k*180/N)")
        ->type_name("A0,A1,..");
    add_real_list(app, OFFSETS_RANGE, 0, parameters.offsets,
                  "one offset for every family or one per family (default frac(0.1 + k*0.618...))")
        ->type_name("G|G0,G1,..");
    app.add_option_function<std::string>(
           "--random-offsets",
           [&parameters](const std::string &text) {
               std::uint64_t seed = 0;
               refuse(read_seed("--random-offsets", text, seed));
               // Reached only for a valid seed. A seed that is present, even 0, is what selects
               // random offsets in make_multigrid.
               parameters.random_offsets_seed = seed;
           },
           "offsets drawn uniformly from [0, 1) by a generator with this seed")
        ->type_name("SEED");
    add_whole(app, LINES_RANGE, parameters.lines, "the complete patch of L lines per family (1 to 1000000)")
        ->type_name("L");
    app.add_option_function<std::string>(
           "--size",
           [&parameters](const std::string &text) {
               // Checks the form alone. Whether the sides are in range depends on --dpi, which may
               // come later on the command line.
               if (!parse_size(text, parameters.width_asked, parameters.height_asked)) {
                   throw CLI::ValidationError("--size " + shown_text(text) +
                                              ": expected WIDTHxHEIGHT, e.g. 800x600 or 600x400mm");
               }
           },
           "a WIDTHxHEIGHT picture wholly covered by the tiling: pixels (sides 1 to 32768) or with a unit, "
           "e.g. 600x400mm")
        ->type_name("WxH[UNIT]");
    app.add_option_function<std::string>(
           "--edge",
           [&parameters](const std::string &text) {
               if (!parse_length(text, parameters.edge_asked)) {
                   throw CLI::ValidationError("--edge " + shown_text(text) +
                                              ": expected a length: 20, 20px, 25mm, 2.5cm or 1in");
               }
           },
           "rhombus edge: pixels (default 20; 0.5 to 10000) or a length: 25mm, 2.5cm, 1in")
        ->type_name("LENGTH");
    add_real(app, DPI_RANGE, parameters.dpi, "pixels per inch relating lengths to pixels (default 96)")
        ->type_name("DPI");
    app.add_option_function<std::vector<std::string>>(
           "--centre",
           [&parameters](const std::vector<std::string> &words) {
               std::vector<double> values;
               // Asking for exactly two numbers is what makes the two accesses below valid, as
               // refuse throws for any other count.
               refuse(read_real_list(CENTRE_RANGE, joined(words), 2, values));
               parameters.centre = {values[0], values[1]};
           },
           "tiling-plane point in the middle of a --size picture (edge units; default 0,0)")
        ->type_name("X,Y");
    add_real(app, ROTATE_RANGE, parameters.rotate_degrees, "turn the picture counter-clockwise (degrees)")
        ->type_name("DEG");
    std::vector<std::string> mode_names;
    for (const ColourModeInfo &info : COLOUR_MODES) {
        // The default is marked by comparing with a fresh DrawStyle, so the help follows a change
        // of that default.
        mode_names.push_back(info.name + std::string(info.mode == DrawStyle().colour ? " (default)" : ""));
    }
    app.add_option_function<std::string>(
           "--colour",
           [&parameters](const std::string &text) {
               std::vector<std::string> names;
               for (const ColourModeInfo &info : COLOUR_MODES) {
                   if (text == info.name) {
                       parameters.style.colour = info.mode;
                       return;
                   }
                   // The names gathered on the way are complete exactly when no mode matched,
                   // which is when the message needs them.
                   names.emplace_back(info.name);
               }
               throw CLI::ValidationError("--colour " + shown_text(text) + ": expected " + word_list(names));
           },
           word_list(mode_names))
        ->type_name("MODE");
    // The drawing library fills in the palettes' names (add_picture_options).
    app.add_option("--palette", parameters.style.palette, "the palette");
    app.add_option_function<std::string>(
           "--stroke",
           [&parameters](const std::string &text) {
               // Throws before the next line for a bad width, so edges are turned on only together
               // with a valid one.
               refuse(read_real(STROKE_RANGE, text, parameters.style.stroke_width));
               parameters.style.stroke = true;
           },
           "stroke width in pixels (default 1; 0.05 to 100)")
        ->type_name("W");
    app.add_flag_callback(
        "--no-stroke", [&parameters] { parameters.style.stroke = false; }, "draw no edges");
    // Shared by the two colour options. The callback keeps the name pointer and a reference to the
    // colour, so the name should be a literal and the colour a field of the parameters.
    auto colour_option = [&app](const char *name, Rgb &colour, const char *help) {
        app.add_option_function<std::string>(
               name,
               [name, &colour](const std::string &text) {
                   if (!parse_colour(text, colour)) {
                       throw CLI::ValidationError(std::string(name) + " " + shown_text(text) +
                                                  ": expected #rrggbb, black or white");
                   }
               },
               help)
            ->type_name("COLOUR");
    };
    colour_option("--stroke-colour", parameters.style.stroke_colour, "edge colour #rrggbb (default black)");
    colour_option("--background", parameters.style.background, "background colour #rrggbb (default white)");
    // The drawing library fills in the formats (add_picture_options).
    app.add_option("-o,--output", parameters.output, "the picture")->required();
    app.add_option("--summary", parameters.summary,
                   "also write FILE.json: parameters, counts, singular points");
    app.add_option_function<std::string>(
           "--cut",
           [&parameters](const std::string &text) {
               // --cut may stand without a word; the text is then empty and means edges.
               const CutModeName *mode = find_cut_mode(text.empty() ? "edges" : text);
               if (mode == nullptr) {
                   throw CLI::ValidationError("--cut " + shown_text(text) +
                                              ": expected edges, pieces, map or shapes");
               }
               parameters.cut = mode->mode;
           },
           "edges (bare --cut): every edge once as a hairline (SVG); pieces: every rhombus on --sheet "
           "sheets; "
           "map: the tiling with the pieces' numbers; shapes: one of each shape at true size")
        ->expected(0, 1)
        ->type_name("[MODE]");
    // Like colour_option, for plain lengths. Limits are not tested here, because a limit in
    // millimetres needs the final dpi when the length is in pixels.
    auto length_option = [&app](const char *name, Length &length, const char *help) {
        app.add_option_function<std::string>(
               name,
               [name, &length](const std::string &text) {
                   if (!parse_length(text, length)) {
                       throw CLI::ValidationError(std::string(name) + " " + shown_text(text) +
                                                  ": expected a length: 2mm, 0.2cm, 0.1in or pixels");
                   }
               },
               help)
            ->type_name("LENGTH");
    };
    app.add_option_function<std::string>(
           "--sheet",
           [&parameters](const std::string &text) {
               // Reads the same form as --size but has no whole-pixel rule; its limits are applied
               // in finish_parameters.
               if (!parse_size(text, parameters.sheet_width, parameters.sheet_height)) {
                   throw CLI::ValidationError("--sheet " + shown_text(text) +
                                              ": expected WIDTHxHEIGHT with a unit, e.g. 600x400mm");
               }
           },
           "--cut pieces: the sheet's size (default 600x400mm)")
        ->type_name("WxH[UNIT]");
    length_option("--gap", parameters.gap,
                  "--cut pieces: space between pieces and to the sheet's edge (default 2mm)");
    length_option("--kerf", parameters.kerf,
                  "--cut pieces: the cut's width; each outline grows by half of it (default 0)");
    app.add_flag("--strict", parameters.strict, "fail (status 1) when the grid is singular");
    add_whole(app, THREADS_RANGE, parameters.threads, "worker threads (default 0: every core; up to 1024)");
    app.add_flag("--quiet", parameters.quiet, "no progress bar");
}

// Returns "" when the parameters are complete, otherwise the message to show. On the way it sets
// the families and offsets of a preset, lines, width, height and edge, so after a refusal the
// parameters may be partly changed and should not be used.
std::string finish_parameters(const CLI::App &app, TilingParameters &parameters)
{
    if (!parameters.preset.empty()) {
        const Preset *preset = find_preset(parameters.preset);
        if (preset == nullptr) {
            return "--preset " + shown_text(parameters.preset) + ": unknown preset";
        }
        // Looks at whether the option was typed, not at its value, so an explicit --families 5
        // also wins over the preset. With --preset penrose --families 7 the families stay 7, the
        // preset's five offsets are passed over and the default ones apply.
        if (app.count("--families") == 0) {
            parameters.families = preset->families;
        }
        // A preset's offsets belong to its number of families.
        if (app.count("--offsets") == 0 && app.count("--random-offsets") == 0 &&
            parameters.families == preset->families) {
            parameters.offsets = preset->offsets;
        }
        // The preset now lives in the ordinary fields. command_line therefore writes it out as
        // families and offsets, and a second call would not apply it again.
        parameters.preset.clear();
    }
    // Each number was checked against its range as it was read; what is left depends on several
    // (a length's pixels on --dpi).
    int n = parameters.families;
    // The number reader lets infinity through and --edge has no ValueRange, so this is tested
    // before the edge is converted to pixels.
    if (std::string message = non_finite("--edge", {parameters.edge_asked.value}); !message.empty()) {
        return message;
    }
    // An empty list means regularly spaced directions; any other must match the families, since
    // make_multigrid reads one entry for each of them.
    if (!parameters.directions_degrees.empty() &&
        static_cast<int>(parameters.directions_degrees.size()) != n) {
        return "--directions " + list_text(parameters.directions_degrees) + ": expected " +
               std::to_string(n) + " directions";
    }
    // One offset is exempt from the count because it is used for every family.
    if (parameters.offsets.size() > 1 && static_cast<int>(parameters.offsets.size()) != n) {
        return "--offsets " + list_text(parameters.offsets) + ": expected one offset or " + std::to_string(n);
    }
    // A preset's offsets cannot set this off, as they are not applied when --random-offsets is
    // given.
    if (parameters.offsets.size() > 0 && parameters.random_offsets_seed) {
        return "--random-offsets " + std::to_string(*parameters.random_offsets_seed) +
               ": --offsets given too";
    }
    bool patch = app.count("--lines") > 0;
    bool size = app.count("--size") > 0;
    // Equal means both or neither were given, and exactly one is needed.
    if (patch == size) {
        return patch ? "--lines " + std::to_string(parameters.lines) + ": --size given too"
                     : "expected --lines L or --size WxH";
    }
    // A complete patch is not placed by a centre: make_region ignores it when lines is above 0.
    if (patch && app.count("--centre") > 0) {
        return "--centre " + number_text(parameters.centre.x) + "," + number_text(parameters.centre.y) +
               ": only with --size";
    }
    if (size) {
        // lines at 0 is the mark of a --size picture that make_region, asked_size and command_line
        // go by.
        parameters.lines = 0;
        std::string shown = "--size " + size_text(parameters.width_asked, parameters.height_asked);
        for (Length side : {parameters.width_asked, parameters.height_asked}) {
            double pixels = in_pixels(side, parameters.dpi);
            // Comes before the tests that round, because rounding an infinite value to an integer
            // gives no defined result.
            if (!std::isfinite(side.value)) {
                return shown + ": not a finite size";
            }
            // Pixel sizes must be whole, while physical ones are rounded: 600mm at 96 dpi is about
            // 2267.7 pixels and becomes 2268.
            if (side.unit == LengthUnit::px && pixels != std::floor(pixels)) {
                return shown + ": expected whole pixels";
            }
            if (!(std::lround(pixels) >= 1 && std::lround(pixels) <= MAX_SIDE)) {
                return shown + ": expected sides 1 to " + std::to_string(MAX_SIDE) + " pixels";
            }
        }
        parameters.width = static_cast<int>(std::lround(in_pixels(parameters.width_asked, parameters.dpi)));
        parameters.height = static_cast<int>(std::lround(in_pixels(parameters.height_asked, parameters.dpi)));
    }
    // The edge is not rounded, unlike the sides: it is a scale, and 25mm at 96 dpi stays about
    // 94.49 pixels.
    parameters.edge = in_pixels(parameters.edge_asked, parameters.dpi);
    // Written as a negated range so that nan is refused too, since each comparison with it is
    // false.
    if (!(parameters.edge >= MIN_EDGE && parameters.edge <= MAX_EDGE)) {
        // A physical edge is refused for its size in pixels, so the message shows that figure:
        // 0.1mm at 96 dpi is about 0.378 pixels, below 0.5.
        std::string at_dpi =
            parameters.edge_asked.unit == LengthUnit::px
                ? ""
                : " (" + number_text(parameters.edge) + " at " + number_text(parameters.dpi) + " dpi)";
        return "--edge " + length_text(parameters.edge_asked) + ": expected 0.5 to 10000 pixels" + at_dpi;
    }
    for (auto [name, length] : {std::pair{"--gap", parameters.gap}, std::pair{"--kerf", parameters.kerf}}) {
        // 0 is allowed for both. A length in pixels is held to the same 1000mm through the dpi.
        if (!(length.value >= 0 && in_millimetres(length, parameters.dpi) <= 1000)) {
            return std::string(name) + " " + length_text(length) + ": expected 0 to 1000mm";
        }
    }
    for (Length side : {parameters.sheet_width, parameters.sheet_height}) {
        if (!(side.value > 0 && in_millimetres(side, parameters.dpi) <= 100000)) {
            return "--sheet " + size_text(parameters.sheet_width, parameters.sheet_height) +
                   ": expected sides above 0 and up to 100m";
        }
    }
    auto ends_with = [](const std::string &text, const char *end) {
        std::string tail(end);
        return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (!parameters.summary.empty() && !ends_with(parameters.summary, ".json")) {
        return "--summary " + shown_text(parameters.summary) + ": expected a name ending in .json";
    }
    // Built here only to be checked. It has to wait until the direction and offset counts are
    // known to fit, because make_multigrid indexes the directions by family.
    Multigrid grid = make_multigrid(parameters);
    if (std::string reason = check_multigrid(grid); !reason.empty()) {
        // The reason is tied to --directions only when directions were given; otherwise it stands
        // by itself.
        return parameters.directions_degrees.empty()
                   ? reason
                   : "--directions " + list_text(parameters.directions_degrees) + ": " + reason;
    }
    // An empty result from star_signs means that these directions give no vertex index to colour
    // by. The grid must have passed its check first.
    if (parameters.style.colour == ColourMode::vertex_index && star_signs(grid).empty()) {
        return "--colour vertex-index: these directions have no vertex index (it needs an odd number of "
               "families at regularly spaced directions)";
    }
    return "";
}

// Needs the directions to be empty or one per family, which finish_parameters checks. The same
// parameters give the same grid on each call; checking and drawing depend on this, as each builds
// its own.
Multigrid make_multigrid(const TilingParameters &parameters)
{
    int n = parameters.families;
    Multigrid grid = regular_multigrid(n, 0);
    if (!parameters.directions_degrees.empty()) {
        for (int k = 0; k < n; ++k) {
            grid.directions[static_cast<std::size_t>(k)] =
                parameters.directions_degrees[static_cast<std::size_t>(k)] * std::numbers::pi / 180;
        }
    }
    if (parameters.random_offsets_seed) {
        // The generator advances a copy of the seed, so the stored one stays as given and can be
        // used again.
        std::uint64_t state = *parameters.random_offsets_seed;
        for (double &offset : grid.offsets) {
            // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53.
            // The largest result is (2^53 - 1) / 2^53, so 1 is not reached.
            offset = static_cast<double>(splitmix64(state) >> 11) * 0x1p-53;
        }
    } else if (parameters.offsets.size() == 1) {
        grid.offsets.assign(static_cast<std::size_t>(n), parameters.offsets[0]);
    } else if (parameters.offsets.empty()) {
        grid.offsets = default_offsets(n);
    } else {
        grid.offsets = parameters.offsets;
    }
    return grid;
}

Region picture_cover(Vec2 centre, double width, double height, double scale, double rotate_degrees,
                     double margin_pixels)
{
    double angle = rotate_degrees * std::numbers::pi / 180;
    double half_width = (width / 2 + margin_pixels) / scale;
    double half_height = (height / 2 + margin_pixels) / scale;
    // Absolute values give the farthest corner for any angle, as the rectangle is symmetric about
    // its centre.
    double c = std::abs(std::cos(angle));
    double s = std::abs(std::sin(angle));
    double extent_x = half_width * c + half_height * s;
    double extent_y = half_width * s + half_height * c;
    return cover_rect(centre.x - extent_x, centre.y - extent_y, centre.x + extent_x, centre.y + extent_y);
}

// The result is in pixels and widens the region that make_region covers: a stroke of 3 gives 4,
// and no stroke gives 1. With less, rhombi just outside the picture whose edges reach into it
// could be missing.
double stroke_margin(const TilingParameters &parameters)
{
    // Half the stroke, its square cap and one pixel for the anti-aliased fringe.
    return (parameters.style.stroke ? parameters.style.stroke_width : 0) + 1;
}

Length asked_edge(const TilingParameters &parameters)
{
    // The length as typed is used only while it still gives the pixel edge in use; if the edge or
    // the dpi was changed since, the pixels win. The exact comparison works because
    // finish_parameters computes the edge with the same call.
    if (in_pixels(parameters.edge_asked, parameters.dpi) == parameters.edge) {
        return parameters.edge_asked;
    }
    return {parameters.edge, LengthUnit::px};
}

std::optional<std::array<Length, 2>> asked_size(const TilingParameters &parameters)
{
    // A complete patch has no asked size, so callers must test the result or know that lines is 0.
    if (parameters.lines > 0) {
        return std::nullopt;
    }
    // Both sides must carry the width's unit, because a size is written with a single one, and
    // must still round to the pixels in use. If either fails, both are given in pixels: 600x400mm
    // at 96 dpi agrees with 2268x1512, but not after the width is set to 1000.
    auto agrees = [&parameters](Length side, int pixels) {
        return side.unit == parameters.width_asked.unit && std::isfinite(side.value) &&
               std::lround(in_pixels(side, parameters.dpi)) == pixels;
    };
    if (agrees(parameters.width_asked, parameters.width) &&
        agrees(parameters.height_asked, parameters.height)) {
        return std::array<Length, 2>{parameters.width_asked, parameters.height_asked};
    }
    return std::array<Length, 2>{Length{static_cast<double>(parameters.width), LengthUnit::px},
                                 Length{static_cast<double>(parameters.height), LengthUnit::px}};
}

LengthUnit picture_unit(const TilingParameters &parameters)
{
    // The unit the user thought in: that of --size for a sized picture, otherwise that of --edge.
    if (auto size = asked_size(parameters)) {
        return (*size)[0].unit;
    }
    return asked_edge(parameters).unit;
}

Region make_region(const TilingParameters &parameters)
{
    if (parameters.lines > 0) {
        return complete_patch(parameters.lines);
    }
    // The edge in pixels serves as the scale, since one unit of the tiling plane is one rhombus
    // edge. The parameters must have been through finish_parameters, which sets the width, height
    // and edge.
    return picture_cover(parameters.centre, parameters.width, parameters.height, parameters.edge,
                         parameters.rotate_degrees, stroke_margin(parameters));
}

// Writes a command that asks for the same picture again. Families, size or lines, edge and output
// are written every time, most others only where they differ from the defaults. --summary,
// --strict, --threads and --quiet are left out.
std::string command_line(const TilingParameters &parameters)
{
    // A fresh object supplies the defaults to compare with, so they are not repeated here.
    TilingParameters plain;
    std::string line = "multigrid_render";
    auto add = [&line](const std::string &option, const std::string &value) {
        line += " " + option;
        if (!value.empty()) {
            line += " " + shell_word(value);
        }
    };
    add("--families", std::to_string(parameters.families));
    if (!parameters.directions_degrees.empty()) {
        add("--directions", list_text(parameters.directions_degrees));
    }
    // The seed comes before the offsets, as in make_multigrid. When neither is written, a rerun
    // falls back to the same default offsets.
    if (parameters.random_offsets_seed) {
        add("--random-offsets", std::to_string(*parameters.random_offsets_seed));
    } else if (!parameters.offsets.empty()) {
        add("--offsets", list_text(parameters.offsets));
    }
    if (parameters.lines > 0) {
        add("--lines", std::to_string(parameters.lines));
    } else {
        // Dereferenced without a test because asked_size is empty only when lines is above 0.
        auto [width, height] = *asked_size(parameters);
        add("--size", size_text(width, height));
    }
    add("--edge", length_text(asked_edge(parameters)));
    if (parameters.dpi != DEFAULT_DPI) {
        add("--dpi", number_text(parameters.dpi));
    }
    // Left out for a patch, where finish_parameters would refuse it.
    if (parameters.lines == 0 && (parameters.centre.x != 0 || parameters.centre.y != 0)) {
        add("--centre", number_text(parameters.centre.x) + "," + number_text(parameters.centre.y));
    }
    if (parameters.rotate_degrees != 0) {
        add("--rotate", number_text(parameters.rotate_degrees));
    }
    if (parameters.style.colour != plain.style.colour) {
        add("--colour", colour_mode_info(parameters.style.colour).name);
    }
    if (parameters.style.palette != plain.style.palette) {
        add("--palette", parameters.style.palette);
    }
    // No stroke and a stroke width are alternatives: writing a width would turn the edges on
    // again.
    if (!parameters.style.stroke) {
        add("--no-stroke", "");
    } else if (parameters.style.stroke_width != plain.style.stroke_width) {
        add("--stroke", number_text(parameters.style.stroke_width));
    }
    // Compared as printed, so two colours that differ by less than one of the 256 steps count as
    // equal.
    if (hex_colour(parameters.style.stroke_colour) != hex_colour(plain.style.stroke_colour)) {
        add("--stroke-colour", hex_colour(parameters.style.stroke_colour));
    }
    if (hex_colour(parameters.style.background) != hex_colour(plain.style.background)) {
        add("--background", hex_colour(parameters.style.background));
    }
    if (parameters.cut != CutMode::none) {
        add("--cut", cut_mode_name(parameters.cut));
    }
    // The sheet, gap and kerf act on cut pieces alone, so for other modes they would only clutter
    // the command.
    if (parameters.cut == CutMode::pieces) {
        if (parameters.sheet_width != plain.sheet_width || parameters.sheet_height != plain.sheet_height) {
            add("--sheet", size_text(parameters.sheet_width, parameters.sheet_height));
        }
        if (parameters.gap != plain.gap) {
            add("--gap", length_text(parameters.gap));
        }
        if (parameters.kerf != plain.kerf) {
            add("--kerf", length_text(parameters.kerf));
        }
    }
    // The name always has its word, an empty one too (add takes an empty value for a flag).
    line += " -o " + shell_word(parameters.output);
    return line;
}

} // namespace tiling
