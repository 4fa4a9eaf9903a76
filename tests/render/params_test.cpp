// The parameter record's command line reads back as the same record: what multigrid_render writes into
// a PNG or a summary reproduces the picture, in this program and in the explorer.
#include "support/shell_words.h"
#include "tiling_params.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <random>

namespace {

using namespace tiling;

// Parses words (the program's name first) into a record; "" or the usage message.
std::string parse(const std::vector<std::string> &words, TilingParameters &parameters)
{
    // CLI11 reports a failed parse by throwing, so the first stage returns the exception's text,
    // while finish_parameters returns its own message. Callers treat an empty string from either
    // stage as success.
    CLI::App app;
    add_tiling_options(app, parameters);
    // These pointers borrow the strings in words, which must stay unchanged until the parse has
    // ended.
    std::vector<const char *> argv;
    for (const std::string &word : words) {
        argv.push_back(word.c_str());
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError &error) {
        return error.what();
    }
    return finish_parameters(app, parameters);
}

TEST(TilingParameters, CommandLineReadsBackAsTheSameRecord)
{
    // The fixed seed makes a failing trial repeat on the next run.
    std::mt19937 random(99);
    std::uniform_real_distribution<double> unit_interval(-1, 1);
    for (int trial = 0; trial < 200; ++trial) {
        TilingParameters p;
        p.families = 3 + static_cast<int>(random() % 20);
        // The vertex index (colour mode 3) needs an odd number of regularly spaced families.
        const bool indexed = static_cast<ColourMode>(trial % 4) == ColourMode::vertex_index;
        if (indexed) {
            // Setting the lowest bit turns 8 into 9 and leaves 9 alone, so the count becomes odd
            // without a new draw.
            p.families |= 1;
        }
        if (trial % 3 == 0 && !indexed) {
            for (int k = 0; k < p.families; ++k) {
                // With at most 22 families the even spacing is at least 8.18 degrees. Each
                // direction moves by no more than 1, so neighbours stay over 6 degrees apart, the
                // last and first included (directions repeat after 180).
                p.directions_degrees.push_back(k * 180.0 / p.families +
                                               unit_interval(random)); // no two parallel
            }
        }
        // The remainder picks one of three ways to give offsets: a seed, a single value, or one
        // value per family with magnitudes up to 1000. The record must come back in the form it
        // was given, so a single value stays a list of one.
        if (trial % 4 == 1) {
            p.random_offsets_seed = random();
        } else if (trial % 4 == 2) {
            p.offsets = {unit_interval(random) / 3};
        } else {
            for (int k = 0; k < p.families; ++k) {
                p.offsets.push_back(unit_interval(random) * 1e3);
            }
        }
        // Lengths in every unit, at any resolution: the pixels follow from them as finish_parameters
        // derives them.
        const LengthUnit units[] = {LengthUnit::px, LengthUnit::mm, LengthUnit::cm, LengthUnit::in};
        LengthUnit unit = units[trial % 4];
        // The other trials draw a resolution between 30 and 1230 dpi, seldom a round number, so
        // its digits must survive the text as well.
        p.dpi = trial % 3 == 0 ? DEFAULT_DPI : 30 + (unit_interval(random) + 1) * 600;
        double pixels_per_unit = in_pixels({1, unit}, p.dpi);
        if (trial % 2 == 0) {
            p.lines = 1 + static_cast<std::int64_t>(random() % 500);
        } else {
            double width = 1 + static_cast<int>(random() % 4000);
            double height = 1 + static_cast<int>(random() % 4000);
            if (unit == LengthUnit::px) {
                p.width_asked = {width, unit};
                p.height_asked = {height, unit};
            } else {
                // The extra 0.3 pixel gives the length a fraction yet keeps it well away from a
                // half: 100.3 pixels still rounds to 100, whatever small error the division by
                // pixels_per_unit adds.
                p.width_asked = {(width + 0.3) / pixels_per_unit, unit};
                p.height_asked = {(height + 0.3) / pixels_per_unit, unit};
            }
            p.width = static_cast<int>(std::lround(in_pixels(p.width_asked, p.dpi)));
            p.height = static_cast<int>(std::lround(in_pixels(p.height_asked, p.dpi)));
            p.centre = {unit_interval(random) * 1e6, unit_interval(random)};
        }
        p.edge_asked = {(0.5 + (unit_interval(random) + 1) * 40) / pixels_per_unit, unit};
        // The edge is derived again from the length asked for, since dividing by pixels_per_unit
        // and multiplying back may not give the same double, and the comparison below is exact.
        p.edge = in_pixels(p.edge_asked, p.dpi);
        p.rotate_degrees = trial % 5 == 0 ? 0 : unit_interval(random) * 720;
        p.style.colour = static_cast<ColourMode>(trial % 4);
        p.style.palette = trial % 3 == 0 ? "ocean" : "classic";
        p.style.stroke = trial % 7 != 0;
        p.style.stroke_width = 0.05 + (unit_interval(random) + 1) * 3;
        p.style.stroke_colour = {(random() % 256) / 255.0, (random() % 256) / 255.0,
                                 (random() % 256) / 255.0};
        p.style.background = {(random() % 256) / 255.0, 1, 0};
        const CutMode cuts[] = {CutMode::none, CutMode::edges, CutMode::pieces, CutMode::map,
                                CutMode::shapes};
        p.cut = cuts[trial % 5];
        // Trial 2 cuts pieces with a sheet, gap and kerf of its own; trial 12 cuts pieces too but
        // leaves these at their defaults, so both cases are read back.
        if (p.cut == CutMode::pieces && trial % 3 != 0) {
            p.sheet_width = {24 + unit_interval(random), LengthUnit::in};
            p.sheet_height = {12.5, LengthUnit::in};
            p.gap = {1.5, LengthUnit::mm};
            p.kerf = {0.015, LengthUnit::cm};
        }
        // The apostrophe, the spaces and the dollar sign mean something to a shell, so these names
        // come back whole only if command_line quotes them and shell_words undoes the quoting.
        p.output = p.cut == CutMode::edges ? "it's here/cut file.svg" : trial % 2 ? "a.png" : "b $HOME.pdf";
        std::string line = command_line(p);
        TilingParameters back;
        std::vector<std::string> words;
        ASSERT_TRUE(shell_words(line, words)) << line;
        ASSERT_EQ(parse(words, back), "") << line;
        // Equal text covers fields without a check of their own, such as the style and the gap. It
        // can't reveal a field that command_line leaves out, since both lines would lack it; the
        // direct comparisons below do that.
        EXPECT_EQ(command_line(back), line);
        EXPECT_EQ(back.families, p.families);
        EXPECT_EQ(back.directions_degrees, p.directions_degrees);
        EXPECT_EQ(back.offsets, p.offsets);
        EXPECT_EQ(back.random_offsets_seed, p.random_offsets_seed);
        // Doubles are compared exactly here, so the text must carry enough digits to give back the
        // same bits.
        EXPECT_EQ(back.edge, p.edge);
        EXPECT_EQ(back.edge_asked, p.edge_asked);
        EXPECT_EQ(back.dpi, p.dpi);
        EXPECT_EQ(back.cut, p.cut);
        EXPECT_EQ(back.sheet_width, p.sheet_width);
        EXPECT_EQ(back.kerf, p.kerf);
        EXPECT_EQ(back.rotate_degrees, p.rotate_degrees);
        EXPECT_EQ(back.output, p.output);
        // Only trials without a line count set a size and a centre, so only they have values to
        // compare.
        if (p.lines == 0) {
            EXPECT_EQ(back.centre.x, p.centre.x);
            EXPECT_EQ(back.centre.y, p.centre.y);
            EXPECT_EQ(back.width, p.width);
            EXPECT_EQ(back.height, p.height);
            EXPECT_EQ(back.width_asked, p.width_asked);
            EXPECT_EQ(back.height_asked, p.height_asked);
        }
    }
}

TEST(TilingParameters, LengthsReadTheirUnitOrNone)
{
    struct Case {
        std::string text;
        bool read;
        Length length;
    };
    // A bare number means pixels. Refused are a missing number, a space before the unit, capitals,
    // trailing letters and unknown units, and also hexadecimal and a leading plus, which strtod
    // would accept.
    const std::vector<Case> cases = {
        {"20", true, {20, LengthUnit::px}},
        {"20px", true, {20, LengthUnit::px}},
        {"25mm", true, {25, LengthUnit::mm}},
        {"2.5cm", true, {2.5, LengthUnit::cm}},
        {"1in", true, {1, LengthUnit::in}},
        {"1e1mm", true, {10, LengthUnit::mm}},
        {"0.15mm", true, {0.15, LengthUnit::mm}},
        {"", false, {}},
        {"mm", false, {}},
        {"20 mm", false, {}},
        {"20MM", false, {}},
        {"20pxx", false, {}},
        {"20ft", false, {}},
        {"0x10", false, {}},
        {"+5mm", false, {}},
    };
    for (const Case &c : cases) {
        // No case expects minus one centimetre, so a parse that claims success without storing a
        // length fails the comparison.
        Length length{-1, LengthUnit::cm};
        EXPECT_EQ(parse_length(c.text, length), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(length, c.length) << c.text;
            Length back;
            ASSERT_TRUE(parse_length(length_text(length), back)) << length_text(length);
            EXPECT_EQ(back, length) << length_text(length);
        }
    }
    // A millimetre at 96 dpi, and an inch at any resolution.
    EXPECT_DOUBLE_EQ(in_pixels({25.4, LengthUnit::mm}, 96), 96);
    EXPECT_DOUBLE_EQ(in_pixels({1, LengthUnit::in}, 300), 300);
    EXPECT_DOUBLE_EQ(in_millimetres({96, LengthUnit::px}, 96), 25.4);
    // Pixels don't scale with the resolution, so this result is exact.
    EXPECT_EQ(in_pixels({37, LengthUnit::px}, 300), 37);
}

TEST(TilingParameters, PresetsGiveTheirGridsAndYieldToExplicitOptions)
{
    struct Case {
        std::vector<std::string> words;
        int families;
        std::vector<double> offsets;
    };
    // An explicit option wins whether it stands before or after the preset. A single offset
    // spreads to every family, and asking for 6 families drops the preset's five offsets for the
    // defaults of 6.
    const std::vector<Case> cases = {
        {{"--preset", "penrose"}, 5, {0.12, 0.31, 0.27, 0.43, 0.35}},
        {{"--preset", "anti-penrose"}, 5, {0.5, 0.5, 0.5, 0.5, 0.5}},
        {{"--preset", "ammann-beenker"}, 4, default_offsets(4)},
        {{"--preset", "decagonal"}, 10, default_offsets(10)},
        {{"--preset", "dodecagonal"}, 12, default_offsets(12)},
        {{"--preset", "penrose", "--offsets", "0.25"}, 5, {0.25, 0.25, 0.25, 0.25, 0.25}},
        {{"--offsets", "0.25", "--preset", "penrose"}, 5, {0.25, 0.25, 0.25, 0.25, 0.25}},
        {{"--preset", "anti-penrose", "--families", "6"}, 6, default_offsets(6)},
    };
    for (const Case &c : cases) {
        // The program's name comes first, as in argv; each case's words are added to this common
        // command.
        std::vector<std::string> words = {"multigrid_render", "--lines", "2", "-o", "x.png"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        TilingParameters p;
        ASSERT_EQ(parse(words, p), "") << c.words[1];
        // Offsets are checked on the grid, where a single value or a default has been expanded to
        // one per family.
        Multigrid grid = make_multigrid(p);
        EXPECT_EQ(p.families, c.families) << c.words[1];
        EXPECT_EQ(grid.offsets, c.offsets) << c.words[1];
    }
    // The Penrose preset's star sum (the families at 36 and 108 degrees reversed) is a whole number.
    TilingParameters p;
    ASSERT_EQ(parse({"multigrid_render", "--preset", "penrose", "--lines", "2", "-o", "x.png"}, p), "");
    std::vector<double> g = make_multigrid(p).offsets;
    // Here 0.12 + 0.27 + 0.35 - 0.31 - 0.43 is 0; the tolerance allows for decimals that binary
    // can't hold exactly.
    double star = g[0] + g[2] + g[4] - g[1] - g[3];
    EXPECT_NEAR(star, std::round(star), 1e-12);
}

} // namespace
