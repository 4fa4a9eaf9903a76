#include "atomic_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int CLEANUP_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int CLEANUP_SIGNAL_COUNT = sizeof CLEANUP_SIGNALS / sizeof CLEANUP_SIGNALS[0];

// Which of CLEANUP_SIGNALS were not ignored at start-up, and so are handled here; nothing is touched
// before protect_output_from_signals (a test or a program with its own handlers keeps its signals).
bool protecting = false;
bool handled[CLEANUP_SIGNAL_COUNT];

// The named temporary files that exist right now (a picture and its summary may be open together).
// Each slot is filled or emptied with the signals held, so the handler never sees one half-updated.
constexpr int PENDING_SLOTS = 8;
char pending_temporary[PENDING_SLOTS][PATH_MAX];
volatile std::sig_atomic_t temporary_pending[PENDING_SLOTS] = {};

void remove_temporaries_and_end(int signal_number)
{
    for (int slot = 0; slot < PENDING_SLOTS; ++slot) {
        if (temporary_pending[slot] != 0) {
            unlink(pending_temporary[slot]);
        }
    }
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal_number, &standard, nullptr);
    // The signal is blocked while its handler runs: raised now, it ends the process on the unblock.
    raise(signal_number);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
}

sigset_t cleanup_signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : CLEANUP_SIGNALS) {
        sigaddset(&set, signal_number);
    }
    return set;
}

// Opening a display may reset SIGINT and SIGTERM to their defaults; each new file puts back what
// was meant to be: the handler, or SIG_IGN for a signal ignored at start-up.
void ensure_handlers()
{
    if (!protecting) {
        return;
    }
    for (int i = 0; i < CLEANUP_SIGNAL_COUNT; ++i) {
        struct sigaction meant = {};
        meant.sa_handler = handled[i] ? remove_temporaries_and_end : SIG_IGN;
        meant.sa_mask = cleanup_signal_set();
        struct sigaction current;
        if (sigaction(CLEANUP_SIGNALS[i], nullptr, &current) == 0 && current.sa_handler != meant.sa_handler) {
            sigaction(CLEANUP_SIGNALS[i], &meant, nullptr);
        }
    }
}

// Holds the termination signals back on this thread for its lifetime.
class SignalsHeld {
  public:
    SignalsHeld()
    {
        const sigset_t set = cleanup_signal_set();
        pthread_sigmask(SIG_BLOCK, &set, &previous);
    }
    ~SignalsHeld()
    {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

  private:
    sigset_t previous;
};

} // namespace

// The stream writes through here so that the first failed write's reason is kept: by the time a
// program looks, errno belongs to something else (or to another thread, the one that wrote).
struct OutputSink {
    int descriptor;
    std::atomic<int> first_error{0};
};

namespace {

ssize_t sink_write(void *cookie, const char *data, size_t size)
{
    auto *sink = static_cast<OutputSink *>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t written = write(sink->descriptor, data + done, size - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            const int reason = written < 0 ? errno : EIO;
            int none = 0;
            sink->first_error.compare_exchange_strong(none, reason);
            errno = reason;
            // Fewer bytes than asked marks the stream failed; glibc takes -1 for a count.
            return static_cast<ssize_t>(done);
        }
        done += static_cast<size_t>(written);
    }
    return static_cast<ssize_t>(size);
}

int sink_close(void *cookie)
{
    auto *sink = static_cast<OutputSink *>(cookie);
    const int status = close(sink->descriptor);
    delete sink;
    return status;
}

// A stream over descriptor (which it then owns); on failure the descriptor is closed.
bool attach_stream(int descriptor, OutputFile &file)
{
    auto *sink = new (std::nothrow) OutputSink{descriptor};
    cookie_io_functions_t functions = {};
    functions.write = sink_write;
    functions.close = sink_close;
    file.stream = sink == nullptr ? nullptr : fopencookie(sink, "wb", functions);
    if (file.stream == nullptr) {
        const int reason = sink == nullptr ? ENOMEM : errno;
        delete sink;
        close(descriptor);
        errno = reason;
        return false;
    }
    file.sink = sink;
    file.descriptor = descriptor;
    return true;
}

