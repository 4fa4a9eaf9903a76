#include "pentagrid.h"
#include "whole_rounding.h"

namespace {

// trunc(v) + 1 for v > 0, trunc(v) for v <= 0, as a whole long double.
long double family_term(long double v)
{
    const long double whole = truncate_to_whole(v);
    // A positive v gains 1, so that v = 2 gives 3 while v = -2 gives -2.
    return v > 0 ? whole + 1 : whole;
}

} // namespace

std::int32_t pentagrid_index(float x, float y)
{
    long double index = 0; // a sum of five small whole numbers: exact
    for (int j = 0; j < PENTAGRID_FAMILIES; ++j) {
        const PentagridDirection d = pentagrid_directions[j];
        // Extended precision throughout: both products are exact, the sum and the two subtractions
        // are each rounded to 64 significant bits and never to double or single precision.
        const long double p = static_cast<long double>(d.sy) * y + static_cast<long double>(d.sx) * x;
        const long double shifted = p - pentagrid_offsets[j];
        const long double v = shifted - 0.5L;
        index += family_term(v);
    }
    // Whole, so the conversions lose nothing; through double the last one needs no x87 mode switch.
    return static_cast<std::int32_t>(static_cast<double>(index));
}
