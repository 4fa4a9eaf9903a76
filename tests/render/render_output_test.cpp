// multigrid_render's files, written in-process through write_picture: the PNG decodes at the right size
// with its command line, the SVG and PDF are whole, the summary and the cut agree with the closed forms
// of a complete patch, and a --size picture is covered to its edges.
#include "private/writers.h"
#include "render_run.h"
#include "support/image.h"
#include "tiling_draw.h"
#include "tiling_params.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>

namespace {

using namespace tiling;

TilingParameters patch_record(int families, std::int64_t lines, const std::string &output)
{
    TilingParameters p;
    p.families = families;
    p.lines = lines;
    p.edge = 12;
    p.output = output;
    return p;
}

// The picture as the tests' one PNG reader decodes it (0xRRGGBB words), and its command line.
struct DecodedPng {
    Image image;
    std::string command;
};

DecodedPng decode_png(const std::string &path)
{
    DecodedPng decoded;
    std::string error;
    if (!read_png(path, decoded.image, error)) {
        ADD_FAILURE() << error;
    }
    decoded.command = read_png_text(path, "Command");
    return decoded;
}

// Every tag closed in order, attributes quoted, nothing after the root: enough to call a file well formed
// for the writer's own plain XML (no CDATA, no entities beyond &amp; &lt; &gt;).
bool well_formed_xml(const std::string &text)
{
    std::vector<std::string> open;
    std::size_t at = text.find("?>");
    if (text.rfind("<?xml", 0) != 0 || at == std::string::npos) {
        return false;
    }
    bool seen_root = false;
    for (at = text.find('<', at); at != std::string::npos; at = text.find('<', at)) {
        std::size_t end = text.find('>', at);
        if (end == std::string::npos) {
            return false;
        }
        std::string tag = text.substr(at + 1, end - at - 1);
        if (std::count(tag.begin(), tag.end(), '"') % 2 != 0 || tag.find('<') != std::string::npos) {
            return false;
        }
        if (tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1)) {
                return false;
            }
            open.pop_back();
        } else if (tag.back() != '/') {
            if (open.empty() && seen_root) {
                return false;
            }
            open.push_back(tag.substr(0, tag.find(' ')));
            seen_root = true;
        }
        at = end;
    }
    return open.empty() && seen_root;
}

// The number after "key": in the summary (its writer puts one space after each colon).
std::int64_t json_integer(const std::string &json, const std::string &key)
{
    std::size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << key;
        return -1;
    }
    return std::strtoll(json.c_str() + at + key.size() + 4, nullptr, 10);
}

struct ShapeEntry {
    std::int64_t count = -1;
    double acute = -1;
    double obtuse = -1;
};

ShapeEntry shape_entry(const std::string &json, int shape)
{
    ShapeEntry entry;
    std::string head = "{\"class\": " + std::to_string(shape) + ", \"count\": ";
    std::size_t at = json.find(head);
    if (at == std::string::npos) {
        return entry;
    }
    char *end = nullptr;
    entry.count = std::strtoll(json.c_str() + at + head.size(), &end, 10);
    const char *angles = std::strstr(end, "\"angles_degrees\": [");
    if (angles != nullptr) {
        entry.acute = std::strtod(angles + 19, &end);
        entry.obtuse = std::strtod(end + 1, nullptr);
    }
    return entry;
}

// Every "Mx yLx y" segment of a cut file, after its description.
std::vector<std::array<double, 4>> cut_segments(const std::string &svg)
{
    std::vector<std::array<double, 4>> segments;
    std::size_t at = svg.find("</desc>");
    for (at = svg.find('M', at); at != std::string::npos; at = svg.find('M', at + 1)) {
        const char *p = svg.c_str() + at + 1;
        char *end = nullptr;
        std::array<double, 4> segment{};
        segment[0] = std::strtod(p, &end);
        segment[1] = std::strtod(end, &end);
        if (*end != 'L') {
            ADD_FAILURE() << "not a segment at " << at;
            break;
        }
        segment[2] = std::strtod(end + 1, &end);
        segment[3] = std::strtod(end, &end);
        segments.push_back(segment);
    }
    return segments;
}

// The number after `key="` at or after `from`.
double attribute(const std::string &text, const std::string &key, std::size_t from = 0)
{
    std::size_t at = text.find(key + "=\"", from);
    return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + key.size() + 2, nullptr);
}

// An SVG as write_svg lays it out, read back in pixels: each shape's three sides and each <use>'s
// shape and position.
struct ReadSvg {
    double unit = 0; // pixels per user unit
    std::map<int, std::array<Vec2, 3>> shapes;
    struct Use {
        int shape;
        Vec2 position;
    };
    std::vector<Use> uses;
};

