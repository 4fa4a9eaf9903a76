// The anti-aliased scanline rasteriser behind draw_pixels: exact-area coverage of convex polygons,
// composited OVER into rows of a premultiplied ARGB32 picture with 8-bit coverage, as cairo's image
// surfaces do. One Rasteriser per thread; each owns the rows [row_begin, row_end) it may touch.
#pragma once

#include <cstdint>
#include <vector>

namespace tiling {

struct PointF {
    float x;
    float y;
};

// Opaque colour as premultiplied ARGB32 (alpha in the top byte).
std::uint32_t argb_opaque(double red, double green, double blue);

struct RasterTarget {
    std::uint8_t *pixels; // the row first_row
    int width;
    int height;
    int stride; // bytes
    int first_row = 0;
};

class Rasteriser {
  public:
    // Draws only into the rows [row_begin, row_end) of target.
    Rasteriser(RasterTarget target, int row_begin, int row_end);

    // Fills the convex polygon (pixel coordinates, any orientation, at most 8 corners).
    void fill(const PointF *corners, int count, std::uint32_t colour);

    // The segment a-b as a width-wide band with square caps (it reaches width/2 beyond each end).
    void stroke_segment(PointF a, PointF b, float width, std::uint32_t colour);

    // Scratch of one polygon, in the cells of its bounding box: the area and cover accumulated per
    // cell, and per row the cells touched by the edges going down and by those going up.
    struct Scratch {
        std::vector<float> cells;
        std::vector<std::int32_t> spans; // 4 a row: first and last cell going down, then going up
    };

  private:
    RasterTarget target_;
    int row_begin_;
    int row_end_;
    Scratch scratch_;
};

// The rasteriser runs code built for AVX2 where the processor has it and portable code elsewhere; both
// give the same pixels. true: the portable code everywhere (so tests can compare the two).
void raster_force_portable(bool portable);

} // namespace tiling
