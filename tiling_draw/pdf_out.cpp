// The PDF is written here rather than through cairo: cairo keeps the whole page in memory until the
// surface is finished (4 GB at two million rhombi) and then spends seconds writing it, past any
// cancel. Here each rhombus goes into the page's content stream as it is generated, deflated on the
// way, so memory stays that of the generation and a cancel stops the file at once. The file has one
// page and no date unless SOURCE_DATE_EPOCH gives one: the same command gives the same bytes.
#include "private/cut_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <zlib.h>

namespace tiling {

namespace {

constexpr std::size_t CONTENT_BUFFER = 1 << 18;
constexpr int ZLIB_LEVEL = 3;
// Helvetica's digits are 0.556 em wide and 0.709 em tall; the labels are a shape's name and digits.
constexpr double LABEL_ADVANCE_EM = 0.556;
constexpr double LABEL_HEIGHT_EM = 0.709;

struct WriteStopped {};

// The file as bytes with their offsets (for the cross-reference table); a short write stops the work.
class PdfFile {
  public:
    explicit PdfFile(std::FILE *stream) : stream_(stream)
    {
    }
    void put(std::string_view text)
    {
        if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) {
            throw WriteStopped{};
        }
        offset_ += text.size();
    }
    std::size_t offset() const
    {
        return offset_;
    }
    // Object number (from 1): its offset is now.
    void begin_object(int number)
    {
        if (objects_.size() < static_cast<std::size_t>(number)) {
            objects_.resize(static_cast<std::size_t>(number));
        }
        objects_[static_cast<std::size_t>(number - 1)] = offset_;
        put(std::to_string(number) + " 0 obj\n");
    }
    void finish(int root, int info)
    {
        const std::size_t table = offset_;
        put("xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n");
        for (std::size_t at : objects_) {
            char line[32];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
            put(line);
        }
        put("trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root " + std::to_string(root) +
            " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(table) +
            "\n%%EOF\n");
    }

  private:
    std::FILE *stream_;
    std::size_t offset_ = 0;
    std::vector<std::size_t> objects_;
};

// The page's drawing operators, deflated into the file as the buffer fills.
class ContentStream {
  public:
    explicit ContentStream(PdfFile &file) : file_(file)
    {
        text_.reserve(CONTENT_BUFFER + 256);
        out_.resize(CONTENT_BUFFER);
        if (deflateInit(&z_, ZLIB_LEVEL) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~ContentStream()
    {
        deflateEnd(&z_);
    }
    ContentStream(const ContentStream &) = delete;
    ContentStream &operator=(const ContentStream &) = delete;

    void text(std::string_view text)
    {
        text_ += text;
        if (text_.size() >= CONTENT_BUFFER) {
            deflate_text(Z_NO_FLUSH);
        }
    }
    // value to places decimals, without trailing zeros: "12.5", "-3", "0.125"
    void number(double value, int places)
    {
        char digits[64];
        auto [end, error] =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, places);
        (void)error;
        char *last = end;
        if (places > 0) {
            while (last[-1] == '0') {
                --last;
            }
            if (last[-1] == '.') {
                --last;
            }
        }
        std::string_view shown(digits, static_cast<std::size_t>(last - digits));
        text(shown == "-0" ? "0" : shown);
        text(" ");
    }
    void colour(Rgb colour, const char *op)
    {
        number(colour.red, 4);
        number(colour.green, 4);
        number(colour.blue, 4);
        text(op);
    }
    // Deflates the rest; the compressed length.
    std::size_t finish()
    {
        deflate_text(Z_FINISH);
        return compressed_;
    }

  private:
    void deflate_text(int flush)
    {
        z_.next_in = reinterpret_cast<Bytef *>(text_.data());
        z_.avail_in = static_cast<uInt>(text_.size());
        int status = Z_OK;
        do {
            z_.next_out = out_.data();
            z_.avail_out = static_cast<uInt>(out_.size());
            status = deflate(&z_, flush);
            const std::size_t produced = out_.size() - z_.avail_out;
            file_.put(std::string_view(reinterpret_cast<const char *>(out_.data()), produced));
            compressed_ += produced;
        } while (z_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        text_.clear();
    }

    PdfFile &file_;
    z_stream z_{};
    std::string text_;
    std::vector<Bytef> out_;
    std::size_t compressed_ = 0;
};

// A PDF literal string: parentheses and backslashes escaped, other bytes below a space as octal.
std::string pdf_string(const std::string &text)
{
    std::string quoted = "(";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < ' ') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + ")";
}

// "D:YYYYMMDDHHmmSSZ" of SOURCE_DATE_EPOCH, or "" when it is not set to a whole number of seconds.
std::string source_date()
{
    const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch == nullptr) {
        return "";
    }
    std::int64_t seconds = 0;
    const char *end = epoch + std::char_traits<char>::length(epoch);
    auto [stop, error] = std::from_chars(epoch, end, seconds);
    std::tm time{};
    const std::time_t moment = static_cast<std::time_t>(seconds);
    if (error != std::errc() || stop != end || stop == epoch || gmtime_r(&moment, &time) == nullptr) {
        return "";
    }
    char text[32];
    std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &time);
    return text;
}

