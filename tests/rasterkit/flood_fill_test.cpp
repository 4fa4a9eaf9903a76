#include "guarded_screen.h"
#include "test_random.h"

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using FloodFill = GuardedScreenTest;

// One flag per pixel of the Screen, in row order: the pixels a fill is expected to paint.
using Mask = std::vector<char>;

std::size_t word_of(long long x, long long y)
{
    return static_cast<std::size_t>(y * SCREEN_WIDTH + x);
}

Mask rectangle(int left, int top, int right, int bottom)
{
    Mask mask(static_cast<std::size_t>(SCREEN_WIDTH * SCREEN_HEIGHT), 0);
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            mask[word_of(x, y)] = 1;
        }
    }
    return mask;
}

// Every pixel of rows first_row to 599 that does not hold colour.
Mask rows_without(int first_row, Color colour)
{
    Mask mask(static_cast<std::size_t>(SCREEN_WIDTH * SCREEN_HEIGHT), 0);
    for (int y = first_row; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            mask[word_of(x, y)] = get_pixel(x, y) != colour;
        }
    }
    return mask;
}

Mask pixels_holding(Color colour)
{
    Mask mask(static_cast<std::size_t>(SCREEN_WIDTH * SCREEN_HEIGHT), 0);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            mask[word_of(x, y)] = get_pixel(x, y) == colour;
        }
    }
    return mask;
}

std::size_t count(const Mask &mask)
{
    std::size_t n = 0;
    for (const char flag : mask) {
        n += flag != 0;
    }
    return n;
}

void outline(const std::vector<Pixel> &corners, Color colour)
{
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        draw_line(static_cast<int>(corners[i].x), static_cast<int>(corners[i].y),
                  static_cast<int>(corners[i + 1].x), static_cast<int>(corners[i + 1].y), colour);
    }
}

// Fills from seed with GREEN up to black; empty when exactly the masked pixels became GREEN and no
// other pixel changed.
std::string fill_report(const Mask &expected, Pixel seed)
{
    std::vector<Color> wanted;
    copy_screen(wanted);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (expected[i] != 0) {
            wanted[i] = GREEN;
        }
    }
    flood_fill(static_cast<int>(seed.x), static_cast<int>(seed.y), GREEN, black);
    return screen_difference_report(wanted, copy_screen());
}

