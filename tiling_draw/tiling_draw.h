// Tiling drawing: the pictures of a multigrid tiling, shared by multigrid_render and the explorer.
// Raster pictures come from the library's own anti-aliased scanline rasteriser (exact-area coverage,
// premultiplied ARGB32 laid out like a cairo image surface, horizontal bands on every thread, each
// edge stroked once); vector pictures are a fast hand-written SVG and PDF, written as the rhombi are made.
#pragma once

#include "tiling.h"
#include "tiling_params.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tiling {

// Limits every request is checked against before any work (usage errors beyond them); the rhombi each
// output holds are its format's (OUTPUT_FORMATS).
constexpr int MAX_PICTURE_SIDE = 32768;                  // pixels
constexpr std::uint64_t MAX_PICTURE_PIXELS = 1ull << 28; // 1 GiB of ARGB32

// Every named palette, in --help order, and whether a name is one of them.
std::span<const char *const> palettes();
bool is_palette(const std::string &name);

// Every palette has this many colours. The pair colourings take them in turn (cyclically past the
// last); a colouring of each rhombus on its own (COLOUR_MODES' each_rhombus) gives every rhombus one
// of them by its position.
constexpr int PALETTE_COLOURS = 6;
Rgb palette_colour(const std::string &palette, int position); // 0 <= position < PALETTE_COLOURS
int rhombus_palette_position(const DrawStyle &style, const Rhombus &rhombus);

// The fill of one rhombus under a style, and of every rhombus of the family pair r < s (a colouring
// of the pairs: not each_rhombus).
Rgb rhombus_colour(const DrawStyle &style, const PreparedGrid &grid, const Rhombus &rhombus);
Rgb pair_colour(const DrawStyle &style, const PreparedGrid &grid, int r, int s);

// Which edges a rhombus strokes so that every edge of the tiling is stroked exactly once: the edge
// directed along +e_k is stroked by the rhombus on its left. These are two consecutive sides, the
// corners (in rhombus_corners order) first, first + 1, first + 2 taken cyclically.
int owned_edges_first_corner(const PreparedGrid &grid, int r, int s);

// The sides of a complete patch's 2N-gon that have no rhombus on their left (so no owner): their end
// points relative to the region's origin. Empty for a cover.
std::vector<std::array<Vec2, 2>> unowned_outline(const PreparedGrid &grid, const Region &region);

// How the tiling plane maps to pixels: the absolute tiling-plane point `centre` lands in the middle of
// the picture, `scale` pixels per edge, turned counter-clockwise by rotate_degrees; y grows upwards in
// the plane and downwards in the picture.
struct View {
    double scale = 20;
    Vec2 centre = {0, 0};
    double rotate_degrees = 0;
};
View make_view(const TilingParameters &parameters, const PreparedGrid &grid, const Region &region);

// The view worked out for a width x height picture: the one map from the tiling plane to pixels
// (pixel (px, py) has its centre at px + 0.5) that every writer, test and window uses. It takes
// points relative to an absolute tiling-plane origin (a region's, so the numbers stay small).
struct PixelMap {
    double scale;
    double cos_turn, sin_turn;
    Vec2 origin_pixels; // where the origin lands

    // A tiling-plane vector in pixels (y downwards).
    Vec2 vector(Vec2 v) const
    {
        return {scale * (cos_turn * v.x - sin_turn * v.y), -scale * (sin_turn * v.x + cos_turn * v.y)};
    }
    Vec2 point(Vec2 p) const
    {
        Vec2 v = vector(p);
        return {origin_pixels.x + v.x, origin_pixels.y + v.y};
    }
    // A pixel vector back in the tiling plane, and the point (relative to the origin) that lands on a
    // pixel.
    Vec2 inverse_vector(Vec2 v) const
    {
        double a = v.x / scale;
        double b = -v.y / scale;
        return {cos_turn * a + sin_turn * b, cos_turn * b - sin_turn * a};
    }
    Vec2 inverse(Vec2 pixel) const
    {
        return inverse_vector({pixel.x - origin_pixels.x, pixel.y - origin_pixels.y});
    }
};
PixelMap view_map(const View &view, double width, double height, Vec2 origin = {0, 0});

