#include "guarded_screen.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using FillDisc = GuardedScreenTest;

constexpr int CX = 400;
constexpr int CY = 300;

// The disc as offsets from its centre, drawn whole in the middle of the Screen.
PixelSet centred_disc(int r)
{
    clear_screen();
    fill_disc(CX, CY, r, black);
    PixelSet offsets;
    for (const Pixel &p : pixels_other_than(white)) {
        offsets.insert({p.x - CX, p.y - CY});
    }
    return offsets;
}

// The half-width of each row from top to bottom, or nothing when some row is not one unbroken span
// centred on the centre column or the rows are not exactly those from -r to r.
std::optional<std::vector<long long>> half_widths(const PixelSet &offsets, int r)
{
    std::vector<long long> widths;
    for (long long y = -r; y <= r; ++y) {
        long long h = 0;
        while (offsets.contains({h + 1, y})) {
            ++h;
        }
        for (long long x = -h; x <= h; ++x) {
            if (!offsets.contains({x, y})) {
                return std::nullopt;
            }
        }
        widths.push_back(h);
    }
    std::size_t in_rows = 0;
    for (const long long h : widths) {
        in_rows += static_cast<std::size_t>(2 * h + 1);
    }
    if (in_rows != offsets.size()) {
        return std::nullopt;
    }
    return widths;
}

std::string describe_widths(const std::vector<long long> &widths)
{
    std::ostringstream out;
    for (const long long h : widths) {
        out << h << " ";
    }
    return out.str();
}

TEST_F(FillDisc, ShapeOfEachSmallRadius)
{
    struct Case {
        int r;
        std::size_t pixels;
        std::vector<long long> widths; // top to bottom; empty where only the count is pinned
        bool is_rule_set;              // equal to the set x^2 + y^2 <= r^2 + r
    };
    const Case cases[] = {
        {0, 1, {0}, true},
        {1, 5, {0, 1, 0}, false},
        {2, 21, {1, 2, 2, 2, 1}, true},
        {3, 37, {1, 2, 3, 3, 3, 2, 1}, true},
        {4, 69, {2, 3, 4, 4, 4, 4, 4, 3, 2}, true},
        {5, 97, {2, 3, 4, 5, 5, 5, 5, 5, 4, 3, 2}, true},
        {6, 137, {}, true},
        {7, 177, {}, true},
        {8, 241, {}, false},
        {9, 293, {}, true},
        {10, 357, {}, false},
    };
    for (const Case &c : cases) {
        const PixelSet offsets = centred_disc(c.r);
        EXPECT_EQ(offsets.size(), c.pixels) << "r = " << c.r;

        const std::optional<std::vector<long long>> widths = half_widths(offsets, c.r);
        ASSERT_TRUE(widths.has_value()) << "r = " << c.r << ": rows are not centred unbroken spans\n"
                                        << picture(CX - c.r - 1, CY - c.r - 1, 2 * c.r + 3, 2 * c.r + 3);
        if (!c.widths.empty()) {
            EXPECT_EQ(*widths, c.widths) << "r = " << c.r << ": " << describe_widths(*widths);
        }
        // The centre row spans the full diameter, the rows narrow away from it and mirror about it.
        EXPECT_EQ((*widths)[c.r], c.r) << "r = " << c.r;
        for (int i = 0; i < c.r; ++i) {
            const std::size_t up = static_cast<std::size_t>(i);
            EXPECT_LE((*widths)[up], (*widths)[up + 1]) << "r = " << c.r << ": " << describe_widths(*widths);
            EXPECT_EQ((*widths)[up], (*widths)[2 * c.r - i]) << "r = " << c.r;
        }
        // Symmetric about the diagonals as well.
        for (const Pixel &p : offsets) {
            ASSERT_TRUE(offsets.contains({p.y, p.x})) << "r = " << c.r << ": " << p << " without its mirror";
        }

        PixelSet rule;
        for (long long y = -c.r; y <= c.r; ++y) {
            for (long long x = -c.r; x <= c.r; ++x) {
                if (x * x + y * y <= c.r * c.r + c.r) {
                    rule.insert({x, y});
                }
            }
        }
        EXPECT_EQ(offsets == rule, c.is_rule_set)
            << "r = " << c.r << ": " << set_difference_report(rule, offsets);
    }
}

// A disc near or across an edge is the whole disc moved there, cut to the Screen.
TEST_F(FillDisc, ClippedDiscsAreTheWholeDiscCutToTheScreen)
{
    struct Case {
        int cx;
        int cy;
        int r;
        std::optional<std::size_t> visible;
    };
    const Case cases[] = {
        {0, 0, 5, 30},
        {799, 599, 6, 41},
        {-5, 100, 3, 0},
        {799, 0, 4, std::nullopt},
        {0, 599, 7, std::nullopt},
        {-1, 300, 10, std::nullopt},
        {400, 605, 8, std::nullopt},
        {805, -3, 9, std::nullopt},
        {-6, -6, 10, std::nullopt},
        {0, 0, 0, 1},
        {799, 599, 1, 3},
        {800, 300, 1, 1},
        {-1, 600, 1, 0},
        {799, 300, 200, std::nullopt},
    };
    for (const Case &c : cases) {
        PixelSet expected;
        for (const Pixel &p : centred_disc(c.r)) {
            expected.insert({p.x + c.cx, p.y + c.cy});
        }
        expected = on_screen(expected);
        if (c.visible) {
            ASSERT_EQ(expected.size(), *c.visible)
                << "disc of radius " << c.r << " at (" << c.cx << ", " << c.cy << ")";
        }
        clear_screen();
        fill_disc(c.cx, c.cy, c.r, black);
        EXPECT_EQ(set_difference_report(expected, pixels_other_than(white)), "")
            << "disc of radius " << c.r << " at (" << c.cx << ", " << c.cy << ")";
    }
}