// Each case draws its outline in black on white, fills from its seed with GREEN and must change
// exactly the expected pixels (all to GREEN); a case without a set pins the count and a box.
TEST_F(FloodFill, NamedRegionsPaintExactlyTheirInside)
{
    struct Case {
        const char *name;
        std::function<void()> draw;
        Pixel seed;
        // Called after draw, so it may read the outline back from the Screen.
        std::function<Mask()> expected;
        std::size_t count;
    };
    const Case cases[] = {
        {"rectangle (100, 100) to (140, 130)",
         [] {
             outline({{100, 100}, {140, 100}, {140, 130}, {100, 130}, {100, 100}}, black);
         },
         {120, 115},
         [] { return rectangle(101, 101, 139, 129); },
         39 * 29},
        {"region open to row 0: row 0 is never entered from below",
         [] {
             draw_line(300, 0, 300, 20, black);
             draw_line(340, 0, 340, 20, black);
             draw_line(300, 20, 340, 20, black);
         },
         {320, 10},
         [] { return rectangle(301, 1, 339, 19); },
         741},
        {"region open to row 599: row 599 is entered from above",
         [] {
             draw_line(300, 599, 300, 580, black);
             draw_line(340, 599, 340, 580, black);
             draw_line(300, 580, 340, 580, black);
         },
         {320, 590},
         [] { return rectangle(301, 581, 339, 599); },
         39 * 19},
        {"region open to column 799",
         [] {
             draw_line(700, 300, 799, 300, black);
             draw_line(700, 320, 799, 320, black);
             draw_line(700, 300, 700, 320, black);
         },
         {750, 310},
         [] { return rectangle(701, 301, 799, 319); },
         99 * 19},
        {"region open to column 0: column 0 painted by the calls from the rows around",
         [] {
             draw_line(0, 200, 300, 200, black);
             draw_line(0, 220, 300, 220, black);
             draw_line(300, 200, 300, 220, black);
         },
         {150, 210},
         [] { return rectangle(0, 201, 299, 219); },
         300 * 19},
        {"region closed by a border in column 0",
         [] {
             draw_line(0, 200, 300, 200, black);
             draw_line(0, 220, 300, 220, black);
             draw_line(300, 200, 300, 220, black);
             draw_line(0, 200, 0, 220, black);
         },
         {150, 210},
         [] { return rectangle(1, 201, 299, 219); },
         299 * 19},
        {"seed in row 0 of a corner box: the scan never paints (0, 0) and no call reaches it",
         [] {
             draw_line(0, 10, 10, 10, black);
             draw_line(10, 0, 10, 10, black);
         },
         {5, 0},
         [] {
             Mask mask = rectangle(0, 0, 9, 9);
             mask[word_of(0, 0)] = 0;
             return mask;
         },
         99},
        {"seed at (0, 0) of a corner box",
         [] {
             draw_line(0, 10, 10, 10, black);
             draw_line(10, 0, 10, 10, black);
         },
         {0, 0},
         [] { return rectangle(0, 0, 9, 9); },
         100},
        {"seed in column 0 of an open strip",
         [] {
             draw_line(0, 50, 60, 50, black);
             draw_line(0, 54, 60, 54, black);
             draw_line(60, 50, 60, 54, black);
         },
         {0, 52},
         [] { return rectangle(0, 51, 59, 53); },
         180},
        {"seed on a border pixel",
         [] {
             outline({{100, 100}, {140, 100}, {140, 130}, {100, 130}, {100, 100}}, black);
         },
         {140, 115},
         [] { return rectangle(0, 0, -1, -1); },
         0},
        {"seed on a fill-coloured pixel",
         [] {
             outline({{100, 100}, {140, 100}, {140, 130}, {100, 130}, {100, 100}}, black);
             put_pixel(120, 115, GREEN);
         },
         {120, 115},
         [] { return rectangle(0, 0, -1, -1); },
         0},
        {"corner-only diagonal on the left of the spans lets the fill through",
         [] {
             for (int k = 0; k <= 20; ++k) {
                 put_pixel(50 - k, 400 + k, black);
             }
             draw_line(50, 400, 80, 400, black);
             draw_line(80, 400, 80, 420, black);
             draw_line(80, 420, 30, 420, black);
         },
         {60, 410},
         [] { return rows_without(1, black); },
         SCREEN_WIDTH * (SCREEN_HEIGHT - 1) - (21 + 30 + 20 + 49)},
        {"corner-only diagonal on the right of the spans holds the fill",
         [] {
             for (int k = 0; k <= 20; ++k) {
                 put_pixel(80 + k, 400 + k, black);
             }
             draw_line(30, 400, 80, 400, black);
             draw_line(30, 400, 30, 420, black);
             draw_line(30, 420, 100, 420, black);
         },
         {50, 410},
         [] {
             Mask mask = rectangle(0, 0, -1, -1);
             for (int k = 1; k <= 19; ++k) {
                 for (int x = 31; x <= 79 + k; ++x) {
                     mask[word_of(x, 400 + k)] = 1;
                 }
             }
             return mask;
         },
         1121},
    };
    for (const Case &c : cases) {
        clear_screen();
        c.draw();
        const Mask expected = c.expected();
        ASSERT_EQ(count(expected), c.count) << c.name << ": case list";
        EXPECT_EQ(fill_report(expected, c.seed), "") << c.name;
    }
}

// The outline of four lines drawn in order and closed, whose inside is not a simple formula.
TEST_F(FloodFill, QuadrilateralOutlineHoldsItsNineHundredFortyFivePixels)
{
    outline({{200, 200}, {230, 190}, {250, 220}, {220, 230}, {200, 200}}, black);
    const PixelSet before = pixels_other_than(white);
    flood_fill(225, 210, GREEN, black);
    EXPECT_EQ(pixels_other_than(white).size(), before.size() + 945) << "changed pixels";
    const PixelSet painted = pixels_of(GREEN);
    EXPECT_EQ(painted.size(), 945U);
    for (const Pixel &p : painted) {
        ASSERT_TRUE(p.x > 200 && p.x < 250 && p.y > 190 && p.y < 230) << p << " lies outside the outline";
    }
    // Every painted pixel is enclosed: its four neighbours are painted or on the outline.
    for (const Pixel &p : painted) {
        const Pixel neighbours[] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
        for (const Pixel &n : neighbours) {
            const Color c = get_pixel(static_cast<int>(n.x), static_cast<int>(n.y));
            ASSERT_TRUE(c == GREEN || c == black) << n << " next to the painted " << p << " was left open";
        }
    }
}

