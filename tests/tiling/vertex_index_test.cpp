// De Bruijn's vertex index and the shape classes: which grids have an index, the values and shares it
// takes over the vertices of large covers, and rhombi grouped by their actual angle.
#include "test_grids.h"
#include "tiling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace {

tiling::Multigrid in_degrees(std::vector<double> degrees, double offset)
{
    tiling::Multigrid grid;
    for (double d : degrees) {
        grid.directions.push_back(d * std::numbers::pi / 180);
        grid.offsets.push_back(offset);
    }
    return grid;
}

TEST(VertexIndex, StarSignsOfRegularOddGridsOnly)
{
    struct Case {
        const char *name;
        tiling::Multigrid grid;
        std::vector<int> signs;
    };
    tiling::Multigrid nearly = tiling::regular_multigrid(7, 0);
    nearly.directions[3] += 1e-7;
    const Case cases[] = {
        {"k·36 degrees: odd steps reversed", tiling::regular_multigrid(5, 0), {1, -1, 1, -1, 1}},
        {"the star itself", in_degrees({0, 72, 144, 216, 288}, 0), {1, 1, 1, 1, 1}},
        {"typed in degrees, turned by 10", in_degrees({10, 46, 82, 118, 154}, 0), {1, -1, 1, -1, 1}},
        {"any order, the first family +1", in_degrees({108, 0, 252, 36, 144}, 0), {1, -1, 1, 1, -1}},
        {"N = 7", tiling::regular_multigrid(7, 0), {1, -1, 1, -1, 1, -1, 1}},
        {"N = 3, one reversed", in_degrees({0, 240, 300}, 0), {1, 1, -1}},
        {"even N", tiling::regular_multigrid(4, 0), {}},
        {"even N = 10", tiling::regular_multigrid(10, 0), {}},
        {"custom directions", in_degrees({0, 10, 50, 120}, 0), {}},
        {"odd N, not regular", in_degrees({0, 30, 72, 108, 144}, 0), {}},
        {"one direction 1e-7 off", nearly, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tiling::star_signs(c.grid), c.signs) << c.name;
    }
}

// The index of every distinct vertex of a cover (its key tells it apart), from the rhombi's base
// vertices and their signs.
std::map<std::int64_t, double> vertex_index_shares(const tiling::Multigrid &multigrid, double half)
{
    const tiling::PreparedGrid grid = tiling::prepare_grid(multigrid);
    std::map<std::uint64_t, std::int64_t> vertices;
    std::map<std::int64_t, double> shares;
    for (const tiling::Rhombus &r :
         generate_all(grid, tiling::cover_rect(-half, -half, half, half), nullptr, 4)) {
        const std::int64_t sr = grid.star_signs[static_cast<std::size_t>(r.family_r)];
        const std::int64_t ss = grid.star_signs[static_cast<std::size_t>(r.family_s)];
        const std::uint64_t kr = grid.vertex_key_steps[static_cast<std::size_t>(r.family_r)];
        const std::uint64_t ks = grid.vertex_key_steps[static_cast<std::size_t>(r.family_s)];
        // Stepping over line r raises K_r by one: the index by its sign.
        const std::pair<std::uint64_t, std::int64_t> corners[] = {{r.key, r.index},
                                                                  {r.key + kr, r.index + sr},
                                                                  {r.key + ks, r.index + ss},
                                                                  {r.key + kr + ks, r.index + sr + ss}};
        for (const auto &[key, index] : corners) {
            const auto [at, fresh] = vertices.emplace(key, index);
            EXPECT_EQ(at->second, index) << "one vertex, two indices";
        }
    }
    for (const auto &[key, index] : vertices) {
        shares[index] += 1.0 / static_cast<double>(vertices.size());
    }
    return shares;
}

// Penrose: the star sum is 0, so the index takes 1 to 4, on 1 : tau² : tau² : 1 of the vertices.
TEST(VertexIndex, PenroseTakesOneToFourInTheGoldenShares)
{
    tiling::Multigrid grid = tiling::regular_multigrid(5, 0);
    grid.offsets = {0.12, 0.31, 0.27, 0.43, 0.35};
    const std::map<std::int64_t, double> shares = vertex_index_shares(grid, 150);
    ASSERT_EQ(shares.size(), 4U);
    const double tau2 = std::numbers::phi * std::numbers::phi;
    const double outer = 1 / (2 + 2 * tau2); // 0.138
    const double inner = tau2 * outer;       // 0.362
    const double expected[] = {outer, inner, inner, outer};
    for (int v = 1; v <= 4; ++v) {
        ASSERT_EQ(shares.count(v), 1U) << v;
        EXPECT_NEAR(shares.at(v), expected[v - 1], 0.005) << v;
    }
    // A complete patch of 30 lines: within 25 edges of its centre every K-vector is a cell of the whole
    // grid (the grid-plane decagon where no K is clamped reaches about 37 edges out), so 1 to 4 there;
    // farther out clamped K-vectors take other values.
    std::int64_t low = 1, high = 4;
    for (const tiling::Rhombus &r : generate_all(tiling::prepare_grid(grid), tiling::complete_patch(30))) {
        if (std::hypot(r.base.x, r.base.y) < 25) {
            ASSERT_GE(r.index, 1);
            ASSERT_LE(r.index, 4);
        }
        low = std::min(low, r.index);
        high = std::max(high, r.index);
    }
    EXPECT_TRUE(low < 1 || high > 4);
}