ReadSvg read_svg(const std::string &svg)
{
    ReadSvg read;
    std::size_t box = svg.find("viewBox=\"0 0 ");
    read.unit = attribute(svg, "width") / std::strtod(svg.c_str() + box + 13, nullptr);
    for (std::size_t at = svg.find("<path id=\"p"); at != std::string::npos;
         at = svg.find("<path id=\"p", at + 1)) {
        char *end = nullptr;
        int id = static_cast<int>(std::strtol(svg.c_str() + at + 11, &end, 10));
        const char *p = std::strstr(end, "d=\"M0 0") + 7;
        std::array<Vec2, 3> sides{};
        for (Vec2 &side : sides) {
            EXPECT_EQ(*p, 'l');
            side.x = std::strtod(p + 1, &end) * read.unit;
            side.y = std::strtod(end, &end) * read.unit;
            p = end;
        }
        read.shapes[id] = sides;
    }
    for (std::size_t at = svg.find("<use "); at != std::string::npos; at = svg.find("<use ", at + 1)) {
        int id = static_cast<int>(std::strtol(svg.c_str() + at + 19, nullptr, 10));
        read.uses.push_back({id, {attribute(svg, "x", at) * read.unit, attribute(svg, "y", at) * read.unit}});
    }
    return read;
}

std::int64_t pairs(int n)
{
    return static_cast<std::int64_t>(n) * (n - 1) / 2;
}

TEST(RenderOutput, PngDecodesAtItsSizeWithTheCommandLine)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "png");
    TilingParameters p = patch_record(5, 4, folder + "/patch.png");
    p.offsets = {0.12, 0.31, 0.27, 0.43, 0.35};
    ASSERT_EQ(write_picture(p, {}).status, 0);
    PreparedGrid grid = prepare_grid(make_multigrid(p));
    PictureSize size = picture_size(p, grid, make_region(p));
    DecodedPng png = decode_png(p.output);
    EXPECT_EQ(png.image.width, size.width);
    EXPECT_EQ(png.image.height, size.height);
    EXPECT_EQ(png.command, command_line(p));
    // The corner lies outside the 2N-gon: background.
    ASSERT_FALSE(png.image.pixels.empty());
    EXPECT_EQ(png.image.at(0, 0), WHITE);
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{"patch.png"});
}

// The encoder deflates pieces of 16 rows on whichever thread gives them: multigrid_render draws each band
// of 64 rows into a buffer of its own and deflates it at once, write_png deflates a whole picture on a
// pool of threads. A picture of many pieces, a partial last band and a partial last piece must decode
// to exactly the pixels drawn into one whole buffer, both ways and for any thread count.
TEST(RenderOutput, PngHoldsExactlyThePixelsDrawn)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "png_pieces");
    TilingParameters p;
    p.families = 7;
    p.width = 37;
    p.height = 1500;
    p.edge = 11;
    p.style.colour = ColourMode::orientation;
    p.output = folder + "/tall.png";
    PreparedGrid grid = prepare_grid(make_multigrid(p));
    Region region = make_region(p);
    std::vector<std::uint8_t> drawn(std::size_t{37} * 1500 * 4);
    draw_pixels(grid, region, p.style, make_view(p, grid, region), {drawn.data(), 37, 1500, 37 * 4}, {});
    for (int threads : {1, 3, 0}) {
        p.threads = threads;
        DrawOptions options;
        options.threads = threads;
        ASSERT_EQ(write_picture(p, options).status, 0);
        std::string whole = folder + "/whole.png";
        std::FILE *stream = std::fopen(whole.c_str(), "wb");
        ASSERT_TRUE(
            write_png(stream, {drawn.data(), 37, 1500, 37 * 4}, "whole", DEFAULT_DPI, threads, nullptr));
        std::fclose(stream);
        for (const std::string &path : {p.output, whole}) {
            DecodedPng png = decode_png(path);
            ASSERT_EQ(png.image.pixels.size(), std::size_t{37} * 1500) << threads << " " << path;
            std::size_t differing = 0;
            for (std::size_t i = 0; i < std::size_t{37} * 1500; ++i) {
                differing += png.image.pixels[i] != ::rgb(drawn[4 * i + 2], drawn[4 * i + 1], drawn[4 * i]);
            }
            EXPECT_EQ(differing, 0u) << threads << " " << path;
        }
    }
}

