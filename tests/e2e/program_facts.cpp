/*
 * Holds the expected look of the windowed programs as a static table, together with functions that
 * test captured images against fixed coordinates and colours. A caller takes an entry from
 * windowed_program_facts() and calls its check_view with the captured images in order and a view
 * number from 0 to view_count - 1. The checks for programs with several views branch on that
 * number. They report through Findings and carry on, so one bad view can give several findings.
 * Checks of crossings also read views[0], so the grid view must stay in the list. The coordinates
 * assume a picture of 800 by 600 pixels.
 */
#include "program_facts.h"

namespace {

constexpr Rgb RED = rgb(255, 0, 0);
constexpr Rgb GREEN = rgb(0, 255, 0);
constexpr Rgb BLUE = rgb(0, 0, 255);
constexpr Rgb YELLOW = rgb(255, 255, 0);
constexpr Rgb CYAN = rgb(0, 255, 255);

constexpr Rgb grey(int level)
{
    return rgb(level, level, level);
}

// A horizontal grid line runs from column 100 to column 700.
Area grid_row(int y)
{
    return {100, y, 700, y};
}

// The lines of the programs that show the grid alone stay between columns 100 and 700.
void expect_white_beside_grid(const Image &view, Findings &findings)
{
    // Areas include both ends, so columns 0 to 99 and 701 to 799 leave exactly the grid's 100 to
    // 700 unchecked.
    expect_area(view, {0, 0, 99, 599}, WHITE, "left of the grid", findings);
    expect_area(view, {701, 0, 799, 599}, WHITE, "right of the grid", findings);
}

// The border is one pixel thick. Each corner belongs to a row and a column, so one wrong corner
// pixel gives two findings.
void expect_black_border(const Image &view, Findings &findings)
{
    expect_area(view, {0, 0, 799, 0}, BLACK, "border, top row", findings);
    expect_area(view, {0, 599, 799, 599}, BLACK, "border, bottom row", findings);
    expect_area(view, {0, 0, 0, 599}, BLACK, "border, left column", findings);
    expect_area(view, {799, 0, 799, 599}, BLACK, "border, right column", findings);
}

// The view number is unused because the table gives this program a single view, which makes
// views.back() that view.
void check_index_map(const std::vector<Image> &views, int, Findings &findings)
{
    const Image &map = views.back();
    expect_area(map, {0, 0, 0, 599}, WHITE, "column 0 is never painted", findings);
    expect_area(map, {0, 0, 799, 0}, WHITE, "row 0 is never painted", findings);
    // WHITE is left out of the allowed colours and no other colour is tolerated, so a pixel that
    // was never painted inside this area is reported.
    expect_colours_within(map, {1, 1, 799, 599}, {RED, GREEN, BLUE, YELLOW}, 0, "painted area", findings);
    expect_pixel(map, 400, 390, BLUE, "image of the origin, index 3", findings);
    expect_pixel(map, 1, 1, GREEN, "top-left painted pixel", findings);
    expect_pixel(map, 799, 1, RED, "top-right painted pixel", findings);
    expect_pixel(map, 200, 200, YELLOW, "index 4 cell", findings);
    expect_pixel(map, 799, 599, GREEN, "bottom-right pixel", findings);
}

// View 0 is the grid, view 1 adds the crossing discs to it and view 2 is the tiling.
void check_pentagrid_tiling(const std::vector<Image> &views, int view, Findings &findings)
{
    const Image &shown = views[view];
    if (view == 0) {
        expect_colours_within(shown, whole_window, {WHITE, RED, BLACK}, 0, "grid view colours", findings);
        // Eight lines, at rows 125, 175 and so on up to 475.
        for (int y = 125; y <= 475; y += 50) {
            expect_area(shown, grid_row(y), RED, "family 0 line at row " + std::to_string(y), findings);
        }
        expect_pixel(shown, 100, 252, RED, "family 1, line 0, left end", findings);
        expect_pixel(shown, 400, 300, BLACK, "centre disc", findings);
        expect_white_beside_grid(shown, findings);
    } else if (view == 1) {
        expect_colours_within(shown, whole_window, {WHITE, RED, BLACK}, 0, "intersection view colours",
                              findings);
        // The colour check above would accept a view that lost part of the grid. Comparing with
        // views[0] catches that, since a changed pixel may only have become BLACK.
        expect_drawn_over(views[0], shown, {BLACK}, 0, "crossing discs over the grid view", findings);
    } else {
        expect_colours_within(shown, whole_window, {WHITE, BLACK, RED, GREEN}, 0, "tiling view colours",
                              findings);
        // Needed beside the check of allowed colours, which an entirely white window would pass.
        expect_colours_present(shown, {WHITE, BLACK, RED, GREEN}, "tiling view", findings);
        expect_area(shown, {10, 230, 10, 250}, BLACK, "opening edge of the first ribbon", findings);
        expect_pixel(shown, 15, 231, RED, "seed of the first rhombus, class 1", findings);
    }
}

// Grid and crossings share view 0 here, so the tiling is view 1 and there is no earlier grid view
// to compare with.
void check_pentagrid_tiling_unshifted(const std::vector<Image> &views, int view, Findings &findings)
{
    const Image &shown = views[view];
    if (view == 0) {
        // Lines and discs are all black here.
        expect_colours_within(shown, whole_window, {WHITE, BLACK}, 0, "grid and intersection view colours",
                              findings);
        // Ten lines, at rows 75 to 525, two more than in the shifted program.
        for (int y = 75; y <= 525; y += 50) {
            expect_area(shown, grid_row(y), BLACK, "family 0 line at row " + std::to_string(y), findings);
        }
        expect_pixel(shown, 100, 239, BLACK, "family 1, line 0, left end", findings);
        expect_pixel(shown, 400, 300, BLACK, "centre disc", findings);
    } else {
        expect_colours_within(shown, whole_window, {WHITE, BLACK, BLUE, GREEN}, 0, "tiling view colours",
                              findings);
        expect_colours_present(shown, {WHITE, BLACK, BLUE, GREEN}, "tiling view", findings);
    }
}

void check_tetragrid_tiling(const std::vector<Image> &views, int view, Findings &findings)
{
    const Image &shown = views[view];
    if (view == 0) {
        expect_colours_within(shown, whole_window, {WHITE, BLACK}, 0, "grid view colours", findings);
        for (int y = 250; y <= 350; y += 50) {
            expect_area(shown, grid_row(y), BLACK, "family 0 line at row " + std::to_string(y), findings);
        }
        // Columns 350, 400 and 450, each tested from row 50 to row 399.
        for (int x = 350; x <= 450; x += 50) {
            expect_area(shown, {x, 50, x, 399}, BLACK, "vertical line at column " + std::to_string(x),
                        findings);
        }
        expect_white_beside_grid(shown, findings);
    } else if (view == 1) {
        // Discs of families 0 to 2 in Palette[1] to [3]; family 3's Palette[4] is random.
        const std::vector<Rgb> disc_colours = {grey(75), grey(200), grey(130)};
        std::vector<Rgb> allowed = {WHITE, BLACK};
        allowed.insert(allowed.end(), disc_colours.begin(), disc_colours.end());
        // One further colour is tolerated for family 3's random entry. The tolerance counts
        // distinct colours, not pixels, so that family may have many discs.
        expect_colours_within(shown, whole_window, allowed, 1, "intersection view colours", findings);
        expect_drawn_over(views[0], shown, disc_colours, 1, "crossing discs over the grid view", findings);
    } else {
        expect_colours_within(shown, whole_window, {WHITE, BLACK, grey(75), grey(200)}, 0,
                              "tiling view colours", findings);
        expect_colours_present(shown, {WHITE, BLACK, grey(75), grey(200)}, "tiling view", findings);
        expect_pixel(shown, 24, 285, grey(75), "seed of the first rhombus, class 1", findings);
        // Every corner lies in columns 10 to 299 and rows 195 to 484; the line-start marks reach
        // one pixel further.
        expect_area(shown, {0, 0, 799, 193}, WHITE, "above the tiling", findings);
        expect_area(shown, {0, 486, 799, 599}, WHITE, "below the tiling", findings);
        expect_area(shown, {0, 0, 8, 599}, WHITE, "left of the tiling", findings);
        expect_area(shown, {301, 0, 799, 599}, WHITE, "right of the tiling", findings);
    }
}

// The two ten-family programs: grid and crossings at once, then the framed tiling.
void check_decagrid_views(const std::vector<Image> &views, int view, const std::vector<Rgb> &classes,
                          int first_row, int first_column, int line_count, Findings &findings)
{
    const Image &shown = views[view];
    // WHITE and BLACK are added to the shape class colours for the check of allowed colours; the
    // check for presence below uses classes alone.
    std::vector<Rgb> fixed = {WHITE, BLACK};
    fixed.insert(fixed.end(), classes.begin(), classes.end());
    if (view == 0) {
        // Families 5 to 9 have discs in the random entries 6 to 10.
        expect_colours_within(shown, whole_window, fixed, 5, "grid and intersection view colours", findings);
        // Lines are 20 pixels apart. With first_row 250, first_column 350 and line_count 6 the
        // rows run from 250 to 350 and the columns from 350 to 450; with 200, 300 and 10 they run
        // from 200 to 380 and from 300 to 480.
        for (int j = 0; j < line_count; ++j) {
            const int y = first_row + 20 * j;
            const int x = first_column + 20 * j;
            // Discs may cover parts of a line in several colours, some of them random, so the test
            // is that the line has no white gap rather than that it has one colour.
            expect_area_without(shown, grid_row(y), WHITE, "family 0 line at row " + std::to_string(y),
                                findings);
            expect_area_without(shown, {x, 20, x, 520}, WHITE, "vertical line at column " + std::to_string(x),
                                findings);
        }
    } else {
        expect_black_border(shown, findings);
        expect_colours_within(shown, whole_window, fixed, 0, "tiling view colours", findings);
        expect_colours_present(shown, classes, "tiling view, shape classes 1 to 5", findings);
    }
}

void check_decagrid_tiling(const std::vector<Image> &views, int view, Findings &findings)
{
    check_decagrid_views(views, view, {grey(100), grey(220), grey(140), grey(180), CYAN}, 250, 350, 6,
                         findings);
    // The seed pixel exists only in the tiling; in view 0 the same position belongs to the grid
    // picture.
    if (view == 1) {
        expect_pixel(views[1], 12, 230, grey(100), "seed of the first rhombus, class 1", findings);
    }
}

void check_decagrid_tiling_offsets(const std::vector<Image> &views, int view, Findings &findings)
{
    check_decagrid_views(views, view, {grey(50), grey(250), grey(100), grey(200), grey(150)}, 200, 300, 10,
                         findings);
}

} // namespace

