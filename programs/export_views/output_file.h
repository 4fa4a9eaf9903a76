// Output files that appear whole or not at all: each is written under a temporary name inside the
// output folder and renamed to its final name only once it is complete and closed. A failure
// removes the temporary file, so no half-written picture is ever left behind.
#pragma once

#include <climits>
#include <cstdio>

struct OutputFile {
    std::FILE *stream;
    char temporary_path[PATH_MAX];
    char final_path[PATH_MAX];
};

// Creates a temporary file in folder for the final name file_name (a bare name, never a path).
// On failure prints one line to standard error and returns false.
bool open_output(const char *folder, const char *file_name, OutputFile &file);

// Closes the stream and renames the file to its final name; on any failure (including an earlier
// write error on the stream) removes the temporary file, prints one line and returns false.
bool commit_output(OutputFile &file);

// Closes the stream and removes the temporary file without a message.
void discard_output(OutputFile &file);

// Prints "export_views: cannot write PATH: REASON" to standard error.
void report_write_failure(const char *path, const char *reason);
