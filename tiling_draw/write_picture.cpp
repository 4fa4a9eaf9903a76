#include "atomic_output.h"
#include "private/writers.h"

#include <array>

namespace tiling {

namespace {

bool ends_with(const std::string &text, const char *end)
{
    std::string tail(end);
    return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

WriteOutcome png_file(std::FILE *stream, const PictureJob &job)
{
    WriteOutcome outcome;
    // Each band is drawn into a buffer of its own and deflated at once on the thread that drew it, while
    // the other bands are drawn: the picture is never whole in memory.
    static_assert(DRAW_BAND_ROWS % PNG_ROWS_PER_PIECE == 0);
    PngEncoder encoder(stream, job.width, job.height, job.command, job.dpi, job.options.cancel);
    DrawOptions drawing = job.options;
    drawing.rows_drawn = [&encoder](int row_begin, const PixelBuffer &rows) {
        encoder.deflate_rows(row_begin, rows);
    };
    DrawResult drawn =
        draw_pixels(job.grid, job.region, job.style, job.view, {nullptr, job.width, job.height, 0}, drawing);
    outcome.generated.rhombi = drawn.rhombi;
    outcome.generated.singular_points = std::move(drawn.singular_points);
    outcome.generated.cancelled = drawn.cancelled;
    bool cancelled = job.options.cancel != nullptr && job.options.cancel->load();
    if (!outcome.generated.cancelled && !encoder.finish() && !cancelled) {
        outcome.failure = "the PNG encoder failed";
    }
    return outcome;
}

WriteOutcome svg_file(std::FILE *stream, const PictureJob &job)
{
    return {write_svg(stream, job), ""};
}

WriteOutcome pdf_file(std::FILE *stream, const PictureJob &job)
{
    bool failed = false;
    WriteOutcome outcome{write_pdf(stream, job, failed), ""};
    if (failed && !outcome.generated.cancelled) {
        outcome.failure = "cairo could not make the PDF";
    }
    return outcome;
}

WriteOutcome cut_file(std::FILE *stream, const PictureJob &job)
{
    std::uint64_t edges = 0;
    return {write_cut(stream, job, edges), ""};
}

// The rhombi each output may hold: a raster picture keeps 16 bytes a rhombus while binned into bands,
// an SVG writes about 50 bytes a rhombus, cairo keeps a whole PDF page in memory, and the cut keeps
// every edge's key.
constexpr std::array<OutputFormat, 4> OUTPUT_FORMATS = {{
    {".png", "PNG", "PNG picture", CutMode::none, true, 100'000'000, png_file},
    {".svg", "SVG", "SVG drawing", CutMode::none, false, 20'000'000, svg_file},
    {".pdf", "PDF", "PDF document", CutMode::none, false, 2'000'000, pdf_file},
    {".svg", "--cut", "SVG cutting file", CutMode::edges, false, 2'000'000, cut_file},
}};

} // namespace

std::span<const OutputFormat> output_formats()
{
    return OUTPUT_FORMATS;
}

const OutputFormat *output_format(const std::string &path, CutMode cut)
{
    for (const OutputFormat &format : OUTPUT_FORMATS) {
        if (format.cut == cut && ends_with(path, format.suffix)) {
            return &format;
        }
    }
    return nullptr;
}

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
        if (parameters.cut != CutMode::none && output_format(out, CutMode::none) != nullptr) {
            return "-o " + out + ": --cut " + cut_mode_name(parameters.cut) + " writes " +
                   (suffixes.empty() ? std::string("nothing yet") : word_list(suffixes));
        }
        return "-o " + out + ": expected a name ending in " + word_list(suffixes);
    }
    PreparedGrid grid = prepare_grid(make_multigrid(parameters));
    Region region = make_region(parameters);
    if (std::string reason = check_region(region); !reason.empty()) {
        return reason;
    }
    PictureSize size = picture_size(parameters, grid, region);
    std::string request = parameters.lines > 0
                              ? "--lines " + std::to_string(parameters.lines)
                              : "--size " + std::to_string(size.width) + "x" + std::to_string(size.height);
    if (size.width > MAX_PICTURE_SIDE || size.height > MAX_PICTURE_SIDE) {
        return request + ": the picture would be wider or taller than 32768 pixels";
    }
    if (format->raster && static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) >
                              MAX_PICTURE_PIXELS) {
        return request + ": the picture would be " + std::to_string(size.width) + "x" +
               std::to_string(size.height) + " pixels, beyond the limit of 2^28 pixels (1 GiB)";
    }
    std::uint64_t rhombi = rhombus_count_bound(grid, region);
    if (rhombi > format->max_rhombi) {
        return request + ": about " + std::to_string(rhombi) + " rhombi, beyond the limit of " +
               std::to_string(format->max_rhombi) + " for this output";
    }
    return "";
}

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
    auto cancelled = [&options] { return options.cancel != nullptr && options.cancel->load(); };

    OutputFile picture;
    OutputFile summary;
    auto fail = [&](int status, const std::string &message) {
        discard_output(picture);
        discard_output(summary);
        result.status = status;
        result.message = message;
        return result;
    };
    if (!open_output_path(parameters.output.c_str(), picture)) {
        return fail(1, picture.error);
    }
    if (!parameters.summary.empty() && !open_output_path(parameters.summary.c_str(), summary)) {
        return fail(1, summary.error);
    }
    WriteOutcome written = output_format(parameters.output, parameters.cut)->write(picture.stream, job);
    if (!written.failure.empty()) {
        return fail(1, "cannot write " + parameters.output + ": " + written.failure);
    }
    const GenerateResult &generated = written.generated;
    if (generated.cancelled || cancelled()) {
        return fail(130, "interrupted");
    }
    result.rhombi = generated.rhombi;
    result.singular_points = generated.singular_points;
    if (parameters.strict && !result.singular_points.empty()) {
        return fail(1, "the grid is singular at " + std::to_string(result.singular_points.size()) +
                           (result.singular_points.size() == 1 ? " point" : " points"));
    }
    if (summary.stream != nullptr) {
        DrawOptions quiet = options;
        quiet.progress = nullptr;
        PictureJob summary_job{grid,        region,      style, view,       size.width,
                               size.height, job.command, quiet, job.extent, parameters.dpi};
        if (write_summary(summary.stream, parameters, summary_job).cancelled || cancelled()) {
            return fail(130, "interrupted");
        }
    }
    if (!commit_output(picture)) {
        return fail(1, picture.error);
    }
    if (summary.stream != nullptr && !commit_output(summary)) {
        std::remove(parameters.output.c_str());
        return fail(1, summary.error);
    }
    return result;
}

} // namespace tiling
