#include "cli.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

ParseOutcome usage_error(const char *what, const char *argument)
{
    std::fprintf(stderr, "export_views: %s '%s' (see export_views --help)\n", what, argument);
    return ParseOutcome::usage_error;
}

// A whole number from 0 to UINT_MAX in decimal digits only: no sign, no spaces, no suffix.
bool parse_seed(const char *text, unsigned &seed)
{
    if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) {
        return false;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(text, nullptr, 10);
    if (errno == ERANGE || value > UINT_MAX) {
        return false;
    }
    seed = static_cast<unsigned>(value);
    return true;
}

} // namespace

void print_usage()
{
    std::printf(
        "Usage: export_views [--seed N] [--out DIR] [--every-flip] [--final-only] PROGRAM|all\n"
        "\n"
        "Renders every view a windowed program shows into PNG files, with no display: the programs'\n"
        "own drawing runs on a Screen opened with SDL's dummy video driver. For a tiling program it\n"
        "also writes the whole tiling, rhombi off the Screen included, as an SVG picture and a JSON\n"
        "summary. Files:\n"
        "  DIR/PROGRAM-viewK.png    the K-th view, as the program shows it (K = 1, 2, 3)\n"
        "  DIR/PROGRAM-flipK.png    with --every-flip: the Screen at the K-th SDL_Flip\n"
        "  DIR/PROGRAM.svg          tiling programs: every rhombus, corners as the tile walk computes them\n"
        "  DIR/PROGRAM.json         tiling programs: families, lines, rhombi per shape class with their\n"
        "                           angles in degrees, vertices, edges, Euler characteristic, bounds\n"
        "  DIR/PROGRAM.png          with --final-only: the last view alone, and nothing else\n"
        "\n"
        "PROGRAM, one of the windowed programs (all: each of them in turn):\n");
    for (std::string_view name : WINDOWED_PROGRAMS) {
        std::printf("  %.*s\n", static_cast<int>(name.size()), name.data());
    }
    std::printf(
        "(pentagrid_index_table prints to the console and shows no view.)\n"
        "\n"
        "Options:\n"
        "  --seed N       srand(N) right after the display is opened, so the random Palette colours\n"
        "                 are those of the program started in second N (0 to 4294967295); without it\n"
        "                 the programs seed with the current time, as they do themselves\n"
        "  --out DIR      the output folder, created when missing (default: the current folder);\n"
        "                 nothing is written outside it\n"
        "  --every-flip   also write the Screen at every SDL_Flip, the flips inside a view included\n"
        "  --final-only   only the last view of each program, as DIR/PROGRAM.png\n"
        "  -h, --help     this text\n"
        "\n"
        "Each file written is named on standard output, one path a line; errors go to standard error.\n"
        "Exit status: 0 success, 1 a file could not be written, 2 usage error.\n"
        "\n"
        "Examples:\n"
        "  export_views --seed 1 --out pictures tetragrid_tiling\n"
        "  export_views --seed \"$(date +%%s)\" --out pictures all\n"
        "  export_views --seed 1 --final-only --out docs/gallery all\n");
}

ParseOutcome parse_command_line(int argc, char **argv, ExportOptions &options)
{
    options = ExportOptions{
        .seed_given = false,
        .seed = 0,
        .output_folder = ".",
        .every_flip = false,
        .final_only = false,
        .program = ALL_PROGRAMS,
    };
    const char *program = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            return ParseOutcome::help;
        } else if (std::strcmp(argument, "--seed") == 0) {
            if (i + 1 == argc) {
                return usage_error("missing value after", argument);
            }
            if (!parse_seed(argv[++i], options.seed)) {
                return usage_error("bad seed (a whole number from 0 to 4294967295 expected):", argv[i]);
            }
            options.seed_given = true;
        } else if (std::strcmp(argument, "--out") == 0) {
            if (i + 1 == argc || *argv[i + 1] == '\0') {
                return usage_error("missing output folder after", argument);
            }
            options.output_folder = argv[++i];
        } else if (std::strcmp(argument, "--every-flip") == 0) {
            options.every_flip = true;
        } else if (std::strcmp(argument, "--final-only") == 0) {
            options.final_only = true;
        } else if (argument[0] == '-') {
            return usage_error("unknown option", argument);
        } else if (program != nullptr) {
            return usage_error("more than one program named:", argument);
        } else {
            program = argument;
        }
    }
    if (options.every_flip && options.final_only) {
        std::fprintf(stderr, "export_views: --every-flip and --final-only exclude each other\n");
        return ParseOutcome::usage_error;
    }
    if (program == nullptr) {
        std::fprintf(stderr, "export_views: no program named (see export_views --help)\n");
        return ParseOutcome::usage_error;
    }
    if (std::strcmp(program, "all") == 0) {
        options.program = ALL_PROGRAMS;
        return ParseOutcome::run;
    }
    for (std::size_t p = 0; p < WINDOWED_PROGRAMS.size(); ++p) {
        if (WINDOWED_PROGRAMS[p] == program) {
            options.program = static_cast<int>(p);
            return ParseOutcome::run;
        }
    }
    if (std::strcmp(program, "pentagrid_index_table") == 0) {
        return usage_error("no views to export: it is a console program, not a windowed one:", program);
    }
    return usage_error("unknown program", program);
}