// Every colouring: the SVG is whole, the summary names the colouring as --colour spells it, and the
// fills follow it. A pair colouring fills the pair's shared path; the vertex index fills each <use>,
// the same colour for indices a multiple of six apart and the palette's colours in turn otherwise.
// Without a picture buffer each band is drawn into a buffer of its own and handed to rows_drawn; a band
// is begun only within a window of bands after the first one not yet handed over, so the deflated bands
// waiting to be written stay few while one thread is held up. Here the first band's thread is held until
// every other band of the window has been handed over: no band beyond the window may come before it is
// released, every band comes exactly once, and the bands hold the pixels of a whole-buffer drawing.
TEST(RenderOutput, StreamedBandsStayWithinTheirWindow)
{
    TilingParameters p;
    p.families = 5;
    p.width = 53;
    p.height = 40 * DRAW_BAND_ROWS + 9;
    p.edge = 6;
    PreparedGrid grid = prepare_grid(make_multigrid(p));
    Region region = make_region(p);
    View view = make_view(p, grid, region);
    std::vector<std::uint8_t> whole(std::size_t{53} * static_cast<std::size_t>(p.height) * 4);
    draw_pixels(grid, region, p.style, view, {whole.data(), 53, p.height, 53 * 4}, {});
    constexpr int THREADS = 3;
    const int window = DRAW_BANDS_AHEAD_PER_THREAD * THREADS;
    const int bands = (p.height + DRAW_BAND_ROWS - 1) / DRAW_BAND_ROWS;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> handed(static_cast<std::size_t>(bands), 0);
    int within_window = 0; // bands 1 to window - 1 handed over
    bool first_released = false;
    std::size_t differing = 0;
    DrawOptions options;
    options.threads = THREADS;
    options.rows_drawn = [&](int row_begin, const PixelBuffer &rows) {
        int band = row_begin / DRAW_BAND_ROWS;
        std::unique_lock lock(mutex);
        ++handed[static_cast<std::size_t>(band)];
        for (int y = 0; y < rows.height; ++y) {
            differing +=
                std::memcmp(rows.pixels + static_cast<std::ptrdiff_t>(y) * rows.stride,
                            whole.data() + static_cast<std::size_t>(row_begin + y) * 53 * 4, 53 * 4) != 0;
        }
        if (band == 0) {
            changed.wait(lock, [&] { return within_window == window - 1; });
            first_released = true;
        } else if (band < window) {
            ++within_window;
            changed.notify_all();
        } else {
            EXPECT_TRUE(first_released) << "band " << band << " began while band 0 was unfinished";
        }
    };
    draw_pixels(grid, region, p.style, view, {nullptr, 53, p.height, 0}, options);
    for (int band = 0; band < bands; ++band) {
        EXPECT_EQ(handed[static_cast<std::size_t>(band)], 1) << band;
    }
    EXPECT_EQ(differing, 0u);
}

// A drawing thread with no band left to begin is offered the caller's work (draw_pixels_sharing's
// when_idle) while another thread is still handing its band over, and keeps being offered it until it
// says there is none. Here the last band's hand-over is held until some idle thread has been offered
// work, so a drawing that offered it only after every band, or never, fails; when_idle then waits for
// the last band and says there is no more. Every band still comes exactly once with the whole
// drawing's pixels.
TEST(RenderOutput, IdleDrawingThreadsAreOfferedWorkWhileBandsAreHandedOver)
{
    TilingParameters p;
    p.families = 5;
    p.width = 41;
    p.height = 12 * DRAW_BAND_ROWS + 5;
    p.edge = 7;
    PreparedGrid grid = prepare_grid(make_multigrid(p));
    Region region = make_region(p);
    View view = make_view(p, grid, region);
    std::vector<std::uint8_t> whole(std::size_t{41} * static_cast<std::size_t>(p.height) * 4);
    draw_pixels(grid, region, p.style, view, {whole.data(), 41, p.height, 41 * 4}, {});
    const int bands = (p.height + DRAW_BAND_ROWS - 1) / DRAW_BAND_ROWS;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> handed(static_cast<std::size_t>(bands), 0);
    int bands_handed = 0;
    int offers_during_last_band = 0;
    bool last_band_in_hand = false;
    std::size_t differing = 0;
    DrawOptions options;
    options.threads = 3;
    options.rows_drawn = [&](int row_begin, const PixelBuffer &rows) {
        int band = row_begin / DRAW_BAND_ROWS;
        std::unique_lock lock(mutex);
        ++handed[static_cast<std::size_t>(band)];
        for (int y = 0; y < rows.height; ++y) {
            differing +=
                std::memcmp(rows.pixels + static_cast<std::ptrdiff_t>(y) * rows.stride,
                            whole.data() + static_cast<std::size_t>(row_begin + y) * 41 * 4, 41 * 4) != 0;
        }
        if (band == bands - 1) {
            last_band_in_hand = true;
            changed.notify_all();
            // Bounded only so that a drawing that never offers work fails here instead of hanging.
            changed.wait_for(lock, std::chrono::minutes(1), [&] { return offers_during_last_band > 0; });
            last_band_in_hand = false;
        }
        ++bands_handed;
        changed.notify_all();
    };
    auto when_idle = [&] {
        std::unique_lock lock(mutex);
        offers_during_last_band += last_band_in_hand;
        changed.notify_all();
        changed.wait(lock, [&] { return bands_handed == bands || last_band_in_hand; });
        return bands_handed < bands;
    };
    draw_pixels_sharing(grid, region, p.style, view, {nullptr, 41, p.height, 0}, options, when_idle);
    for (int band = 0; band < bands; ++band) {
        EXPECT_EQ(handed[static_cast<std::size_t>(band)], 1) << band;
    }
    EXPECT_GT(offers_during_last_band, 0);
    EXPECT_EQ(differing, 0u);
}

