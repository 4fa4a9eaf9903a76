#include "guarded_screen.h"
#include "test_random.h"

#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using DrawLine = GuardedScreenTest;

struct Line {
    int x0;
    int y0;
    int x1;
    int y1;
};

std::string describe(const Line &l)
{
    std::ostringstream out;
    out << "(" << l.x0 << ", " << l.y0 << ") to (" << l.x1 << ", " << l.y1 << ")";
    return out.str();
}

// Clears the Screen, draws the line in black and returns every pixel that changed.
PixelSet drawn(const Line &l)
{
    clear_screen();
    draw_line(l.x0, l.y0, l.x1, l.y1, black);
    return pixels_other_than(white);
}

PixelSet as_set(const std::vector<Pixel> &pixels)
{
    return {pixels.begin(), pixels.end()};
}

// The Screen shows only the set of pixels, not their order; the listed order is checked against
// the closed form, which the random and fuzzed lines are compared with.
TEST_F(DrawLine, NamedLinesDrawExactlyTheirPixels)
{
    struct Case {
        Line line;
        std::vector<Pixel> pixels;
    };
    const Case cases[] = {
        {{10, 20, 20, 23},
         {{10, 20},
          {11, 20},
          {12, 20},
          {13, 20},
          {14, 20},
          {14, 21},
          {15, 21},
          {16, 21},
          {17, 21},
          {17, 22},
          {18, 22},
          {19, 22},
          {20, 22},
          {20, 23}}},
        {{20, 23, 10, 20},
         {{20, 23},
          {19, 23},
          {18, 23},
          {17, 23},
          {16, 23},
          {16, 22},
          {15, 22},
          {14, 22},
          {13, 22},
          {13, 21},
          {12, 21},
          {11, 21},
          {10, 21},
          {10, 20}}},
        {{0, 0, 4, 4}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 3}, {4, 4}}},
        {{4, 4, 0, 0}, {{4, 4}, {3, 4}, {3, 3}, {2, 3}, {2, 2}, {1, 2}, {1, 1}, {0, 1}, {0, 0}}},
        {{0, 0, 3, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}}},
        {{3, 1, 0, 0}, {{3, 1}, {2, 1}, {1, 1}, {0, 1}, {0, 0}}},
        // y major: the x step comes after the y step, as late as possible.
        {{7, 2, 8, 5}, {{7, 2}, {7, 3}, {7, 4}, {7, 5}, {8, 5}}},
        {{8, 5, 7, 2}, {{8, 5}, {8, 4}, {8, 3}, {8, 2}, {7, 2}}},
        {{30, 9, 27, 11}, {{30, 9}, {29, 9}, {28, 9}, {28, 10}, {27, 10}, {27, 11}}},
        {{5, 5, 5, 5}, {{5, 5}}},
        {{6, 3, 2, 3}, {{6, 3}, {5, 3}, {4, 3}, {3, 3}, {2, 3}}},
        {{9, 40, 9, 37}, {{9, 40}, {9, 39}, {9, 38}, {9, 37}}},
    };
    for (const Case &c : cases) {
        const Line &l = c.line;
        EXPECT_EQ(reference_line(l.x0, l.y0, l.x1, l.y1), c.pixels) << describe(l);
        const PixelSet expected = as_set(c.pixels);
        const long long adx = l.x1 > l.x0 ? l.x1 - l.x0 : l.x0 - l.x1;
        const long long ady = l.y1 > l.y0 ? l.y1 - l.y0 : l.y0 - l.y1;
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(1 + adx + ady)) << "case list of " << describe(l);
        const PixelSet actual = drawn(l);
        EXPECT_EQ(set_difference_report(expected, actual), "") << describe(l);
        EXPECT_EQ(get_pixel(l.x1, l.y1), black) << describe(l) << " must end on its end point";
    }
    EXPECT_NE(drawn({10, 20, 20, 23}), drawn({20, 23, 10, 20})) << "the direction must change the staircase";
}

// Clipping never shortens the walk: what is on the Screen is where the unclipped line puts it.
TEST_F(DrawLine, ClippedLinesDrawOnlyTheirVisiblePixels)
{
    struct Case {
        Line line;
        std::size_t walked;
        std::size_t visible;
    };
    const Case cases[] = {
        {{0, 0, 799, 599}, 1399, 1399},
        {{799, 599, 0, 0}, 1399, 1399},
        {{-10, 300, 900, 310}, 921, 808},
        {{400, -20, 410, 700}, 731, 608},
        {{-5, 599, 810, 599}, 816, 800},
        {{799, -3, 799, 602}, 606, 600},
        {{-1, -1, -1, 700}, 702, 0},
        {{800, 0, 900, 599}, 700, 0},
        {{-300, -10, -100, -200}, 391, 0},
        {{-40, 620, 840, 600}, 901, 0},
        // Cuts across the top-left corner: (0, 1), (0, 0) and (1, 0).
        {{-3, 3, 3, -3}, 13, 3},
    };
    for (const Case &c : cases) {
        const Line &l = c.line;
        const std::vector<Pixel> walk = reference_line(l.x0, l.y0, l.x1, l.y1);
        ASSERT_EQ(walk.size(), c.walked) << describe(l);
        const PixelSet visible = on_screen(as_set(walk));
        ASSERT_EQ(visible.size(), c.visible) << describe(l);
        EXPECT_EQ(set_difference_report(visible, drawn(l)), "") << describe(l);
    }
}

