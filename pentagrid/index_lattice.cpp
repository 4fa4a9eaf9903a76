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
// Over the families: index = Σ ((F_A >> 32) + 1) + Σ (F_B >> 32) + the number of carries, a family
// carrying when its inner fraction F_B mod 2^32 exceeds the threshold 2^32 − 1 − (F_A mod 2^32). The
// first sum (the row's base) is constant along a row and the second is tabled per inner value. Three
// savings follow from the direction table: a family with sx = 0 has the same outer part in every row,
// so its whole term ((F_A + F_B) >> 32) + 1 depends on the inner value alone and joins that table;
// families with the same sy (θ and 2π − θ) share one table of inner fractions, read once for both; and
// as those pairs also have opposite sx, each pair's outer parts have a constant sum, so its two whole
// parts add up to one of two neighbouring numbers and the base takes at most three values. The table
// of whole sums is kept once with each base added, and a row reads the one with its own.
//
// The carries are decided on ranks in 16-bit lanes, twice as many per instruction as 32-bit ones. An
// inner value's rank is the number of values of its table whose fraction is smaller, and a row's rank
// threshold is the number of the table's fractions at or below its 32-bit threshold, less 1. A fraction
// above the threshold is ranked after every fraction at or below it, so its rank is at least their
// number; a fraction at or below it is ranked before itself and every fraction above it, so its rank is
// less than that number. Hence a rank exceeds the rank threshold exactly when its fraction exceeds the
// 32-bit threshold: the same carries, decided exactly. Ranks lie from 0 to 8191 (the padding's −2^15
// never carries), rank thresholds from −1 to 8191 and an index from 1 to 4: nothing overflows a lane.

