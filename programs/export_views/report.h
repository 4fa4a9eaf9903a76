// Standard output lists each file as soon as it is complete, so a script or a person watching a long
// export sees its progress; losing that list is a failure like a file that cannot be written.
#pragma once

// Prints folder/name as one line and flushes it; false once standard output has failed.
bool report_file(const char *folder, const char *name);

// True when everything printed so far has reached standard output; otherwise prints the first
// failure's reason on standard error.
bool standard_output_intact();