// The PNG encoder's pieces taken by helping threads as rows are given on another: however the pieces
// fall between them, every helper stops once every piece is taken, and the file holds exactly the
// rows given (a partial last piece included).
TEST(RenderOutput, PngPiecesDeflatedByHelpersHoldTheRowsGiven)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "png_helpers");
    constexpr int WIDTH = 29;
    constexpr int HEIGHT = 20 * PNG_ROWS_PER_PIECE + 7;
    constexpr int ROWS_GIVEN = 4 * PNG_ROWS_PER_PIECE;
    std::vector<std::uint32_t> pixels(std::size_t{WIDTH} * HEIGHT);
    std::mt19937 random(7);
    for (std::uint32_t &pixel : pixels) {
        pixel = 0xff000000u | (random() & 0x00ffffffu);
    }
    std::string path = folder + "/helped.png";
    std::FILE *stream = std::fopen(path.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    {
        PngEncoder encoder(stream, WIDTH, HEIGHT, "helped", DEFAULT_DPI, nullptr);
        std::vector<std::thread> helpers;
        for (int t = 0; t < 3; ++t) {
            helpers.emplace_back([&encoder] {
                while (encoder.help()) {
                }
            });
        }
        for (int y = 0; y < HEIGHT; y += ROWS_GIVEN) {
            PixelBuffer rows{reinterpret_cast<std::uint8_t *>(pixels.data() + std::size_t{WIDTH} * y), WIDTH,
                             std::min(ROWS_GIVEN, HEIGHT - y), WIDTH * 4};
            EXPECT_TRUE(encoder.deflate_rows(y, rows));
        }
        for (std::thread &helper : helpers) {
            helper.join();
        }
        EXPECT_TRUE(encoder.finish());
    }
    std::fclose(stream);
    DecodedPng png = decode_png(path);
    ASSERT_EQ(png.image.pixels.size(), pixels.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        std::uint32_t p = pixels[i];
        differing += png.image.pixels[i] != ::rgb(p >> 16 & 255, p >> 8 & 255, p & 255);
    }
    EXPECT_EQ(differing, 0u);
}

// Every <use> is its rhombus's base corner in whole units, the pixel position divided by the unit and
// rounded half away from zero, whatever the writer does to go fast: rotated covers with negative
// positions, at scales whose positions take 5 to 10 digits.
TEST(RenderOutput, SvgPositionsAreThePixelPositionsRoundedToTheUnit)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "svg_units");
    struct Case {
        int families;
        int width, height;
        double edge, rotate;
    };
    for (const Case &test : {Case{7, 300, 200, 13, 17}, Case{5, 32768, 6, 0.5, 0},
                             Case{9, 400, 300, 7.77, 3.3}, Case{5, 120, 90, 333, 41}}) {
        TilingParameters p;
        p.families = test.families;
        p.width = test.width;
        p.height = test.height;
        p.edge = test.edge;
        p.rotate_degrees = test.rotate;
        p.output = folder + "/units.svg";
        ASSERT_EQ(write_picture(p, {}).status, 0);
        PreparedGrid grid = prepare_grid(make_multigrid(p));
        Region region = make_region(p);
        View view = make_view(p, grid, region);
        PixelMap map = pixel_map(grid, region, view, p.width, p.height);
        double unit = svg_unit(view.scale);
        std::vector<std::array<std::int64_t, 3>> expected;
        GenerateOptions ordered;
        ordered.in_order = true;
        generate(grid, region, ordered, [&](int, std::span<const Rhombus> batch) {
            for (const Rhombus &rhombus : batch) {
                Vec2 at = map.point(rhombus.base);
                expected.push_back({rhombus.family_r * grid.families + rhombus.family_s,
                                    std::llround(at.x / unit), std::llround(at.y / unit)});
            }
        });
        std::string svg = read_file(p.output);
        std::size_t index = 0, differing = 0;
        for (std::size_t at = svg.find("<use "); at != std::string::npos;
             at = svg.find("<use ", at + 1), ++index) {
            const char *text = svg.c_str();
            std::array<std::int64_t, 3> found{std::strtoll(text + svg.find("#p", at) + 2, nullptr, 10),
                                              std::strtoll(text + svg.find("x=\"", at) + 3, nullptr, 10),
                                              std::strtoll(text + svg.find("y=\"", at) + 3, nullptr, 10)};
            differing += index >= expected.size() || found != expected[index];
        }
        EXPECT_EQ(index, expected.size()) << test.edge;
        EXPECT_EQ(differing, 0u) << test.edge;
    }
}

