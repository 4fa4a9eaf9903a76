// The explorer's use of the shared parameter and drawing libraries: the command line, checks of an
// edited record, the palettes and the export. Kept apart so the window never reaches into them.
#pragma once

#include "tiling_draw.h"
#include "tiling_params.h"

#include <string>
#include <vector>

namespace explorer {

// The file name the copied command line and the export dialog start from.
constexpr const char *DEFAULT_OUTPUT = "tiling.png";

// The program's command line through the shared definition, with multigrid_render's messages and
// statuses: -1 to go on with parameters filled in; else the status to exit with, message (if any)
// to be printed as it is (standard output for --help and --version, standard error otherwise).
struct ParseOutcome {
    int status = -1;
    std::string message;
    bool to_standard_output = false;
};
ParseOutcome parse_command_line(int argc, const char *const *argv, tiling::TilingParameters &parameters);

// The same parse for a list of words (argv[0] first); false with a one-line error when refused.
bool parse_parameters(const std::vector<std::string> &words, tiling::TilingParameters &parameters,
                      std::string &error);

// The renderer's own parse of its command's words (argv[0] first), without the window's defaults and
// checks: what multigrid_render would write for them. false with the renderer's message (no program
// name) when it would refuse them.
bool parse_render_command(const std::vector<std::string> &words, tiling::TilingParameters &parameters,
                          std::string &error);

// A record read back from its own command line (tiling::command_line) by the renderer, or with window
// set by the explorer: the fields the options derive, the same limits and the same one-line messages
// (without the program's name).
bool read_back(const tiling::TilingParameters &record, bool window, tiling::TilingParameters &parsed,
               std::string &error);

// The picture options of a record: what the history keeps. The placement fields (size, edge, centre,
// rotation) and the output files are the view's and the export's business.
tiling::TilingParameters picture_options(const tiling::TilingParameters &parameters);

// "" when an edited record can be drawn, else the one-line reason.
std::string check_parameters(const tiling::TilingParameters &parameters);

std::vector<std::string> palette_names();

// Writes parameters.output as multigrid_render would: the files written, or the message of what went
// wrong (nothing written then).
struct WrittenFiles {
    std::string error;
    std::vector<std::string> files;
};
WrittenFiles write_picture(const tiling::TilingParameters &parameters);

} // namespace explorer