// The scans stop only at the border: fill-coloured and other pixels do not split a span, but a
// start on a fill-coloured pixel returns at once, so the row of fill shields the row below it.
TEST_F(FloodFill, FillColourStopsOnlyANewStart)
{
    const std::vector<std::string> scene = {
        "###########", "#..g..r...#", "#ggggggggg#", "#.........#", "###########",
    };
    const std::vector<std::string> expected = {
        "###########", "#ggggggggg#", "#ggggggggg#", "#.........#", "###########",
    };
    paint_picture(200, 100, scene);
    flood_fill(208, 101, GREEN, black);
    std::string wanted;
    for (const std::string &row : expected) {
        wanted += row + "\n";
    }
    EXPECT_EQ(picture(200, 100, 11, 5), wanted) << picture(200, 100, 11, 5);
}

struct Scene {
    int left;
    int top;
    int width;
    int height;
    std::vector<std::string> art;
    int seed_x; // on the Screen
    int seed_y;
    Color fill;
    Color border;
};

std::string describe(const Scene &s)
{
    std::ostringstream out;
    out << "scene at (" << s.left << ", " << s.top << "), seed (" << s.seed_x << ", " << s.seed_y
        << "), fill 0x" << std::hex << s.fill << ", border 0x" << s.border << std::dec << ":\n";
    for (const std::string &row : s.art) {
        out << "  " << row << "\n";
    }
    return out.str();
}

// Paints the scene and a black frame just outside it on every side that is not a Screen edge, so
// that no fill can leave it.
void paint_scene(const Scene &s)
{
    clear_screen();
    paint_picture(s.left, s.top, s.art);
    const int right = s.left + s.width;
    const int bottom = s.top + s.height;
    for (int y = s.top - 1; y <= bottom; ++y) {
        for (int x = s.left - 1; x <= right; ++x) {
            const bool inside = x >= s.left && x < right && y >= s.top && y < bottom;
            const bool on_screen = x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT;
            if (!inside && on_screen) {
                put_pixel(x, y, black);
            }
        }
    }
}

// Empty when flood_fill and the recursion leave the same Screen.
std::string compare_with_recursion(const Scene &s)
{
    // Kept from scene to scene: fresh Screen-sized vectors would cost more than the fills.
    static std::vector<Color> start;
    static std::vector<Color> explicit_stack;
    static std::vector<Color> recursion;
    paint_scene(s);
    copy_screen(start);
    flood_fill(s.seed_x, s.seed_y, s.fill, s.border);
    copy_screen(explicit_stack);
    paste_screen(start);
    recursive_flood_fill(s.seed_x, s.seed_y, s.fill, s.border);
    copy_screen(recursion);
    const std::string report = screen_difference_report(recursion, explicit_stack);
    return report.empty() ? report : describe(s) + report;
}

Scene scene_at(int left, int top, std::vector<std::string> art, int seed_column, int seed_row)
{
    const int height = static_cast<int>(art.size());
    const int width = static_cast<int>(art[0].size());
    return {left, top, width, height, std::move(art), left + seed_column, top + seed_row, GREEN, black};
}

TEST_F(FloodFill, MatchesTheRecursionOnChosenScenes)
{
    const std::vector<std::string> pocketed = {
        "..#.....#...", ".#..gg..#.#.", "#...g#....#.", "..#...##..g.", ".g#.#...#...", "....#.r.#.##",
    };
    const std::vector<std::string> diagonals = {
        "....#.......", "...#..#.....", "..#....#....", ".#......#...", "#........#..",
    };
    const std::vector<std::string> fill_rows = {
        "...........", "gggg.gggggg", "...g...g...", "ggggggg.ggg", "...........",
    };
    const std::vector<Scene> scenes = {
        scene_at(300, 300, pocketed, 3, 0), scene_at(300, 300, pocketed, 9, 5),
        scene_at(0, 0, pocketed, 0, 0),     scene_at(0, 0, pocketed, 5, 0),
        scene_at(0, 0, pocketed, 0, 3),     scene_at(0, 594, pocketed, 0, 5),
        scene_at(788, 0, pocketed, 11, 0),  scene_at(788, 594, pocketed, 11, 5),
        scene_at(0, 200, diagonals, 5, 4),  scene_at(788, 200, diagonals, 2, 0),
        scene_at(0, 0, diagonals, 1, 0),    scene_at(400, 0, fill_rows, 4, 1),
        scene_at(400, 0, fill_rows, 0, 4),  scene_at(0, 595, fill_rows, 0, 0),
        scene_at(0, 100, fill_rows, 7, 3),
    };
    for (const Scene &s : scenes) {
        EXPECT_EQ(compare_with_recursion(s), "");
    }
}

