#include "export_settings.h"

#include "explorer_model.h"
#include "picture_output.h"

#include <cmath>

namespace explorer {

namespace {

constexpr ExportKind EXPORT_KINDS[] = {
    {tiling::CutMode::none, "the picture"},          {tiling::CutMode::pieces, "pieces to cut, on sheets"},
    {tiling::CutMode::map, "the map of the pieces"}, {tiling::CutMode::shapes, "the shapes, to trace"},
    {tiling::CutMode::edges, "every edge, to cut"},
};

// A physical size is written to a ten-thousandth of its unit: far below what any cutter resolves,
// and the picture's pixels are whole anyway.
double size_in_unit(double value)
{
    return std::round(value * 1e4) / 1e4;
}

} // namespace

std::span<const ExportKind> export_kinds()
{
    return EXPORT_KINDS;
}

std::size_t export_kind_index(tiling::CutMode cut)
{
    for (std::size_t i = 0; i < std::size(EXPORT_KINDS); ++i) {
        if (EXPORT_KINDS[i].cut == cut) {
            return i;
        }
    }
    return 0;
}

ExportSettings export_settings_of(const tiling::TilingParameters &parameters)
{
    ExportSettings settings;
    settings.cut = parameters.cut;
    if (parameters.edge_asked.unit != tiling::LengthUnit::px) {
        settings.edge = tiling::length_text(parameters.edge_asked);
    }
    settings.dpi = number_text(parameters.dpi);
    settings.sheet = tiling::size_text(parameters.sheet_width, parameters.sheet_height);
    settings.gap = tiling::length_text(parameters.gap);
    settings.kerf = tiling::length_text(parameters.kerf);
    return settings;
}

std::vector<const tiling::OutputFormat *> export_formats(tiling::CutMode cut)
{
    std::vector<const tiling::OutputFormat *> formats;
    for (const tiling::OutputFormat &format : tiling::output_formats()) {
        if (format.cut == cut) {
            formats.push_back(&format);
        }
    }
    return formats;
}

std::string export_record(const tiling::TilingParameters &parameters, const View &view, int width, int height,
                          const ExportSettings &settings, const std::string &output,
                          tiling::TilingParameters &record)
{
    // The settings as the renderer reads its options (a one-line patch and a name it can write
    // stand in for the rest), so a bad value gets the renderer's own message.
    std::vector<std::string> words = {"multigrid_render", "--lines", "1"};
    auto option = [&words](const char *name, const std::string &value) {
        // A value joined to its option, so that a typed "-2mm" is a value, not an option (an empty
        // one stays a word of its own: joined, the option would take the next word).
        if (value.empty()) {
            words.insert(words.end(), {name, value});
        } else {
            words.push_back(std::string(name) + "=" + value);
        }
    };
    option("--dpi", settings.dpi);
    if (!settings.edge.empty()) {
        option("--edge", settings.edge);
    }
    if (settings.cut != tiling::CutMode::none) {
        option("--cut", tiling::cut_mode_name(settings.cut));
    }
    if (settings.cut == tiling::CutMode::pieces) {
        option("--sheet", settings.sheet);
        option("--gap", settings.gap);
        option("--kerf", settings.kerf);
    }
    words.insert(words.end(), {"-o", std::string("export") + export_formats(settings.cut).front()->suffix});
    tiling::TilingParameters asked;
    std::string error;
    if (!parse_render_command(words, asked, error)) {
        return error;
    }

    // The same part of the plane at the asked scale: the area grows with the edge.
    View scaled = view;
    double area_width = width;
    double area_height = height;
    if (!settings.edge.empty()) {
        scaled.scale = asked.edge;
        area_width = width * (asked.edge / view.scale);
        area_height = height * (asked.edge / view.scale);
    }
    tiling::TilingParameters placed = view_parameters(parameters, scaled, 1, 1);
    placed.edge_asked =
        settings.edge.empty() ? tiling::Length{view.scale, tiling::LengthUnit::px} : asked.edge_asked;
    if (placed.lines == 0) {
        const tiling::LengthUnit unit = placed.edge_asked.unit;
        auto as_asked = [&](tiling::Length side, double pixels) {
            return side.unit != tiling::LengthUnit::px &&
                   std::lround(tiling::in_pixels(side, asked.dpi)) == std::lround(pixels);
        };
        if (as_asked(parameters.width_asked, area_width) && as_asked(parameters.height_asked, area_height)) {
            // The physical --size the view was opened with, while the area still is its pixels: the
            // lengths as asked, which the whole pixels of the area only approximate.
            placed.width_asked = parameters.width_asked;
            placed.height_asked = parameters.height_asked;
        } else if (unit == tiling::LengthUnit::px) {
            placed.width_asked = {std::round(area_width), unit};
            placed.height_asked = {std::round(area_height), unit};
        } else {
            const double per_pixel = placed.edge_asked.value / asked.edge;
            placed.width_asked = {size_in_unit(area_width * per_pixel), unit};
            placed.height_asked = {size_in_unit(area_height * per_pixel), unit};
        }
        placed.width = static_cast<int>(std::lround(tiling::in_pixels(placed.width_asked, asked.dpi)));
        placed.height = static_cast<int>(std::lround(tiling::in_pixels(placed.height_asked, asked.dpi)));
    }
    placed.dpi = asked.dpi;
    placed.cut = asked.cut;
    placed.sheet_width = asked.sheet_width;
    placed.sheet_height = asked.sheet_height;
    placed.gap = asked.gap;
    placed.kerf = asked.kerf;
    placed.output = output;
    // What the renderer makes of the whole command is what is written.
    tiling::TilingParameters parsed;
    if (!read_back(placed, false, parsed, error)) {
        return error;
    }
    parsed.quiet = true;
    record = parsed;
    return "";
}

std::string export_note(const std::string &error, const std::vector<std::string> &files, tiling::CutMode cut)
{
    if (!error.empty()) {
        return "not exported: " + error;
    }
    if (files.empty()) {
        return "exported nothing";
    }
    if (files.size() == 1) {
        return "exported " + files.front();
    }
    return "exported " + files.front() + " to " + files.back() + " (" + std::to_string(files.size()) +
           (cut == tiling::CutMode::pieces ? " sheets)" : " files)");
}

} // namespace explorer