// Files are created by mkstemp with mode 0600; the finished file gets the mode any other new file
// of the user would get.
mode_t creation_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Removes the hidden temporary file and forgets it; signals must be held.
void remove_hidden_temporary(OutputFile &file)
{
    if (file.pending_slot < 0) {
        return;
    }
    unlink(file.temporary_path);
    temporary_pending[file.pending_slot] = 0;
    file.pending_slot = -1;
}

bool open_unnamed(const char *folder, OutputFile &file)
{
    // Linking the file in goes through /proc/self/fd: without it the file could never get a name.
    if (access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return false;
    }
    const int descriptor = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return false;
    }
    return attach_stream(descriptor, file);
}

bool open_hidden(OutputFile &file)
{
    const SignalsHeld held;
    int slot = 0;
    while (slot < PENDING_SLOTS && temporary_pending[slot] != 0) {
        ++slot;
    }
    if (slot == PENDING_SLOTS) {
        errno = EMFILE;
        return false;
    }
    const int descriptor = mkstemp(file.temporary_path);
    if (descriptor < 0) {
        return false;
    }
    std::memcpy(pending_temporary[slot], file.temporary_path, sizeof pending_temporary[slot]);
    temporary_pending[slot] = 1;
    file.pending_slot = slot;
    fchmod(descriptor, creation_mode());
    if (!attach_stream(descriptor, file)) {
        const int reason = errno;
        remove_hidden_temporary(file);
        errno = reason;
        return false;
    }
    return true;
}

// Gives the complete unnamed file behind descriptor its final name. An existing file of that name
// is removed just before: a hidden name to rename from would be a temporary file SIGKILL could
// strand. Signals must be held.
bool link_unnamed(int descriptor, OutputFile &file)
{
    char descriptor_path[64];
    std::snprintf(descriptor_path, sizeof descriptor_path, "/proc/self/fd/%d", descriptor);
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (linkat(AT_FDCWD, descriptor_path, AT_FDCWD, file.final_path, AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST || (unlink(file.final_path) != 0 && errno != ENOENT)) {
            return false;
        }
    }
    return false;
}

// Opens the temporary file once the paths are in the record: unnamed in folder, or hidden.
bool open_prepared(TemporaryKind kind, const char *folder, OutputFile &file)
{
    ensure_handlers();
    if (kind == TemporaryKind::unnamed) {
        // Not every file system has unnamed files: the caller falls back, so no message here.
        if (open_unnamed(folder, file)) {
            return true;
        }
        set_output_error(file, file.final_path, std::strerror(errno));
        return false;
    }
    if (!open_hidden(file)) {
        set_output_error(file, file.final_path, std::strerror(errno));
        return false;
    }
    return true;
}

void start_record(TemporaryKind kind, OutputFile &file)
{
    file.stream = nullptr;
    file.sink = nullptr;
    file.descriptor = -1;
    file.finished = false;
    file.kind = kind;
    file.pending_slot = -1;
    file.error[0] = '\0';
}

} // namespace

void protect_output_from_signals()
{
    for (int i = 0; i < CLEANUP_SIGNAL_COUNT; ++i) {
        struct sigaction current;
        handled[i] = sigaction(CLEANUP_SIGNALS[i], nullptr, &current) == 0 && current.sa_handler != SIG_IGN;
    }
    protecting = true;
    ensure_handlers();
}

void set_output_error(OutputFile &file, const char *path, const char *reason)
{
    std::snprintf(file.error, sizeof file.error, "cannot write %s: %s", path, reason);
}

bool open_output(const char *folder, const char *file_name, OutputFile &file)
{
    if (open_output_as(TemporaryKind::unnamed, folder, file_name, file)) {
        return true;
    }
    return open_output_as(TemporaryKind::hidden_name, folder, file_name, file);
}