TEST_F(DrawLine, AgreesWithTheClosedFormOnRandomLines)
{
    TestRandom random{20261222};
    for (int n = 0; n < 400; ++n) {
        // Mostly around and across the Screen, some short ones to hit the small slopes.
        const Line l = n % 4 == 0
                           ? Line{random_between(random, 0, 799), random_between(random, 0, 599),
                                  random_between(random, 0, 799), random_between(random, 0, 599)}
                           : Line{random_between(random, -300, 1100), random_between(random, -300, 900),
                                  random_between(random, -300, 1100), random_between(random, -300, 900)};
        const PixelSet expected = on_screen(as_set(reference_line(l.x0, l.y0, l.x1, l.y1)));
        ASSERT_EQ(set_difference_report(expected, reference_line_on_screen(l.x0, l.y0, l.x1, l.y1)), "")
            << "the two references differ on random line " << n << ": " << describe(l);
        const std::string report = set_difference_report(expected, drawn(l));
        ASSERT_EQ(report, "") << "random line " << n << ": " << describe(l);
    }
}

// Differences, absolute values and end points beyond int must not overflow; nothing is drawn for
// far-away lines and nothing lands outside the Screen.
TEST_F(DrawLine, ExtremeCoordinatesDrawOnlyTheVisiblePart)
{
    const Line far_away[] = {
        {INT_MAX, INT_MAX, INT_MAX - 5, INT_MAX - 2},
        {INT_MIN, INT_MIN, INT_MIN + 3, INT_MIN + 7},
        {INT_MAX, INT_MIN, INT_MAX - 4, INT_MIN + 4},
        {INT_MIN, INT_MAX, INT_MIN + 9, INT_MAX - 1},
        {INT_MIN, INT_MAX, INT_MIN, INT_MAX},
        {INT_MAX, 5, INT_MAX, -5},
        {-7, INT_MIN, 3, INT_MIN + 1},
        {805, INT_MAX - 3, 800, INT_MAX},
    };
    for (const Line &l : far_away) {
        EXPECT_EQ(drawn(l).size(), 0U) << describe(l);
    }

    // x1 - x0 = 2^31 + 799 is beyond int: a walk of 2^31 + 800 steps, of which the last row of 800
    // pixels and the single minor step at the end are on the Screen.
    PixelSet expected;
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        expected.insert({x, 300});
    }
    expected.insert({799, 301});
    EXPECT_EQ(set_difference_report(expected, drawn({INT_MIN, 300, 799, 301})), "");
}

// End points anywhere in int, walks up to 2^32 steps: only the steps that cross the Screen are
// walked, and they must put exactly the closed form's pixels there.
TEST_F(DrawLine, FarAwayEndPointsDrawTheClosedFormOnTheScreen)
{
    const Line far_away[] = {
        {INT_MIN, 0, INT_MAX, 0},
        {INT_MAX, 599, INT_MIN, 599},
        {INT_MIN, 300, INT_MAX, 301},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
        {INT_MIN, INT_MAX, INT_MAX, INT_MIN},
        {0, INT_MIN, 799, INT_MAX},
        {799, INT_MAX, 0, INT_MIN},
        {400, INT_MIN, 400, INT_MAX},
        {INT_MIN, -1000000, INT_MAX, 1000000},
        {-1000000, INT_MIN, 1000000, INT_MAX},
        {INT_MIN, 250, 400, 310},
        {400, 310, INT_MIN, 250},
        {-3, -2000000000, 2000000000, 5},
        {INT_MIN + 1, 299, INT_MAX - 1, 300},
        // Steep lines whose major axis crosses the Screen while the minor one stays off it.
        {-100, INT_MIN, -90, INT_MAX},
        {INT_MIN, 650, INT_MAX, 640},
    };
    for (const Line &l : far_away) {
        const PixelSet expected = reference_line_on_screen(l.x0, l.y0, l.x1, l.y1);
        EXPECT_EQ(set_difference_report(expected, drawn(l)), "") << describe(l);
    }
    EXPECT_EQ(reference_line_on_screen(INT_MIN, 0, INT_MAX, 0).size(), 800U);
}

} // namespace