TEST(RenderOutput, SvgAndPdfAreWhole)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "vector");
    struct Colouring {
        ColourMode mode;
        std::string name;
    };
    for (const Colouring &colouring :
         {Colouring{ColourMode::shape, "shape"}, Colouring{ColourMode::pair, "pair"},
          Colouring{ColourMode::orientation, "orientation"},
          Colouring{ColourMode::vertex_index, "vertex-index"}}) {
        SCOPED_TRACE(colouring.name);
        TilingParameters p = patch_record(7, 3, folder + "/patch.svg");
        p.style.colour = colouring.mode;
        p.summary = folder + "/patch.json";
        RenderResult result = write_picture(p, {});
        ASSERT_EQ(result.status, 0);
        EXPECT_NE(read_file(p.summary).find("\"colour\": \"" + colouring.name + "\","), std::string::npos);
        std::string svg = read_file(p.output);
        EXPECT_TRUE(well_formed_xml(svg));
        std::vector<std::string> use_fills;
        for (std::size_t at = svg.find("<use "); at != std::string::npos; at = svg.find("<use ", at + 1)) {
            std::size_t end = svg.find("/>", at);
            std::size_t fill = svg.find("fill=\"", at);
            use_fills.push_back(fill < end ? svg.substr(fill + 6, 7) : "");
        }
        EXPECT_EQ(use_fills.size(), static_cast<std::size_t>(pairs(7) * 9));
        EXPECT_EQ(result.rhombi, use_fills.size());
        bool by_index = colouring.mode == ColourMode::vertex_index;
        std::size_t path = svg.find("<path id=\"p1\"");
        std::string path_tag = svg.substr(path, svg.find("/>", path) - path);
        EXPECT_EQ(path_tag.find("fill=") != std::string::npos, !by_index) << path_tag;
        if (!by_index) {
            EXPECT_EQ(std::count(use_fills.begin(), use_fills.end(), ""), std::ssize(use_fills));
            continue;
        }
        // The rhombi in the file's order, with their vertex indices.
        PreparedGrid grid = prepare_grid(make_multigrid(p));
        std::vector<std::int64_t> indices;
        generate(grid, make_region(p), {}, [&](int, std::span<const Rhombus> batch) {
            for (const Rhombus &rhombus : batch) {
                indices.push_back(rhombus.index);
            }
        });
        ASSERT_EQ(indices.size(), use_fills.size());
        std::map<std::int64_t, std::string> fill_of_class; // index modulo 6 -> its fill
        for (std::size_t i = 0; i < indices.size(); ++i) {
            auto [entry, fresh] = fill_of_class.try_emplace(((indices[i] % 6) + 6) % 6, use_fills[i]);
            EXPECT_EQ(entry->second, use_fills[i]) << "index " << indices[i];
        }
        std::set<std::string> distinct;
        for (const auto &[index_class, fill] : fill_of_class) {
            distinct.insert(fill);
        }
        // A bounded index: its values in this patch are several, each its own colour.
        EXPECT_GE(fill_of_class.size(), 4u);
        EXPECT_EQ(distinct.size(), fill_of_class.size());
    }
    TilingParameters p = patch_record(7, 3, folder + "/patch.pdf");
    ASSERT_EQ(write_picture(p, {}).status, 0);
    std::string pdf = read_file(p.output);
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("/Type /Page"), std::string::npos);
    EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
}

