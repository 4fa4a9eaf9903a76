// Runs one windowed program's drawing on the dummy-driver Screen and writes what it shows.
#pragma once

#include "cli.h"

// Creates the output folder when it is missing. One line and false when it cannot be used.
bool prepare_output_folder(const char *folder);

// Opens the display for the program (open_display seeds with the time), applies --seed, runs the
// program's own drawing and writes its views (and, for a tiling program, its SVG and summary).
// False, after one line on standard error, when a file could not be written.
bool export_program(int program, const ExportOptions &options);
