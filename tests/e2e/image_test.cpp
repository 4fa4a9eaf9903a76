// The picture comparison behind every reference check: exact by default, and with a fixed set the
// random colours may be relabelled, but only one to one.
#include "support/image.h"

#include <gtest/gtest.h>

namespace {

// GREY joins WHITE and BLACK in the fixed set below. The RANDOM and SHOWN colours stay out of it,
// so they may be relabelled; the SHOWN ones appear only in actual rows.
constexpr Rgb GREY = rgb(100, 100, 100);
constexpr Rgb RANDOM_A = rgb(12, 34, 56);
constexpr Rgb RANDOM_B = rgb(78, 90, 12);
constexpr Rgb SHOWN_A = rgb(200, 1, 2);
constexpr Rgb SHOWN_B = rgb(3, 200, 4);

// One pixel high, so a mismatch's x is its index in the list. The width is read before the vector
// is moved from, as initialisers run in order.
Image row(std::vector<Rgb> pixels)
{
    return Image{.width = static_cast<int>(pixels.size()), .height = 1, .pixels = std::move(pixels)};
}

TEST(CompareImages, RelabelsRandomColoursOneToOneOnly)
{
    const std::vector<Rgb> fixed = {WHITE, BLACK, GREY};
    // Rows are listed expected first, while compare_images takes the actual picture first. first_x
    // is -1 when nothing differs.
    struct Case {
        const char *what;
        std::vector<Rgb> expected;
        std::vector<Rgb> actual;
        long mismatches;
        int first_x;
    };
    // A random colour is bound to the colour first shown for it. With RANDOM_A, WHITE, RANDOM_A
    // shown as SHOWN_A, WHITE, SHOWN_B, x = 0 binds RANDOM_A to SHOWN_A, so only x = 2 mismatches.
    // The binding holds in reverse too: once SHOWN_A stands for RANDOM_A, RANDOM_B may not use it.
    const Case cases[] = {
        {"identical", {WHITE, RANDOM_A, GREY}, {WHITE, RANDOM_A, GREY}, 0, -1},
        {"fixed colour changed", {WHITE, GREY, BLACK}, {WHITE, BLACK, BLACK}, 1, 1},
        {"random colour relabelled everywhere",
         {RANDOM_A, WHITE, RANDOM_A},
         {SHOWN_A, WHITE, SHOWN_A},
         0,
         -1},
        {"random colour shown two ways", {RANDOM_A, WHITE, RANDOM_A}, {SHOWN_A, WHITE, SHOWN_B}, 1, 2},
        {"two random colours shown as one", {RANDOM_A, RANDOM_B, WHITE}, {SHOWN_A, SHOWN_A, WHITE}, 1, 1},
        {"random colour shown as a fixed one", {WHITE, RANDOM_A, GREY}, {WHITE, GREY, GREY}, 1, 1},
        {"fixed colour shown as a random one", {WHITE, GREY}, {WHITE, SHOWN_A}, 1, 1},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        const Comparison result = compare_images(row(test.actual), row(test.expected), &fixed);
        EXPECT_EQ(result.mismatches, test.mismatches);
        EXPECT_EQ(result.first_x, test.first_x);
        // The diff marks exactly the mismatching pixels.
        const Image diff = diff_image(row(test.actual), row(test.expected), &fixed);
        long magenta = 0;
        for (Rgb pixel : diff.pixels) {
            magenta += pixel == MAGENTA ? 1 : 0;
        }
        EXPECT_EQ(magenta, test.mismatches);
    }
}

TEST(CompareImages, WithoutFixedColoursEveryDifferenceCounts)
{
    // The same consistent relabelling would pass with a fixed set; with nullptr both changed
    // pixels count.
    const Comparison result =
        compare_images(row({WHITE, SHOWN_A, SHOWN_A}), row({WHITE, RANDOM_A, RANDOM_A}), nullptr);
    EXPECT_EQ(result.mismatches, 2);
    EXPECT_EQ(result.first_x, 1);
    EXPECT_EQ(result.first_actual, SHOWN_A);
    EXPECT_EQ(result.first_expected, RANDOM_A);
    // One pixel against two counts 2, although the pixel they share agrees.
    EXPECT_EQ(compare_images(row({WHITE}), row({WHITE, WHITE}), nullptr).mismatches, 2) << "sizes differ";
}

} // namespace
