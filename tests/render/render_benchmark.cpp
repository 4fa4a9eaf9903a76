// multigrid_render's speed and memory, side by side in one run:
// - Poster: the whole 7680x4320 Penrose PNG (20 px and 4 px edges, each band deflated as soon as it is
//   drawn), each a run of multigrid_render so its peak memory (ru_maxrss) is its own; against EncodeDrawn
//   (the same encoder on the same pixels, already drawn) and EncodePlain (the same encoder on a
//   one-colour picture of that size); CairoEncode: cairo's PNG writer on the one-colour picture (0) and
//   on the 4 px poster's pixels (4).
// - Phases: generation alone, drawing alone, encoding alone for the 4 px poster: where the time goes.
// - Svg: rhombi per second into the file on one core; CairoSvg: the same through cairo's SVG surface.
// - Growth: complete patches from 10^3 to 10^7 rhombi (PNG at 2 px per edge), time and peak memory.
#include "private/writers.h"
#include "tiling_draw.h"
#include "tiling_params.h"

#include <benchmark/benchmark.h>
#include <cairo-svg.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace tiling;

const std::string WORK = std::filesystem::temp_directory_path() / "render_benchmark";

TilingParameters poster(double edge)
{
    TilingParameters p;
    p.families = 5;
    p.offsets = {0.12, 0.31, 0.27, 0.43, 0.35};
    p.width = 7680;
    p.height = 4320;
    p.edge = edge;
    p.output = WORK + "/poster.png";
    return p;
}

TilingParameters patch(std::int64_t lines, const std::string &output)
{
    TilingParameters p;
    p.families = 5;
    p.offsets = {0.12, 0.31, 0.27, 0.43, 0.35};
    p.lines = lines;
    p.edge = 2;
    p.output = WORK + "/" + output;
    return p;
}

