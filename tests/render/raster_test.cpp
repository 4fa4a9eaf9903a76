// The rasteriser against two references: the exact area of a polygon (its coverage summed over the
// pixels), and cairo drawing the same scene the same way (every fill, then every owned edge as its own
// square-capped stroke, each composited on its own).
#include "private/raster.h"
#include "private/writers.h"
#include "tiling_draw.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <tuple>

namespace {

using namespace tiling;

// Per channel, out of 255. This rasteriser's coverage is the exact area rounded to 8 bits (the first test);
// cairo's comes in coarser steps, and where the fringes of several rhombi meet at a vertex their
// differences add up. Measured on these scenes (cairo 1.16, CAIRO_ANTIALIAS_BEST): worst 23, mean below
// 0.4; a wrong edge, a missing rhombus or a shifted corner costs far more than either bound.
constexpr int MAX_CHANNEL_DIFFERENCE = 28;
constexpr double MAX_MEAN_DIFFERENCE = 0.5;

double polygon_area(const std::vector<PointF> &corners)
{
    double twice = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const PointF &a = corners[i];
        const PointF &b = corners[(i + 1) % corners.size()];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::abs(twice) / 2;
}

TEST(Rasteriser, CoverageAddsUpToTheArea)
{
    constexpr int SIDE = 64;
    std::vector<std::uint32_t> pixels(SIDE * SIDE);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(2, SIDE - 2);
    std::uniform_real_distribution<float> radius(0.3f, 20);
    std::uniform_real_distribution<float> turn(0, 1);
    for (int trial = 0; trial < 200; ++trial) {
        std::fill(pixels.begin(), pixels.end(), 0xff000000u);
        // A random convex polygon: corners at sorted angles round a centre, kept inside the picture.
        int count = 3 + trial % 6;
        std::vector<float> angles(static_cast<std::size_t>(count));
        for (float &angle : angles) {
            angle = turn(random) * 2 * std::numbers::pi_v<float>;
        }
        std::sort(angles.begin(), angles.end());
        float cx = coordinate(random), cy = coordinate(random), r = radius(random);
        std::vector<PointF> corners;
        for (float angle : angles) {
            corners.push_back({std::clamp(cx + r * std::cos(angle), 0.0f, float(SIDE)),
                               std::clamp(cy + r * std::sin(angle), 0.0f, float(SIDE))});
        }
        if (trial % 2 == 1) {
            std::reverse(corners.begin(), corners.end()); // either orientation
        }
        RasterTarget target{reinterpret_cast<std::uint8_t *>(pixels.data()), SIDE, SIDE, SIDE * 4};
        Rasteriser rasteriser(target, 0, SIDE);
        rasteriser.fill(corners.data(), count, 0xffffffffu);
        double covered = 0;
        int touched = 0;
        for (std::uint32_t pixel : pixels) {
            covered += (pixel & 255) / 255.0;
            touched += (pixel & 255) != 0;
        }
        // Each pixel rounds its coverage to 1/255.
        EXPECT_NEAR(covered, polygon_area(corners), 0.5 / 255 * touched + 1e-3) << trial;
    }
}

TEST(Rasteriser, ClipsToThePictureAndItsRows)
{
    constexpr int SIDE = 16;
    // Rectangles from y = -3 to 30, drawn by a rasteriser that owns rows 4 to 8: one cut by the
    // picture's left side (x = -10.25 to 5.5), one by its right side (x = 10.5 to 30).
    struct Case {
        float x_begin, x_end;
        int full_first, full_last, half; // the columns covered wholly, and the one covered by half
    };
    for (const Case &test : {Case{-10.25f, 5.5f, 0, 4, 5}, Case{10.5f, 30, 11, 15, 10}}) {
        std::vector<std::uint32_t> pixels(SIDE * SIDE, 0xff000000u);
        RasterTarget target{reinterpret_cast<std::uint8_t *>(pixels.data()), SIDE, SIDE, SIDE * 4};
        PointF corners[4] = {{test.x_begin, -3}, {test.x_end, -3}, {test.x_end, 30}, {test.x_begin, 30}};
        Rasteriser(target, 4, 8).fill(corners, 4, 0xffffffffu);
        for (int y = 0; y < SIDE; ++y) {
            for (int x = 0; x < SIDE; ++x) {
                int expected = y < 4 || y >= 8                               ? 0
                               : x >= test.full_first && x <= test.full_last ? 255
                               : x == test.half                              ? 128
                                                                             : 0;
                EXPECT_EQ(static_cast<int>(pixels[static_cast<std::size_t>(y * SIDE + x)] & 255), expected)
                    << test.x_begin << ": " << x << "," << y;
            }
        }
    }
}

struct Scene {
    TilingParameters parameters;
    const char *name;
};

std::vector<Scene> scenes()
{
    std::vector<Scene> scenes(4);
    scenes[0].name = "patch N=5 L=4, 20 px";
    scenes[0].parameters.lines = 4;
    scenes[1].name = "rotated cover N=7, 7 px, stroke 1.5";
    scenes[1].parameters.families = 7;
    scenes[1].parameters.width = 230;
    scenes[1].parameters.height = 170;
    scenes[1].parameters.edge = 7;
    scenes[1].parameters.rotate_degrees = 23;
    scenes[1].parameters.style.stroke_width = 1.5;
    scenes[2].name = "patch N=11 L=2, 9 px, vertex colours";
    scenes[2].parameters.families = 11;
    scenes[2].parameters.lines = 2;
    scenes[2].parameters.edge = 9;
    scenes[2].parameters.style.colour = ColourMode::vertex_index;
    // A cover whose rhombi cross all four sides of the picture, as dense as the poster.
    scenes[3].name = "cover N=5, 4 px";
    scenes[3].parameters.width = 181;
    scenes[3].parameters.height = 97;
    scenes[3].parameters.edge = 4;
    return scenes;
}

cairo_surface_t *cairo_reference(const PreparedGrid &grid, const Region &region, const DrawStyle &style,
                                 const View &view, int width, int height)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t *cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    cairo_set_source_rgb(cr, style.background.red, style.background.green, style.background.blue);
    cairo_paint(cr);
    PixelMap map = pixel_map(grid, region, view, width, height);
    std::vector<std::array<Vec2, 4>> rhombi;
    std::vector<Rhombus> kept;
    generate(grid, region, {}, [&](int, std::span<const Rhombus> batch) {
        for (const Rhombus &rhombus : batch) {
            Vec2 corners[4];
            rhombus_corners(grid, rhombus, corners);
            rhombi.push_back(
                {map.point(corners[0]), map.point(corners[1]), map.point(corners[2]), map.point(corners[3])});
            kept.push_back(rhombus);
        }
    });
    // In the order the rasteriser blends them (by base pixel row, column, families), whatever order
    // generation delivers them in: overlapping anti-aliased fringes depend on it.
    std::vector<std::size_t> order(rhombi.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto key = [&](std::size_t i) {
            return std::tuple(static_cast<float>(rhombi[i][0].y), static_cast<float>(rhombi[i][0].x),
                              kept[i].family_r, kept[i].family_s);
        };
        return key(a) < key(b);
    });
    std::vector<std::array<Vec2, 4>> sorted_rhombi;
    std::vector<Rhombus> sorted_kept;
    for (std::size_t i : order) {
        sorted_rhombi.push_back(rhombi[i]);
        sorted_kept.push_back(kept[i]);
    }
    rhombi = std::move(sorted_rhombi);
    kept = std::move(sorted_kept);
    for (std::size_t i = 0; i < rhombi.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            Vec2 p = rhombi[i][static_cast<std::size_t>(c)];
            c == 0 ? cairo_move_to(cr, p.x, p.y) : cairo_line_to(cr, p.x, p.y);
        }
        cairo_close_path(cr);
        Rgb colour = rhombus_colour(style, grid, kept[i]);
        cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
        cairo_fill(cr);
    }
    if (!style.stroke) {
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        return surface;
    }
    cairo_set_source_rgb(cr, style.stroke_colour.red, style.stroke_colour.green, style.stroke_colour.blue);
    cairo_set_line_width(cr, style.stroke_width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    auto segment = [cr](Vec2 a, Vec2 b) {
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        cairo_stroke(cr);
    };
    for (std::size_t i = 0; i < rhombi.size(); ++i) {
        int first = owned_edges_first_corner(grid, kept[i].family_r, kept[i].family_s);
        segment(rhombi[i][static_cast<std::size_t>(first)], rhombi[i][static_cast<std::size_t>(first + 1)]);
        segment(rhombi[i][static_cast<std::size_t>(first + 1)],
                rhombi[i][static_cast<std::size_t>((first + 2) % 4)]);
    }
    for (const auto &side : unowned_outline(grid, region)) {
        segment(map.point(side[0]), map.point(side[1]));
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

TEST(Rasteriser, MatchesCairoOnTheSameScene)
{
    for (const Scene &scene : scenes()) {
        SCOPED_TRACE(scene.name);
        const TilingParameters &p = scene.parameters;
        PreparedGrid grid = prepare_grid(make_multigrid(p));
        Region region = make_region(p);
        View view = make_view(p, grid, region);
        PictureSize size = picture_size(p, grid, region);
        DrawStyle style = p.style;
        cairo_surface_t *reference = cairo_reference(grid, region, style, view, size.width, size.height);
        std::vector<std::uint8_t> ours(static_cast<std::size_t>(size.width) *
                                       static_cast<std::size_t>(size.height) * 4);
        DrawOptions options;
        options.threads = 3;
        draw_pixels(grid, region, style, view, {ours.data(), size.width, size.height, size.width * 4},
                    options);
        const std::uint8_t *theirs = cairo_image_surface_get_data(reference);
        int stride = cairo_image_surface_get_stride(reference);
        int worst = 0;
        double total = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width * 4; ++x) {
                int difference =
                    std::abs(ours[static_cast<std::size_t>(y * size.width * 4 + x)] - theirs[y * stride + x]);
                worst = std::max(worst, difference);
                total += difference;
            }
        }
        double mean = total / (static_cast<double>(size.width) * size.height * 4);
        EXPECT_LE(worst, MAX_CHANNEL_DIFFERENCE) << mean;
        EXPECT_LE(mean, MAX_MEAN_DIFFERENCE);
        cairo_surface_destroy(reference);
    }
}

// The pixels do not depend on the thread count nor on the processor: the code built for AVX2 and the
// portable code draw the same bytes.
TEST(Rasteriser, SamePixelsForAnyThreadsAndProcessor)
{
    for (const Scene &scene : scenes()) {
        SCOPED_TRACE(scene.name);
        const TilingParameters &p = scene.parameters;
        PreparedGrid grid = prepare_grid(make_multigrid(p));
        Region region = make_region(p);
        View view = make_view(p, grid, region);
        PictureSize size = picture_size(p, grid, region);
        auto draw = [&](int threads, bool portable) {
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.width) *
                                             static_cast<std::size_t>(size.height) * 4);
            DrawOptions options;
            options.threads = threads;
            raster_force_portable(portable);
            draw_pixels(grid, region, p.style, view, {pixels.data(), size.width, size.height, size.width * 4},
                        options);
            raster_force_portable(false);
            return pixels;
        };
        std::vector<std::uint8_t> reference = draw(1, false);
        EXPECT_TRUE(draw(1, true) == reference);
        EXPECT_TRUE(draw(4, true) == reference);
        EXPECT_TRUE(draw(0, false) == reference);
    }
}

} // namespace
