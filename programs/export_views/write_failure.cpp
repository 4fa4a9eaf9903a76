/*
 * Formats failure messages as single lines on standard error, under one common prefix.
 */
#include "write_failure.h"

void report_write_failure(const char *path, const char *reason)
{
    std::fprintf(stderr, "export_views: cannot write %s: %s\n", path, reason);
}

void report_output_failure(const OutputFile &file)
{
    std::fprintf(stderr, "export_views: %s\n", file.error);
}
