// Export of what the window shows: the current view mode at a size (and, with a physical edge, at
// that true size), into the format the file's suffix names; or the files for making the tiles of the
// view's region. The tiling and those files are written by the shared writer, so they are exactly
// what multigrid_render writes for the same options; the other views are the worker's picture of the
// whole area (PNG), or that picture's tiling with the grid lines and crossings as vector strokes over
// it (SVG, PDF).
#pragma once

#include "explorer_model.h"
#include "picture_output.h"

#include <string>

namespace explorer {

struct ExportRequest {
    tiling::TilingParameters parameters; // the picture options (ExplorerModel::parameters)
    View view;
    ViewMode mode = ViewMode::tiling;
    int width = 0; // the whole area's size, in the view's pixels
    int height = 0;
    ExportSettings settings; // what to make, and at what true size
    std::string output;      // with a suffix the settings' kind writes (export_path)
};

// The files written (the picture, or a run of sheets), or the one-line reason (nothing is left
// behind then). The tiling and the files for making the tiles are multigrid_render's own.
WrittenFiles export_view(const ExportRequest &request);

} // namespace explorer
