/*
 * Makes the output files of one tiling from its parameters. The OUTPUT_FORMATS table ties a name's
 * suffix and a cut mode to a writer function and its limits. check_request looks the request up
 * there and refuses what cannot be written or is too large. write_picture looks it up again, hands
 * the writer one PictureJob and reads counts, failure text, report and file names from the
 * WriteOutcome that comes back. It relies on check_request having accepted the same parameters,
 * since it uses the format it finds directly. Outputs are finished first and get their names last,
 * so an early exit can discard them.
 */
#include "atomic_output.h"
#include "private/cut_files.h"
#include "private/writers.h"

#include <algorithm>
#include <array>
#include <new>

namespace tiling {

namespace {

// The name must be longer than the suffix: "a.png" matches ".png" (5 > 4, compared from position
// 1), while a bare ".png" does not. The comparison is case-sensitive.
bool ends_with(const std::string &text, const char *end)
{
    std::string tail(end);
    return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A streamed PNG's end, once its bands are drawn: what the drawing found, and the encoder's last
// pieces written (a failure only when neither the drawing nor the caller cancelled).
void finish_png(DrawResult &drawn, PngEncoder &encoder, const DrawOptions &options, WriteOutcome &outcome)
{
    outcome.generated.rhombi = drawn.rhombi;
    // Moves the list out of drawn, which is why drawn comes in as a non-const reference; its
    // singular points must not be read after this.
    outcome.generated.singular_points = std::move(drawn.singular_points);
    outcome.generated.cancelled = drawn.cancelled;
    // Read again here because the caller can cancel after the drawing has ended. A finish() that
    // fails then is put down to the cancellation, not to the encoder.
    bool cancelled = options.cancel != nullptr && options.cancel->load();
    // The order of the tests matters: finish() is not called after a cancelled drawing, but it is
    // called, with its failure ignored, when the flag was set after the drawing completed.
    if (!outcome.generated.cancelled && !encoder.finish() && !cancelled) {
        outcome.failure = "the PNG encoder failed";
    }
}

WriteOutcome png_file(std::FILE *stream, const PictureJob &job)
{
    WriteOutcome outcome;
    // Each band is drawn into a buffer of its own and deflated at once on the thread that drew it, while
    // the other bands are drawn: the picture is never whole in memory.
    static_assert(DRAW_BAND_ROWS % PNG_ROWS_PER_PIECE == 0);
    PngEncoder encoder(stream, job.width, job.height, job.command, job.dpi, job.options.cancel);
    DrawOptions drawing = job.options;
    // A failed write stops the encoder, and the drawing with it: no band is drawn for nothing.
    struct EncoderStopped {};
    // The callback returns nothing to the drawing, so an exception is its way to stop it. It holds
    // a reference to the encoder, which has to stay alive until the drawing call is over.
    drawing.rows_drawn = [&encoder](int row_begin, const PixelBuffer &rows) {
        if (!encoder.deflate_rows(row_begin, rows)) {
            throw EncoderStopped{};
        }
    };
    DrawResult drawn;
    try {
        // A thread with no band left deflates pieces of the bands still being handed over.
        drawn = draw_pixels_sharing(job.grid, job.region, job.style, job.view,
                                    {nullptr, job.width, job.height, 0}, drawing,
                                    [&encoder] { return encoder.help(); });
    } catch (const EncoderStopped &) {
        // The encoder refuses rows after a failed write or after a cancellation, and the flag
        // tells the two apart. The assignment to drawn did not happen, so its other fields keep
        // their initial values. When nothing was cancelled, finish_png goes on to ask the encoder
        // how it ended.
        drawn.cancelled = job.options.cancel != nullptr && job.options.cancel->load();
    }
    finish_png(drawn, encoder, job.options, outcome);
    return outcome;
}

WriteOutcome svg_file(std::FILE *stream, const PictureJob &job)
{
    // The empty text means no failure of its own; an error on the stream is left for finish_output
    // in write_picture to find.
    return {write_svg(stream, job), ""};
}

WriteOutcome pdf_file(std::FILE *stream, const PictureJob &job)
{
    bool failed = false;
    WriteOutcome outcome{write_pdf(stream, job, failed), ""};
    // Cancellation wins over failure: with the failure text left empty, write_picture reaches its
    // cancellation test and ends with status 130 instead of 1.
    if (failed && !outcome.generated.cancelled) {
        outcome.failure = "cairo could not make the PDF";
    }
    return outcome;
}

WriteOutcome cut_file(std::FILE *stream, const PictureJob &job)
{
    // write_cut wants somewhere to put its edge count; the count is dropped here.
    std::uint64_t edges = 0;
    return {write_cut(stream, job, edges), ""};
}

// The map: the picture with each piece's number where it goes.
struct MapJob {
    TilingPieces pieces;
    std::vector<PictureLabel> labels;
    // A copy of the caller's job with the labels replaced, so that the ordinary SVG and PDF
    // writers can draw the map unchanged.
    PictureJob job;
};

// Lists the pieces, then places one set of labels using the picture's extent and scale. It does
// not look at cancellation itself: each caller tests pieces.generated.cancelled before it draws
// with the result.
std::unique_ptr<MapJob> map_job(const PictureJob &job)
{
    auto map = std::make_unique<MapJob>(MapJob{list_pieces(job.grid, job.region, job.options), {}, job});
    PixelMap pixels = pixel_map(job.grid, job.region, job.view, job.extent.width, job.extent.height);
    map->labels = map_labels(map->pieces, pixels, job.view.scale);
    // The job was copied with the caller's labels, so the new ones have to be put in before a
    // writer sees it.
    map->job.labels = map->labels;
    return map;
}

WriteOutcome map_svg_file(std::FILE *stream, const PictureJob &job)
{
    auto map = map_job(job);
    // With the piece list cut short there is nothing worth drawing. The returned counts carry the
    // cancelled flag, which makes write_picture discard the file.
    if (map->pieces.generated.cancelled) {
        return {map->pieces.generated, ""};
    }
    // job.parameters must be set by now, as parts_list gets what it points to; write_picture sets
    // it after building the job. The report travels back in the outcome and ends up in
    // write_summary.
    return {write_svg(stream, map->job), "", parts_list(*job.parameters, map->pieces)};
}

WriteOutcome map_pdf_file(std::FILE *stream, const PictureJob &job)
{
    auto map = map_job(job);
    if (map->pieces.generated.cancelled) {
        return {map->pieces.generated, ""};
    }
    // The PDF writer's outcome is kept whole, failure text included, and the parts list is added
    // to it.
    WriteOutcome outcome = pdf_file(stream, map->job);
    outcome.report = parts_list(*job.parameters, map->pieces);
    return outcome;
}

WriteOutcome map_png_file(std::FILE *stream, const PictureJob &job)
{
    auto map = map_job(job);
    if (map->pieces.generated.cancelled) {
        return {map->pieces.generated, ""};
    }
    // Each band gets the labels that reach into it before it is deflated, drawn by cairo straight
    // into its pixels (the band's buffer has cairo's layout).
    std::vector<PictureLabel> &labels = map->labels;
    // Sorted by height so that each band can find its labels by binary search. This has to be
    // complete before the drawing starts, because the bands search the list while it runs.
    std::sort(labels.begin(), labels.end(),
              [](const PictureLabel &a, const PictureLabel &b) { return a.at.y < b.at.y; });
    // A label can reach into a band from outside it. The largest label size serves as the margin
    // on both sides, so one search range is wide enough for labels of different sizes.
    double tallest = 0;
    for (const PictureLabel &label : labels) {
        tallest = std::max(tallest, label.size);
    }
    WriteOutcome outcome;
    outcome.report = parts_list(*job.parameters, map->pieces);
    PngEncoder encoder(stream, job.width, job.height, job.command, job.dpi, job.options.cancel);
    DrawOptions drawing = job.options;
    drawing.rows_drawn = [&](int row_begin, const PixelBuffer &rows) {
        // With a largest size of 12, a band of 64 rows starting at row 64 takes the labels whose y
        // is at least 52 and below 140. Some of these may not touch the band at all; they are then
        // drawn outside its surface and leave no pixels.
        auto first = std::lower_bound(labels.begin(), labels.end(), row_begin - tallest,
                                      [](const PictureLabel &label, double y) { return label.at.y < y; });
        auto last = std::lower_bound(first, labels.end(), row_begin + rows.height + tallest,
                                     [](const PictureLabel &label, double y) { return label.at.y < y; });
        if (first != last) {
            // The surface wraps the band's own memory without a copy, so the pixels must outlive
            // the surface; it is destroyed before the callback returns.
            cairo_surface_t *surface = cairo_image_surface_create_for_data(
                rows.pixels, CAIRO_FORMAT_ARGB32, rows.width, rows.height, rows.stride);
            cairo_t *cr = cairo_create(surface);
            // Labels are placed in picture coordinates while the surface starts at the band's
            // first row: a label at y 70 in a band starting at 64 is drawn at 6.
            cairo_translate(cr, 0, -row_begin);
            draw_labels(cr, std::span(first, last));
            cairo_destroy(cr);
            // Makes cairo complete its pending drawing, so the labels are in the memory that
            // deflate_rows reads next.
            cairo_surface_flush(surface);
            cairo_surface_destroy(surface);
        }
        encoder.deflate_rows(row_begin, rows);
    };
    DrawResult drawn =
        draw_pixels(job.grid, job.region, job.style, job.view, {nullptr, job.width, job.height, 0}, drawing);
    finish_png(drawn, encoder, job.options, outcome);
    return outcome;
}

// The stream goes unused because this table row has own_files set: write_picture opens no output
// for it, and write_pieces reports the files it made in the outcome. The PDF and PNG sheets work
// the same way.
WriteOutcome pieces_svg_file(std::FILE *, const PictureJob &job)
{
    return write_pieces(job, ".svg");
}

WriteOutcome pieces_pdf_file(std::FILE *, const PictureJob &job)
{
    return write_pieces(job, ".pdf");
}

WriteOutcome pieces_png_file(std::FILE *, const PictureJob &job)
{
    return write_pieces(job, ".png");
}

// Unlike the sheets, the templates go into the one stream that write_picture opened; the suffix
// tells write_shapes which kind of file to make.
WriteOutcome shapes_svg_file(std::FILE *stream, const PictureJob &job)
{
    return write_shapes(stream, job, ".svg");
}

WriteOutcome shapes_pdf_file(std::FILE *stream, const PictureJob &job)
{
    return write_shapes(stream, job, ".pdf");
}

WriteOutcome shapes_png_file(std::FILE *stream, const PictureJob &job)
{
    return write_shapes(stream, job, ".png");
}

// The rhombi each output may hold: a raster picture keeps 16 bytes a rhombus while binned into bands,
// an SVG writes about 50 bytes a rhombus and the PDF about 25 (both as they are generated), and the
// cut keeps every edge's key; the pieces, the map and the shapes keep every piece.
constexpr std::array<OutputFormat, 13> OUTPUT_FORMATS = {{
    {".png", "PNG", "PNG picture", CutMode::none, true, false, 100'000'000, png_file},
    {".svg", "SVG", "SVG drawing", CutMode::none, false, false, 20'000'000, svg_file},
    {".pdf", "PDF", "PDF document", CutMode::none, false, false, 20'000'000, pdf_file},
    {".svg", "--cut", "SVG cutting file", CutMode::edges, false, false, 2'000'000, cut_file},
    {".svg", "--cut pieces", "SVG cutting sheets", CutMode::pieces, false, true, 2'000'000, pieces_svg_file},
    {".pdf", "--cut pieces", "PDF cutting sheets", CutMode::pieces, false, true, 2'000'000, pieces_pdf_file},
    {".png", "--cut pieces", "PNG cutting sheets", CutMode::pieces, false, true, 2'000'000, pieces_png_file},
    {".svg", "--cut map", "SVG map of the pieces", CutMode::map, false, false, 2'000'000, map_svg_file},
    {".pdf", "--cut map", "PDF map of the pieces", CutMode::map, false, false, 2'000'000, map_pdf_file},
    {".png", "--cut map", "PNG map of the pieces", CutMode::map, true, false, 2'000'000, map_png_file},
    {".svg", "--cut shapes", "SVG shape templates", CutMode::shapes, false, false, 2'000'000,
     shapes_svg_file},
    {".pdf", "--cut shapes", "PDF shape templates", CutMode::shapes, false, false, 2'000'000,
     shapes_pdf_file},
    {".png", "--cut shapes", "PNG shape templates", CutMode::shapes, false, false, 2'000'000,
     shapes_png_file},
}};

} // namespace

// The span looks into a table with static storage, so a caller may keep it for the life of the
// program.
std::span<const OutputFormat> output_formats()
{
    return OUTPUT_FORMATS;
}

// Both the cut mode and the suffix have to match: "a.pdf" finds a row for the plain picture but
// none for --cut edges, which gives null. The pointer is into the static table and is not to be
// freed.
const OutputFormat *output_format(const std::string &path, CutMode cut)
{
    for (const OutputFormat &format : OUTPUT_FORMATS) {
        if (format.cut == cut && ends_with(path, format.suffix)) {
            return &format;
        }
    }
    return nullptr;
}

// Returns "" when the request can go ahead, otherwise one line naming the option at fault. The
// tests run from cheap to costly and nothing is drawn: the name first, then the region, the
// picture's size, the number of rhombi and last the sheet.
std::string check_request(const TilingParameters &parameters)
{
    const std::string &out = parameters.output;
    const OutputFormat *format = output_format(out, parameters.cut);
    if (format == nullptr) {
        // The suffixes this --cut (or the plain picture) can write.
        std::vector<std::string> suffixes;
        for (const OutputFormat &each : OUTPUT_FORMATS) {
            if (each.cut == parameters.cut) {
                suffixes.emplace_back(each.suffix);
            }
        }
        // The suffix is a known one that this cut mode cannot write, so the message names the
        // mode: "a.pdf" with --cut edges is told that it writes .svg. An unknown suffix falls
        // through to the general message below.
        if (parameters.cut != CutMode::none && output_format(out, CutMode::none) != nullptr) {
            return "-o " + shown_text(out) + ": --cut " + cut_mode_name(parameters.cut) + " writes " +
                   (suffixes.empty() ? std::string("nothing yet") : word_list(suffixes));
        }
        return "-o " + shown_text(out) + ": expected a name ending in " + word_list(suffixes);
    }
    PreparedGrid grid = prepare_grid(make_multigrid(parameters));
    Region region = make_region(parameters);
    if (std::string reason = check_region(region); !reason.empty()) {
        return reason;
    }
    PictureSize size = picture_size(parameters, grid, region);
    // The later messages begin with the option that set the size. A complete patch has no --size,
    // so --lines is named instead.
    std::string request = parameters.lines > 0
                              ? "--lines " + std::to_string(parameters.lines)
                              : "--size " + std::to_string(size.width) + "x" + std::to_string(size.height);
    // The sheets and the templates draw pieces, never the tiling's picture: its size does not matter.
    bool pictured = parameters.cut != CutMode::pieces && parameters.cut != CutMode::shapes;
    if (pictured && (size.width > MAX_PICTURE_SIDE || size.height > MAX_PICTURE_SIDE)) {
        return request + ": the picture would be wider or taller than 32768 pixels";
    }
    // Two sides can each pass and their product still be too large: 32768x32768 is 2^30 pixels,
    // four times the limit the message names.
    if (format->raster && static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) >
                              MAX_PICTURE_PIXELS) {
        return request + ": the picture would be " + std::to_string(size.width) + "x" +
               std::to_string(size.height) + " pixels, beyond the limit of 2^28 pixels (1 GiB)";
    }
    // The count is worked out from the grid and the region before any rhombus is made. The limit
    // belongs to the table row: 20,000,001 rhombi are refused for a plain SVG but accepted for a
    // plain PNG.
    std::uint64_t rhombi = rhombus_count_bound(grid, region);
    if (rhombi > format->max_rhombi) {
        return request + ": about " + std::to_string(rhombi) + " rhombi, beyond the limit of " +
               std::to_string(format->max_rhombi) + " for this output";
    }
    // The table does not mark PNG sheets as raster because their pixels come from the sheet's
    // size, not the picture's, so they are measured here. A 600x400mm sheet at 96 dpi is about
    // 2268x1512 pixels.
    if (parameters.cut == CutMode::pieces && ends_with(out, ".png")) {
        double width = in_pixels(parameters.sheet_width, parameters.dpi);
        double height = in_pixels(parameters.sheet_height, parameters.dpi);
        if (width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE || width * height > MAX_PICTURE_PIXELS) {
            // Giving the first side the pixel unit makes length_text print it without one, so the
            // pair reads 600x400mm.
            return "--sheet " + length_text({parameters.sheet_width.value, LengthUnit::px}) + "x" +
                   length_text(parameters.sheet_height) +
                   ": a PNG sheet would be beyond 32768 pixels a side or 2^28 in all";
        }
    }
    return check_sheet(parameters, grid);
}

// Ends with status 1 for a failure and 130 for an interruption, in both cases through fail(). The
// grid, region and size are computed again from the parameters, so these must be the ones that
// check_request saw.
RenderResult write_picture(const TilingParameters &parameters, const DrawOptions &options)
{
    RenderResult result;
    PreparedGrid grid = prepare_grid(make_multigrid(parameters));
    Region region = make_region(parameters);
    View view = make_view(parameters, grid, region);
    PictureSize size = picture_size(parameters, grid, region);
    DrawStyle style = parameters.style;
    PictureJob job{grid,
                   region,
                   style,
                   view,
                   size.width,
                   size.height,
                   command_line(parameters),
                   options,
                   picture_extent(parameters, size),
                   parameters.dpi};
    job.parameters = &parameters;
    const OutputFormat *format = output_format(parameters.output, parameters.cut);
    // A null cancel pointer means that the caller has no way to interrupt.
    auto cancelled = [&options] { return options.cancel != nullptr && options.cancel->load(); };

    OutputFile picture;
    OutputFile summary;
    WriteOutcome written;
    // Undoes the run from whatever stage it has reached: both open outputs are discarded and the
    // files a writer listed as its own are removed. It can be called before either output was
    // opened, and needs written to be declared above it.
    auto fail = [&](int status, const std::string &message) {
        discard_output(picture);
        discard_output(summary);
        for (const std::string &path : written.files) {
            std::remove(path.c_str());
        }
        result.status = status;
        result.message = message;
        return result;
    };
    if (!format->own_files && !open_output_path(parameters.output.c_str(), picture)) {
        return fail(1, picture.error);
    }
    // Opened before the drawing, so a summary path that cannot be written ends the run before the
    // long work begins.
    if (!parameters.summary.empty() && !open_output_path(parameters.summary.c_str(), summary)) {
        return fail(1, summary.error);
    }
    // Short of memory (a limit on the address space, a full machine): one line and nothing left.
    try {
        written = format->write(picture.stream, job);
    } catch (const std::bad_alloc &) {
        return fail(1, "out of memory while making " + parameters.output);
    }
    if (!written.failure.empty()) {
        // A failed write is the reason when there is one; a writer of its own files names the file
        // it could not write.
        if (picture.stream != nullptr && !finish_output(picture)) {
            return fail(1, picture.error);
        }
        return fail(1, format->own_files ? written.failure
                                         : "cannot write " + parameters.output + ": " + written.failure);
    }
    const GenerateResult &generated = written.generated;
    // The flag is read again as well, for a cancellation that came after the writer had stopped
    // looking.
    if (generated.cancelled || cancelled()) {
        return fail(130, "interrupted");
    }
    result.rhombi = generated.rhombi;
    result.singular_points = generated.singular_points;
    // Singular points are known only once the writer has generated the tiling. The file made
    // meanwhile still lacks its name and is discarded.
    if (parameters.strict && !result.singular_points.empty()) {
        return fail(1, "the grid is singular at " + std::to_string(result.singular_points.size()) +
                           (result.singular_points.size() == 1 ? " point" : " points"));
    }
    if (summary.stream != nullptr) {
        // The summary goes through the tiling once more; without the progress pointer this second
        // pass does not report progress again.
        DrawOptions quiet = options;
        quiet.progress = nullptr;
        PictureJob summary_job{grid,        region,      style, view,       size.width,
                               size.height, job.command, quiet, job.extent, parameters.dpi};
        bool summary_cancelled = false;
        try {
            summary_cancelled =
                write_summary(summary.stream, parameters, summary_job, written.report).cancelled;
        } catch (const std::bad_alloc &) {
            return fail(1, "out of memory while counting the vertices and edges for " + parameters.summary);
        }
        if (summary_cancelled || cancelled()) {
            return fail(130, "interrupted");
        }
    }
    // Every file is written out before any is named, so a failed write replaces nothing.
    if (picture.stream != nullptr && !finish_output(picture)) {
        return fail(1, picture.error);
    }
    // Finished before the picture is committed below, so an error in writing the summary still
    // leaves an earlier picture in place.
    if (summary.stream != nullptr && !finish_output(summary)) {
        return fail(1, summary.error);
    }
    if (!format->own_files && !commit_output(picture)) {
        return fail(1, picture.error);
    }
    // The picture has its final name by now, so it is removed by that name before fail() runs.
    // Files of a writer's own are in written.files, which fail() removes.
    if (summary.stream != nullptr && !commit_output(summary)) {
        if (!format->own_files) {
            std::remove(parameters.output.c_str());
        }
        return fail(1, summary.error);
    }
    result.files = format->own_files ? written.files : std::vector<std::string>{parameters.output};
    if (summary.stream != nullptr) {
        result.files.push_back(parameters.summary);
    }
    // Sheets beyond this run's, left by an earlier run with more of them, would be taken for its own.
    if (format->cut == CutMode::pieces) {
        // Comes after the last place where the run can fail, so a run that ends in fail() leaves
        // the extra older sheets alone.
        result.removed = remove_stale_sheets(parameters.output, format->suffix, written.files.size());
    }
    return result;
}

} // namespace tiling