bool open_output_as(TemporaryKind kind, const char *folder, const char *file_name, OutputFile &file)
{
    start_record(kind, file);
    const int final_length =
        std::snprintf(file.final_path, sizeof file.final_path, "%s/%s", folder, file_name);
    const int temporary_length =
        std::snprintf(file.temporary_path, sizeof file.temporary_path, "%s/.%s.XXXXXX", folder, file_name);
    if (final_length < 0 || temporary_length < 0 || final_length >= PATH_MAX ||
        temporary_length >= PATH_MAX) {
        set_output_error(file, file_name, "path too long");
        return false;
    }
    return open_prepared(kind, folder, file);
}

bool open_output_path(const char *path, OutputFile &file)
{
    constexpr TemporaryKind KINDS[] = {TemporaryKind::unnamed, TemporaryKind::hidden_name};
    for (const TemporaryKind kind : KINDS) {
        start_record(kind, file);
        // The folder is what comes before the last slash: "." for a bare name, "/" for "/name".
        const char *slash = std::strrchr(path, '/');
        const char *name = slash == nullptr ? path : slash + 1;
        const int folder_length = slash == nullptr ? 0 : static_cast<int>(slash - path);
        char folder[PATH_MAX];
        const int lengths[] = {
            std::snprintf(file.final_path, sizeof file.final_path, "%s", path),
            slash == nullptr ? std::snprintf(folder, sizeof folder, ".")
            : slash == path  ? std::snprintf(folder, sizeof folder, "/")
                             : std::snprintf(folder, sizeof folder, "%.*s", folder_length, path),
            std::snprintf(file.temporary_path, sizeof file.temporary_path, "%.*s.%s.XXXXXX",
                          slash == nullptr ? 0 : folder_length + 1, path, name),
        };
        for (const int length : lengths) {
            if (length < 0 || length >= PATH_MAX) {
                set_output_error(file, path, "path too long");
                return false;
            }
        }
        if (open_prepared(kind, folder, file)) {
            return true;
        }
    }
    return false;
}

bool output_failed(const OutputFile &file)
{
    return file.sink != nullptr && file.sink->first_error.load() != 0;
}

bool finish_output(OutputFile &file)
{
    if (file.stream == nullptr) {
        set_output_error(file, file.final_path, "not open");
        return false;
    }
    if (file.finished) {
        return true;
    }
    // A write error may have happened long before: ferror keeps it, the sink its reason; a failed
    // final flush (a full disk) shows up in fflush.
    if (std::fflush(file.stream) != 0 || std::ferror(file.stream) != 0) {
        const int reason = file.sink->first_error.load();
        set_output_error(file, file.final_path, reason != 0 ? std::strerror(reason) : "write error");
        discard_output(file);
        return false;
    }
    file.finished = true;
    return true;
}

bool commit_output(OutputFile &file)
{
    if (!finish_output(file)) {
        return false;
    }
    // The descriptor stays open until the file has its name: an unnamed file is linked in through it.
    const SignalsHeld held;
    const bool named = file.kind == TemporaryKind::unnamed
                           ? link_unnamed(file.descriptor, file)
                           : std::rename(file.temporary_path, file.final_path) == 0;
    const int saved_errno = errno;
    if (file.kind == TemporaryKind::hidden_name) {
        if (named) {
            // Renamed: the temporary name is gone, and must not be removed again.
            temporary_pending[file.pending_slot] = 0;
            file.pending_slot = -1;
        } else {
            remove_hidden_temporary(file);
        }
    }
    std::fclose(file.stream);
    file.stream = nullptr;
    file.sink = nullptr;
    file.descriptor = -1;
    file.finished = false;
    if (!named) {
        set_output_error(file, file.final_path, std::strerror(saved_errno));
        return false;
    }
    return true;
}

void discard_output(OutputFile &file)
{
    const SignalsHeld held;
    if (file.stream != nullptr) {
        std::fclose(file.stream);
        file.stream = nullptr;
    }
    file.sink = nullptr;
    file.descriptor = -1;
    file.finished = false;
    remove_hidden_temporary(file);
}
