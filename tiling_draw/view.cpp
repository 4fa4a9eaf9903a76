/*
 * Fixes where the tiling lands in a picture and how large that picture is. The record and region
 * give a view, which becomes the map from plane to pixels; the size is computed separately in
 * whole pixels, then restated in the picture's length unit. For a complete patch, centring and
 * size rest on the same bounds and turn, so they must change together.
 */
#include "private/writers.h"
#include "tiling_draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tiling {

namespace {

Vec2 turned(Vec2 v, double degrees)
{
    double angle = degrees * std::numbers::pi / 180;
    double c = std::cos(angle);
    double s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

} // namespace

View make_view(const TilingParameters &parameters, const PreparedGrid &grid, const Region &region)
{
    View view;
    view.scale = parameters.edge;
    view.rotate_degrees = parameters.rotate_degrees;
    if (region.kind == Region::Kind::complete_patch) {
        // The bounds are relative to the region's origin, while a view's centre is absolute, hence
        // the sum.
        Vec2 origin = region_origin(grid, region);
        Bounds bounds = region_bounds(grid, region);
        view.centre = {origin.x + (bounds.x0 + bounds.x1) / 2, origin.y + (bounds.y0 + bounds.y1) / 2};
    } else {
        view.centre = parameters.centre;
    }
    return view;
}

PixelMap view_map(const View &view, double width, double height, Vec2 origin)
{
    double angle = view.rotate_degrees * std::numbers::pi / 180;
    PixelMap map{view.scale, std::cos(angle), std::sin(angle), {0, 0}};
    // Only the turn and scale are used here, so the zero origin_pixels does no harm. At scale 20
    // without a turn, an origin 2 right of and 1 above the centre shifts by (40, -20): in an 800 x
    // 600 picture it lands at (440, 280).
    Vec2 shift = map.vector({origin.x - view.centre.x, origin.y - view.centre.y});
    map.origin_pixels = {width / 2.0 + shift.x, height / 2.0 + shift.y};
    return map;
}

PictureSize picture_size(const TilingParameters &parameters, const PreparedGrid &grid, const Region &region)
{
    if (region.kind != Region::Kind::complete_patch) {
        return {parameters.width, parameters.height};
    }
    Bounds bounds = region_bounds(grid, region);
    double half_x = (bounds.x1 - bounds.x0) / 2;
    double half_y = (bounds.y1 - bounds.y0) / 2;
    double extent_x = 0;
    double extent_y = 0;
    // Two corners suffice: the other two are their negatives, with equal absolute values.
    for (Vec2 corner : {Vec2{half_x, half_y}, Vec2{half_x, -half_y}}) {
        Vec2 q = turned(corner, parameters.rotate_degrees);
        extent_x = std::max(extent_x, std::abs(q.x));
        extent_y = std::max(extent_y, std::abs(q.y));
    }
    double margin = std::ceil(stroke_margin(parameters)) + 1;
    auto side = [&](double extent) {
        double pixels = std::ceil(2 * extent * parameters.edge + 2 * margin);
        // Capped before the cast, since a double beyond int's range has no defined conversion. The
        // cap is still above MAX_PICTURE_SIDE, so an oversized picture stays recognisable.
        return static_cast<int>(std::min(pixels, 2.0 * MAX_PICTURE_SIDE));
    };
    return {side(extent_x), side(extent_y)};
}

} // namespace tiling

namespace tiling {

PictureExtent picture_extent(const TilingParameters &parameters, PictureSize size)
{
    PictureExtent extent{static_cast<double>(size.width), static_cast<double>(size.height), LengthUnit::px,
                         static_cast<double>(size.width), static_cast<double>(size.height)};
    extent.unit = picture_unit(parameters);
    if (extent.unit == LengthUnit::px) {
        return extent;
    }
    // The asked values are copied unconverted and so count in extent.unit; the pixel extent may be
    // fractional.
    if (auto asked = asked_size(parameters)) {
        // Exactly the size asked, which is rarely a whole number of pixels.
        extent.width_in_unit = (*asked)[0].value;
        extent.height_in_unit = (*asked)[1].value;
        extent.width = in_pixels((*asked)[0], parameters.dpi);
        extent.height = in_pixels((*asked)[1], parameters.dpi);
        return extent;
    }
    // Here the whole pixel size stands and the length follows: at 300 pixels per unit, 600 pixels
    // become 2.
    double pixels_per_unit = in_pixels({1, extent.unit}, parameters.dpi);
    extent.width_in_unit = extent.width / pixels_per_unit;
    extent.height_in_unit = extent.height / pixels_per_unit;
    return extent;
}

} // namespace tiling
