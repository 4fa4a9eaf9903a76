/*
 * Turns the command line into ExportOptions and a ParseOutcome, and holds the help text.
 * parse_command_line lets CLI11 sort the arguments into local variables, then checks these in a
 * fixed order and copies them to options, so the first check that fails decides the message. Help
 * and version are returned as outcomes rather than printed during parsing, which leaves the
 * printing to the caller. Usage errors are reported on standard error before the outcome is
 * returned.
 */
#include "cli.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The --out value, which options.output_folder points into for the rest of the run.
std::string output_folder;

// Returns the outcome as well as printing, so that a failed check can report and leave in one
// return statement.
ParseOutcome usage_error(const char *what, const char *argument)
{
    std::fprintf(stderr, "export_views: %s '%s' (see export_views --help)\n", what, argument);
    return ParseOutcome::usage_error;
}

// A whole number from 0 to UINT_MAX in decimal digits only: no sign, no spaces, no suffix.
bool parse_seed(const char *text, unsigned &seed)
{
    // The empty text needs its own test, because its span and its length are both 0 and would
    // agree. For "12a" the span is 2 and the length 3, so it is refused; "007" passes and gives 7.
    if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) {
        return false;
    }
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // make a good seed fail.
    errno = 0;
    const unsigned long long value = std::strtoull(text, nullptr, 10);
    // Two limits are needed: ERANGE catches what overflows unsigned long long, and the comparison
    // catches values that fit there but not in unsigned, such as 4294967296 where unsigned has 32
    // bits.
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
        // A string_view need not end in a null character, so the length is passed as the
        // precision, which printf takes as an int.
        std::printf("  %.*s\n", static_cast<int>(name.size()), name.data());
    }
    // This text is a format string, so a percent sign meant for the reader is doubled: +%%s is
    // printed as +%s.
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
        "  --version      the version\n"
        "\n"
        "Each file written is named on standard output, one path a line; errors go to standard error.\n"
        "Exit status: 0 success, 1 a file or standard output could not be written, 2 usage error.\n"
        "\n"
        "Examples:\n"
        "  export_views --seed 1 --out pictures tetragrid_tiling\n"
        "  export_views --seed \"$(date +%%s)\" --out pictures all\n"
        "  export_views --seed 1 --final-only --out docs/gallery all\n");
}

// options is complete only when the outcome is run; after a usage error it may hold some of the
// arguments and defaults for the rest. A second call overwrites the string that output_folder of
// an earlier result points into.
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
    CLI::App app{"export_views"};
    // CLI11's own help flag has to be removed before -h and --help are added again below, since
    // the names would clash.
    app.set_help_flag(); // the help is print_usage's text, asked for by the flag below
    // Unknown options are collected rather than thrown, to be reported in this tool's words.
    app.allow_extras();
    bool help = false;
    bool every_flip = false;
    bool final_only = false;
    // The seed is taken as text so that parse_seed, not CLI11's number conversion, decides what
    // counts as a number.
    std::string seed_text;
    // A list, although one name is allowed: with a single string a second name would end up among
    // the leftovers and be reported as an unknown option.
    std::vector<std::string> programs;
    bool version = false;
    CLI::Option *help_flag = app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    CLI::Option *seed_option =
        app.add_option("--seed", seed_text)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    CLI::Option *out_option =
        app.add_option("--out", output_folder)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--every-flip", every_flip);
    app.add_flag("--final-only", final_only);
    app.add_option("program", programs);
    try {
        // ArgumentMismatch derives from ParseError, so its handler has to come first or it would
        // never be reached.
        app.parse(argc, argv);
    } catch (const CLI::ArgumentMismatch &) {
        // An option takes the next argument as its value whatever it looks like, so a value can be
        // missing only after the last argument.
        if (help_flag->count() > 0) {
            // The throw comes before CLI11 fills the bound variables, so help may still be false
            // here; the option's count already includes a flag read earlier on the line.
            return ParseOutcome::help;
        }
        const char *last = argv[argc - 1];
        return usage_error(
            std::strcmp(last, "--out") == 0 ? "missing output folder after" : "missing value after", last);
    } catch (const CLI::ParseError &error) {
        std::fprintf(stderr, "export_views: %s (see export_views --help)\n", error.what());
        return ParseOutcome::usage_error;
    }
    // Help and version are answered before the remaining checks, so --help together with an
    // unknown option still shows the help; with both flags, help wins.
    if (help) {
        return ParseOutcome::help;
    }
    if (version) {
        return ParseOutcome::version;
    }
    // CLI11 keeps the separator "--" itself among the leftovers, so it is skipped here and "--
    // all" still names a program.
    for (const std::string &extra : app.remaining()) {
        if (extra != "--") {
            return usage_error("unknown option", extra.c_str());
        }
    }
    if (seed_option->count() > 0) {
        if (!parse_seed(seed_text.c_str(), options.seed)) {
            return usage_error("bad seed (a whole number from 0 to 4294967295 expected):", seed_text.c_str());
        }
        // A separate flag is needed because 0 is a valid seed and also the default value of seed.
        options.seed_given = true;
    }
    if (out_option->count() > 0) {
        if (output_folder.empty()) {
            return usage_error("missing output folder after", "--out");
        }
        options.output_folder = output_folder.c_str();
    }
    if (programs.size() > 1) {
        return usage_error("more than one program named:", programs[1].c_str());
    }
    options.every_flip = every_flip;
    options.final_only = final_only;
    if (every_flip && final_only) {
        std::fprintf(stderr, "export_views: --every-flip and --final-only exclude each other\n");
        return ParseOutcome::usage_error;
    }
    if (programs.empty()) {
        std::fprintf(stderr, "export_views: no program named (see export_views --help)\n");
        return ParseOutcome::usage_error;
    }
    const std::string &program = programs[0];
    if (program == "all") {
        options.program = ALL_PROGRAMS;
        return ParseOutcome::run;
    }
    // The program is passed on as its position in WINDOWED_PROGRAMS, so reordering that list
    // changes the numbers. Names must match exactly, upper and lower case included.
    for (std::size_t p = 0; p < WINDOWED_PROGRAMS.size(); ++p) {
        if (WINDOWED_PROGRAMS[p] == program) {
            options.program = static_cast<int>(p);
            return ParseOutcome::run;
        }
    }
    // This name is known but not in the windowed list, so it gets a message that says why it is
    // refused instead of "unknown program".
    if (program == "pentagrid_index_table") {
        return usage_error("no views to export: it is a console program, not a windowed one:",
                           program.c_str());
    }
    return usage_error("unknown program", program.c_str());
}
