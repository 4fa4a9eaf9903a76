/*
 * Builds one picture of a view in two passes over the same grid and region. The first draws the
 * tiling and grid panes side by side into a shared pixel buffer. The second generates the rhombi
 * again as data, with absolute corners and counts by shape, for looking up what lies under the
 * pointer. Positions come out relative to the region's origin, which is added before they are
 * stored. Cancelling either pass gives a null result, so a partly filled picture is not handed
 * out.
 */
#include "view_picture.h"

#include "grid_raster.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace explorer {

namespace {

// The steady clock is unaffected by changes to the system time.
double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether a rhombus (absolute corners) reaches into the window, through the renderer's view map taken
// about the view's centre: the pointer can only be on those.
class WindowTest {
  public:
    // Corners are taken relative to the centre before mapping, so the window spans minus half to
    // plus half its size around zero: 800 pixels wide means -400 to 400.
    WindowTest(const View &view, int width, int height)
        : map(tiling::view_map(view, width, height, view.centre)), centre(view.centre),
          half_width(width / 2.0), half_height(height / 2.0)
    {
    }
    // Compares the bounding box of the mapped corners with the window. With a half width of 400, a
    // box from 390 to 420 passes and one from 401 to 430 fails. A box can overlap a window corner
    // that the rhombus itself misses, so a few extra may be kept, but none that reaches in is
    // dropped.
    bool reaches(const PlacedRhombus &rhombus) const
    {
        double x0 = INFINITY;
        double y0 = INFINITY;
        double x1 = -INFINITY;
        double y1 = -INFINITY;
        for (const Vec2 &corner : rhombus.corners) {
            const Vec2 p = map.vector({corner.x - centre.x, corner.y - centre.y});
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        return x1 >= -half_width && y1 >= -half_height && x0 <= half_width && y0 <= half_height;
    }

  private:
    tiling::PixelMap map;
    Vec2 centre;
    double half_width, half_height;
};

constexpr GridColours GRID_COLOURS = {
    .line = {0.1, 0.2, 0.6}, .line_alpha = 0.55, .crossing = {0.1, 0.2, 0.6}};

} // namespace

// The cancel flag may be null, which means the work can't be stopped. The caller must check for a
// null result.
std::unique_ptr<ViewPicture> make_view_picture(const ViewRequest &request, const std::atomic<bool> *cancel)
{
    auto picture = std::make_unique<ViewPicture>();
    picture->generation = request.generation;
    picture->requested_at = request.requested_at;
    picture->parameters = request.parameters;
    picture->mode = request.mode;
    const tiling::TilingParameters &parameters = request.parameters;
    picture->contents = std::make_shared<PictureContents>();
    PictureContents &contents = *picture->contents;
    contents.grid = tiling::make_multigrid(parameters);
    const tiling::PreparedGrid grid = tiling::prepare_grid(contents.grid);
    contents.pair_shape_classes = grid.pair_shape_classes;
    contents.shape_class_angles = grid.shape_class_angles;
    const tiling::Region region = tiling::make_region(parameters);
    // With neither pane shown, the size comes from the parameters rather than the area, and the
    // layout becomes a tiling layout of that size.
    const bool alone = !request.layout.tiling.shown() && !request.layout.grid.shown();
    picture->width = alone ? parameters.width : request.area_width;
    picture->height = alone ? parameters.height : request.area_height;
    picture->layout =
        alone ? layout_of(ViewMode::tiling, parameters.width, parameters.height) : request.layout;
    const Layout &layout = picture->layout;
    // A complete patch is drawn under the explorer's own view; a cover is placed by the record itself.
    picture->view = {
        .scale = parameters.edge, .centre = parameters.centre, .rotate_degrees = parameters.rotate_degrees};
    if (parameters.lines == 0) {
        picture->view = tiling::make_view(parameters, grid, region);
    }

    const auto drawing_start = std::chrono::steady_clock::now();
    const tiling::Rgb background = parameters.style.background;
    // Expects 0 to 1, since a larger value would spill into the next channel's bits: 0.5 gives
    // 128, and 1 gives 255.
    const auto channel = [](double value) { return static_cast<std::uint32_t>(std::lround(value * 255)); };
    // Filled first, so whatever the panes leave uncovered shows the background.
    picture->pixels.assign(static_cast<std::size_t>(picture->width) *
                               static_cast<std::size_t>(picture->height),
                           0xff000000u | channel(background.red) << 16 | channel(background.green) << 8 |
                               channel(background.blue));
    const tiling::Vec2 origin = tiling::region_origin(grid, region);
    bool drawn_singular = false;
    if (layout.tiling.shown()) {
        // The pane starts layout.tiling.x pixels into the first row, but steps by the whole
        // picture's row. This stride is in bytes, while the grid pane's below is in pixels: 4000
        // against 1000 for a picture 1000 wide.
        const tiling::PixelBuffer buffer{
            reinterpret_cast<std::uint8_t *>(picture->pixels.data() + layout.tiling.x), layout.tiling.width,
            layout.tiling.height, picture->width * 4};
        const tiling::DrawResult drawn =
            tiling::draw_pixels(grid, region, parameters.style, picture->view, buffer,
                                {.threads = 0, .cancel = cancel, .progress = {}, .rows_drawn = {}});
        if (drawn.cancelled) {
            return nullptr;
        }
        picture->singular_points = drawn.singular_points;
        contents.patch_rhombi = drawn.rhombi;
        drawn_singular = true;
    }
    if (layout.grid.shown()) {
        const PixelPane pane = {picture->pixels.data() + layout.grid.x, layout.grid.width, layout.grid.height,
                                picture->width};
        draw_grid_pixels(pane, contents.grid, picture->view, patch_line_range(parameters.lines),
                         shows_crossings(request.mode), GRID_COLOURS);
    }
    picture->drawing_seconds = seconds_since(drawing_start);
    // Drawing the grid takes no cancel flag, so a request dropped meanwhile is caught here, before
    // the second pass starts.
    if (cancel != nullptr && cancel->load()) {
        return nullptr;
    }

    // The rhombi again, for the pointer and the construction walk. Each worker keeps its own list,
    // joined in worker order after: the corners are worked out on every core. A cover holds only
    // what the window shows, a complete patch is cut down to it.
    const auto tiling_start = std::chrono::steady_clock::now();
    // Uses the size in the parameters, not the picture's, which can span the grid pane as well.
    const WindowTest window(picture->view, parameters.width, parameters.height);
    const bool whole_patch = region.kind == tiling::Region::Kind::complete_patch;
    // The lists below are sized by this count and indexed by worker number, so generate must be
    // given the same count. Each callback touches its own worker's entries, so no lock is taken.
    const int threads = tiling::worker_threads(parameters.threads);
    std::vector<std::vector<PlacedRhombus>> found(static_cast<std::size_t>(threads));
    std::vector<std::vector<std::uint64_t>> counted(
        static_cast<std::size_t>(threads), std::vector<std::uint64_t>(grid.shape_class_angles.size()));
    const auto families = static_cast<std::size_t>(grid.normals.size());
    const tiling::GenerateResult generated = tiling::generate(
        grid, region, {.threads = threads, .in_order = false, .cancel = cancel, .progress = {}},
        [&](int worker, std::span<const tiling::Rhombus> batch) {
            std::vector<PlacedRhombus> &mine = found[static_cast<std::size_t>(worker)];
            std::vector<std::uint64_t> &per_class = counted[static_cast<std::size_t>(worker)];
            for (const tiling::Rhombus &rhombus : batch) {
                // The table has one row of families entries for each first family: with 5
                // families, the pair (1, 3) is at 1 * 5 + 3 = 8. Classes count from 1, so class 2
                // goes to per_class[1], and a class outside the range is not counted.
                const std::size_t shape = static_cast<std::size_t>(
                    grid.pair_shape_classes[static_cast<std::size_t>(rhombus.family_r) * families +
                                            static_cast<std::size_t>(rhombus.family_s)]);
                if (shape >= 1 && shape <= per_class.size()) {
                    ++per_class[shape - 1];
                }
                PlacedRhombus p;
                tiling::Vec2 corners[4];
                tiling::rhombus_corners(grid, rhombus, corners);
                for (int i = 0; i < 4; ++i) {
                    p.corners[i] = {corners[i].x + origin.x, corners[i].y + origin.y};
                }
                p.family_r = rhombus.family_r;
                p.family_s = rhombus.family_s;
                p.line_r = rhombus.line_r;
                p.line_s = rhombus.line_s;
                // Counting came before this test, so the shape counts cover the whole patch even
                // when the list is cut down to the window.
                if (!whole_patch || window.reaches(p)) {
                    mine.push_back(p);
                }
            }
        });
    // Summed first so the joined list is allocated once. Generation is not asked to keep order, so
    // don't rely on the order of the rhombi.
    std::size_t total = 0;
    for (const std::vector<PlacedRhombus> &part : found) {
        total += part.size();
    }
    contents.patch_shape_counts.assign(grid.shape_class_angles.size(), 0);
    for (const std::vector<std::uint64_t> &part : counted) {
        for (std::size_t c = 0; c < part.size(); ++c) {
            contents.patch_shape_counts[c] += part[c];
        }
    }
    contents.rhombi.reserve(total);
    for (const std::vector<PlacedRhombus> &part : found) {
        contents.rhombi.insert(contents.rhombi.end(), part.begin(), part.end());
    }
    picture->tiling_seconds = seconds_since(tiling_start);
    if (generated.cancelled) {
        return nullptr;
    }
    // Without a tiling pane nothing was drawn to report these, so they come from the generation
    // pass instead.
    if (!drawn_singular) {
        picture->singular_points = generated.singular_points;
        contents.patch_rhombi = generated.rhombi;
    }
    contents.singular_points = picture->singular_points.size();
    // Shifted once here for either source, and before the copy below, so the picture and its
    // contents hold the same absolute positions.
    for (tiling::SingularPoint &point : picture->singular_points) {
        point.tiling_position.x += origin.x;
        point.tiling_position.y += origin.y;
    }
    contents.singular = picture->singular_points;
    return picture;
}

} // namespace explorer
