// multigrid_explorer: a window in which the multigrid's families, offsets, patch and colours are
// changed by hand and the tiling follows at once.
#include "explorer_app.h"
#include "picture_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int DEFAULT_WIDTH = 800;
constexpr int DEFAULT_HEIGHT = 600;

void on_activate(GtkApplication *application, gpointer data)
{
    explorer::build_window(*static_cast<explorer::Explorer *>(data), application);
}

} // namespace

int main(int argc, char **argv)
{
    tiling::TilingParameters parameters;
    const explorer::ParseOutcome parsed = explorer::parse_command_line(argc, argv, parameters);
    if (parsed.status >= 0) {
        std::FILE *stream = parsed.to_standard_output ? stdout : stderr;
        errno = 0;
        // Help or version text that cannot be written (a full disk, a closed pipe) is an error.
        if ((std::fputs(parsed.message.c_str(), stream) < 0 || std::fflush(stream) != 0) &&
            stream == stdout) {
            const int reason = errno;
            std::fprintf(stderr, "multigrid_explorer: cannot write standard output: %s\n",
                         reason != 0 ? std::strerror(reason) : "write error");
            return 1;
        }
        return parsed.status;
    }
    if (!gtk_init_check()) {
        const char *display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            std::fprintf(stderr, "multigrid_explorer: cannot open the display: DISPLAY is not set\n");
        } else {
            std::fprintf(stderr,
                         "multigrid_explorer: cannot open the display: \"%s\" refused the connection\n",
                         display);
        }
        return 1;
    }

    explorer::StartOptions start;
    start.parameters = explorer::picture_options(parameters);
    start.export_name = parameters.output;
    start.export_settings = explorer::export_settings_of(parameters);
    start.width = parameters.width > 0 ? parameters.width : DEFAULT_WIDTH;
    start.height = parameters.height > 0 ? parameters.height : DEFAULT_HEIGHT;
    start.view = {
        .scale = parameters.edge, .centre = parameters.centre, .rotate_degrees = parameters.rotate_degrees};
    const char *trace = std::getenv("MULTIGRID_EXPLORER_TRACE");
    start.trace = trace != nullptr && *trace != '\0' && *trace != '0';

    explorer::Explorer explorer(start);
    GtkApplication *application =
        GTK_APPLICATION(adw_application_new(explorer::APPLICATION_ID, G_APPLICATION_NON_UNIQUE));
    // The X11 window class, as the desktop entry's StartupWMClass names it.
    g_set_prgname(explorer::APPLICATION_ID);
    g_signal_connect(application, "activate", G_CALLBACK(on_activate), &explorer);
    // The options were parsed above; GApplication sees only the program name.
    const int status = g_application_run(G_APPLICATION(application), 1, argv);
    // The window's end stopped the worker (shut_down); what it finished meanwhile is dropped here.
    explorer::shut_down(explorer);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (explorer.image != nullptr) {
        cairo_surface_destroy(explorer.image);
    }
    g_object_unref(application);
    return status;
}
