// Plain checks on the four-cornered outlines of cut pieces, shared by the packing's own tests and the
// tests of the cut files: how far apart two convex outlines are, and what rhombus an outline is.
#pragma once

#include <array>

struct Corner {
    double x;
    double y;
};
using Outline = std::array<Corner, 4>;

// The least distance between two convex outlines, 0 when they touch or overlap.
double outline_distance(const Outline &a, const Outline &b);

// The outline's four sides, its acute angle (degrees) and its area.
struct RhombusMeasure {
    std::array<double, 4> sides;
    double acute_degrees;
    double area;
};
RhombusMeasure measure_rhombus(const Outline &outline);

// The outline shrunk towards its centre so that each side moves in by `by` (the kerf's half undone).
Outline shrunk_rhombus(const Outline &outline, double by);
