// export_views: writes the views of the windowed programs as PNG files and each tiling as SVG and
// JSON, with no display. See print_usage in cli.cpp for the command line.
#include "atomic_output.h"
#include "cli.h"
#include "export_program.h"
#include "report.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    protect_output_from_signals();
    ExportOptions options;
    switch (parse_command_line(argc, argv, options)) {
    case ParseOutcome::help:
        print_usage();
        return standard_output_intact() ? 0 : 1;
    case ParseOutcome::version:
        std::printf("%s\n", EXPORT_VIEWS_VERSION);
        return standard_output_intact() ? 0 : 1;
    case ParseOutcome::usage_error:
        return 2;
    case ParseOutcome::run:
        break;
    }
    if (!prepare_output_folder(options.output_folder)) {
        return 1;
    }
    // The drawing runs on a Screen of SDL's dummy driver, never in a window, whatever the caller set.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (int p = 0; p < static_cast<int>(WINDOWED_PROGRAMS.size()); ++p) {
        if (options.program != ALL_PROGRAMS && options.program != p) {
            continue;
        }
        // A failed report stops the export too; its reason is told here.
        const bool exported = export_program(p, options);
        if (!standard_output_intact() || !exported) {
            return 1;
        }
    }
    return 0;
}
