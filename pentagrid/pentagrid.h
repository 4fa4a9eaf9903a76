// Pentagrid index: five families of parallel lines, family j perpendicular to the unit vector
// (sin θj, −cos θj) with θj = 2πj/5 and shifted by pentagrid_offsets[j]. Each family numbers the
// strips between its lines; the index of a point is the sum of its five strip numbers (family terms).
//
// Memory: the direction table and the index lattice's tables are program-wide arrays sized by CAPS
// constants, filled once and never freed. Nothing is allocated.
//
// pentagrid_index evaluates one point in the 80-bit extended format. The index lattice evaluates
// every point of a square lattice whose two coordinates are the same sample_sequence, a span of the
// inner coordinate at a time: it splits each family's shifted projection into a part of the outer
// coordinate and a part of the inner one, tables the inner parts once as 32.32 fixed-point numbers,
// and finds each term with one comparison per sample, of the inner part's 16-bit rank among the
// fractions against a rank fixed per row, branch-free so the row vectorises. On both program lattices
// it gives exactly the terms of pentagrid_index (the argument is in index_lattice.cpp, and the tests
// compare every sample).
#pragma once

#include <array>
#include <cstdint>

constexpr int PENTAGRID_FAMILIES = 5;

struct PentagridDirection {
    float sx; // sin θj, multiplies x
    float sy; // −cos θj, multiplies y
};

// Filled by make_pentagrid_directions. The five single-precision sx sum exactly to 0, and so do the
// five sy (summed exactly: a running float sum rounds on the way).
extern std::array<PentagridDirection, PENTAGRID_FAMILIES> pentagrid_directions;

// The shift of each family; the five sum to exactly -2.5, so the shifted projections of a point sum
// to 0 and the index of a point on no line lies between 1 and 4.
constexpr std::array<float, PENTAGRID_FAMILIES> pentagrid_offsets = {0.0f, -0.26f, -0.63f, -0.79f, -0.82f};

// θj = (j + j)·π / 5 in double precision; sx = sin θj and sy = −cos θj, each rounded to single
// precision (sy before it is negated). Called once, before the first index.
void make_pentagrid_directions();

// The sum of the five family terms at (x, y). Each shifted projection v = sy·y + sx·x − offset − 0.5
// is formed in the 80-bit extended format; its term is trunc(v) + 1 for v > 0 and trunc(v) for v <= 0
// (the ceiling of v except at whole numbers, where v = 2 gives 3 and v = 0 gives 0).
std::int32_t pentagrid_index(float x, float y);

// The value after s in a sample sequence: s + step formed in extended precision (exact for the
// sequences used here) and rounded to single precision, so the values drift from the multiples of step.
float next_sample(float s, double step);

// Writes start, next_sample(start), ... while the new value is below stop (the first value is always
// written) into values[], at most capacity of them, and returns how many it wrote.
int sample_sequence(float start, double step, float stop, float values[], int capacity);

// The index lattice. Both coordinates take the values of one sample_sequence. prepare_index_lattice
// tables both parts of every value; then lattice_index_span evaluates one span of a row.
constexpr int MAX_LATTICE_SAMPLES = 8192; // values per coordinate; the map lattice has 6667

// Inner values per span: few enough that a span's tables and its part of the row stay in the first-
// level cache while every outer value passes over the span, and enough that the calls cost little.
constexpr int LATTICE_SPAN = 2048;

struct alignas(64) LatticeRow {
    std::array<std::int16_t, MAX_LATTICE_SAMPLES> index; // index[i] belongs to inner value i
};

// The values of the prepared sequence, the same for both coordinates.
extern std::array<float, MAX_LATTICE_SAMPLES> lattice_values;

// What lattice_index_span writes.
extern LatticeRow lattice_row;

// Fills lattice_values with sample_sequence(start, step, stop) and tables each family's parts of every
// value. Needs make_pentagrid_directions first. Returns the number of values (at most
// MAX_LATTICE_SAMPLES).
int prepare_index_lattice(float start, double step, float stop);

// lattice_row.index[i] = pentagrid_index(lattice_values[outer], lattice_values[i]) for the values i of
// one span, span·LATTICE_SPAN <= i < (span + 1)·LATTICE_SPAN; entries past the last value are left
// meaningless, the rest of the row untouched. Exact wherever every shifted projection lies more than
// 2.4e-10 from a whole number, for coordinates below 6 in magnitude: so on both program lattices,
// whose closest projection lies 6.1e-10 from one.
void lattice_index_span(int outer, int span);
