// What stands between an input event and the frame that answers it, without the toolkit: a new
// picture of the view (tiling, drawing into the pixel buffer, the rhombi again for the pointer),
// the walk order, the hover test, and the cached picture moved at once while panning or zooming.
// Run: build/release/tests/explorer/explorer_benchmark
#include "view_picture.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

// A Penrose view of the window's size; edge 5.6 px shows about 20,000 rhombi, 1.75 px about 200,000.
explorer::ViewRequest penrose_view(double edge)
{
    explorer::ViewRequest request;
    request.generation = 1;
    request.parameters.families = 5;
    request.parameters.offsets = {0.2};
    request.parameters.width = WIDTH;
    request.parameters.height = HEIGHT;
    request.parameters.edge = edge;
    request.parameters.centre = {3.25, -1.5};
    request.parameters.threads = 0;
    request.parameters.quiet = true;
    return request;
}

// The same view in a view mode: the whole area's picture, the tiling pane placed as the window does.
explorer::ViewRequest mode_view(explorer::ViewMode mode, double edge)
{
    explorer::ViewRequest request = penrose_view(edge);
    request.mode = mode;
    request.area_width = WIDTH;
    request.area_height = HEIGHT;
    request.layout = explorer::layout_of(mode, WIDTH, HEIGHT);
    const explorer::Pane pane = request.layout.tiling.shown() ? request.layout.tiling : request.layout.grid;
    request.parameters.width = pane.width;
    request.parameters.height = pane.height;
    return request;
}

// A new picture in each view mode (0 tiling, 1 grid lines, 2 crossings, 3 overlay, 4 side by side) at
// about 20,000 and 200,000 rhombi in the whole area: the worker's part of "new picture within 100 ms".
void BM_ViewPicture(benchmark::State &state)
{
    const auto mode = static_cast<explorer::ViewMode>(state.range(0));
    const explorer::ViewRequest request = mode_view(mode, static_cast<double>(state.range(1)) / 100);
    std::size_t rhombi = 0;
    double drawing = 0;
    double tiling = 0;
    for (auto _ : state) {
        const std::unique_ptr<explorer::ViewPicture> picture = explorer::make_view_picture(request, nullptr);
        rhombi = picture->contents->rhombi.size();
        drawing += picture->drawing_seconds;
        tiling += picture->tiling_seconds;
        benchmark::DoNotOptimize(picture->pixels.data());
    }
    const double runs = static_cast<double>(state.iterations());
    state.SetLabel(std::string(explorer::mode_name(mode)));
    state.counters["rhombi"] = static_cast<double>(rhombi);
    state.counters["drawing_ms"] = drawing / runs * 1e3;
    state.counters["tiling_ms"] = tiling / runs * 1e3;
}
BENCHMARK(BM_ViewPicture)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {560, 175}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ConstructionOrder(benchmark::State &state)
{
    const std::unique_ptr<explorer::ViewPicture> picture =
        explorer::make_view_picture(penrose_view(static_cast<double>(state.range(0)) / 100), nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            explorer::construction_order(picture->contents->rhombi, picture->contents->grid));
    }
    state.counters["rhombi"] = static_cast<double>(picture->contents->rhombi.size());
}
BENCHMARK(BM_ConstructionOrder)->Arg(560)->Arg(175)->Unit(benchmark::kMillisecond);

void BM_HoverTest(benchmark::State &state)
{
    const std::unique_ptr<explorer::ViewPicture> picture =
        explorer::make_view_picture(penrose_view(5.6), nullptr);
    const explorer::Vec2 point =
        explorer::window_to_tiling(picture->view, WIDTH, HEIGHT, {WIDTH * 0.9, HEIGHT * 0.9});
    for (auto _ : state) {
        benchmark::DoNotOptimize(explorer::rhombus_at(picture->contents->rhombi, point));
    }
    state.counters["rhombi"] = static_cast<double>(picture->contents->rhombi.size());
}
BENCHMARK(BM_HoverTest)->Unit(benchmark::kMicrosecond);

// One frame of a pan or zoom: the cached picture painted moved, scaled and turned, as the drawing
// area does until the worker's next picture arrives. Its cost does not depend on the rhombi.
void BM_MovedPictureFrame(benchmark::State &state)
{
    const std::unique_ptr<explorer::ViewPicture> picture =
        explorer::make_view_picture(penrose_view(1.75), nullptr);
    cairo_surface_t *cached =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(picture->pixels.data()),
                                            CAIRO_FORMAT_ARGB32, WIDTH, HEIGHT, WIDTH * 4);
    cairo_surface_t *frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, WIDTH, HEIGHT);
    double angle = 0;
    for (auto _ : state) {
        cairo_t *cr = cairo_create(frame);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_translate(cr, WIDTH / 2.0, HEIGHT / 2.0);
        cairo_scale(cr, 1.1, 1.1);
        cairo_rotate(cr, angle);
        cairo_translate(cr, -WIDTH / 2.0 + 7, -HEIGHT / 2.0 - 3);
        cairo_set_source_surface(cr, cached, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(frame);
        angle += 0.01;
    }
    state.counters["rhombi"] = static_cast<double>(picture->contents->rhombi.size());
    cairo_surface_destroy(frame);
    cairo_surface_destroy(cached);
}
BENCHMARK(BM_MovedPictureFrame)->Unit(benchmark::kMillisecond);

} // namespace
