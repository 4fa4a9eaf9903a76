// The command line of export_views, read with CLI11: options first or last, one program name (or
// "all").
#pragma once

#include "multigrid_version.h"
#include "tiling_programs.h"

#include <array>
#include <string_view>

// The windowed programs, in the order "all" exports them: the index map, then the tiling programs of
// the table. pentagrid_index_table is a console program: it shows no view, so it is named only to say so.
constexpr std::array<std::string_view, 1 + TILING_PROGRAMS.size()> windowed_programs()
{
    std::array<std::string_view, 1 + TILING_PROGRAMS.size()> names{"pentagrid_index_map"};
    for (std::size_t p = 0; p < TILING_PROGRAMS.size(); ++p) {
        names[p + 1] = TILING_PROGRAMS[p]->name;
    }
    return names;
}
constexpr std::array<std::string_view, 1 + TILING_PROGRAMS.size()> WINDOWED_PROGRAMS = windowed_programs();
constexpr int ALL_PROGRAMS = -1;

struct ExportOptions {
    bool seed_given;
    unsigned seed;             // srand(seed) right after the display is opened
    const char *output_folder; // created when missing; every file goes into it
    bool every_flip;           // also one PNG per SDL_Flip
    bool final_only;           // only the last view, as <program>.png, and no SVG or summary
    int program;               // index into WINDOWED_PROGRAMS, or ALL_PROGRAMS
};

// What --version prints, as the other tools print theirs.
constexpr const char *EXPORT_VIEWS_VERSION = "export_views " MULTIGRID_VERSION;

enum class ParseOutcome { run, help, version, usage_error };

// Fills options from argv. A usage error prints one line to standard error before returning.
ParseOutcome parse_command_line(int argc, char **argv, ExportOptions &options);

void print_usage();