// Centre plus or minus r beyond int and far-away centres: nothing is drawn and nothing overflows.
TEST_F(FillDisc, ExtremeCentresAndLargeRadii)
{
    struct Case {
        int cx;
        int cy;
        int r;
        std::size_t visible;
    };
    const Case cases[] = {
        {INT_MIN, INT_MIN, 5, 0},
        {INT_MAX, INT_MAX, 5, 0},
        {INT_MIN, 300, 12, 0},
        {400, INT_MAX - 2, 10, 0},
        {INT_MAX - 3, INT_MIN + 3, 10, 0},
        {INT_MIN + 1000, INT_MAX - 1000, 1500, 0},
        {-2000, 300, 1999, 0},
        {400, 300, 1500, SCREEN_WIDTH * SCREEN_HEIGHT},
        {400, 300, INT_MAX, SCREEN_WIDTH * SCREEN_HEIGHT},
        {0, 0, INT_MAX, SCREEN_WIDTH * SCREEN_HEIGHT},
        {INT_MIN, INT_MIN, INT_MAX, 0},
        {INT_MAX, INT_MAX, INT_MAX, 0},
        {INT_MIN, 300, INT_MAX, 0},
        // Its rightmost column is column 0; so flat is the side of so large a disc that every row
        // of the Screen reaches it.
        {INT_MIN + 1, 300, INT_MAX, SCREEN_HEIGHT},
    };
    for (const Case &c : cases) {
        clear_screen();
        fill_disc(c.cx, c.cy, c.r, black);
        EXPECT_EQ(pixels_other_than(white).size(), c.visible)
            << "disc of radius " << c.r << " at (" << c.cx << ", " << c.cy << ")";
    }
}

// The Screen as the plain trace of reference.h leaves it: white, with the disc's rows that lie on
// the Screen in black.
std::vector<Color> traced_disc_screen(long long cx, long long cy, long long r)
{
    std::vector<Color> screen(static_cast<std::size_t>(SCREEN_WIDTH * SCREEN_HEIGHT), white);
    const long long top = std::max(cy - r, 0LL);
    const long long bottom = std::min(cy + r, static_cast<long long>(SCREEN_HEIGHT - 1));
    if (top > bottom) {
        return screen;
    }
    const long long lowest =
        cy >= top && cy <= bottom ? 0 : std::min(std::abs(top - cy), std::abs(bottom - cy));
    const std::vector<long long> widths = reference_disc_widths(r, lowest);
    for (long long row = top; row <= bottom; ++row) {
        const long long h = widths[static_cast<std::size_t>(std::abs(row - cy) - lowest)];
        for (long long x = std::max(cx - h, 0LL);
             x <= std::min(cx + h, static_cast<long long>(SCREEN_WIDTH - 1)); ++x) {
            screen[static_cast<std::size_t>(row * SCREEN_WIDTH + x)] = black;
        }
    }
    return screen;
}

// Every row of every disc, however large and wherever its centre, is the row the plain trace
// fills, cut to the Screen; only the rows and columns on the Screen are walked.
TEST_F(FillDisc, AgreesWithThePlainTrace)
{
    struct Case {
        long long cx;
        long long cy;
        long long r;
    };
    std::vector<Case> cases;
    for (long long r = 0; r < 300; ++r) {
        cases.push_back({400, 300, r});
    }
    const long long huge = INT_MAX - 1000;
    const Case named[] = {
        {0, 0, 5},
        {799, 599, 6},
        {-1000, 300, 1400},
        {1799, 0, 1001},
        {400, 300, 4000},
        // The top, bottom, left and right rims of discs far larger than the Screen.
        {400, 300 + 65536, 65536},
        {400, 299 - 65536, 65536},
        {399 - 65536, 300, 65536},
        {400 + 65536, 300, 65536},
        {-4000000, 5000000, 6000000},
        // Rims of discs near the largest radius, centred beyond the range of the Screen's rows.
        {400, 300 + huge, huge},
        {400, 300 - huge, huge},
        {-5, 599 + huge, huge},
        {900, -1 - huge, huge},
    };
    cases.insert(cases.end(), std::begin(named), std::end(named));
    std::vector<Color> shown;
    for (const Case &c : cases) {
        clear_screen();
        fill_disc(static_cast<int>(c.cx), static_cast<int>(c.cy), static_cast<int>(c.r), black);
        copy_screen(shown);
        ASSERT_EQ(screen_difference_report(traced_disc_screen(c.cx, c.cy, c.r), shown), "")
            << "disc of radius " << c.r << " at (" << c.cx << ", " << c.cy << ")";
    }
}

} // namespace