// Decimals enough for 1e-4 of an edge (as the SVG keeps), at least a hundredth of a pixel.
int coordinate_places(double edge_pixels)
{
    return std::clamp(static_cast<int>(std::ceil(-std::log10(1e-4 * edge_pixels))), 2, 9);
}

} // namespace

GenerateResult write_pdf(std::FILE *stream, const PictureJob &job, bool &failed)
{
    failed = false;
    // A pixel is a point, unless the picture is asked in a physical unit: then the page has that size.
    const PictureExtent &extent = job.extent;
    double points_per_pixel = 1;
    if (extent.unit != LengthUnit::px) {
        points_per_pixel =
            extent.width_in_unit * (in_millimetres({1, extent.unit}, 96) / 25.4 * 72) / extent.width;
    }
    const DrawStyle &style = job.style;
    PdfFile file(stream);
    GenerateResult result;
    try {
        file.put("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
        file.begin_object(1);
        file.put("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
        file.begin_object(2);
        file.put("<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
        file.begin_object(3);
        char media[96];
        std::snprintf(media, sizeof media, "/MediaBox [0 0 %.6g %.6g]", extent.width * points_per_pixel,
                      extent.height * points_per_pixel);
        file.put(std::string("<< /Type /Page /Parent 2 0 R ") + media +
                 " /Contents 4 0 R /Resources << /Font << /F1 6 0 R >> >> >>\nendobj\n");
        file.begin_object(4);
        file.put("<< /Length 5 0 R /Filter /FlateDecode >>\nstream\n");
        ContentStream content(file);
        // Pixels from the top left, y down, as the view maps them; the page's points from the bottom left.
        content.number(points_per_pixel, 9);
        content.text("0 0 ");
        content.number(-points_per_pixel, 9);
        content.text("0 ");
        content.number(extent.height * points_per_pixel, 9);
        content.text("cm\n");
        content.colour(style.background, "rg\n0 0 ");
        content.number(extent.width, 6);
        content.number(extent.height, 6);
        content.text("re f\n");
        if (style.stroke) {
            content.number(style.stroke_width, 4);
            content.text("w 1 j ");
            content.colour(style.stroke_colour, "RG\n");
        }
        const int places = coordinate_places(job.view.scale);
        const char *paint = style.stroke ? "h B\n" : "h f\n";
        PixelMap map = pixel_map(job.grid, job.region, job.view, extent.width, extent.height);
        GenerateOptions options;
        options.threads = job.options.threads;
        options.cancel = job.options.cancel;
        options.progress = job.options.progress;
        std::optional<Rgb> fill;
        result = generate(job.grid, job.region, options, [&](int, std::span<const Rhombus> batch) {
            for (const Rhombus &rhombus : batch) {
                const Rgb colour = rhombus_colour(style, job.grid, rhombus);
                if (!fill || !(*fill == colour)) {
                    content.colour(colour, "rg\n");
                    fill = colour;
                }
                Vec2 corners[4];
                rhombus_corners(job.grid, rhombus, corners);
                for (int i = 0; i < 4; ++i) {
                    const Vec2 p = map.point(corners[i]);
                    content.number(p.x, places);
                    content.number(p.y, places);
                    content.text(i == 0 ? "m " : "l ");
                }
                content.text(paint);
            }
        });
        if (!job.labels.empty() && !result.cancelled) {
            content.text("0 0 0 rg\n");
            for (const PictureLabel &label : job.labels) {
                // Centred on its point; the text matrix turns the flipped page back upright.
                const double width = LABEL_ADVANCE_EM * label.size * static_cast<double>(label.text.size());
                content.text("BT /F1 ");
                content.number(label.size, 4);
                content.text("Tf 1 0 0 -1 ");
                content.number(label.at.x - width / 2, 4);
                content.number(label.at.y + LABEL_HEIGHT_EM * label.size / 2, 4);
                content.text("Tm " + pdf_string(label.text) + " Tj ET\n");
            }
        }
        if (result.cancelled) {
            return result;
        }
        const std::size_t length = content.finish();
        file.put("\nendstream\nendobj\n");
        file.begin_object(5);
        file.put(std::to_string(length) + "\nendobj\n");
        file.begin_object(6);
        file.put(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n");
        file.begin_object(7);
        std::string info = "<< /Producer (multigrid_render) /Creator " + pdf_string(job.command);
        if (const std::string date = source_date(); !date.empty()) {
            info += " /CreationDate (" + date + ") /ModDate (" + date + ")";
        }
        file.put(info + " >>\nendobj\n");
        file.finish(1, 7);
    } catch (const WriteStopped &) {
        failed = true;
    }
    return result;
}

} // namespace tiling