// Runs multigrid_render itself on the record, through peak_memory (a fresh process started from a
// small one, so the peak resident memory is the run's own); returns that peak in bytes (0 on failure).
double child_peak_bytes(const TilingParameters &parameters, int threads)
{
    std::vector<std::string> words = {PEAK_MEMORY_PATH, MULTIGRID_RENDER_PATH, "--quiet", "--threads",
                                      std::to_string(threads)};
    std::string line = command_line(parameters);
    // The record's command line has no quoted words here (plain numbers and a plain path).
    for (std::size_t at = line.find(' '); at != std::string::npos;) {
        std::size_t end = line.find(' ', at + 1);
        words.push_back(line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
        at = end;
    }
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int figure[2];
    if (pipe(figure) != 0) {
        return 0;
    }
    pid_t child = fork();
    if (child == 0) {
        dup2(figure[1], 1);
        close(figure[0]);
        close(figure[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(figure[1]);
    std::string text;
    char buffer[64];
    for (ssize_t got; (got = read(figure[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(figure[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) {
        return 0;
    }
    return std::stod(text) * 1024;
}

void report_image(benchmark::State &state, int width, int height, double peak)
{
    double image = static_cast<double>(width) * height * 4;
    state.counters["image_MB"] = image / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_per_image"] = peak / image;
}

void Poster(benchmark::State &state)
{
    std::filesystem::create_directories(WORK);
    TilingParameters parameters = poster(static_cast<double>(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        peak = child_peak_bytes(parameters, 0);
    }
    if (peak == 0) {
        state.SkipWithError("write_picture failed");
    }
    report_image(state, parameters.width, parameters.height, peak);
}
BENCHMARK(Poster)->Arg(20)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

struct Drawn {
    int width = 7680;
    int height = 4320;
    std::unique_ptr<std::uint8_t[]> pixels{new std::uint8_t[std::size_t{7680} * 4320 * 4]};
    PixelBuffer buffer() const
    {
        return {pixels.get(), width, height, width * 4};
    }
};

void encode_to_file(benchmark::State &state, const PixelBuffer &buffer)
{
    std::filesystem::create_directories(WORK);
    for (auto _ : state) {
        std::FILE *stream = std::fopen((WORK + "/encoded.png").c_str(), "wb");
        bool ok = write_png(stream, buffer, "multigrid_render", 0, nullptr);
        std::fclose(stream);
        if (!ok) {
            state.SkipWithError("write_png failed");
        }
    }
}

// The poster at the given edge length, drawn into buffer on every core.
void draw_poster(double edge, const PixelBuffer &buffer)
{
    TilingParameters parameters = poster(edge);
    PreparedGrid grid = prepare_grid(make_multigrid(parameters));
    Region region = make_region(parameters);
    draw_pixels(grid, region, parameters.style, make_view(parameters, grid, region), buffer, {});
}

void EncodeDrawn(benchmark::State &state)
{
    Drawn drawn;
    draw_poster(static_cast<double>(state.range(0)), drawn.buffer());
    encode_to_file(state, drawn.buffer());
}
BENCHMARK(EncodeDrawn)->Arg(20)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void EncodePlain(benchmark::State &state)
{
    Drawn plain;
    std::fill_n(reinterpret_cast<std::uint32_t *>(plain.pixels.get()), std::size_t{7680} * 4320, 0xffffffffu);
    encode_to_file(state, plain.buffer());
}
BENCHMARK(EncodePlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// cairo's own PNG writer (libpng, one thread) on the same one-colour picture and on the 4 px poster's
// pixels: what a program that draws through cairo pays to write the file.
void CairoEncode(benchmark::State &state)
{
    std::filesystem::create_directories(WORK);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 7680, 4320);
    cairo_surface_flush(surface);
    PixelBuffer buffer{cairo_image_surface_get_data(surface), 7680, 4320,
                       cairo_image_surface_get_stride(surface)};
    if (state.range(0) == 0) {
        for (int y = 0; y < buffer.height; ++y) {
            std::fill_n(reinterpret_cast<std::uint32_t *>(buffer.pixels +
                                                          static_cast<std::ptrdiff_t>(y) * buffer.stride),
                        buffer.width, 0xffffffffu);
        }
    } else {
        draw_poster(static_cast<double>(state.range(0)), buffer);
    }
    cairo_surface_mark_dirty(surface);
    for (auto _ : state) {
        if (cairo_surface_write_to_png(surface, (WORK + "/cairo.png").c_str()) != CAIRO_STATUS_SUCCESS) {
            state.SkipWithError("cairo_surface_write_to_png failed");
        }
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(CairoEncode)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void GenerateOnly(benchmark::State &state)
{
    TilingParameters parameters = poster(4);
    PreparedGrid grid = prepare_grid(make_multigrid(parameters));
    Region region = make_region(parameters);
    GenerateOptions options;
    options.threads = static_cast<int>(state.range(0));
    options.in_order = false;
    std::uint64_t rhombi = 0;
    for (auto _ : state) {
        rhombi = generate(grid, region, options, [](int, std::span<const Rhombus>) {}).rhombi;
    }
    state.counters["rhombi"] = static_cast<double>(rhombi);
}
BENCHMARK(GenerateOnly)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void DrawOnly(benchmark::State &state)
{
    TilingParameters parameters = poster(4);
    PreparedGrid grid = prepare_grid(make_multigrid(parameters));
    Region region = make_region(parameters);
    View view = make_view(parameters, grid, region);
    Drawn drawn;
    DrawOptions options;
    options.threads = static_cast<int>(state.range(0));
    std::uint64_t rhombi = 0;
    for (auto _ : state) {
        rhombi = draw_pixels(grid, region, parameters.style, view, drawn.buffer(), options).rhombi;
    }
    state.counters["rhombi_per_s"] =
        benchmark::Counter(static_cast<double>(rhombi), benchmark::Counter::kIsRate);
}
BENCHMARK(DrawOnly)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void Svg(benchmark::State &state)
{
    std::filesystem::create_directories(WORK);
    TilingParameters parameters = patch(state.range(0), "patch.svg");
    parameters.threads = 1;
    std::uint64_t rhombi = 0;
    for (auto _ : state) {
        DrawOptions options;
        options.threads = 1;
        rhombi = write_picture(parameters, options).rhombi;
    }
    state.counters["rhombi_per_s"] = benchmark::Counter(
        static_cast<double>(rhombi) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes_per_rhombus"] =
        static_cast<double>(std::filesystem::file_size(parameters.output)) / static_cast<double>(rhombi);
}
BENCHMARK(Svg)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same patch through cairo's own SVG surface (fill and stroke per rhombus), for comparison.
void CairoSvg(benchmark::State &state)
{
    std::filesystem::create_directories(WORK);
    TilingParameters parameters = patch(state.range(0), "cairo.svg");
    PreparedGrid grid = prepare_grid(make_multigrid(parameters));
    Region region = make_region(parameters);
    View view = make_view(parameters, grid, region);
    PictureSize size = picture_size(parameters, grid, region);
    PixelMap map = pixel_map(grid, region, view, size.width, size.height);
    std::uint64_t rhombi = 0;
    for (auto _ : state) {
        cairo_surface_t *surface =
            cairo_svg_surface_create(parameters.output.c_str(), size.width, size.height);
        cairo_t *cr = cairo_create(surface);
        rhombi = generate(grid, region, {}, [&](int, std::span<const Rhombus> batch) {
                     for (const Rhombus &rhombus : batch) {
                         Vec2 corners[4];
                         rhombus_corners(grid, rhombus, corners);
                         for (int i = 0; i < 4; ++i) {
                             Vec2 p = map.point(corners[i]);
                             i == 0 ? cairo_move_to(cr, p.x, p.y) : cairo_line_to(cr, p.x, p.y);
                         }
                         cairo_close_path(cr);
                         cairo_set_source_rgb(cr, 0.3, 0.5, 0.8);
                         cairo_fill_preserve(cr);
                         cairo_set_source_rgb(cr, 0, 0, 0);
                         cairo_stroke(cr);
                     }
                 }).rhombi;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    state.counters["rhombi_per_s"] = benchmark::Counter(
        static_cast<double>(rhombi) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(CairoSvg)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void Growth(benchmark::State &state)
{
    std::filesystem::create_directories(WORK);
    TilingParameters parameters = patch(state.range(0), "growth.png");
    PreparedGrid grid = prepare_grid(make_multigrid(parameters));
    Region region = make_region(parameters);
    PictureSize size = picture_size(parameters, grid, region);
    double peak = 0;
    for (auto _ : state) {
        peak = child_peak_bytes(parameters, 0);
    }
    state.counters["rhombi"] = static_cast<double>(rhombus_count_bound(grid, region));
    report_image(state, size.width, size.height, peak);
}
BENCHMARK(Growth)
    ->Arg(10)
    ->Arg(32)
    ->Arg(100)
    ->Arg(316)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