// A premultiplied ARGB32 picture (cairo's CAIRO_FORMAT_ARGB32 layout): stride in bytes.
struct PixelBuffer {
    std::uint8_t *pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// draw_pixels draws the picture in horizontal bands of this many rows (the last one may be shorter),
// beginning a band only when it is fewer than DRAW_BANDS_AHEAD_PER_THREAD bands per thread after the
// first band not yet finished (its rows_drawn returned).
constexpr int DRAW_BAND_ROWS = 64;
constexpr int DRAW_BANDS_AHEAD_PER_THREAD = 2;

struct DrawOptions {
    int threads = 0; // 0: every core
    const std::atomic<bool> *cancel = nullptr;
    std::function<void(double done_fraction)> progress; // caller's thread
    // draw_pixels: the rows from row_begin on are drawn and final, as rows holds them (any drawing
    // thread; with no picture buffer, the band's own buffer, reused once this returns).
    std::function<void(int row_begin, const PixelBuffer &rows)> rows_drawn;
};

struct DrawResult {
    std::uint64_t rhombi = 0;
    std::vector<SingularPoint> singular_points;
    bool cancelled = false;
};

// Draws the region's rhombi into the buffer (background first) as the view shows them. A buffer with
// no pixels (only its size) has each band drawn into a buffer of its own and handed to rows_drawn: the
// picture is never whole in memory.
DrawResult draw_pixels(const PreparedGrid &grid, const Region &region, const DrawStyle &style,
                       const View &view, PixelBuffer buffer, const DrawOptions &options);

// Width and height of the picture a record asks for: --size, or the complete patch fitted at --edge.
struct PictureSize {
    int width;
    int height;
};
PictureSize picture_size(const TilingParameters &parameters, const PreparedGrid &grid, const Region &region);

// Every output format: the -o file's suffix names it (--cut: the cutting SVG). A new format is a row
// in OUTPUT_FORMATS (write_picture.cpp) and its writer.
struct PictureJob; // what a writer draws: private/writers.h
struct WriteOutcome {
    GenerateResult generated;
    std::string failure;                 // "" or why the file could not be made (the writer itself failed)
    std::string report = {};             // "" or members the writer adds to the summary's JSON object
    std::vector<std::string> files = {}; // made by the writer itself: removed again if the run then fails
};
using PictureWriter = WriteOutcome (*)(std::FILE *stream, const PictureJob &job);
struct OutputFormat {
    const char *suffix;       // ".png"
    const char *name;         // "PNG", as --help names it
    const char *label;        // "PNG picture", as a file dialog names it
    CutMode cut;              // what --cut asks for (none: the picture)
    bool raster;              // held as pixels in memory: the pixel limit applies
    bool own_files;           // the writer makes its own files (a sheet each), not the -o stream
    std::uint64_t max_rhombi; // beyond them, a usage error
    PictureWriter write;
};
std::span<const OutputFormat> output_formats(); // in --help order
// The format of the record's -o file; nullptr when none has that suffix (the name is more than it).
const OutputFormat *output_format(const std::string &path, CutMode cut);

// Every option of the record (tiling_params' add_tiling_options) with the palettes and the formats
// in their help, and the one sequence of checks after app.parse(): the record's (finish_parameters),
// the palette, the format and the limits. "" or the one-line usage message.
void add_picture_options(CLI::App &app, TilingParameters &parameters);
std::string finish_request(const CLI::App &app, TilingParameters &parameters);

// "10^8 (PNG), 2*10^7 (SVG), ...": the rhombi each output may hold, as --help lists them.
std::string rhombus_limits_help();

// "" when the request has a format and fits its limits, else a one-line message naming the value.
std::string check_request(const TilingParameters &parameters);

// The name of a shape class (from 0, by growing acute angle, as PreparedGrid's shape_class_angles)
// on the pieces, the map, the templates and the parts list: "A" to "Z", then "AA", "AB", ...
std::string piece_shape_name(std::size_t shape_class);

// What write_picture did: status 0 written, 1 not written (message says why), 130 cancelled.
struct RenderResult {
    int status = 0;
    std::string message;
    std::uint64_t rhombi = 0;
    std::vector<SingularPoint> singular_points;
    std::vector<std::string> files;   // written, in order: the picture or the sheets, then the summary
    std::vector<std::string> removed; // sheets an earlier run of the same name made beyond these
};

// Writes exactly the files multigrid_render writes for the record (the picture by the output's
// extension, the --summary JSON, the --cut SVG), each through a temporary file renamed when whole.
// Precondition: finish_parameters and check_request accepted the record.
RenderResult write_picture(const TilingParameters &parameters, const DrawOptions &options);

} // namespace tiling
