/*
 * Checks built grids against worked-out angles, slopes and intercepts, and grid views against
 * lines drawn directly with draw_line. For a picture of one family, a test calls prepare_grid,
 * cuts the grid down with single_family and passes it to draws_exactly with the expected end
 * points. prepare_grid has to come first, because single_family copies the program-wide built_grid
 * and grid_colour reads the Palette.
 */
#include "engine_fixture.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr unsigned SEED = 1;

// Reads the Palette at the time of the call, so the result holds only for the configuration
// prepared last.
Color grid_colour(const TilingConfig &config)
{
    return config.grid_line_colour == GridLineColour::palette_entry_1 ? Palette[1] : black;
}

// draw_grid_view of the given one-family grid on a white Screen, against the same Screen drawn from the
// expected lines with draw_line.
struct Segment {
    int x0, y0, x1, y1;
};

// Draws both pictures on the same Screen, one after the other, and compares copies. Since
// draw_line makes the expected one, the test depends on end points and colour, not on how a line
// is rasterised. The centre disc is switched off in a copy of the configuration because the
// expected picture has only lines.
testing::AssertionResult draws_exactly(const TilingConfig &config, const Grid &one,
                                       const std::vector<Segment> &lines, Color colour)
{
    TilingConfig plain = config;
    plain.centre_disc = false;
    clear_screen();
    draw_grid_view(plain, one);
    const std::vector<Color> actual = copy_screen();
    clear_screen();
    for (const Segment &s : lines) {
        draw_line(s.x0, s.y0, s.x1, s.y1, colour);
    }
    return same_pictures(actual, copy_screen());
}

} // namespace

TEST(GridView, FamilyZeroIsHorizontalAtTheRowsOfEachProgram)
{
    struct Case {
        const TilingConfig *config;
        std::vector<int> rows;
    };
    const std::vector<Case> cases = {
        {&PENTAGRID_TILING_CONFIG, {125, 175, 225, 275, 325, 375, 425, 475}},
        {&PENTAGRID_TILING_UNSHIFTED_CONFIG, {75, 125, 175, 225, 275, 325, 375, 425, 475, 525}},
        {&TETRAGRID_TILING_CONFIG, {250, 300, 350}},
        {&DECAGRID_TILING_CONFIG, {250, 270, 290, 310, 330, 350}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config->name);
        prepare_grid(*c.config, SEED);
        EXPECT_EQ(built_grid.families[0].angle, 0.0f);
        std::vector<Segment> lines;
        for (std::size_t j = 0; j < c.rows.size(); ++j) {
            // The slope must be exactly 0, so that both ends of a line fall on the same row.
            EXPECT_EQ(built_grid.families[0].lines[j].slope, 0.0f) << "line " << j;
            lines.push_back({100, c.rows[j], 700, c.rows[j]});
        }
        EXPECT_TRUE(draws_exactly(*c.config, single_family(0), lines, grid_colour(*c.config)));
    }
}

TEST(GridView, VerticalFamilyIsDrawnInBlackAtItsColumnsBetweenItsRows)
{
    struct Case {
        const TilingConfig *config;
        std::vector<int> columns;
        int first_row;
        int second_row;
    };
    const std::vector<Case> cases = {
        {&TETRAGRID_TILING_CONFIG, {350, 400, 450}, 399, 50},
        {&DECAGRID_TILING_CONFIG, {350, 370, 390, 410, 430, 450}, 520, 20},
        {&DECAGRID_TILING_OFFSETS_CONFIG, {300, 320, 340, 360, 380, 400, 420, 440, 460, 480}, 520, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config->name);
        prepare_grid(*c.config, SEED);
        const int v = c.config->vertical_family;
        // Stops this test if the family is not vertical, since the expected columns would then
        // mean nothing.
        ASSERT_TRUE(built_grid.families[v].is_vertical);
        std::vector<Segment> lines;
        for (int x : c.columns) {
            lines.push_back({x, c.first_row, x, c.second_row});
        }
        // Black is passed directly instead of grid_colour, so the check also holds a program with
        // coloured grid lines to black for this family.
        EXPECT_TRUE(draws_exactly(*c.config, single_family(v), lines, black));
        // Its float angle lies just above the constant the reversal rule compares with.
        EXPECT_GT(static_cast<double>(built_grid.families[v].angle), 1.570795);
    }
}

// For the first case, the slope is tan 36 degrees, about 0.7265, and the intercept about 5.30. At
// 50 pixels per unit column 700 is x = 6, where y is about 9.66, and 300 - 483 gives row -183. The
// expected line keeps that far end, because cutting it at the Screen's edge first could select
// other pixels.
TEST(GridView, FamilyOneLineZeroEndsFarAboveTheScreenTruncatedTowardZero)
{
    struct Case {
        const TilingConfig *config;
        Segment line;
    };
    const std::vector<Case> cases = {
        {&PENTAGRID_TILING_CONFIG, {100, 252, 700, -183}},
        {&PENTAGRID_TILING_UNSHIFTED_CONFIG, {100, 239, 700, -196}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config->name);
        prepare_grid(*c.config, SEED);
        EXPECT_TRUE(draws_exactly(*c.config, single_family(1, 0), {c.line}, grid_colour(*c.config)));
    }
}

