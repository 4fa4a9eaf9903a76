#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Files are created by mkstemp with mode 0600; the finished file gets the mode any other new file
// of the user would get.
mode_t creation_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

void report_write_failure(const char *path, const char *reason)
{
    std::fprintf(stderr, "export_views: cannot write %s: %s\n", path, reason);
}

bool open_output(const char *folder, const char *file_name, OutputFile &file)
{
    file.stream = nullptr;
    const int final_length =
        std::snprintf(file.final_path, sizeof file.final_path, "%s/%s", folder, file_name);
    const int temporary_length =
        std::snprintf(file.temporary_path, sizeof file.temporary_path, "%s/.%s.XXXXXX", folder, file_name);
    if (final_length < 0 || temporary_length < 0 || final_length >= PATH_MAX ||
        temporary_length >= PATH_MAX) {
        report_write_failure(file_name, "path too long");
        return false;
    }
    const int descriptor = mkstemp(file.temporary_path);
    if (descriptor < 0) {
        report_write_failure(file.final_path, std::strerror(errno));
        return false;
    }
    fchmod(descriptor, creation_mode());
    file.stream = fdopen(descriptor, "wb");
    if (file.stream == nullptr) {
        report_write_failure(file.final_path, std::strerror(errno));
        close(descriptor);
        unlink(file.temporary_path);
        return false;
    }
    return true;
}

bool commit_output(OutputFile &file)
{
    // A write error may have happened long before: ferror keeps it, and fclose reports a failed
    // final flush (a full disk shows up here).
    const bool write_failed = std::ferror(file.stream) != 0;
    int saved_errno = errno;
    const bool close_failed = std::fclose(file.stream) != 0;
    if (close_failed) {
        saved_errno = errno;
    }
    file.stream = nullptr;
    if (write_failed || close_failed) {
        unlink(file.temporary_path);
        report_write_failure(file.final_path, saved_errno != 0 ? std::strerror(saved_errno) : "write error");
        return false;
    }
    if (std::rename(file.temporary_path, file.final_path) != 0) {
        saved_errno = errno;
        unlink(file.temporary_path);
        report_write_failure(file.final_path, std::strerror(saved_errno));
        return false;
    }
    return true;
}

void discard_output(OutputFile &file)
{
    if (file.stream != nullptr) {
        std::fclose(file.stream);
        file.stream = nullptr;
    }
    unlink(file.temporary_path);
}