// The PDF is the same file however it is made (one thread or many); SOURCE_DATE_EPOCH gives it that
// date and nothing else gives it one. Rendered by poppler at one pixel a point it shows the PNG's
// picture: poppler strokes every rhombus's outline (each edge twice, round joins) with an
// anti-aliasing of its own, so the two are 5.6 levels apart on average, as cairo's PDF of the same
// scene was (the two PDFs rendered: 0.03 levels apart); a wrong colour, place or order is far more.
TEST(RenderOutput, PdfIsTheSameFileEveryTimeAndShowsThePngsPicture)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "pdf");
    TilingParameters p = patch_record(5, 8, folder + "/a.pdf");
    p.offsets = {0.12, 0.31, 0.27, 0.43, 0.35};
    auto written = [&p](int threads) {
        DrawOptions options;
        options.threads = threads;
        EXPECT_EQ(write_picture(p, options).status, 0);
        return read_file(p.output);
    };
    unsetenv("SOURCE_DATE_EPOCH");
    const std::string undated = written(1);
    EXPECT_TRUE(undated == written(8)) << "a PDF differs from another of the same command";
    EXPECT_EQ(undated.find("Date"), std::string::npos);
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    const std::string dated = written(3);
    unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_NE(dated.find("/CreationDate (D:20231114221320Z)"), std::string::npos);
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    EXPECT_TRUE(dated == written(0));
    unsetenv("SOURCE_DATE_EPOCH");

    if (std::system("command -v pdftoppm > /dev/null") != 0) {
        GTEST_SKIP() << "pdftoppm (poppler-utils, which scripts/setup.sh installs) is not installed";
    }
    const std::string command = "pdftoppm -r 72 -png -singlefile " + p.output + " " + folder + "/page";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    p.output = folder + "/a.png";
    ASSERT_EQ(write_picture(p, {}).status, 0);
    const Image page = decode_png(folder + "/page.png").image;
    const Image picture = decode_png(p.output).image;
    ASSERT_EQ(page.width, picture.width);
    ASSERT_EQ(page.height, picture.height);
    double total = 0;
    std::size_t far_apart = 0;
    for (std::size_t i = 0; i < page.pixels.size(); ++i) {
        int most = 0;
        for (int shift : {0, 8, 16}) {
            const int difference = std::abs(static_cast<int>((page.pixels[i] >> shift) & 255) -
                                            static_cast<int>((picture.pixels[i] >> shift) & 255));
            total += difference;
            most = std::max(most, difference);
        }
        far_apart += most > 64 ? 1 : 0;
    }
    const double pixels = static_cast<double>(page.pixels.size());
    EXPECT_LT(total / (3 * pixels), 8.0) << "mean difference per channel";
    EXPECT_LT(static_cast<double>(far_apart) / pixels, 0.02) << "pixels more than 64 levels apart";
}

// V = 1 + N L + C(N,2) L^2, E = N L + 2 C(N,2) L^2; every shape class holds L^2 per pair of that class.
TEST(RenderOutput, SummaryAndCutMatchTheClosedFormsOfACompletePatch)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "summary");
    std::mt19937 random(20261222);
    for (int n : {3, 4, 5, 6, 7, 10, 12}) {
        for (std::int64_t lines : {1, 2, 5}) {
            SCOPED_TRACE("N=" + std::to_string(n) + " L=" + std::to_string(lines));
            TilingParameters p = patch_record(n, lines, folder + "/cut.svg");
            p.random_offsets_seed = random();
            p.cut = CutMode::edges;
            p.summary = folder + "/summary.json";
            ASSERT_EQ(write_picture(p, {}).status, 0);
            std::string json = read_file(p.summary);
            std::int64_t faces = pairs(n) * lines * lines;
            std::int64_t edges = n * lines + 2 * faces;
            EXPECT_EQ(json_integer(json, "rhombi"), faces);
            EXPECT_EQ(json_integer(json, "vertices"), 1 + n * lines + faces);
            EXPECT_EQ(json_integer(json, "edges"), edges);
            EXPECT_EQ(json_integer(json, "euler_characteristic"), 1);
            for (int shape = 1; shape <= n / 2; ++shape) {
                std::int64_t of_class = 0;
                for (int r = 0; r < n; ++r) {
                    for (int s = r + 1; s < n; ++s) {
                        of_class += std::min(s - r, n - (s - r)) == shape;
                    }
                }
                ShapeEntry entry = shape_entry(json, shape);
                EXPECT_EQ(entry.count, of_class * lines * lines) << shape;
                EXPECT_NEAR(entry.acute, shape * 180.0 / n, 1e-9);
                EXPECT_NEAR(entry.obtuse, 180 - shape * 180.0 / n, 1e-9);
            }
            // The cut: E segments, no two alike (end points to the hundredth of a pixel).
            std::string svg = read_file(p.output);
            EXPECT_TRUE(well_formed_xml(svg));
            std::set<std::pair<std::pair<long, long>, std::pair<long, long>>> seen;
            std::int64_t count = 0;
            for (const auto &segment : cut_segments(svg)) {
                std::pair<long, long> a{std::lround(segment[0] * 100), std::lround(segment[1] * 100)};
                std::pair<long, long> b{std::lround(segment[2] * 100), std::lround(segment[3] * 100)};
                seen.insert(a < b ? std::pair{a, b} : std::pair{b, a});
                ++count;
            }
            EXPECT_EQ(count, edges);
            EXPECT_EQ(static_cast<std::int64_t>(seen.size()), edges);
        }
    }
}

