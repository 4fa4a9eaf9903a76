#include "report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The reason of the first failed write: a later flush of an emptied buffer reports no errno.
int first_failure = 0;

bool flushed()
{
    if (first_failure != 0) {
        return false;
    }
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return true;
    }
    first_failure = errno != 0 ? errno : EIO;
    return false;
}

} // namespace

bool report_file(const char *folder, const char *name)
{
    std::printf("%s/%s\n", folder, name);
    return flushed();
}

bool standard_output_intact()
{
    if (flushed()) {
        return true;
    }
    std::fprintf(stderr, "export_views: cannot write standard output: %s\n", std::strerror(first_failure));
    return false;
}
