#include "private/writers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <unordered_set>

namespace tiling {

PixelMap pixel_map(const PreparedGrid &grid, const Region &region, const View &view, double width,
                   double height)
{
    return view_map(view, width, height, region_origin(grid, region));
}

std::string xml_escaped(const std::string &text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

double svg_unit(double edge_pixels)
{
    double bound = edge_pixels * 1e-4 / 1.5;
    double unit = std::pow(10.0, std::floor(std::log10(bound)));
    while (unit > bound) { // log10 may round up at a power of ten
        unit /= 10;
    }
    return unit;
}

namespace {

// The longest <use> line: its words, three integers and a fill.
constexpr std::size_t USE_LINE_BYTES = 160;

// std::llround (halves away from zero) without the library call, for |value| < 2^52: the fraction
// value - truncated is exact there.
std::int64_t rounded(double value)
{
    auto truncated = static_cast<std::int64_t>(value);
    double fraction = value - static_cast<double>(truncated);
    return truncated + (fraction >= 0.5) - (fraction <= -0.5);
}

// Whole units of the SVG: pixels / unit rounded. A product with 1 / unit is within a few units in the
// last place of that quotient, so the two round alike except within a hair of a half, where the
// quotient itself is taken: the same numbers, without a division for nearly every one.
struct SvgUnits {
    double unit;
    double per_unit;
    explicit SvgUnits(double unit_pixels) : unit(unit_pixels), per_unit(1 / unit_pixels)
    {
    }
    std::int64_t operator()(double pixels) const
    {
        double product = pixels * per_unit;
        auto truncated = static_cast<std::int64_t>(product);
        double fraction = product - static_cast<double>(truncated);
        if (std::abs(std::abs(fraction) - 0.5) <= std::abs(product) * 0x1p-48) {
            return rounded(pixels / unit);
        }
        return truncated + (fraction >= 0.5) - (fraction <= -0.5);
    }
};

// value in decimal at at; returns the end. What std::to_chars writes, inlined into the writer's loop
// and in 32-bit steps below 10^9 (every position of a picture up to 32768 pixels at a unit of 1e-4
// pixel).
char *decimal(char *at, std::int64_t value)
{
    static constexpr char PAIRS[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    if (value < 0) {
        *at++ = '-';
    }
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (magnitude >= 1'000'000'000) {
        return std::to_chars(at, at + 20, magnitude).ptr;
    }
    auto v = static_cast<std::uint32_t>(magnitude);
    int digits = 1;
    for (std::uint32_t bound = 10; digits < 9 && v >= bound; bound *= 10) {
        ++digits;
    }
    char *end = at + digits;
    char *p = end;
    while (v >= 100) {
        std::uint32_t pair = v % 100;
        v /= 100;
        p -= 2;
        std::memcpy(p, PAIRS + 2 * pair, 2);
    }
    if (v >= 10) {
        std::memcpy(p - 2, PAIRS + 2 * v, 2);
    } else {
        p[-1] = static_cast<char>('0' + v);
    }
    return end;
}

// Copies a string literal without its terminating zero; returns the end.
template <std::size_t N> char *put(char *at, const char (&text)[N])
{
    std::memcpy(at, text, N - 1);
    return at + N - 1;
}

void svg_head(TextOut &out, const PictureJob &job, SvgUnits units)
{
    out.text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
             "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"");
    // In a physical unit the file says so, and a program that reads it imports it at its true size.
    const PictureExtent &extent = job.extent;
    const char *unit = extent.unit == LengthUnit::px ? "" : unit_name(extent.unit);
    out.fixed(extent.width_in_unit, 6);
    out.text(unit);
    out.text("\" height=\"");
    out.fixed(extent.height_in_unit, 6);
    out.text(unit);
    out.text("\" viewBox=\"0 0 ");
    out.integer(units(extent.width));
    out.text(" ");
    out.integer(units(extent.height));
    out.text("\">\n<desc>");
    out.text(xml_escaped(job.command));
    out.text("</desc>\n");
}

// The rhombi in one fixed order, on the writer's own thread: writing the text is most of the work and
// is done on one thread, so more threads would only generate ahead of it and hold their batches,
// taking more CPU and memory for no gain.
GenerateOptions ordered(const DrawOptions &options)
{
    GenerateOptions generate_options;
    generate_options.threads = 1;
    generate_options.in_order = true;
    generate_options.cancel = options.cancel;
    generate_options.progress = options.progress;
    return generate_options;
}

} // namespace

GenerateResult write_svg(std::FILE *stream, const PictureJob &job)
{
    TextOut out(stream);
    SvgUnits units{svg_unit(job.view.scale)};
    svg_head(out, job, units);
    const PreparedGrid &grid = job.grid;
    int n = grid.families;
    PixelMap map = pixel_map(grid, job.region, job.view, job.extent.width, job.extent.height);
    bool per_rhombus_fill = colour_mode_info(job.style.colour).each_rhombus;
    out.text("<rect width=\"100%\" height=\"100%\" fill=\"");
    out.text(hex_colour(job.style.background));
    out.text("\"/>\n<defs>\n");
    for (int r = 0; r < n; ++r) {
        for (int s = r + 1; s < n; ++s) {
            Vec2 er = map.vector(grid.normals[static_cast<std::size_t>(r)]);
            Vec2 es = map.vector(grid.normals[static_cast<std::size_t>(s)]);
            out.text("<path id=\"p");
            out.integer(r * n + s);
            out.text("\" d=\"M0 0");
            for (Vec2 side : {er, es, Vec2{-er.x, -er.y}}) {
                out.text("l");
                out.fixed(side.x / units.unit, 3);
                out.text(" ");
                out.fixed(side.y / units.unit, 3);
            }
            out.text("z\"");
            if (!per_rhombus_fill) {
                out.text(" fill=\"");
                out.text(hex_colour(pair_colour(job.style, grid, r, s)));
                out.text("\"");
            }
            out.text("/>\n");
        }
    }
    out.text("</defs>\n<g");
    if (job.style.stroke) {
        out.text(" stroke=\"");
        out.text(hex_colour(job.style.stroke_colour));
        out.text("\" stroke-width=\"");
        out.fixed(job.style.stroke_width / units.unit, 2);
        out.text("\" stroke-linejoin=\"round\"");
    }
    out.text(">\n");
    std::vector<std::string> palette_fills;
    for (int i = 0; i < PALETTE_COLOURS; ++i) {
        palette_fills.push_back(hex_colour(palette_colour(job.style.palette, i)));
    }
    GenerateResult result =
        generate(grid, job.region, ordered(job.options), [&](int, std::span<const Rhombus> batch) {
            // One line a rhombus, straight into the buffer: the text is most of the work.
            for (const Rhombus &rhombus : batch) {
                Vec2 p = map.point(rhombus.base);
                char *at = out.room(USE_LINE_BYTES);
                at = put(at, "<use xlink:href=\"#p");
                at = decimal(at, rhombus.family_r * n + rhombus.family_s);
                at = put(at, "\" x=\"");
                at = decimal(at, units(p.x));
                at = put(at, "\" y=\"");
                at = decimal(at, units(p.y));
                if (per_rhombus_fill) {
                    at = put(at, "\" fill=\"");
                    const std::string &fill =
                        palette_fills[static_cast<std::size_t>(rhombus_palette_position(job.style, rhombus))];
                    at = std::copy(fill.begin(), fill.end(), at);
                }
                at = put(at, "\"/>\n");
                out.advance(at);
            }
        });
    out.text("</g>\n");
    if (!job.labels.empty()) {
        out.text("<g id=\"numbers\" fill=\"#000000\" font-family=\"sans-serif\" text-anchor=\"middle\" "
                 "dominant-baseline=\"central\">\n");
        for (const PictureLabel &label : job.labels) {
            out.text("<text x=\"");
            out.integer(units(label.at.x));
            out.text("\" y=\"");
            out.integer(units(label.at.y));
            out.text("\" font-size=\"");
            out.integer(units(label.size));
            out.text("\">");
            out.text(xml_escaped(label.text));
            out.text("</text>\n");
        }
        out.text("</g>\n");
    }
    out.text("</svg>\n");
    return result;
}

GenerateResult write_cut(std::FILE *stream, const PictureJob &job, std::uint64_t &edges)
{
    TextOut out(stream);
    SvgUnits units{svg_unit(job.view.scale)};
    svg_head(out, job, units);
    const PreparedGrid &grid = job.grid;
    PixelMap map = pixel_map(grid, job.region, job.view, job.extent.width, job.extent.height);
    out.text("<g fill=\"none\" stroke=\"#ff0000\" stroke-width=\"");
    out.fixed(0.1 / units.unit, 2);
    out.text("\">\n");
    // An edge is its lower end's key and its family: the key of the other end is that plus the
    // family's step, so both rhombi beside an edge name it alike.
    std::unordered_set<std::uint64_t> seen;
    edges = 0;
    int in_path = 0;
    GenerateResult result =
        generate(grid, job.region, ordered(job.options), [&](int, std::span<const Rhombus> batch) {
            for (const Rhombus &rhombus : batch) {
                Vec2 corners[4];
                rhombus_corners(grid, rhombus, corners);
                std::uint64_t step_r = grid.vertex_key_steps[static_cast<std::size_t>(rhombus.family_r)];
                std::uint64_t step_s = grid.vertex_key_steps[static_cast<std::size_t>(rhombus.family_s)];
                struct Edge {
                    std::uint64_t lower_key;
                    int family;
                    int from, to;
                };
                const Edge sides[4] = {{rhombus.key, rhombus.family_r, 0, 1},
                                       {rhombus.key + step_r, rhombus.family_s, 1, 2},
                                       {rhombus.key + step_s, rhombus.family_r, 3, 2},
                                       {rhombus.key, rhombus.family_s, 0, 3}};
                for (const Edge &edge : sides) {
                    std::uint64_t id =
                        edge.lower_key * 0x9e3779b97f4a7c15ull + static_cast<std::uint64_t>(edge.family);
                    if (!seen.insert(id).second) {
                        continue;
                    }
                    ++edges;
                    if (in_path == 0) {
                        out.text("<path d=\"");
                    }
                    Vec2 a = map.point(corners[edge.from]);
                    Vec2 b = map.point(corners[edge.to]);
                    out.text("M");
                    out.integer(units(a.x));
                    out.text(" ");
                    out.integer(units(a.y));
                    out.text("L");
                    out.integer(units(b.x));
                    out.text(" ");
                    out.integer(units(b.y));
                    if (++in_path == 1000) {
                        out.text("\"/>\n");
                        in_path = 0;
                    }
                }
            }
        });
    if (in_path > 0) {
        out.text("\"/>\n");
    }
    out.text("</g>\n</svg>\n");
    return result;
}

} // namespace tiling
