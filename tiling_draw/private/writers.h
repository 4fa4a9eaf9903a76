// The file writers behind write_picture, each into an open stream. The vector writers generate the
// rhombi themselves (in one fixed order, so a file is the same for any thread count).
#pragma once

#include "tiling_draw.h"

#include <cstdio>
#include <memory>

namespace tiling {

// The size of a vector file: its exact extent in pixels (a --size in a physical unit is not a whole
// number of them) and the unit its width and height are written in.
struct PictureExtent {
    double width; // pixels
    double height;
    LengthUnit unit;
    double width_in_unit;
    double height_in_unit;
};
PictureExtent picture_extent(const TilingParameters &parameters, PictureSize size);

// A number written over a rhombus (--cut map): where, in pixels, and how large.
struct PictureLabel {
    Vec2 at;
    double size;
    std::string text;
};

struct PictureJob {
    const PreparedGrid &grid;
    const Region &region;
    const DrawStyle &style;
    const View &view;
    int width; // pixels of a raster picture
    int height;
    std::string command; // the command line that reproduces the picture
    const DrawOptions &options;
    PictureExtent extent;
    double dpi; // the PNG's resolution
    std::span<const PictureLabel> labels = {};
    const TilingParameters *parameters = nullptr; // for the cut files: the sheet, the lengths as asked
};

// The view's map for the rhombi of a region (relative to its origin).
PixelMap pixel_map(const PreparedGrid &grid, const Region &region, const View &view, double width,
                   double height);

// Text with &, < and > escaped for XML.
std::string xml_escaped(const std::string &text);

// draw_pixels, and when_idle called again and again on a drawing thread that has no band left to begin
// while others may still be drawing or handing over theirs, so that the caller's work on the bands
// handed over is shared out at the end (it may wait a little for some); it says false once it has none.
DrawResult draw_pixels_sharing(const PreparedGrid &grid, const Region &region, const DrawStyle &style,
                               const View &view, PixelBuffer buffer, const DrawOptions &options,
                               const std::function<bool()> &when_idle);

// The rows of a PNG piece: each piece is deflated on its own, on whichever thread gives its rows.
constexpr int PNG_ROWS_PER_PIECE = 16;

// 8-bit RGB PNG of an opaque picture with the command in a tEXt chunk under the key "Command" and the
// resolution (dpi) in a pHYs chunk. The
// rows come in pieces from any thread in any order and are deflated on the thread that gives them,
// so a picture can be encoded band by band as it is drawn and never be whole in memory; a writer
// thread writes the deflated pieces in order.
class PngEncoder {
  public:
    PngEncoder(std::FILE *stream, int width, int height, const std::string &command, double dpi,
               const std::atomic<bool> *cancel);
    ~PngEncoder(); // gives up an unfinished file
    PngEncoder(const PngEncoder &) = delete;
    PngEncoder &operator=(const PngEncoder &) = delete;

    // The picture's rows from row_begin on, final, as rows holds them (only during the call; its
    // width is the picture's): deflated on the calling thread and on threads in help(). row_begin is a
    // multiple of PNG_ROWS_PER_PIECE, and so is rows.height unless the rows reach the picture's last one;
    // each row is given once. False once the encoder has stopped (a write failed, or a cancel): the caller
    // stops drawing too. Threads that help deflate the pieces of rows another thread is giving take them one
    // at a time here, so the last bands of a picture are not deflated on one thread each.
    bool deflate_rows(int row_begin, const PixelBuffer &rows);
    // For a thread with nothing else to do: deflates one piece of rows being given on another thread,
    // waiting a little for some if none is on offer. False once every piece has been taken (or the
    // encoder has stopped).
    bool help();
    // Every row given: writes the rest. False when zlib failed or when cancelled.
    bool finish();

  private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

// The whole of an already drawn buffer, as PngEncoder writes it, its pieces deflated on threads
// (0: every core).
bool write_png(std::FILE *stream, const PixelBuffer &buffer, const std::string &command, double dpi,
               int threads, const std::atomic<bool> *cancel);

// The user unit of the SVG files: a power of ten of a pixel, so that every position is a whole number
// of units. A rhombus's corners are its rounded position plus its shape (written to a thousandth of a
// unit), so each corner is within 0.71 units of the closed form and two rhombi sharing a corner agree
// within 1.42 units; the unit is at most 1e-4 / 1.5 of an edge, which keeps both within 1e-4 of an edge
// whatever the edge. At the default 20 px edge it is 0.001 px: as many digits as hundredths of a pixel.
double svg_unit(double edge_pixels);

// A hand-written SVG: one path per family pair in <defs>, one <use> per rhombus, every number in
// svg_unit units (the viewBox maps them to the picture's size).
GenerateResult write_svg(std::FILE *stream, const PictureJob &job);

// A PDF page through cairo: every rhombus filled and stroked. failed: cairo could not write it.
GenerateResult write_pdf(std::FILE *stream, const PictureJob &job, bool &failed);

// A cutting SVG: every edge of the tiling once, as a hairline, told apart by its end points' keys.
GenerateResult write_cut(std::FILE *stream, const PictureJob &job, std::uint64_t &edges);

// The --summary JSON (it generates the rhombi once more to count them).
// report: "" or members to add (a cut file's parts list).
GenerateResult write_summary(std::FILE *stream, const TilingParameters &parameters, const PictureJob &job,
                             const std::string &report);

// Writes text into a stream through a large buffer.
class TextOut {
  public:
    explicit TextOut(std::FILE *stream);
    ~TextOut();
    void text(std::string_view text);
    void fixed(double value, int places); // rounded to 0 to 9 places, no trailing zeros: "12.34", "-0.5", "7"
    void number(double value);            // the shortest text that reads back as the same double
    void integer(std::int64_t value);
    void flush();

    // For a writer's innermost loop: at least bytes (at most the buffer's size) free at the returned
    // place, to be filled and handed back to advance.
    char *room(std::size_t bytes)
    {
        if (used_ + bytes > buffer_.size()) {
            flush();
        }
        return buffer_.data() + used_;
    }
    void advance(char *end)
    {
        used_ = static_cast<std::size_t>(end - buffer_.data());
    }

  private:
    std::FILE *stream_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

} // namespace tiling
