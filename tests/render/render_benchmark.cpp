// multigrid_render's speed and memory, side by side in one run:
// - Poster: the whole 7680x4320 Penrose PNG (20 px and 4 px edges, each band deflated as soon as it is
//   drawn), each a run of multigrid_render so its peak memory (ru_maxrss) is its own; against EncodeDrawn
//   (the same encoder on the same pixels, already drawn) and EncodePlain (the same encoder on a
//   one-colour picture of that size); CairoEncode: cairo's PNG writer on the one-colour picture (0) and
//   on the 4 px poster's pixels (4).
// - PosterAgainstEncoderOnly: the 4 px poster's run in turns with the encoder-only process (plain zlib
//   on the drawn pixels, the same pieces), time and peak memory of both.
// - EncoderAgainstPlainZlib: the PNG encoder in turns with plain parallel zlib on the same pieces, on a
//   quiet machine and beside 15 spinning threads.
// - Phases: generation alone, drawing alone, encoding alone for the 4 px poster: where the time goes.
// - SvgAgainstPlainFormatter: the SVG writer on one thread in turns with a plain formatter writing the
//   same <use> lines; SvgThreads: the default thread count against --threads 1 (time, CPU, memory).
// - Svg: rhombi per second into the file on one core; CairoSvg: the same through cairo's SVG surface.
// - Growth: complete patches from 10^3 to 10^7 rhombi (PNG at 2 px per edge), time and peak memory.
#include "private/writers.h"
#include "tiling_draw.h"
#include "tiling_params.h"

#include "plain_deflate.h"
#include "support/process.h"

#include <benchmark/benchmark.h>
#include <cairo-svg.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace tiling;

// Each run writes into a folder of its own, removed when the run ends: two runs at once (two sessions
// benchmarking side by side) never write over or delete each other's files.
class WorkFolder {
  public:
    WorkFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "render_benchmark.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("render_benchmark: cannot make its work folder");
            std::exit(1);
        }
        path_ = pattern;
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;
    const std::string &path() const
    {
        return path_;
    }

  private:
    std::string path_;
};

const WorkFolder WORK_FOLDER;
const std::string &WORK = WORK_FOLDER.path();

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

