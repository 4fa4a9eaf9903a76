/*
 * Scans the corners of the rhombi in use, up to rhombus_count, and widens one box until it holds
 * them.
 */
#include "tiling_record.h"

#include <algorithm>

CornerBounds corner_bounds(const TilingRecord &tiling)
{
    CornerBounds bounds{.left = 0, .top = 0, .right = 0, .bottom = 0};
    for (int r = 0; r < tiling.rhombus_count; ++r) {
        const ExportRhombus &rhombus = tiling.rhombi[r];
        for (int k = 0; k < 4; ++k) {
            // The first corner replaces the zeros, which would otherwise pull the box towards the
            // origin.
            const bool first = r == 0 && k == 0;
            bounds.left = first ? rhombus.x[k] : std::min(bounds.left, rhombus.x[k]);
            bounds.right = first ? rhombus.x[k] : std::max(bounds.right, rhombus.x[k]);
            bounds.top = first ? rhombus.y[k] : std::min(bounds.top, rhombus.y[k]);
            bounds.bottom = first ? rhombus.y[k] : std::max(bounds.bottom, rhombus.y[k]);
        }
    }
    return bounds;
}