// Anti-Penrose (every offset 1/2): the star sum is 1/2, so five values, 1 to 5, and x -> -x maps the
// grid onto itself taking the index v to 6 - v, so the shares are symmetric.
TEST(VertexIndex, AntiPenroseTakesOneToFiveSymmetrically)
{
    const std::map<std::int64_t, double> shares = vertex_index_shares(tiling::regular_multigrid(5, 0.5), 150);
    ASSERT_EQ(shares.size(), 5U);
    for (int v = 1; v <= 5; ++v) {
        ASSERT_EQ(shares.count(v), 1U) << v;
        EXPECT_GT(shares.at(v), 0.01) << v;
        EXPECT_NEAR(shares.at(v), shares.at(6 - v), 0.005) << v;
    }
}

// A generic N = 7: the index lies strictly between the star sum and the star sum + 7, all seven
// whole numbers there taken.
TEST(VertexIndex, GenericSevenTakesTheSevenValuesAboveTheStarSum)
{
    Random random{71};
    const tiling::Multigrid grid = random_multigrid(random, 7, true);
    double star_sum = 0;
    for (int k = 0; k < 7; ++k) {
        star_sum += (k % 2 == 0 ? 1 : -1) * grid.offsets[static_cast<std::size_t>(k)];
    }
    const std::map<std::int64_t, double> shares = vertex_index_shares(grid, 80);
    ASSERT_EQ(shares.size(), 7U);
    EXPECT_EQ(shares.begin()->first, static_cast<std::int64_t>(std::floor(star_sum)) + 1);
    EXPECT_EQ(shares.rbegin()->first, static_cast<std::int64_t>(std::floor(star_sum)) + 7);
}

TEST(VertexIndex, NoIndexWithoutAStar)
{
    for (const tiling::Multigrid &grid :
         {tiling::regular_multigrid(4, 0.2), in_degrees({0, 10, 50, 120}, 0.3)}) {
        for (const tiling::Rhombus &r : generate_all(tiling::prepare_grid(grid), tiling::complete_patch(4))) {
            ASSERT_EQ(r.index, 0);
        }
    }
}

// Shape classes by the actual angle: custom directions 0, 10, 50 and 120 degrees make rhombi of 10, 40,
// 50, 60, 70 and 70 degrees, five classes; regular directions keep min(d, N - d).
TEST(ShapeClasses, GroupRhombiByTheirAngle)
{
    const tiling::PreparedGrid custom = tiling::prepare_grid(in_degrees({0, 10, 50, 120}, 0.3));
    const int expected[4][4] = {{0, 1, 3, 4}, {0, 0, 2, 5}, {0, 0, 0, 5}};
    const double angles[] = {10, 40, 50, 60, 70};
    for (int r = 0; r < 4; ++r) {
        for (int s = r + 1; s < 4; ++s) {
            EXPECT_EQ(tiling::shape_class(custom, r, s), expected[r][s]) << r << " " << s;
            EXPECT_EQ(tiling::shape_class(custom, s, r), expected[r][s]) << r << " " << s;
        }
    }
    for (int c = 1; c <= 5; ++c) {
        EXPECT_NEAR(tiling::shape_class_angle(custom, c), angles[c - 1], 1e-9) << c;
    }
    for (const int n : {3, 4, 5, 10, 12, 64}) {
        const tiling::PreparedGrid regular = tiling::prepare_grid(tiling::regular_multigrid(n, 0.1));
        for (int r = 0; r < n; ++r) {
            for (int s = r + 1; s < n; ++s) {
                const int shape = std::min(s - r, n - (s - r));
                ASSERT_EQ(tiling::shape_class(regular, r, s), shape) << n << ": " << r << " " << s;
                ASSERT_NEAR(tiling::shape_class_angle(regular, shape), shape * 180.0 / n, 1e-9);
            }
        }
    }
}

} // namespace
