/*
 * Measures four-cornered convex outlines. The distance is 0 unless a side of one outline separates
 * the two, and otherwise the least distance from a corner to a side. Corners must follow each
 * other round the outline, in either direction, since side i joins corner i to the next.
 */
#include "outline_checks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Twice the signed area of the triangle o, a, b; the sign tells on which side of the line from o
// to a the point b lies.
double cross(Corner o, Corner a, Corner b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double point_segment(Corner p, Corner a, Corner b)
{
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    // The clamp keeps the nearest point on the segment. a and b must differ, as their squared
    // distance is the divisor.
    double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Whether some side of one outline has the whole other outline strictly outside it.
bool separated(const Outline &a, const Outline &b)
{
    // Makes the inside positive for both directions of turning.
    double orientation = cross(a[0], a[1], a[2]) > 0 ? 1 : -1;
    for (std::size_t i = 0; i < 4; ++i) {
        Corner from = a[i];
        Corner to = a[(i + 1) % 4];
        bool all_outside = true;
        for (Corner p : b) {
            // Strict, so a corner lying on the side's line does not count as outside.
            all_outside = all_outside && orientation * cross(from, to, p) < 0;
        }
        if (all_outside) {
            return true;
        }
    }
    return false;
}

} // namespace

double outline_distance(const Outline &a, const Outline &b)
{
    // Both orders are needed, since the separating side may belong to either outline.
    if (!separated(a, b) && !separated(b, a)) {
        return 0;
    }
    // Between separate convex outlines the least distance is reached at a corner of one of them.
    double least = INFINITY;
    for (std::size_t i = 0; i < 4; ++i) {
        for (Corner p : b) {
            least = std::min(least, point_segment(p, a[i], a[(i + 1) % 4]));
        }
        for (Corner p : a) {
            least = std::min(least, point_segment(p, b[i], b[(i + 1) % 4]));
        }
    }
    return least;
}

RhombusMeasure measure_rhombus(const Outline &outline)
{
    RhombusMeasure measure{};
    for (std::size_t i = 0; i < 4; ++i) {
        Corner a = outline[i];
        Corner b = outline[(i + 1) % 4];
        measure.sides[i] = std::hypot(b.x - a.x, b.y - a.y);
    }
    double ux = outline[1].x - outline[0].x;
    double uy = outline[1].y - outline[0].y;
    double vx = outline[3].x - outline[0].x;
    double vy = outline[3].y - outline[0].y;
    double cosine = (ux * vx + uy * vy) / (measure.sides[0] * measure.sides[3]);
    double angle = std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / std::numbers::pi;
    // Corner 0 may be the obtuse one: 108 degrees gives 72.
    measure.acute_degrees = std::min(angle, 180 - angle);
    measure.area = std::abs(ux * vy - uy * vx);
    return measure;
}

Outline shrunk_rhombus(const Outline &outline, double by)
{
    RhombusMeasure measure = measure_rhombus(outline);
    double side = measure.sides[0];
    double height = measure.area / side;
    // With height 10 and by 1 the scale is 8 / 10, which moves each side in by 1.
    double scale = (height - 2 * by) / height;
    Corner centre{(outline[0].x + outline[2].x) / 2, (outline[0].y + outline[2].y) / 2};
    Outline shrunk = outline;
    for (Corner &corner : shrunk) {
        corner = {centre.x + (corner.x - centre.x) * scale, centre.y + (corner.y - centre.y) * scale};
    }
    return shrunk;
}
