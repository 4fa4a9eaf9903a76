// export_views's one-line messages for files it could not write.
#pragma once

#include "atomic_output.h"

// Prints "export_views: cannot write PATH: REASON" to standard error.
void report_write_failure(const char *path, const char *reason);

// Prints why file could not be opened or committed, as "export_views: cannot write PATH: REASON".
void report_output_failure(const OutputFile &file);
