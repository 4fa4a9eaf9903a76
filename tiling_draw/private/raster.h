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
    std::uint8_t *pixels;
    int width;
    int height;
    int stride; // bytes
};

class Rasteriser {
  public:
    // Draws only into the rows [row_begin, row_end) of target.
    Rasteriser(RasterTarget target, int row_begin, int row_end);

    // Fills the convex polygon (pixel coordinates, any orientation, at most 8 corners).
    void fill(const PointF *corners, int count, std::uint32_t colour);

    // The segment a-b as a width-wide band with square caps (it reaches width/2 beyond each end).
    void stroke_segment(PointF a, PointF b, float width, std::uint32_t colour);

  private:
    void add_line(PointF p0, PointF p1);
    void add(int row, int cell, float value);

    RasterTarget target_;
    int row_begin_;
    int row_end_;
    int cell_x0_ = 0;
    int cell_y0_ = 0;
    int cells_wide_ = 0;
    int cells_high_ = 0;
    std::vector<float> cells_;
};

} // namespace tiling