namespace {

// Sixteen values per step in GCC's generic vectors: one 256-bit register in the AVX2 clone of
// evaluate_values, two 128-bit ones in the baseline. A comparison gives -1 in every lane where it
// holds.
constexpr int LANES = 16;
using Lanes = std::int16_t __attribute__((vector_size(LANES * sizeof(std::int16_t))));
static_assert(MAX_LATTICE_SAMPLES % LANES == 0 && LATTICE_SPAN % LANES == 0);
static_assert(MAX_LATTICE_SAMPLES <= INT16_MAX, "ranks, rank thresholds, values and places fit 16 bits");

constexpr long double FIXED_ONE = 4294967296.0L; // 2^32: one unit in 32.32 fixed point
constexpr std::int64_t FRACTION_MASK = (std::int64_t{1} << 32) - 1;

// A table serves the row families of one sy; every table serves the same number of them.
std::array<int, PENTAGRID_FAMILIES> row_family;       // the families whose outer part changes (sx != 0)
std::array<int, PENTAGRID_FAMILIES> row_family_table; // the table of each row family
int row_family_count = 0;
int table_count = 0;
int families_per_table = 0;
int padded_count = 0; // the prepared values rounded up to whole steps of LANES

// [table][value]: the rank of the value's inner fraction among the fractions of its table.
alignas(64) std::array<std::array<std::int16_t, MAX_LATTICE_SAMPLES>, PENTAGRID_FAMILIES> inner_rank;
// Per value: Σ (F_B >> 32) over the row families, plus the whole terms of the inner-only families.
alignas(64) std::array<std::int16_t, MAX_LATTICE_SAMPLES> inner_whole_sum;
// In the pentagrid's layout, the same plus each base a row can have, [base − lowest_base], so that a
// row adds its base for free: two pairs give at most three bases.
constexpr int MAX_ROW_BASES = 3;
alignas(64) std::array<std::array<std::int16_t, MAX_LATTICE_SAMPLES>, MAX_ROW_BASES> whole_sum_with_base;
std::int16_t lowest_base = 0;
bool two_pairs = false; // the pentagrid's layout, with the bases folded

// Ranking sorts the fractions by their top BUCKET_BITS bits, then each (small) bucket by the rest.
constexpr int BUCKET_BITS = 13;
constexpr int BUCKETS = 1 << BUCKET_BITS;
constexpr int BUCKET_SHIFT = 32 - BUCKET_BITS;

// Scratch for one table at a time (every page touched is a fault in a fresh process): each value's
// inner fraction; the fractions in ascending order with the value at each place; where each bucket
// begins among them.
std::array<std::uint32_t, MAX_LATTICE_SAMPLES> value_fraction;
std::array<std::uint32_t, MAX_LATTICE_SAMPLES> sorted_fraction;
std::array<std::int16_t, MAX_LATTICE_SAMPLES> sorted_value;
std::array<std::int16_t, BUCKETS + 1> bucket_start;

// Per outer value: Σ ((F_A >> 32) + 1) over the row families, and each row family's rank threshold,
// in the order of row_family (grouped by table).
struct OuterRow {
    std::int16_t base;
    std::array<std::int16_t, PENTAGRID_FAMILIES> threshold;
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

std::uint32_t fraction(std::int64_t fixed)
{
    return static_cast<std::uint32_t>(fixed & FRACTION_MASK);
}

long double outer_part(int j, float outer)
{
    return static_cast<long double>(pentagrid_directions[j].sx) * outer - pentagrid_offsets[j] - 0.5L;
}

long double inner_part(int j, float inner)
{
    return static_cast<long double>(pentagrid_directions[j].sy) * inner;
}

// Sorts the families into row families, grouped by table, and inner-only families. Row families of
// one sy share a table when every sy has two of them (as on the pentagrid); otherwise each row family
// gets a table of its own.
void assign_tables()
{
    std::array<float, PENTAGRID_FAMILIES> sy_of_table{};
    std::array<int, PENTAGRID_FAMILIES> families_of_table{};
    table_count = 0;
    for (const PentagridDirection d : pentagrid_directions) {
        if (d.sx == 0) {
            continue;
        }
        int table = 0;
        while (table < table_count && sy_of_table[table] != d.sy) {
            ++table;
        }
        if (table == table_count) {
            sy_of_table[table_count++] = d.sy;
        }
        ++families_of_table[table];
    }
    bool shared = table_count > 0;
    for (int table = 0; table < table_count; ++table) {
        shared = shared && families_of_table[table] == 2;
    }
    families_per_table = shared ? 2 : 1;
    row_family_count = 0;
    for (int table = 0; table < table_count; ++table) {
        for (int j = 0; j < PENTAGRID_FAMILIES; ++j) {
            const PentagridDirection d = pentagrid_directions[j];
            if (d.sx != 0 && d.sy == sy_of_table[table]) {
                row_family[row_family_count] = j;
                row_family_table[row_family_count] = shared ? table : row_family_count;
                ++row_family_count;
            }
        }
    }
    if (!shared) {
        table_count = row_family_count;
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

// Ranks the count fractions in value_fraction into inner_rank[table] and leaves them in order for
// rank_threshold: a counting sort by bucket, then insertion sort within each bucket.
void rank_fractions(int table, int count)
{
    // Counts per bucket, then where each bucket ends.
    bucket_start.fill(0);
    for (int i = 0; i < count; ++i) {
        ++bucket_start[value_fraction[i] >> BUCKET_SHIFT];
    }
    for (int bucket = 1; bucket < BUCKETS; ++bucket) {
        bucket_start[bucket] = static_cast<std::int16_t>(bucket_start[bucket] + bucket_start[bucket - 1]);
    }
    bucket_start[BUCKETS] = static_cast<std::int16_t>(count);
    // Filled from each bucket's end, so that its entry ends at its start.
    for (int i = 0; i < count; ++i) {
        const std::uint32_t f = value_fraction[i];
        const int k = --bucket_start[f >> BUCKET_SHIFT];
        sorted_fraction[k] = f;
        sorted_value[k] = static_cast<std::int16_t>(i);
    }
    for (int bucket = 0; bucket < BUCKETS; ++bucket) {
        const int begin = bucket_start[bucket];
        for (int k = begin + 1; k < bucket_start[bucket + 1]; ++k) {
            const std::uint32_t f = sorted_fraction[k];
            const std::int16_t value = sorted_value[k];
            int place = k;
            for (; place > begin && sorted_fraction[place - 1] > f; --place) {
                sorted_fraction[place] = sorted_fraction[place - 1];
                sorted_value[place] = sorted_value[place - 1];
            }
            sorted_fraction[place] = f;
            sorted_value[place] = value;
        }
    }
    int rank = 0;
    for (int k = 0; k < count; ++k) {
        if (k == 0 || sorted_fraction[k] != sorted_fraction[k - 1]) {
            rank = k; // equal fractions share the rank of the first
        }
        inner_rank[table][sorted_value[k]] = static_cast<std::int16_t>(rank);
    }
}

// The number of the ranked fractions at or below threshold, less 1: a rank exceeds it exactly when
// its fraction exceeds threshold.
std::int16_t rank_threshold(std::uint32_t threshold)
{
    const std::uint32_t bucket = threshold >> BUCKET_SHIFT;
    int at_or_below = bucket_start[bucket];
    while (at_or_below < bucket_start[bucket + 1] && sorted_fraction[at_or_below] <= threshold) {
        ++at_or_below;
    }
    return static_cast<std::int16_t>(at_or_below - 1);
}

// Through a reference: a vector result would change with the instruction set.
void load_lanes(Lanes &lanes, const std::int16_t *values)
{
    std::memcpy(&lanes, values, sizeof lanes);
}

// Values begin to end of one row in the pentagrid's layout: two tables, each read once for its pair
// of families, and the row's base already in its whole sums. Always inlined, so each instruction-set
// clone of evaluate_values gets its own.
[[gnu::always_inline]] inline void evaluate_two_pairs(const OuterRow &row, int begin, int end)
{
    const std::int16_t *whole_sum = whole_sum_with_base[row.base - lowest_base].data();
#pragma GCC unroll 4
    for (int i = begin; i < end; i += LANES) {
        Lanes index;
        Lanes first;
        Lanes second;
        load_lanes(index, whole_sum + i);
        load_lanes(first, &inner_rank[0][i]);
        load_lanes(second, &inner_rank[1][i]);
        // A carry adds 1.
        index -= first > row.threshold[0];
        index -= first > row.threshold[1];
        index -= second > row.threshold[2];
        index -= second > row.threshold[3];
        std::memcpy(&lattice_row.index[i], &index, sizeof index);
    }
}

// The same in any layout: each row family reads its table, and the row adds its base.
[[gnu::always_inline]] inline void evaluate_any(const OuterRow &row, int begin, int end)
{
    for (int i = begin; i < end; i += LANES) {
        Lanes index;
        load_lanes(index, &inner_whole_sum[i]);
        index += row.base;
        for (int r = 0; r < row_family_count; ++r) {
            Lanes inner;
            load_lanes(inner, &inner_rank[row_family_table[r]][i]);
            index -= inner > row.threshold[r];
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
    if (two_pairs) {
        evaluate_two_pairs(outer_rows[outer], begin, end);
    } else {
        evaluate_any(outer_rows[outer], begin, end);
    }
}

// In the layout of two pairs, tables inner_whole_sum once with each base of the count rows, when they
// have few enough; sets two_pairs when it did.
void fold_bases(int count)
{
    std::int16_t highest = INT16_MIN;
    lowest_base = INT16_MAX;
    for (int i = 0; i < count; ++i) {
        lowest_base = std::min(lowest_base, outer_rows[i].base);
        highest = std::max(highest, outer_rows[i].base);
    }
    two_pairs =
        families_per_table == 2 && table_count == 2 && count > 0 && highest - lowest_base < MAX_ROW_BASES;
    if (!two_pairs) {
        return;
    }
    for (int k = 0; k <= highest - lowest_base; ++k) {
        for (int i = 0; i < padded_count; ++i) {
            whole_sum_with_base[k][i] = static_cast<std::int16_t>(inner_whole_sum[i] + lowest_base + k);
        }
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
    inner_whole_sum.fill(0);
    for (int i = 0; i < count; ++i) {
        outer_rows[i].base = 0;
    }
    // One table at a time: its inner parts, their ranks, then its families' outer parts in every row.
    for (int table = 0; table < table_count; ++table) {
        int first = 0; // the first row family of the table; the others have the same inner part
        while (row_family_table[first] != table) {
            ++first;
        }
        for (int i = 0; i < count; ++i) {
            const std::int64_t fixed = to_fixed(inner_part(row_family[first], lattice_values[i]));
            inner_whole_sum[i] =
                static_cast<std::int16_t>(inner_whole_sum[i] + families_per_table * whole_part(fixed));
            value_fraction[i] = fraction(fixed);
        }
        rank_fractions(table, count);
        for (int r = first; r < first + families_per_table; ++r) {
            for (int i = 0; i < count; ++i) {
                OuterRow &row = outer_rows[i];
                const std::int64_t fixed = to_fixed(outer_part(row_family[r], lattice_values[i]));
                row.base = static_cast<std::int16_t>(row.base + whole_part(fixed) + 1);
                // The fractions carry when inner + outer >= 2^32, that is when the inner fraction
                // exceeds 2^32 − 1 − outer.
                row.threshold[r] = rank_threshold(UINT32_MAX - fraction(fixed));
            }
        }
    }
    for (int j = 0; j < PENTAGRID_FAMILIES; ++j) {
        if (is_row_family(j)) {
            continue;
        }
        // sx = 0: the outer part is the same in every row.
        const std::int64_t fixed_outer = to_fixed(outer_part(j, 0.0f));
        for (int i = 0; i < count; ++i) {
            const std::int64_t fixed = fixed_outer + to_fixed(inner_part(j, lattice_values[i]));
            inner_whole_sum[i] = static_cast<std::int16_t>(inner_whole_sum[i] + whole_part(fixed) + 1);
        }
    }
    // Padding past the last value never carries and adds nothing.
    for (int i = count; i < padded_count; ++i) {
        for (int table = 0; table < table_count; ++table) {
            inner_rank[table][i] = INT16_MIN;
        }
    }
    fold_bases(count);
    return count;
}

void lattice_index_span(int outer, int span)
{
    const int begin = span * LATTICE_SPAN;
    evaluate_values(outer, begin, std::min(begin + LATTICE_SPAN, padded_count));
}
