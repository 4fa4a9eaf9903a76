#include "pentagrid.h"

#include <cmath>

std::array<PentagridDirection, PENTAGRID_FAMILIES>
    pentagrid_directions{}; // filled once, read-only afterwards

void make_pentagrid_directions()
{
    constexpr double PI = 3.141592653589793;
    for (int j = 0; j < PENTAGRID_FAMILIES; ++j) {
        const double theta = (j + j) * PI / 5;
        // The cosine is rounded to single precision before it is negated.
        pentagrid_directions[j] = {
            .sx = static_cast<float>(std::sin(theta)),
            .sy = -static_cast<float>(std::cos(theta)),
        };
    }
}
