// One picture of the explorer's view, the whole drawing area in its view mode: the tiling pane with the
// pixels multigrid_render would draw for the same parameters, the grid pane with the grid lines and
// their crossings, culled to the pane; and the rhombi and singular points behind them for hovering,
// selection and the construction walk.
#pragma once

#include "explorer_model.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace explorer {

struct ViewRequest {
    std::uint64_t generation = 0;
    // Placed on the view at the tiling pane's size (the grid pane's without one): view_parameters().
    tiling::TilingParameters parameters;
    double requested_at = 0; // monotonic seconds of the input event that asked for it
    ViewMode mode = ViewMode::tiling;
    // The area and its panes, in the picture's pixels; an empty layout is the tiling alone at the
    // record's size.
    int area_width = 0;
    int area_height = 0;
    Layout layout;
};

struct ViewPicture {
    std::uint64_t generation = 0;
    double requested_at = 0;
    tiling::TilingParameters parameters;
    View view; // how the picture placed the tiling plane, in each pane
    ViewMode mode = ViewMode::tiling;
    Layout layout; // in the picture's pixels
    int width = 0; // the whole area
    int height = 0;
    std::vector<std::uint32_t> pixels;                  // cairo's ARGB32 (opaque), row-major, width per row
    std::shared_ptr<PictureContents> contents;          // the grid and the rhombi in the window
    std::vector<tiling::SingularPoint> singular_points; // tiling positions made absolute
    double tiling_seconds = 0;
    double drawing_seconds = 0;
};

// Makes the picture; nullptr when cancel was set before it was done.
std::unique_ptr<ViewPicture> make_view_picture(const ViewRequest &request, const std::atomic<bool> *cancel);

} // namespace explorer
