// What an export makes and at what true size: the view's picture, or the renderer's files for making
// the tiles (pieces on sheets, their map, the shapes to trace, the edges to cut), with the edge as a
// length ("30mm"), the resolution and the sheets. The settings are the texts the panel holds; the
// record an export writes is the one multigrid_render reads from the same options, so the files are
// exactly the renderer's.
#pragma once

#include "explorer_state.h"
#include "tiling_draw.h"

#include <span>
#include <string>
#include <vector>

namespace explorer {

// Every kind of export, in the panel's order, with its words there.
struct ExportKind {
    tiling::CutMode cut;
    const char *label;
};
std::span<const ExportKind> export_kinds();
std::size_t export_kind_index(tiling::CutMode cut);

// As typed: each text is what the renderer's option of that name reads ("" edge: the view's scale).
struct ExportSettings {
    tiling::CutMode cut = tiling::CutMode::none;
    std::string edge;       // --edge: "30mm", "2.5cm", "1in", "20" (pixels)
    std::string dpi = "96"; // --dpi
    std::string sheet = "600x400mm";
    std::string gap = "2mm";
    std::string kerf = "0mm";
    bool operator==(const ExportSettings &) const = default;
};

// The settings a command line asks for: its --cut, its --edge when in a physical unit (in pixels the
// edge is the view's scale), its --dpi and sheets.
ExportSettings export_settings_of(const tiling::TilingParameters &parameters);

// The formats the export dialog offers for a kind: the renderer's formats for that --cut, in order.
std::vector<const tiling::OutputFormat *> export_formats(tiling::CutMode cut);

// The record an export of a width x height area of the view writes into output (parameters: the
// picture options). Without an edge it is the view's own record (view_parameters); a physical edge
// (or another pixel scale) rescales it, so that the same part of the plane (a complete patch: the
// same patch) comes out at that edge, the picture's size given in the edge's unit. "" with record
// set, else the renderer's one-line reason.
std::string export_record(const tiling::TilingParameters &parameters, const View &view, int width, int height,
                          const ExportSettings &settings, const std::string &output,
                          tiling::TilingParameters &record);

// The status bar's words after an export: what was written (a run of sheets by its first and last
// name: the sheets of pieces), or why nothing was.
std::string export_note(const std::string &error, const std::vector<std::string> &files, tiling::CutMode cut);

} // namespace explorer