// The SVG's corners were once rounded to a hundredth of a pixel, a position and a shape apart: 1% of an
// edge at 0.5 px, and two rhombi sharing a corner could disagree by 0.01 px whatever the edge.
TEST(RenderOutput, SvgCornersAreWithinATenThousandthOfAnEdgeAtEveryScale)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "svg_precision");
    for (double edge : {0.5, 1.3, 7.0, 20.0, 77.7, 1000.0, 10000.0}) {
        SCOPED_TRACE("edge " + std::to_string(edge));
        TilingParameters p;
        p.families = 7;
        p.random_offsets_seed = 5;
        p.width = static_cast<int>(std::clamp(edge * 50, 60.0, 30000.0));
        p.height = p.width * 2 / 3;
        p.edge = edge;
        p.centre = {1e5, -3e4};
        p.rotate_degrees = 17;
        p.output = folder + "/picture.svg";
        ASSERT_EQ(write_picture(p, {}).status, 0);
        ReadSvg svg = read_svg(read_file(p.output));

        PreparedGrid grid = prepare_grid(make_multigrid(p));
        Region region = make_region(p);
        PixelMap map = pixel_map(grid, region, make_view(p, grid, region), p.width, p.height);
        std::unordered_map<std::uint64_t, Vec2> first_seen; // vertex key: the corner as first written
        double worst = 0;
        double worst_shared = 0;
        std::size_t shared = 0;
        std::size_t next = 0;
        generate(grid, region, {}, [&](int, std::span<const Rhombus> batch) {
            for (const Rhombus &rhombus : batch) {
                ASSERT_LT(next, svg.uses.size());
                const ReadSvg::Use &use = svg.uses[next++];
                ASSERT_EQ(use.shape, rhombus.family_r * 7 + rhombus.family_s);
                Vec2 corners[4];
                rhombus_corners(grid, rhombus, corners);
                std::uint64_t step_r = grid.vertex_key_steps[static_cast<std::size_t>(rhombus.family_r)];
                std::uint64_t step_s = grid.vertex_key_steps[static_cast<std::size_t>(rhombus.family_s)];
                const std::uint64_t keys[4] = {rhombus.key, rhombus.key + step_r,
                                               rhombus.key + step_r + step_s, rhombus.key + step_s};
                Vec2 written = use.position;
                for (int i = 0; i < 4; ++i) {
                    Vec2 exact = map.point(corners[i]);
                    worst = std::max(worst, std::hypot(written.x - exact.x, written.y - exact.y));
                    auto [seen, fresh] = first_seen.try_emplace(keys[i], written);
                    if (!fresh) {
                        ++shared;
                        worst_shared = std::max(
                            worst_shared, std::hypot(written.x - seen->second.x, written.y - seen->second.y));
                    }
                    if (i < 3) {
                        Vec2 side = svg.shapes[use.shape][static_cast<std::size_t>(i)];
                        written = {written.x + side.x, written.y + side.y};
                    }
                }
            }
        });
        EXPECT_EQ(next, svg.uses.size());
        EXPECT_GT(next, 10u);
        EXPECT_LT(worst, 1e-4 * edge);
        EXPECT_LT(worst_shared, 1e-4 * edge);
        EXPECT_GT(shared, next) << "too few corners shared for the check to mean anything";
    }
}

// The pHYs chunk's pixels per metre (the same in x and y, its unit the metre), else 0.
std::uint32_t png_pixels_per_metre(const std::string &path)
{
    std::string file = read_file(path);
    std::size_t at = file.find("pHYs");
    if (at == std::string::npos || at < 4 || at + 13 > file.size()) {
        return 0;
    }
    auto word = [&file](std::size_t from) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            value = value << 8 | static_cast<std::uint8_t>(file[from + i]);
        }
        return value;
    };
    bool metres = file[at + 12] == 1;
    return word(at - 4) == 9 && word(at + 4) == word(at + 8) && metres ? word(at + 4) : 0;
}

// The number after "key": in a JSON text (as a double).
double json_number(const std::string &json, const std::string &key)
{
    std::size_t at = json.find("\"" + key + "\": ");
    return at == std::string::npos ? std::nan("") : std::strtod(json.c_str() + at + key.size() + 4, nullptr);
}

TEST(RenderOutput, EdgeLengthsReadBackInTheSummaryInTheirUnitAndInMillimetres)
{
    struct Case {
        std::string edge;
        std::string dpi;
        double value;
        std::string unit;
        double millimetres;
        double pixels;
    };
    const std::vector<Case> cases = {
        {"20", "96", 20, "px", 20 * 25.4 / 96, 20},
        {"20px", "96", 20, "px", 20 * 25.4 / 96, 20},
        {"25mm", "96", 25, "mm", 25, 25 * 96 / 25.4},
        {"2.5cm", "96", 2.5, "cm", 25, 25 * 96 / 25.4},
        {"1in", "300", 1, "in", 25.4, 300},
        {"25mm", "200", 25, "mm", 25, 25 * 200 / 25.4},
        {"0.75in", "72", 0.75, "in", 0.75 * 25.4, 0.75 * 72},
    };
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "edge_units");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edge + " at " + c.dpi + " dpi");
        RenderRun run = run_render({"--preset", "penrose", "--lines", "2", "--edge", c.edge, "--dpi", c.dpi,
                                    "--summary", "s.json", "-o", "a.svg"},
                                   folder);
        ASSERT_EQ(run.status, 0) << run.err;
        std::string json = read_file(folder + "/s.json");
        EXPECT_NE(json.find("\"edge_asked\": {\"value\": "), std::string::npos);
        EXPECT_EQ(json_number(json, "value"), c.value);
        EXPECT_NE(json.find("\"unit\": \"" + c.unit + "\""), std::string::npos);
        EXPECT_NEAR(json_number(json, "edge_mm"), c.millimetres, 1e-12 * c.millimetres);
        EXPECT_NEAR(json_number(json, "edge"), c.pixels, 1e-12 * c.pixels);
        // The command line in the summary asks for the edge as it was asked (pixels without "px").
        std::string written = c.edge == "20px" ? "20" : c.edge;
        EXPECT_NE(json.find("--edge " + written + " "), std::string::npos);
    }
}

