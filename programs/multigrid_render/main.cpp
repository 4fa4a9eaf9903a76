// multigrid_render: a picture of any multigrid's rhombus tiling as a PNG, SVG or PDF file, with an
// optional JSON summary. Exit status 0 written, 1 a file could not be written (or --strict on a
// singular grid), 2 a usage error, 130 interrupted by SIGINT, SIGTERM, SIGHUP or SIGQUIT (no file
// left behind).
#include "multigrid_version.h"
#include "tiling_draw.h"
#include "tiling_params.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr const char *VERSION = "multigrid_render " MULTIGRID_VERSION;

std::atomic<bool> interrupted{false};

extern "C" void on_signal(int)
{
    interrupted.store(true);
}

// Every termination signal a user or a session can send stops the work and ends the run through the
// same tidy path (status 130, no file left). A signal ignored when the program starts (the SIGINT and
// SIGQUIT of a background job) stays ignored. SIGXFSZ is ignored: beyond a file size limit a write
// fails with EFBIG and the run reports it like any write error.
void catch_signals()
{
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction current;
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaction(signal_number, &action, nullptr);
        }
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

// Help and version text on standard output; a failed write (a full disk, a closed pipe) is an error.
int print_to_standard_output(const std::string &text)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        const int reason = errno;
        std::fprintf(stderr, "multigrid_render: cannot write standard output: %s\n",
                     reason != 0 ? std::strerror(reason) : "write error");
        return 1;
    }
    return 0;
}

std::string help_footer()
{
    std::string text = "\nPresets (other options override them):\n";
    for (const tiling::PresetInfo &preset : tiling::presets()) {
        text += std::string("  ") + preset.name + ": " + preset.description + "\n";
    }
    text += "Palettes:";
    for (const char *palette : tiling::palettes()) {
        text += std::string(" ") + palette;
    }
    text +=
        "\n\nExamples:\n"
        "  multigrid_render --preset penrose --lines 10 -o penrose.png\n"
        "  multigrid_render --preset penrose --size 7680x4320 --edge 20 -o poster.png\n"
        "  multigrid_render --families 7 --random-offsets 3 --size 1200x800 --colour pair -o seven.svg\n"
        "  multigrid_render --families 5 --offsets 0 --lines 6 --summary singular.json -o singular.pdf\n"
        "  multigrid_render --preset ammann-beenker --lines 8 --cut -o cut.svg\n"
        "  multigrid_render --preset penrose --size 600x400mm --edge 25mm -o panel.pdf\n"
        "  multigrid_render --preset penrose --lines 10 --edge 30mm --cut pieces --sheet 600x400mm --gap 2mm "
        "--kerf 0.15mm -o sheet.svg\n"
        "  multigrid_render --preset penrose --lines 10 --edge 30mm --cut map -o map.pdf\n"
        "\nLimits: --families 3 to 256, --lines 1 to 1000000, picture sides up to 32768 pixels and\n"
        "2^28 pixels in all, rhombi up to " +
        tiling::rhombus_limits_help() +
        ".\n"
        "Exit status: 0 written, 1 a file or standard output could not be written, memory ran out or\n"
        "--strict met a singular grid, 2 usage error, 130 interrupted by SIGINT, SIGTERM, SIGHUP or\n"
        "SIGQUIT (no file is left behind; a failed run leaves existing files as they were).";
    return text;
}

class ProgressBar {
  public:
    explicit ProgressBar(bool shown) : shown_(shown)
    {
    }
    void show(double fraction)
    {
        int percent = static_cast<int>(fraction * 100);
        if (!shown_ || percent == last_percent_) {
            return;
        }
        last_percent_ = percent;
        char bar[41];
        int filled = percent * 40 / 100;
        for (int i = 0; i < 40; ++i) {
            bar[i] = i < filled ? '#' : '.';
        }
        bar[40] = '\0';
        std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
        std::fflush(stderr);
    }
    void finish()
    {
        if (shown_ && last_percent_ >= 0) {
            std::fprintf(stderr, "\r%60s\r", "");
        }
    }

  private:
    bool shown_;
    int last_percent_ = -1;
};

} // namespace

int main(int argc, char **argv)
{
    // First of all, so that a signal at any moment ends the run through the same tidy path.
    catch_signals();
#ifdef __GLIBC__
    // Each thread's heap grows by what it lacks, a page or so at a time: binning a poster's rhombi
    // made some 4,000 mprotect calls, each taking the memory map's lock from every thread's page
    // faults, and tripled the binning's time. Grown 4 MiB ahead, it takes about 200.
    mallopt(M_TOP_PAD, 4 << 20);
#endif
    CLI::App app{"Draws the rhombus tiling dual to a multigrid of N families of parallel lines: a complete\n"
                 "patch (--lines L) or a picture wholly covered by the tiling (--size WxH).",
                 "multigrid_render"};
    app.footer(help_footer());
    app.set_version_flag("--version", VERSION);
    tiling::TilingParameters parameters;
    tiling::add_picture_options(app, parameters);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        return print_to_standard_output(app.help());
    } catch (const CLI::CallForVersion &) {
        return print_to_standard_output(std::string(VERSION) + "\n");
    } catch (const CLI::ParseError &error) {
        std::string message = error.what();
        for (char &c : message) {
            c = c == '\n' ? ' ' : c;
        }
        std::fprintf(stderr, "multigrid_render: %s\n", message.c_str());
        return 2;
    }
    std::string message = tiling::finish_request(app, parameters);
    if (!message.empty()) {
        std::fprintf(stderr, "multigrid_render: %s\n", message.c_str());
        return 2;
    }
    if (interrupted.load()) {
        std::fprintf(stderr, "multigrid_render: interrupted\n");
        return 130;
    }
    bool shown = isatty(STDERR_FILENO) != 0 && !parameters.quiet;
    ProgressBar bar(shown);
    tiling::DrawOptions options;
    options.threads = parameters.threads;
    options.cancel = &interrupted;
    if (shown) {
        options.progress = [&bar](double fraction) { bar.show(fraction); };
    }
    tiling::RenderResult result;
    try {
        result = tiling::write_picture(parameters, options);
    } catch (const std::bad_alloc &) {
        // write_picture has taken back its files; what is left could not even say what it needed.
        bar.finish();
        std::fprintf(stderr, "multigrid_render: out of memory\n");
        return 1;
    }
    bar.finish();
    if (result.status != 0) {
        std::fprintf(stderr, "multigrid_render: %s\n", result.message.c_str());
        if (result.status == 1 && parameters.strict) {
            for (const tiling::SingularPoint &point : result.singular_points) {
                std::string lines;
                for (const tiling::SingularLine &line : point.lines) {
                    lines += " " + std::to_string(line.family) + ":" + std::to_string(line.line);
                }
                std::fprintf(stderr, "  singular point at (%.9g, %.9g), lines (family:line)%s\n",
                             point.position.x, point.position.y, lines.c_str());
            }
        }
        return result.status;
    }
    if (!result.removed.empty()) {
        // The removed sheets are consecutive: the first and the last name them all.
        const std::vector<std::string> &removed = result.removed;
        std::size_t written = result.files.size() - (parameters.summary.empty() ? 0 : 1);
        std::string which = removed.size() == 1 ? removed[0] + ", a sheet"
                                                : removed.front() + " to " + removed.back() + ", " +
                                                      std::to_string(removed.size()) + " sheets";
        std::fprintf(stderr, "multigrid_render: removed %s of an earlier run beyond the %zu written\n",
                     which.c_str(), written);
    }
    return 0;
}
