/*
 * Checks the map that draw_index_map paints, from single pixels to the whole picture. The
 * fixture's tests read one saved copy of the Screen, the lattice test compares every sample with
 * pentagrid_index, and the last test compares the Screen with two reference loops. Pixels are
 * compared as values in the Screen's own format, so the Screen must be open before colours are
 * mapped. The lattice test depends on an order of calls: directions, then tables, then the spans
 * of a row, which are read from lattice_row.
 */
#include "index_map.h"
#include "pentagrid.h"
#include "plain_index_map.h"
#include "support/screen.h"
#include "support/test_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pixels are stored row by row; x and y must lie on the Screen, as nothing checks them here.
Color pixel_of(const std::vector<Color> &pixels, int x, int y)
{
    return pixels[static_cast<std::size_t>(y * SCREEN_WIDTH + x)];
}

// The program's map, drawn once per test process.
class IndexMap : public testing::Test {
  protected:
    // Runs before the first test of the suite. The copy lets the tests read the map even after
    // something else is drawn on the Screen.
    static void SetUpTestSuite()
    {
        open_test_screen();
        draw_index_map();
        map = copy_screen();
    }
    static std::vector<Color> map;
};

std::vector<Color> IndexMap::map;

TEST_F(IndexMap, NamedPixelsHaveTheColoursOfTheirIndices)
{
    const Color red = SDL_MapRGB(Screen->format, 255, 0, 0);
    const Color green = SDL_MapRGB(Screen->format, 0, 255, 0);
    const Color blue = SDL_MapRGB(Screen->format, 0, 0, 255);
    const Color yellow = SDL_MapRGB(Screen->format, 255, 255, 0);
    struct Case {
        int x;
        int y;
        Color colour;
        const char *name;
    };
    const Case cases[] = {
        {400, 390, blue, "blue (the origin)"}, {1, 1, green, "green"},     {799, 1, red, "red"},
        {200, 200, yellow, "yellow"},          {799, 599, green, "green"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pixel_of(map, c.x, c.y), c.colour)
            << "pixel (" << c.x << ", " << c.y << ") should be " << c.name;
    }
    // The pixels above show only that the picture looks right; these lines tie each colour to its
    // own index.
    EXPECT_EQ(index_colors[1], red);
    EXPECT_EQ(index_colors[2], green);
    EXPECT_EQ(index_colors[3], blue);
    EXPECT_EQ(index_colors[4], yellow);
    for (int k : {0, 5, 6, 7, 8, 9}) {
        EXPECT_EQ(index_colors[k], 0u) << "index_colors[" << k << "] is never mapped";
    }
}

TEST_F(IndexMap, PaintsEveryPixelButColumnZeroAndRowZeroInTheFourColours)
{
    int counts[5] = {}; // by index; 0 counts anything else
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const Color pixel = pixel_of(map, x, y);
            // The map leaves the first column and the first row as the white background, so they
            // are checked apart and not counted.
            if (x == 0 || y == 0) {
                ASSERT_EQ(pixel, white) << "pixel (" << x << ", " << y << ") is painted";
                continue;
            }
            int index = 0;
            for (int k = 1; k <= 4; ++k) {
                if (pixel == index_colors[k]) {
                    index = k;
                }
            }
            // Ends the test at the first pixel in none of the four colours, so counts[0] stays 0
            // and the other counts add up to 799 * 599 = 478601.
            ASSERT_NE(index, 0) << "pixel (" << x << ", " << y << ") holds " << pixel
                                << (pixel == black   ? " (black)"
                                    : pixel == white ? " (white)"
                                                     : "");
            ++counts[index];
        }
    }
    // Green (2) and blue (3) cover each about ten times the area of red (1) or yellow (4).
    for (int many : {2, 3}) {
        for (int few : {1, 4}) {
            // At a ratio of exactly 10, red and yellow would have about 21755 pixels each and
            // green and blue about 217546. A colour that never appears gives an infinite ratio,
            // which fails the upper limit.
            const double ratio = static_cast<double>(counts[many]) / counts[few];
            EXPECT_TRUE(ratio > 8 && ratio < 12)
                << "index " << many << " over index " << few << ": " << ratio;
        }
    }
}