// The five source directions are 72 degrees apart. Directions 3 and 4, at 216 and 288 degrees,
// lose 180 and become 36 and 108, which sorts the families as directions 0, 3, 1, 4, 2. Turning a
// direction round also changes the sign of its lines' distances from the origin.
TEST(GridBuild, StarDirectionsFoldIntoAscendingAnglesWithFlippedIntercepts)
{
    prepare_grid(PENTAGRID_TILING_CONFIG, SEED);
    const double pi = 3.141592653589793;
    for (int d = 0; d < 5; ++d) {
        EXPECT_NEAR(built_grid.families[d].angle, d * pi / 5, 1e-6) << "family " << d;
        EXPECT_FALSE(built_grid.families[d].is_vertical);
    }
    // Family 1 comes from source direction 3, folded by pi.
    const std::array<double, 8> family_one = {5.30, 4.07, 2.83, 1.60, 0.36, -0.88, -2.11, -3.35};
    for (std::size_t j = 0; j < 8; ++j) {
        // The lines are one unit apart, which measured along y is 1 / cos 36 degrees, about 1.236:
        // hence the step from 5.30 to 4.07.
        EXPECT_NEAR(built_grid.families[1].lines[j].intercept, family_one[j], 0.005) << "line " << j;
        EXPECT_NEAR(built_grid.families[1].lines[j].slope, 0.73, 0.005) << "line " << j;
    }
    // Family 3 (source direction 4) has a negative cosine: its intercepts rise from line 0 to line 7.
    EXPECT_NEAR(built_grid.families[3].lines[0].intercept, -14.0, 0.05);
    // Seven steps of 1 / 0.309, about 3.236, make 22.65, which leads from -14.0 to 8.6.
    EXPECT_NEAR(built_grid.families[3].lines[7].intercept, 8.6, 0.05);
    for (std::size_t j = 1; j < 8; ++j) {
        EXPECT_GT(built_grid.families[3].lines[j].intercept, built_grid.families[3].lines[j - 1].intercept)
            << "line " << j;
    }
}

TEST(GridBuild, AnglesGrowWithTheIndexAndStayBelowPi)
{
    for (const TilingConfig *program : TILING_PROGRAMS) {
        SCOPED_TRACE(program->name);
        prepare_grid(*program, SEED);
        const int n = program->family_count;
        int vertical = 0;
        for (int k = 0; k < n; ++k) {
            const GridFamily &family = built_grid.families[k];
            EXPECT_GE(family.angle, 0.0f);
            EXPECT_LT(static_cast<double>(family.angle), 3.141592653589793);
            if (k > 0) {
                EXPECT_GT(family.angle, built_grid.families[k - 1].angle) << "family " << k;
            }
            // Plain builds: k * pi_value / N, a little below k * pi / N with pi_value 3.14159.
            if (!program->star_directions) {
                // Compared for exact equality: the value is worked out in double and narrowed to
                // float once. Star builds are left out because their angles come from folding.
                EXPECT_EQ(family.angle, static_cast<float>(k * program->pi_value / n)) << "family " << k;
            }
            vertical += family.is_vertical ? 1 : 0;
        }
        // A negative vertical_family means that the program has no vertical family; otherwise
        // exactly one is expected.
        EXPECT_EQ(vertical, program->vertical_family < 0 ? 0 : 1);
    }
}

TEST(GridView, PentagridDrawsRedLinesAndOnlyTheCentreDiscInBlack)
{
    prepare_grid(PENTAGRID_TILING_CONFIG, SEED);
    clear_screen();
    draw_grid_view(PENTAGRID_TILING_CONFIG, built_grid);
    int black_pixels = 0;
    int red_pixels = 0;
    for (Color c : copy_screen()) {
        black_pixels += c == black ? 1 : 0;
        red_pixels += c == Palette[1] ? 1 : 0;
    }
    // An exact count, so a single grid line drawn in black by mistake would fail it.
    EXPECT_EQ(black_pixels, 21); // the radius-2 disc at (400, 300), drawn after the lines
    EXPECT_EQ(get_pixel(400, 300), black);
    EXPECT_GT(red_pixels, 0);
    // Ties entry 1 to pure red; without this the counts above would accept any colour there.
    EXPECT_EQ(Palette[1], SDL_MapRGB(Screen->format, 255, 0, 0));
}

TEST(GridToScreen, TruncatesTowardZero)
{
    struct Case {
        double x, y, scale;
        int px, py;
    };
    const std::vector<Case> cases = {
        {0, 0, 50, 400, 300},
        {1.5, 2.5, 20, 430, 250},
        {-8.074, 0, 50, -3, 300},
        {0, 6.01, 50, 400, 0},
        {0, 6.03, 50, 400, -1},
        {-7.99, -6.0199, 50, 0, 600},
        {0.0999, -0.0999, 20, 401, 301},
    };
    for (const Case &c : cases) {
        const std::optional<ScreenPoint> p = grid_to_screen(c.x, c.y, c.scale);
        // Stops before the optional is read, since it may be empty.
        ASSERT_TRUE(p.has_value()) << c.x << ", " << c.y;
        EXPECT_EQ(p->x, c.px) << c.x << ", " << c.y;
        EXPECT_EQ(p->y, c.py) << c.x << ", " << c.y;
    }
}
