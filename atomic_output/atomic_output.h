// Output files that appear whole or not at all, and never leave a temporary file behind. Shared by
// export_views and multigrid_render: it knows nothing of what goes into a file, and prints nothing;
// a failure leaves its one-line reason ("cannot write PATH: REASON") in the record for the program
// to show with its own name.
//
// Where the folder's file system allows it (Linux O_TMPFILE, with /proc to link it by), a file is
// written without any name and linked in under its final name once complete: an interruption of any
// kind, SIGKILL included, leaves no temporary file. An existing file of that name is removed just
// before the link, so a reader may for that moment find no file (never a partial one), and SIGKILL
// exactly there leaves neither. Elsewhere the file is written under a hidden name ".NAME.XXXXXX" and
// renamed over the final name when complete; only SIGKILL during the writing can strand it.
//
// Around each moment a temporary name appears or goes the termination signals (SIGHUP, SIGINT,
// SIGQUIT, SIGTERM) are held back on the calling thread, so a handler never sees it half done. A
// program may either let protect_output_from_signals handle them (the handler removes every named
// temporary file, then the process ends by the signal as it would have anyway), or keep its own
// handling and discard its files itself; the record-keeping assumes one thread opens and closes files.
#pragma once

#include <climits>
#include <cstdio>

enum class TemporaryKind {
    unnamed,     // O_TMPFILE: no name in the folder until the file is complete
    hidden_name, // ".NAME.XXXXXX" beside the final name, removed on failure and on a signal
};

struct OutputSink; // behind the stream: the descriptor and the first write error

struct OutputFile {
    std::FILE *stream = nullptr;
    OutputSink *sink = nullptr; // while the stream is open
    int descriptor = -1;        // the stream's file (the unnamed kind is linked in through it)
    bool finished = false;      // every byte written (finish_output); not yet named
    TemporaryKind kind = TemporaryKind::unnamed;
    int pending_slot = -1;         // while a hidden temporary file exists: where the handler finds it
    char temporary_path[PATH_MAX]; // hidden_name only
    char final_path[PATH_MAX];
    char error[PATH_MAX + 128]; // after a failure: "cannot write PATH: REASON"
};

// Installs the signal handlers that remove named temporary files. Call once at start-up, before
// anything else touches the signals: a signal ignored then (a background job's SIGINT) stays ignored.
// A program with its own handlers for these signals does not call it.
void protect_output_from_signals();

// Creates a temporary file in folder for the final name file_name (a bare name, never a path), of
// the unnamed kind where the file system supports it. On failure fills file.error, returns false.
bool open_output(const char *folder, const char *file_name, OutputFile &file);

// open_output with the kind chosen by the caller; unnamed fails where it is not supported.
bool open_output_as(TemporaryKind kind, const char *folder, const char *file_name, OutputFile &file);

// open_output for a path as the user gave it ("a.png", "out/a.png", "/tmp/a.png"); messages name
// the path as given.
bool open_output_path(const char *path, OutputFile &file);

// Writes out what the stream still holds and checks that every byte reached the file, without naming
// it: a program writing several files finishes them all before it names any, so a failure (a full
// disk, a file size limit) leaves every existing file as it was. On failure removes the temporary
// file, fills file.error with the first write error's reason ("No space left on device", "File too
// large"), not whatever errno says later, and returns false.
bool finish_output(OutputFile &file);

// Whether a write to the stream has failed so far (any thread may ask; a writer stops its work).
bool output_failed(const OutputFile &file);

// finish_output if not done yet, then closes the stream and gives the file its final name; on any
// failure removes the temporary file, fills file.error and returns false.
bool commit_output(OutputFile &file);

// Closes the stream and removes the temporary file. Safe on a record never opened, or committed or
// discarded before.
void discard_output(OutputFile &file);

// Writes "cannot write PATH: REASON" into file.error.
void set_output_error(OutputFile &file, const char *path, const char *reason);
