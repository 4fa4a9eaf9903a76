#include "pentagrid.h"
#include "whole_rounding.h"

#include <algorithm>
#include <cstring>

// Why the lattice gives exactly the terms of pentagrid_index.
//
// At a point (a, b) family j's shifted projection, as a real number, is V = A + B with the outer part
// A = sx·a − offset − 0.5 and the inner part B = sy·b. Each part is held as a 32.32 fixed-point number
// F, the integer nearest to 2^32 times it. Then floor((F_A + F_B) / 2^32) = (F_A >> 32) + (F_B >> 32)
// + carry, where the carry is 1 exactly when the two fractions F mod 2^32 add up to 2^32 or more.
//
// Error: sy·b is a product of two floats (48 significant bits), so 2^32·B is exact and F_B / 2^32 is
// within 2^-33 of B. A is formed in extended precision, two roundings of at most 2^-62 each at |A| < 8,
// so F_A / 2^32 is within 2^-33 + 2^-61 of A. Hence (F_A + F_B) / 2^32 lies within 2.4e-10 of V, and
// the extended-precision v of pentagrid_index lies within 3·2^-62 of V.
//
// On both program lattices no v comes within 6e-10 of a whole number (the map lattice's closest is
// 6.1e-10). So (F_A + F_B) / 2^32 lies strictly between the same two whole numbers as v and has the
// same floor, and the term of pentagrid_index, for a v that is not whole, is its ceiling: that floor
// plus 1.
//
// Over the families: index = Σ ((F_A >> 32) + 1) + Σ (F_B >> 32) + the number of carries. The first
// sum is constant along a row, the second is tabled once per inner value, and each carry is one signed
// 32-bit comparison of the tabled inner fraction, biased by −2^31, with a threshold fixed per row.
// Two savings follow from the direction table: a family with sx = 0 has the same outer part in every
// row, so its whole term ((F_A + F_B) >> 32) + 1 depends on the inner value alone and is tabled with
// it; and families with the same sy (θ and 2π − θ) share one table of inner fractions.

namespace {

// Eight values per step in GCC's generic vectors: one 256-bit register in the AVX2 clone of
// evaluate_values, two 128-bit ones in the baseline. A comparison gives -1 in every lane where it
// holds.
constexpr int LANES = 8;
using Lanes = std::int32_t __attribute__((vector_size(LANES * sizeof(std::int32_t))));
static_assert(MAX_LATTICE_SAMPLES % LANES == 0 && LATTICE_SPAN % LANES == 0);

constexpr long double FIXED_ONE = 4294967296.0L;              // 2^32: one unit in 32.32 fixed point
constexpr std::int64_t FRACTION_BIAS = std::int64_t{1} << 31; // maps fractions 0..2^32-1 onto int32
constexpr std::int64_t FRACTION_MASK = (std::int64_t{1} << 32) - 1;

// [table][value]: the fraction of sy·b, biased by −2^31.
alignas(64) std::array<std::array<std::int32_t, MAX_LATTICE_SAMPLES>, PENTAGRID_FAMILIES> inner_fraction;
// Per value: Σ (F_B >> 32) over the row families, plus the whole terms of the inner-only families.
alignas(64) std::array<std::int32_t, MAX_LATTICE_SAMPLES> inner_whole_sum;
std::array<int, PENTAGRID_FAMILIES> row_family;       // the families whose outer part changes (sx != 0)
std::array<int, PENTAGRID_FAMILIES> row_family_table; // the inner_fraction table of each row family
int row_family_count = 0;
int padded_count = 0; // the prepared values rounded up to whole steps of LANES

// Per outer value: Σ ((F_A >> 32) + 1) over the row families, and each row family's carry threshold.
struct OuterRow {
    std::int32_t base;
    std::array<std::int32_t, PENTAGRID_FAMILIES> threshold;
};
std::array<OuterRow, MAX_LATTICE_SAMPLES> outer_rows;

// The integer nearest to 2^32·part: scaling by 2^32 is exact, and the whole result, below 2^53 in
// magnitude, passes through double exactly.
std::int64_t to_fixed(long double part)
{
    return static_cast<std::int64_t>(static_cast<double>(round_to_whole(part * FIXED_ONE)));
}

std::int32_t whole_part(std::int64_t fixed)
{
    return static_cast<std::int32_t>(fixed >> 32); // arithmetic shift: the floor
}

std::int32_t biased_fraction(std::int64_t fixed)
{
    return static_cast<std::int32_t>((fixed & FRACTION_MASK) - FRACTION_BIAS);
}

long double outer_part(int j, float outer)
{
    return static_cast<long double>(pentagrid_directions[j].sx) * outer - pentagrid_offsets[j] - 0.5L;
}

long double inner_part(int j, float inner)
{
    return static_cast<long double>(pentagrid_directions[j].sy) * inner;
}

// Sorts the families into row families, each with its fraction table, and inner-only families.
void assign_tables()
{
    row_family_count = 0;
    int table_count = 0;
    std::array<float, PENTAGRID_FAMILIES> table_sy{};
    for (int j = 0; j < PENTAGRID_FAMILIES; ++j) {
        const PentagridDirection d = pentagrid_directions[j];
        if (d.sx == 0) {
            continue;
        }
        int table = 0;
        while (table < table_count && table_sy[table] != d.sy) {
            ++table;
        }
        if (table == table_count) {
            table_sy[table_count++] = d.sy;
        }
        row_family[row_family_count] = j;
        row_family_table[row_family_count] = table;
        ++row_family_count;
    }
}

bool is_row_family(int j)
{
    for (int r = 0; r < row_family_count; ++r) {
        if (row_family[r] == j) {
            return true;
        }
    }
    return false;
}

// Through a reference: a vector result would change with the instruction set.
void load_lanes(Lanes &lanes, const std::int32_t *values)
{
    std::memcpy(&lanes, values, sizeof lanes);
}

// Values begin to end of one row, with the number of row families fixed so that their loop unrolls.
// Always inlined, so each instruction-set clone of evaluate_values gets its own.
template <int ROW_FAMILIES>
[[gnu::always_inline]] inline void evaluate(const OuterRow &row, int begin, int end)
{
    std::array<const std::int32_t *, PENTAGRID_FAMILIES> fraction{};
    for (int r = 0; r < ROW_FAMILIES; ++r) {
        fraction[r] = inner_fraction[row_family_table[r]].data();
    }
    for (int i = begin; i < end; i += LANES) {
        Lanes index;
        load_lanes(index, &inner_whole_sum[i]);
        index += row.base;
#pragma GCC unroll 5
        for (int r = 0; r < ROW_FAMILIES; ++r) {
            Lanes inner;
            load_lanes(inner, fraction[r] + i);
            index -= inner > row.threshold[r]; // a carry adds 1
        }
        std::memcpy(&lattice_row.index[i], &index, sizeof index);
    }
}

// The run-time choice of instruction set keeps the binary running on any x86-64.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define EVALUATE_TARGET_CLONES __attribute__((target_clones("default", "avx2")))
#else
#define EVALUATE_TARGET_CLONES
#endif

// begin and end are whole steps of LANES: the padding after the last value is part of the tables and
// of the row.
EVALUATE_TARGET_CLONES void evaluate_values(int outer, int begin, int end)
{
    const OuterRow &row = outer_rows[outer];
    switch (row_family_count) {
    case 0:
        evaluate<0>(row, begin, end);
        break;
    case 1:
        evaluate<1>(row, begin, end);
        break;
    case 2:
        evaluate<2>(row, begin, end);
        break;
    case 3:
        evaluate<3>(row, begin, end);
        break;
    case 4:
        evaluate<4>(row, begin, end);
        break;
    default:
        evaluate<5>(row, begin, end);
        break;
    }
}

} // namespace

