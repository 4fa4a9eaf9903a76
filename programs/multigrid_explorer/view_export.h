// Export of what the window shows: the current view mode at a size, into the format the file's
// suffix names. The tiling alone is written by the shared writer, so the file is exactly the one
// multigrid_render writes for the copied command; the other views are the worker's picture of the
// whole area (PNG), or that picture's tiling with the grid lines and crossings as vector strokes over
// it (SVG, PDF).
#pragma once

#include "explorer_model.h"

#include <string>

namespace explorer {

struct ExportRequest {
    tiling::TilingParameters parameters; // the picture options (ExplorerModel::parameters)
    View view;
    ViewMode mode = ViewMode::tiling;
    int width = 0; // the whole area's size in the file
    int height = 0;
    std::string output; // with a known suffix (export_path)
};

// "" when written, else the one-line reason (nothing is left behind then).
std::string export_view(const ExportRequest &request);

} // namespace explorer