// A cutter's software imports a file at the size its width and height name: the SVG in millimetres,
// the PDF's page in points, the PNG's pixels per metre; a rhombus's side is the edge asked.
TEST(RenderOutput, FilesInAPhysicalUnitHaveTheirTrueSize)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "true_size");
    RenderRun svg_run = run_render(
        {"--preset", "penrose", "--size", "60x40mm", "--edge", "2.5cm", "--dpi", "300", "-o", "a.svg"},
        folder);
    ASSERT_EQ(svg_run.status, 0) << svg_run.err;
    std::string svg = read_file(folder + "/a.svg");
    std::size_t head = svg.find("<svg ");
    EXPECT_NE(svg.find("width=\"60mm\" height=\"40mm\"", head), std::string::npos) << svg.substr(head, 200);
    ReadSvg read = read_svg(svg);
    double millimetres_per_unit = 60 / std::strtod(svg.c_str() + svg.find("viewBox=\"0 0 ") + 13, nullptr);
    double view_height = std::strtod(svg.c_str() + svg.find(' ', svg.find("viewBox=\"0 0 ") + 13), nullptr);
    EXPECT_NEAR(view_height * millimetres_per_unit, 40, 1e-9);
    ASSERT_FALSE(read.shapes.empty());
    for (const auto &[id, sides] : read.shapes) {
        for (Vec2 side : sides) {
            // read_svg took the width for pixels; in this file it is millimetres.
            double length = std::hypot(side.x, side.y) / read.unit * millimetres_per_unit;
            EXPECT_NEAR(length, 25, 25e-5) << id;
        }
    }

    RenderRun pdf_run = run_render(
        {"--preset", "penrose", "--size", "60x40mm", "--edge", "2.5cm", "--dpi", "300", "-o", "a.pdf"},
        folder);
    ASSERT_EQ(pdf_run.status, 0) << pdf_run.err;
    std::string pdf = read_file(folder + "/a.pdf");
    std::size_t box = pdf.find("/MediaBox [");
    ASSERT_NE(box, std::string::npos);
    char *end = nullptr;
    double numbers[4];
    const char *p = pdf.c_str() + box + 11;
    for (double &number : numbers) {
        number = std::strtod(p, &end);
        p = end;
    }
    EXPECT_NEAR(numbers[2] - numbers[0], 60 / 25.4 * 72, 0.01);
    EXPECT_NEAR(numbers[3] - numbers[1], 40 / 25.4 * 72, 0.01);

    RenderRun png_run = run_render(
        {"--preset", "penrose", "--size", "60x40mm", "--edge", "2.5cm", "--dpi", "300", "-o", "a.png"},
        folder);
    ASSERT_EQ(png_run.status, 0) << png_run.err;
    DecodedPng png = decode_png(folder + "/a.png");
    EXPECT_EQ(png.image.width, 709); // 60 mm at 300 dpi: 708.66 pixels
    EXPECT_EQ(png.image.height, 472);
    EXPECT_EQ(png_pixels_per_metre(folder + "/a.png"), 11811u); // 300 / 0.0254
}

TEST(RenderOutput, SizedPictureIsCoveredToItsEdges)
{
    std::string folder = test_folder(RENDER_TEST_WORK_DIR, "cover");
    TilingParameters p;
    p.families = 5;
    p.width = 321;
    p.height = 123;
    p.edge = 9;
    p.centre = {1e5, -3e4};
    p.rotate_degrees = 17;
    p.style.stroke = false;
    p.style.background = {0, 1, 0}; // in no palette
    for (int families : {5, 8}) {
        p.families = families;
        p.output = folder + "/cover.png";
        ASSERT_EQ(write_picture(p, {}).status, 0);
        DecodedPng png = decode_png(p.output);
        ASSERT_EQ(png.image.width, 321);
        ASSERT_EQ(png.image.height, 123);
        std::size_t background = 0;
        for (::Rgb pixel : png.image.pixels) {
            background += pixel == ::rgb(0, 255, 0);
        }
        EXPECT_EQ(background, 0u) << families;
    }
}

} // namespace