// The table is built on the first call and never changes afterwards. Callers keep pointers to its
// entries and to their name strings, so it must stay static and must not be returned by value.
const std::vector<ProgramFacts> &windowed_program_facts()
{
    // Each view_count must agree with the branches of its check function, whose last branch takes
    // any higher number. The fixed colours may go beyond what the views show: pentagrid_tiling
    // lists BLUE and CYAN, which its check allows in no view. The list also tells the comparison
    // with exported views which colours must not be relabelled.
    static const std::vector<ProgramFacts> facts = {
        {"pentagrid_index_map", 1, {WHITE, BLACK, RED, GREEN, BLUE, YELLOW}, check_index_map},
        {"pentagrid_tiling", 3, {WHITE, BLACK, RED, GREEN, BLUE, CYAN}, check_pentagrid_tiling},
        {"pentagrid_tiling_unshifted",
         2,
         {WHITE, BLACK, BLUE, GREEN, RED, CYAN},
         check_pentagrid_tiling_unshifted},
        {"tetragrid_tiling", 3, {WHITE, BLACK, grey(75), grey(200), grey(130)}, check_tetragrid_tiling},
        {"decagrid_tiling",
         2,
         {WHITE, BLACK, grey(100), grey(220), grey(140), grey(180), CYAN},
         check_decagrid_tiling},
        {"decagrid_tiling_offsets",
         2,
         {WHITE, BLACK, grey(50), grey(250), grey(100), grey(200), grey(150)},
         check_decagrid_tiling_offsets},
    };
    return facts;
}
