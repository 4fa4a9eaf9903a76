/*
 * Reduces a recorded tiling to counts and an extent, then writes them as one JSON object through a
 * temporary file. Corners are sorted by x and merged into numbered vertices, and the edge count is
 * built from those numbers, so the merge has to run before it. The work arrays belong to the whole
 * file and are overwritten by each summary, so two summaries cannot be computed at once.
 */
#include "summary.h"

#include "write_failure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Corner c is corner c % 4 of rhombus c / 4, so index 10 means corner 2 of rhombus 2. A rhombus
// has as many sides as corners, which lets edge_keys share this bound.
constexpr int MAX_CORNERS = 4 * MAX_EXPORT_RHOMBI;

std::array<int, MAX_CORNERS> corner_order;        // corner indices by ascending x
std::array<int, MAX_CORNERS> corner_vertex;       // the vertex each corner was merged into
std::array<std::uint64_t, MAX_CORNERS> edge_keys; // (lower vertex, higher vertex) of every rhombus side

double corner_x(const TilingRecord &tiling, int corner)
{
    return tiling.rhombi[corner / 4].x[corner % 4];
}

double corner_y(const TilingRecord &tiling, int corner)
{
    return tiling.rhombi[corner / 4].y[corner % 4];
}

// Merges corners within VERTEX_TOLERANCE of each other. A tolerance instead of rounding to a grid:
// two copies of one corner that straddle a rounding boundary would otherwise count as two.
int number_vertices(const TilingRecord &tiling)
{
    const int corners = 4 * tiling.rhombus_count;
    for (int c = 0; c < corners; ++c) {
        corner_order[c] = c;
    }
    // Ascending x lets the scan below stop early instead of comparing every pair. Entries past
    // corners may be left from a larger tiling, so they stay out of the sort.
    std::sort(corner_order.begin(), corner_order.begin() + corners,
              [&tiling](int p, int q) { return corner_x(tiling, p) < corner_x(tiling, q); });
    int vertices = 0;
    for (int p = 0; p < corners; ++p) {
        const int corner = corner_order[p];
        const double x = corner_x(tiling, corner);
        const double y = corner_y(tiling, corner);
        int vertex = -1;
        // Looks back only, at corners that already have a vertex. For x = 100 it ends at the first
        // corner left of 99.95, since all earlier ones lie at least as far away.
        for (int q = p - 1; q >= 0 && corner_x(tiling, corner_order[q]) >= x - VERTEX_TOLERANCE; --q) {
            const int other = corner_order[q];
            if (std::hypot(corner_x(tiling, other) - x, corner_y(tiling, other) - y) <= VERTEX_TOLERANCE) {
                // Joining a neighbour's vertex makes merging chain: corners at x = 0, 0.04 and
                // 0.08 on one height become one vertex. This relies on distinct corners lying much
                // further apart than the tolerance.
                vertex = corner_vertex[other];
                break;
            }
        }
        corner_vertex[corner] = vertex >= 0 ? vertex : vertices++;
    }
    return vertices;
}

int count_edges(const TilingRecord &tiling)
{
    int sides = 0;
    for (int r = 0; r < tiling.rhombus_count; ++r) {
        for (int k = 0; k < 4; ++k) {
            const auto from = static_cast<std::uint64_t>(corner_vertex[4 * r + k]);
            const auto to = static_cast<std::uint64_t>(corner_vertex[4 * r + (k + 1) % 4]);
            // With the lower vertex in the upper 32 bits, direction does not matter: sides 7 to 3
            // and 3 to 7 both give 3 << 32 | 7, so a side shared by two rhombi counts once.
            edge_keys[sides++] = std::min(from, to) << 32 | std::max(from, to);
        }
    }
    // std::unique drops only adjacent duplicates, so equal keys must first be brought together.
    std::sort(edge_keys.begin(), edge_keys.begin() + sides);
    return static_cast<int>(std::unique(edge_keys.begin(), edge_keys.begin() + sides) - edge_keys.begin());
}

} // namespace

void summarise_tiling(const TilingRecord &tiling, TilingSummary &summary)
{
    summary.family_count = tiling.family_count;
    summary.lines_per_family = tiling.lines_per_family;
    summary.rhombus_count = tiling.rhombus_count;
    summary.rhombi_per_class.fill(0);
    for (int r = 0; r < tiling.rhombus_count; ++r) {
        const ExportRhombus &rhombus = tiling.rhombi[r];
        // A rhombus without a class still counts in rhombus_count, so the class counts may add up
        // to less.
        if (rhombus.shape_class >= 0 && rhombus.shape_class < MAX_SHAPE_CLASSES) {
            ++summary.rhombi_per_class[rhombus.shape_class];
        }
    }
    summary.bounds = corner_bounds(tiling);
    summary.vertex_count = number_vertices(tiling);
    summary.edge_count = count_edges(tiling);
}

// Write errors are not checked here; they stay on the stream until commit_output looks for them.
void write_summary_json(std::FILE *stream, const char *program_name, const TilingSummary &summary)
{
    const int n = summary.family_count;
    std::fprintf(stream, "{\n");
    std::fprintf(stream, "  \"program\": \"%s\",\n", program_name);
    std::fprintf(stream, "  \"families\": %d,\n", n);
    std::fprintf(stream, "  \"lines_per_family\": %d,\n", summary.lines_per_family);
    std::fprintf(stream, "  \"lines\": %d,\n", n * summary.lines_per_family);
    std::fprintf(stream, "  \"rhombi\": %d,\n", summary.rhombus_count);
    std::fprintf(stream, "  \"vertices\": %d,\n", summary.vertex_count);
    std::fprintf(stream, "  \"edges\": %d,\n", summary.edge_count);
    // A single rhombus gives 4 - 4 + 1 = 1; two sharing a side give 6 - 7 + 2 = 1.
    std::fprintf(stream, "  \"euler_characteristic\": %d,\n",
                 summary.vertex_count - summary.edge_count + summary.rhombus_count);
    std::fprintf(stream, "  \"shape_classes\": [");
    bool first = true;
    for (int c = 0; c < MAX_SHAPE_CLASSES; ++c) {
        if (summary.rhombi_per_class[c] == 0) {
            continue;
        }
        // 180.0 keeps the division in floating point: class 2 of 5 families gives 72 and 108
        // degrees.
        const double angle = c * 180.0 / n;
        // The comma goes before each entry but the first, so skipped classes never leave a
        // trailing one.
        std::fprintf(stream, "%s\n    {\"class\": %d, \"angles_degrees\": [%.10g, %.10g], \"rhombi\": %d}",
                     first ? "" : ",", c, angle, 180.0 - angle, summary.rhombi_per_class[c]);
        first = false;
    }
    std::fprintf(stream, "\n  ],\n");
    std::fprintf(stream,
                 "  \"bounds\": {\"left\": %.10g, \"top\": %.10g, \"right\": %.10g, \"bottom\": %.10g}\n",
                 summary.bounds.left, summary.bounds.top, summary.bounds.right, summary.bounds.bottom);
    std::fprintf(stream, "}\n");
}

bool export_summary(const char *folder, const char *file_name, const char *program_name,
                    const TilingSummary &summary)
{
    OutputFile file;
    if (!open_output(folder, file_name, file)) {
        report_output_failure(file);
        return false;
    }
    write_summary_json(file.stream, program_name, summary);
    if (!commit_output(file)) {
        report_output_failure(file);
        return false;
    }
    return true;
}
