// The summary of a whole tiling, written as a small JSON object:
//
//   "program"              the program's name
//   "families"             N, the number of grid families
//   "lines_per_family"     L
//   "lines"                N * L grid lines
//   "rhombi"               F, one per crossing of two lines of different families: C(N, 2) * L * L
//   "vertices", "edges"    V and E of the tiling, corners closer than VERTEX_TOLERANCE merged
//   "euler_characteristic" V - E + F, 1 for a tiling without holes or overlaps
//   "shape_classes"        one entry per class that occurs, ascending: "class" c, "angles_degrees"
//                          [c * 180 / N, 180 - c * 180 / N], "rhombi" (the number of that class)
//   "bounds"               "left", "top", "right", "bottom": the corners' extent in Screen pixels
//                          (y downwards), which may reach far beyond the 800 x 600 Screen
#pragma once

#include "tiling_record.h"

#include <array>
#include <cstdio>

// The two walks that reach a corner compute it within single-precision error (far below 0.01 px
// for these tilings), while distinct corners lie at least several pixels apart.
constexpr double VERTEX_TOLERANCE = 0.05;

struct TilingSummary {
    int family_count;
    int lines_per_family;
    int rhombus_count;
    int vertex_count;
    int edge_count;
    std::array<int, MAX_SHAPE_CLASSES> rhombi_per_class;
    CornerBounds bounds;
};

void summarise_tiling(const TilingRecord &tiling, TilingSummary &summary);

void write_summary_json(std::FILE *stream, const char *program_name, const TilingSummary &summary);

// The summary as DIR/file_name, through a temporary file; one line and false on failure.
bool export_summary(const char *folder, const char *file_name, const char *program_name,
                    const TilingSummary &summary);
