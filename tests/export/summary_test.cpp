// Vertex and edge counts of the tiling summary on small hand-made tilings.
#include "summary.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TilingRecord tiling; // large: program-wide like the exporter's own

// Two unit squares of side 10 side by side; the second one's copies of the shared corners (10, 0)
// and (10, 10) are moved by (dx, dy), as a second walk's rounding would move them.
void two_squares(double dx, double dy)
{
    tiling.family_count = 2;
    tiling.lines_per_family = 1;
    tiling.rhombus_count = 2;
    tiling.rhombi[0] = ExportRhombus{.x = {0, 10.04999, 10.04999, 0},
                                     .y = {0, 0, 10, 10},
                                     .shape_class = 1,
                                     .red = 0,
                                     .green = 0,
                                     .blue = 0};
    tiling.rhombi[1] = ExportRhombus{.x = {10.04999 + dx, 20, 20, 10.04999 + dx},
                                     .y = {0 + dy, 0, 10, 10 + dy},
                                     .shape_class = 1,
                                     .red = 0,
                                     .green = 0,
                                     .blue = 0};
}

TEST(SummariseTiling, MergesCopiesOfACornerAndKeepsDistinctCornersApart)
{
    struct Case {
        const char *what;
        double dx;
        double dy;
        int vertices;
        int edges;
    };
    const Case cases[] = {
        {"identical copies", 0, 0, 6, 7},
        {"copies across a 0.1 rounding boundary", 0.00002, 0, 6, 7},
        {"copies a hundredth apart in x and y", 0.01, -0.01, 6, 7},
        {"corners a pixel apart", 1, 0, 8, 8},
        {"corners just beyond the tolerance", VERTEX_TOLERANCE * 1.5, 0, 8, 8},
    };
    for (const Case &c : cases) {
        two_squares(c.dx, c.dy);
        TilingSummary summary{};
        summarise_tiling(tiling, summary);
        EXPECT_EQ(summary.vertex_count, c.vertices) << c.what;
        EXPECT_EQ(summary.edge_count, c.edges) << c.what;
        EXPECT_EQ(summary.rhombus_count, 2) << c.what;
        EXPECT_EQ(summary.rhombi_per_class[1], 2) << c.what;
        EXPECT_EQ(summary.bounds.left, 0) << c.what;
        EXPECT_EQ(summary.bounds.right, 20) << c.what;
        EXPECT_EQ(summary.bounds.top, std::min(0.0, c.dy)) << c.what;
        EXPECT_EQ(summary.bounds.bottom, std::max(10.0, 10 + c.dy)) << c.what;
    }
}

} // namespace
