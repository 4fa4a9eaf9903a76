#include "pentagrid.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace {

class Pentagrid : public testing::Test {
  protected:
    void SetUp() override
    {
        make_pentagrid_directions();
    }
};

TEST_F(Pentagrid, DirectionsLieNextToTheExactUnitVectorsAndSumToZero)
{
    const double degree = std::numbers::pi / 180;
    struct Expected {
        double sx;
        double sy;
    };
    const std::array<Expected, PENTAGRID_FAMILIES> expected = {{
        {0, -1},
        {std::sin(72 * degree), -std::cos(72 * degree)},
        {std::sin(36 * degree), std::cos(36 * degree)},
        {-std::sin(36 * degree), std::cos(36 * degree)},
        {-std::sin(72 * degree), -std::cos(72 * degree)},
    }};
    // Sums of the single-precision values, formed exactly.
    long double sum_sx = 0;
    long double sum_sy = 0;
    for (int j = 0; j < PENTAGRID_FAMILIES; ++j) {
        // Rounded to single precision: within half a unit in the last place (2^-25 below 1).
        EXPECT_NEAR(pentagrid_directions[j].sx, expected[j].sx, 3.1e-8) << "family " << j;
        EXPECT_NEAR(pentagrid_directions[j].sy, expected[j].sy, 3.1e-8) << "family " << j;
        sum_sx += pentagrid_directions[j].sx;
        sum_sy += pentagrid_directions[j].sy;
    }
    // The index lies in 1..4 only because these sums are exactly 0 and the offsets sum to -2.5.
    EXPECT_EQ(sum_sx, 0.0L);
    EXPECT_EQ(sum_sy, 0.0L);
    long double sum_offsets = 0;
    for (float offset : pentagrid_offsets) {
        sum_offsets += offset;
    }
    EXPECT_EQ(sum_offsets, -2.5L);
}

TEST_F(Pentagrid, IndexAtTheNamedPoints)
{
    struct Case {
        float x;
        float y;
        int index;
        const char *why;
    };
    const Case cases[] = {
        {0, 0, 3, "terms 0, 0, 1, 1, 1"},
        {0, -1.5f, 3, "family 0 exactly at 1: term 2, not 1"},
        {0, 0.5f, 2, "family 0 exactly at -1: term -1"},
        {1, 0, 2, ""},
        {-1, 0, 2, ""},
        {0, 1, 3, ""},
        {0, -1, 3, ""},
        {-5, -5, 3, "terms 5, -3, -6, 0, 7"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pentagrid_index(c.x, c.y), c.index) << "(" << c.x << ", " << c.y << ") " << c.why;
    }
}

TEST(SampleSequence, DriftsToOneHundredAndOneValuesBelowFive)
{
    std::array<float, 200> values{};
    const int count = sample_sequence(-5.0f, 0.1, 5.0f, values.data(), static_cast<int>(values.size()));
    ASSERT_EQ(count, 101);
    EXPECT_EQ(values[0], -5.0f);
    EXPECT_LT(values[100], 5.0f);
    EXPECT_GT(values[100], 4.99f);
    for (int k = 1; k < count; ++k) {
        // Each value is the previous one plus the step, rounded once to single precision.
        EXPECT_EQ(values[k], static_cast<float>(static_cast<double>(values[k - 1]) + 0.1)) << "value " << k;
    }
    // The 46th and the 51st values miss -0.5 and 0 by about 2.5e-6, from below.
    EXPECT_NEAR(values[45] - -0.5, -2.5e-6, 0.3e-6);
    EXPECT_NEAR(values[50] - 0.0, -2.5e-6, 0.3e-6);
}

TEST(SampleSequence, StopsAtCapacityAndAlwaysWritesTheStart)
{
    std::array<float, 4> values{};
    EXPECT_EQ(sample_sequence(-5.0f, 0.1, 5.0f, values.data(), 4), 4);
    EXPECT_EQ(values[3], static_cast<float>(static_cast<double>(values[2]) + 0.1));
    EXPECT_EQ(sample_sequence(7.0f, 0.1, 5.0f, values.data(), 4), 1);
    EXPECT_EQ(values[0], 7.0f);
}

TEST_F(Pentagrid, EveryPointOfTheTableLatticeHasAnIndexFromOneToFour)
{
    std::array<float, 128> values{};
    const int count = sample_sequence(-5.0f, 0.1, 5.0f, values.data(), static_cast<int>(values.size()));
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < count; ++k) {
            const int index = pentagrid_index(values[i], values[k]);
            ASSERT_TRUE(index >= 1 && index <= 4) << "(" << values[i] << ", " << values[k] << "): " << index;
        }
    }
}

// The lattice of the current direction tables on the table lattice, one span long, every value
// against pentagrid_index; what names the tables in the messages.
void expect_table_lattice_equals_index(const char *what)
{
    const int count = prepare_index_lattice(-5.0f, 0.1, 5.0f);
    ASSERT_EQ(count, 101) << what;
    for (int i = 0; i < count; ++i) {
        lattice_row.index.fill(0);
        lattice_index_span(i, 0);
        for (int k = 0; k < count; ++k) {
            ASSERT_EQ(lattice_row.index[k], pentagrid_index(lattice_values[i], lattice_values[k]))
                << what << ": first mismatch at outer value " << i << ", inner value " << k;
        }
    }
}

// The lattice on the small lattice, one span long: the padding after the 101st value must not spill
// into the values.
TEST_F(Pentagrid, LatticeSpansEqualTheIndexOnTheTableLattice)
{
    expect_table_lattice_equals_index("the pentagrid");
}

// Other direction tables take the lattice's general layouts, which the pentagrid's never does: turned
// off the pentagrid, no two families share an inner table; with one pair broken, the families keep
// tables of their own; with the angles squeezed, the directions no longer sum to zero and the rows
// have too many bases to fold. All on the table lattice, where no shifted projection comes near a whole
// number.
TEST_F(Pentagrid, LatticeEqualsTheIndexUnderOtherDirectionTables)
{
    struct Case {
        const char *name;
        double squeeze; // θj = squeeze·2πj/5 + turn
        double turn;
        bool break_one_pair; // family 4's sy moved off family 1's by one unit in the last place
    };
    const Case cases[] = {
        {"turned by 0.1", 1.0, 0.1, false},
        {"one pair broken", 1.0, 0.0, true},
        {"squeezed to 0.8", 0.8, 0.0, false},
    };
    for (const Case &c : cases) {
        for (int j = 0; j < PENTAGRID_FAMILIES; ++j) {
            const double theta = c.squeeze * (j + j) * 3.141592653589793 / 5 + c.turn;
            pentagrid_directions[j] = {.sx = static_cast<float>(std::sin(theta)),
                                       .sy = -static_cast<float>(std::cos(theta))};
        }
        if (c.break_one_pair) {
            pentagrid_directions[4].sy = std::nextafter(pentagrid_directions[4].sy, 0.0f);
        }
        ASSERT_NO_FATAL_FAILURE(expect_table_lattice_equals_index(c.name));
    }
    make_pentagrid_directions();
}

} // namespace