// Small random scenes at the corners, along the edges and inside the Screen, with seeds anywhere
// in them (also on border, fill and other colours), from a fixed seed of the tests' own generator.
TEST_F(FloodFill, MatchesTheRecursionOnRandomScenes)
{
    TestRandom random{0x5eed};
    for (int n = 0; n < 600; ++n) {
        const int width = random_between(random, 1, 24);
        const int height = random_between(random, 1, 16);
        const int lefts[] = {0, SCREEN_WIDTH - width, random_between(random, 1, SCREEN_WIDTH - width - 1)};
        const int tops[] = {0, SCREEN_HEIGHT - height, random_between(random, 1, SCREEN_HEIGHT - height - 1)};
        const int left = lefts[random_between(random, 0, 2)];
        const int top = tops[random_between(random, 0, 2)];
        const int border_share = random_between(random, 5, 45);
        std::vector<std::string> art(static_cast<std::size_t>(height), std::string(width, '.'));
        for (std::string &row : art) {
            for (char &c : row) {
                const int roll = random_between(random, 0, 99);
                c = roll < border_share        ? '#'
                    : roll < border_share + 8  ? 'g'
                    : roll < border_share + 12 ? 'r'
                                               : '.';
            }
        }
        Scene s = scene_at(left, top, art, random_between(random, 0, width - 1),
                           random_between(random, 0, height - 1));
        if (n % 5 == 0) {
            s.seed_x = left; // the Screen's column 0 whenever the scene starts there
        }
        if (n % 7 == 0) {
            s.seed_y = top;
        }
        if (n % 31 == 0) {
            s.fill = s.border;
        }
        const std::string report = compare_with_recursion(s);
        ASSERT_EQ(report, "") << "random scene " << n;
    }
}

// Regions far too deep for the recursion; the explicit stack must take them in the sanitizer build.
TEST_F(FloodFill, FillsWholeScreenAndDeepRegions)
{
    struct Case {
        const char *name;
        std::function<void()> draw;
        Pixel seed;
        std::function<Mask()> expected;
    };
    // Vertical corridors one pixel wide, joined alternately at the bottom and the top: every row
    // stepped is one call deeper, about 237,000 in all.
    const auto serpentine = [] {
        SDL_FillRect(Screen, nullptr, black);
        for (int x = 2; x <= 796; x += 2) {
            for (int y = 2; y <= 597; ++y) {
                put_pixel(x, y, white);
            }
            if (x < 796) {
                put_pixel(x + 1, (x / 2) % 2 == 1 ? 597 : 2, white);
            }
        }
    };
    // Teeth one pixel wide on a spine along the bottom: many deep calls one after the other.
    const auto comb = [] {
        SDL_FillRect(Screen, nullptr, black);
        for (int x = 1; x <= 798; ++x) {
            put_pixel(x, 598, white);
            if (x % 2 == 0) {
                for (int y = 1; y < 598; ++y) {
                    put_pixel(x, y, white);
                }
            }
        }
    };
    const Case cases[] = {
        {"whole Screen from the middle", [] {}, {400, 300}, [] { return rectangle(0, 1, 799, 599); }},
        {"whole Screen from (799, 599)", [] {}, {799, 599}, [] { return rectangle(0, 1, 799, 599); }},
        {"whole Screen from (0, 0)", [] {}, {0, 0}, [] { return rectangle(0, 0, 799, 599); }},
        {"serpentine", serpentine, {2, 2}, [] { return pixels_holding(white); }},
        {"comb", comb, {400, 598}, [] { return pixels_holding(white); }},
    };
    for (const Case &c : cases) {
        clear_screen();
        c.draw();
        EXPECT_EQ(fill_report(c.expected(), c.seed), "") << c.name;
    }
}

} // namespace