// Every sample of the map lattice, not only the one in about ninety that the Screen shows. The row is
// cleared before its spans are evaluated, so a value that no span writes shows as a mismatch.
TEST(IndexLattice, EveryMapSampleEqualsTheExtendedPrecisionIndex)
{
    make_pentagrid_directions();
    const int count = prepare_index_lattice(MAP_START, MAP_STEP, MAP_STOP);
    // Pins the size of the lattice, 6667 * 6667 or about 44.4 million samples. With a count of 0
    // the loops would compare nothing and pass.
    ASSERT_EQ(count, 6667);
    // Rounded up so that a last, partly filled span is evaluated too: with spans of 8, 6667
    // samples would need 834.
    const int spans = (count + LATTICE_SPAN - 1) / LATTICE_SPAN;
    long long out_of_range = 0;
    for (int i = 0; i < count; ++i) {
        lattice_row.index.fill(0);
        for (int span = 0; span < spans; ++span) {
            lattice_index_span(i, span);
        }
        // One table of values serves both axes: the row number picks a and the sample number picks
        // b.
        const float a = lattice_values[i];
        for (int k = 0; k < count; ++k) {
            const float b = lattice_values[k];
            const std::int32_t expected = pentagrid_index(a, b);
            // Adds 1 for an expected index outside 1 to 4. It is counted apart from the
            // comparison, since both ways of computing could agree on such a value.
            out_of_range += expected < 1 || expected > 4;
            // FAIL leaves the test at once, so only the first mismatch is reported and not
            // millions of them.
            if (lattice_row.index[k] != expected) {
                FAIL() << "first mismatch in row " << i << " at sample " << k << ": (" << a << ", " << b
                       << ") gives " << lattice_row.index[k] << ", the extended index " << expected;
            }
        }
    }
    EXPECT_EQ(out_of_range, 0) << "samples with an index outside 1..4";
}

// Both reference loops: the one through pentagrid_index, and the literal one the benchmark states its
// ratio against, which must draw the same picture for the ratio to mean anything.
TEST(IndexMapScreen, EqualsBothPlainLoopsPixelForPixel)
{
    struct Reference {
        const char *name;
        void (*draw)();
    };
    const Reference references[] = {{"plain", draw_index_map_plain}, {"literal", draw_index_map_literal}};
    const std::string evidence = test_folder(EVIDENCE_FOLDER);
    open_test_screen();
    draw_index_map();
    // The Screen's own values are compared; the pictures are only the evidence.
    const std::vector<Color> actual = copy_screen();
    // Taken now, because the reference loops draw over the same Screen.
    const Image actual_picture = screen_image();
    for (const Reference &reference : references) {
        // Nothing is cleared here between the drawings, so any pixel a loop leaves alone keeps its
        // value from the drawing before.
        reference.draw();
        const std::vector<Color> expected = copy_screen();
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                // The Screen still holds the reference's picture at this point, so the expected
                // image can be taken from it only when a difference is found.
                if (pixel_of(actual, x, y) != pixel_of(expected, x, y)) {
                    const Image expected_picture = screen_image();
                    const std::string stem = std::string("index_map-") + reference.name;
                    FAIL() << "first differing pixel (" << x << ", " << y
                           << "): " << describe(actual_picture.at(x, y)) << ", the " << reference.name
                           << " loop " << describe(expected_picture.at(x, y))
                           << "\n  program: " << save_picture(evidence, stem + "-actual", actual_picture)
                           << "\n  " << reference.name
                           << " loop: " << save_picture(evidence, stem + "-expected", expected_picture)
                           << "\n  diff: "
                           << save_picture(evidence, stem + "-diff",
                                           diff_image(actual_picture, expected_picture, nullptr));
                }
            }
        }
    }
}

} // namespace