// Runs words[0] with the rest as its arguments through peak_memory (a fresh process started from a
// small one, so the peak resident memory is the run's own); returns that peak in bytes (0 on failure)
// and sets cpu_seconds to the CPU time the run took.
double peak_of_run(std::vector<std::string> words, double *cpu_seconds = nullptr)
{
    words.insert(words.begin(), PEAK_MEMORY_PATH);
    int figure[2];
    if (pipe2(figure, O_CLOEXEC) != 0) {
        return 0;
    }
    ChildProcess child;
    std::string error;
    const bool started = child.start(words, child_environment({}),
                                     ChildStreams{.input = -1, .output = figure[1], .error = -1}, error);
    close(figure[1]);
    std::string text;
    char buffer[64];
    for (ssize_t got; started && (got = read(figure[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(figure[0]);
    if (!started || !child.wait() || !WIFEXITED(child.status()) || WEXITSTATUS(child.status()) != 0 ||
        text.empty()) {
        return 0;
    }
    std::size_t after = 0;
    double peak = std::stod(text, &after) * 1024;
    if (cpu_seconds != nullptr) {
        *cpu_seconds = std::stod(text.substr(after));
    }
    return peak;
}

// Runs multigrid_render itself on the record; returns its peak memory in bytes (0 on failure).
double child_peak_bytes(const TilingParameters &parameters, int threads, double *cpu_seconds = nullptr)
{
    std::vector<std::string> words = {MULTIGRID_RENDER_PATH, "--quiet", "--threads", std::to_string(threads)};
    std::string line = command_line(parameters);
    // The record's command line has no quoted words here (plain numbers and a plain path).
    for (std::size_t at = line.find(' '); at != std::string::npos;) {
        std::size_t end = line.find(' ', at + 1);
        words.push_back(line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
        at = end;
    }
    return peak_of_run(words, cpu_seconds);
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Keeps every core busy while it lives, as other work on a loaded machine does.
class Spinners {
  public:
    explicit Spinners(int count)
    {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~Spinners()
    {
        stop_ = true;
        for (std::thread &thread : threads_) {
            thread.join();
        }
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

void report_image(benchmark::State &state, int width, int height, double peak)
{
    double image = static_cast<double>(width) * height * 4;
    state.counters["image_MB"] = image / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_per_image"] = peak / image;
}

void Poster(benchmark::State &state)
{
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
    for (auto _ : state) {
        std::FILE *stream = std::fopen((WORK + "/encoded.png").c_str(), "wb");
        bool ok = write_png(stream, buffer, "multigrid_render", DEFAULT_DPI, 0, nullptr);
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

// The whole 4 px poster run against the encoder-only process (encode_only: reads the poster's drawn
// pixels, deflates them with plain zlib on every core in the same pieces and writes them), in turns,
// each a process of its own through peak_memory. The time is the poster's; the counters give both
// medians, their ratio and both peaks against the image.
void PosterAgainstEncoderOnly(benchmark::State &state)
{
    TilingParameters parameters = poster(4);
    std::string raw = WORK + "/poster4.argb";
    {
        Drawn drawn;
        draw_poster(4, drawn.buffer());
        std::FILE *stream = std::fopen(raw.c_str(), "wb");
        std::fwrite(drawn.pixels.get(), 1, std::size_t{7680} * 4320 * 4, stream);
        std::fclose(stream);
    }
    std::vector<double> render_seconds, encoder_seconds, ratios;
    double render_peak = 0, encoder_peak = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        render_peak = child_peak_bytes(parameters, 0);
        double render = seconds_since(start);
        start = std::chrono::steady_clock::now();
        encoder_peak = peak_of_run({ENCODE_ONLY_PATH, raw, "7680", "4320", WORK + "/encoded.deflate"});
        double encoder = seconds_since(start);
        if (render_peak == 0 || encoder_peak == 0) {
            state.SkipWithError("a run failed");
            break;
        }
        state.SetIterationTime(render);
        render_seconds.push_back(render);
        encoder_seconds.push_back(encoder);
        ratios.push_back(render / encoder);
    }
    state.counters["render_ms"] = median(render_seconds) * 1e3;
    state.counters["encoder_only_ms"] = median(encoder_seconds) * 1e3;
    state.counters["ratio"] = median(ratios);
    report_image(state, parameters.width, parameters.height, render_peak);
    state.counters["encoder_only_peak_per_image"] = encoder_peak / (7680.0 * 4320 * 4);
}
BENCHMARK(PosterAgainstEncoderOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

// The PNG encoder (write_png, every core) against plain_deflate on the same pixels (the 4 px poster)
// and the same pieces, in turns, each writing its file; with the given number of threads spinning
// beside them (0: a quiet machine; 15: every core busy). The time is the encoder's.
void EncoderAgainstPlainZlib(benchmark::State &state)
{
    Drawn drawn;
    draw_poster(4, drawn.buffer());
    Spinners load(static_cast<int>(state.range(0)));
    std::vector<double> ours, plain, ratios;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::FILE *stream = std::fopen((WORK + "/encoded.png").c_str(), "wb");
        bool ok = write_png(stream, drawn.buffer(), "multigrid_render", DEFAULT_DPI, 0, nullptr);
        std::fclose(stream);
        double encoder = seconds_since(start);
        start = std::chrono::steady_clock::now();
        std::vector<std::vector<std::uint8_t>> pieces = plain_deflate({drawn.pixels.get(), 7680, 4320}, 0);
        stream = std::fopen((WORK + "/encoded.deflate").c_str(), "wb");
        for (const std::vector<std::uint8_t> &piece : pieces) {
            std::fwrite(piece.data(), 1, piece.size(), stream);
        }
        std::fclose(stream);
        double floor = seconds_since(start);
        if (!ok) {
            state.SkipWithError("write_png failed");
            break;
        }
        state.SetIterationTime(encoder);
        ours.push_back(encoder);
        plain.push_back(floor);
        ratios.push_back(encoder / floor);
    }
    state.counters["encoder_ms"] = median(ours) * 1e3;
    state.counters["plain_zlib_ms"] = median(plain) * 1e3;
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(EncoderAgainstPlainZlib)
    ->Arg(0)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

void Svg(benchmark::State &state)
{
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

// A <use> line of the SVG: its family pair and its position in whole units.
struct UseLine {
    int pair;
    std::int64_t x, y;
};

std::vector<UseLine> use_lines(const TilingParameters &parameters)
{
    PreparedGrid grid = prepare_grid(make_multigrid(parameters));
    Region region = make_region(parameters);
    View view = make_view(parameters, grid, region);
    PictureSize size = picture_size(parameters, grid, region);
    PixelMap map = pixel_map(grid, region, view, size.width, size.height);
    double unit = svg_unit(view.scale);
    std::vector<UseLine> lines;
    GenerateOptions options;
    options.in_order = true;
    generate(grid, region, options, [&](int, std::span<const Rhombus> batch) {
        for (const Rhombus &rhombus : batch) {
            Vec2 p = map.point(rhombus.base);
            lines.push_back({rhombus.family_r * grid.families + rhombus.family_s, std::llround(p.x / unit),
                             std::llround(p.y / unit)});
        }
    });
    return lines;
}

// The floor of the SVG writer: the same <use> lines, already computed, through std::to_chars into a
// large buffer written as it fills. Returns the bytes written.
std::size_t write_use_lines(const std::string &path, const std::vector<UseLine> &lines)
{
    std::FILE *stream = std::fopen(path.c_str(), "wb");
    std::vector<char> buffer(std::size_t{1} << 20);
    char *p = buffer.data();
    char *end = buffer.data() + buffer.size();
    std::size_t written = 0;
    auto put = [&p](std::string_view text) {
        std::memcpy(p, text.data(), text.size());
        p += text.size();
    };
    for (const UseLine &line : lines) {
        if (end - p < 128) {
            written += std::fwrite(buffer.data(), 1, static_cast<std::size_t>(p - buffer.data()), stream);
            p = buffer.data();
        }
        put("<use xlink:href=\"#p");
        p = std::to_chars(p, end, line.pair).ptr;
        put("\" x=\"");
        p = std::to_chars(p, end, line.x).ptr;
        put("\" y=\"");
        p = std::to_chars(p, end, line.y).ptr;
        put("\"/>\n");
    }
    written += std::fwrite(buffer.data(), 1, static_cast<std::size_t>(p - buffer.data()), stream);
    std::fclose(stream);
    return written;
}

// The SVG writer on one thread (generation and text) against write_use_lines, in turns on the same
// patch. The time is the writer's; ratio is the floor's time over the writer's (1: as fast).
void SvgAgainstPlainFormatter(benchmark::State &state)
{
    TilingParameters parameters = patch(state.range(0), "patch.svg");
    parameters.threads = 1;
    std::vector<UseLine> lines = use_lines(parameters);
    std::vector<double> ours, plain, ratios;
    std::uint64_t rhombi = 0;
    std::size_t plain_bytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        DrawOptions options;
        options.threads = 1;
        rhombi = write_picture(parameters, options).rhombi;
        double writer = seconds_since(start);
        start = std::chrono::steady_clock::now();
        plain_bytes = write_use_lines(WORK + "/plain.svg", lines);
        double floor = seconds_since(start);
        state.SetIterationTime(writer);
        ours.push_back(writer);
        plain.push_back(floor);
        ratios.push_back(floor / writer);
    }
    if (rhombi != lines.size()) {
        state.SkipWithError("the writer and the floor wrote different rhombi");
    }
    state.counters["svg_rhombi_per_s"] = static_cast<double>(rhombi) / median(ours);
    state.counters["plain_rhombi_per_s"] = static_cast<double>(rhombi) / median(plain);
    state.counters["ratio"] = median(ratios);
    state.counters["svg_MB"] = static_cast<double>(std::filesystem::file_size(parameters.output)) / 1e6;
    state.counters["plain_MB"] = static_cast<double>(plain_bytes) / 1e6;
}
BENCHMARK(SvgAgainstPlainFormatter)
    ->Arg(316)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// multigrid_render writing the 10^7-rhombus SVG with the default thread count and with --threads 1, in
// turns, each a process of its own: time, CPU time and peak memory of both.
void SvgThreads(benchmark::State &state)
{
    TilingParameters parameters = patch(state.range(0), "threads.svg");
    std::vector<double> default_seconds, one_seconds, default_cpu, one_cpu;
    double default_peak = 0, one_peak = 0;
    for (auto _ : state) {
        double cpu = 0;
        auto start = std::chrono::steady_clock::now();
        default_peak = child_peak_bytes(parameters, 0, &cpu);
        default_seconds.push_back(seconds_since(start));
        default_cpu.push_back(cpu);
        start = std::chrono::steady_clock::now();
        one_peak = child_peak_bytes(parameters, 1, &cpu);
        one_seconds.push_back(seconds_since(start));
        one_cpu.push_back(cpu);
        if (default_peak == 0 || one_peak == 0) {
            state.SkipWithError("a run failed");
            break;
        }
        state.SetIterationTime(default_seconds.back());
    }
    state.counters["default_ms"] = median(default_seconds) * 1e3;
    state.counters["one_thread_ms"] = median(one_seconds) * 1e3;
    state.counters["default_cpu_s"] = median(default_cpu);
    state.counters["one_thread_cpu_s"] = median(one_cpu);
    state.counters["default_peak_MB"] = default_peak / 1e6;
    state.counters["one_thread_peak_MB"] = one_peak / 1e6;
}
BENCHMARK(SvgThreads)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The same patch through cairo's own SVG surface (fill and stroke per rhombus), for comparison.
void CairoSvg(benchmark::State &state)
{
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
