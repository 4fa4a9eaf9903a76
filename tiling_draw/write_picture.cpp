#include "atomic_output.h"
#include "private/writers.h"

#include <memory>

namespace tiling {

namespace {

bool ends_with(const std::string &text, const char *end)
{
    std::string tail(end);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::string check_request(const TilingParameters &parameters)
{
    PreparedGrid grid = prepare_grid(make_multigrid(parameters));
    Region region = make_region(parameters, grid);
    if (std::string reason = check_region(region); !reason.empty()) {
        return reason;
    }
    PictureSize size = picture_size(parameters, grid, region);
    std::string request = parameters.lines > 0
                              ? "--lines " + std::to_string(parameters.lines)
                              : "--size " + std::to_string(size.width) + "x" + std::to_string(size.height);
    const std::string &out = parameters.output;
    bool raster = !parameters.cut && ends_with(out, ".png");
    if (size.width > MAX_PICTURE_SIDE || size.height > MAX_PICTURE_SIDE) {
        return request + ": the picture would be wider or taller than 32768 pixels";
    }
    if (raster && static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) >
                      MAX_PICTURE_PIXELS) {
        return request + ": the picture would be " + std::to_string(size.width) + "x" +
               std::to_string(size.height) + " pixels, beyond the limit of 2^28 pixels (1 GiB)";
    }
    std::uint64_t rhombi = rhombus_count_bound(grid, region);
    std::uint64_t limit = parameters.cut           ? MAX_CUT_RHOMBI
                          : ends_with(out, ".svg") ? MAX_SVG_RHOMBI
                          : ends_with(out, ".pdf") ? MAX_PDF_RHOMBI
                                                   : MAX_RASTER_RHOMBI;
    if (rhombi > limit) {
        return request + ": about " + std::to_string(rhombi) + " rhombi, beyond the limit of " +
               std::to_string(limit) + " for this output";
    }
    return "";
}

RenderResult write_picture(const TilingParameters &parameters, const DrawOptions &options)
{
    RenderResult result;
    PreparedGrid grid = prepare_grid(make_multigrid(parameters));
    Region region = make_region(parameters, grid);
    View view = make_view(parameters, grid, region);
    PictureSize size = picture_size(parameters, grid, region);
    DrawStyle style = parameters.style;
    PictureJob job{grid, region, style, view, size.width, size.height, command_line(parameters), options};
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
    GenerateResult generated;
    if (parameters.cut) {
        std::uint64_t edges = 0;
        generated = write_cut(picture.stream, job, edges);
    } else if (ends_with(parameters.output, ".svg")) {
        generated = write_svg(picture.stream, job);
    } else if (ends_with(parameters.output, ".pdf")) {
        bool failed = false;
        generated = write_pdf(picture.stream, job, failed);
        if (failed && !generated.cancelled) {
            return fail(1, "cannot write " + parameters.output + ": cairo could not make the PDF");
        }
    } else {
        std::size_t stride = static_cast<std::size_t>(size.width) * 4;
        std::unique_ptr<std::uint8_t[]> pixels(
            new std::uint8_t[stride * static_cast<std::size_t>(size.height)]);
        PixelBuffer buffer{pixels.get(), size.width, size.height, static_cast<int>(stride)};
        // Each band is deflated as soon as it is drawn, while the other bands are still drawn.
        PngEncoder encoder(picture.stream, buffer, job.command, options.threads, options.cancel);
        DrawOptions drawing = options;
        drawing.rows_drawn = [&encoder](int row_begin, int row_end) {
            encoder.rows_final(row_begin, row_end);
        };
        DrawResult drawn = draw_pixels(grid, region, style, view, buffer, drawing);
        generated.rhombi = drawn.rhombi;
        generated.singular_points = std::move(drawn.singular_points);
        generated.cancelled = drawn.cancelled;
        if (!generated.cancelled && !encoder.finish() && !cancelled()) {
            return fail(1, "cannot write " + parameters.output + ": the PNG encoder failed");
        }
    }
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
        PictureJob summary_job{grid, region, style, view, size.width, size.height, job.command, quiet};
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