std::array<float, MAX_LATTICE_SAMPLES> lattice_values{}; // the prepared sequence, read-only afterwards
LatticeRow lattice_row;                                  // rewritten span by span

int prepare_index_lattice(float start, double step, float stop)
{
    const int count = sample_sequence(start, step, stop, lattice_values.data(), MAX_LATTICE_SAMPLES);
    padded_count = (count + LANES - 1) / LANES * LANES;
    assign_tables();
    for (int i = 0; i < padded_count; ++i) {
        // Padding past the last value never carries and adds nothing.
        if (i >= count) {
            for (int r = 0; r < row_family_count; ++r) {
                inner_fraction[row_family_table[r]][i] = INT32_MIN;
            }
            inner_whole_sum[i] = 0;
            continue;
        }
        const float b = lattice_values[i];
        std::int32_t whole_sum = 0;
        for (int r = 0; r < row_family_count; ++r) {
            const std::int64_t fixed = to_fixed(inner_part(row_family[r], b));
            whole_sum += whole_part(fixed);
            inner_fraction[row_family_table[r]][i] = biased_fraction(fixed);
        }
        for (int j = 0; j < PENTAGRID_FAMILIES; ++j) {
            if (!is_row_family(j)) {
                // sx = 0: the outer part is the same in every row.
                const std::int64_t fixed = to_fixed(outer_part(j, 0.0f)) + to_fixed(inner_part(j, b));
                whole_sum += whole_part(fixed) + 1;
            }
        }
        inner_whole_sum[i] = whole_sum;
    }
    for (int i = 0; i < count; ++i) {
        OuterRow &row = outer_rows[i];
        row = {.base = 0, .threshold = {}};
        for (int r = 0; r < row_family_count; ++r) {
            const std::int64_t fixed = to_fixed(outer_part(row_family[r], lattice_values[i]));
            row.base += whole_part(fixed) + 1;
            // The fractions carry when inner + outer >= 2^32, that is when the biased inner fraction
            // exceeds 2^31 − 1 − outer (a value from −2^31 to 2^31 − 1).
            row.threshold[r] = static_cast<std::int32_t>(FRACTION_BIAS - 1 - (fixed & FRACTION_MASK));
        }
    }
    return count;
}

void lattice_index_span(int outer, int span)
{
    const int begin = span * LATTICE_SPAN;
    evaluate_values(outer, begin, std::min(begin + LATTICE_SPAN, padded_count));
}
