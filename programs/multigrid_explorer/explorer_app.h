// The explorer's window: the header bar, the side panel of controls, the drawing area and the status
// bar, forwarding every event to the toolkit-free model and doing what it answers. Everything here
// runs on GTK's main thread; pictures come from the view worker and are handed over through the main
// loop.
#pragma once

#include "explorer_model.h"
#include "view_worker.h"

#include <adwaita.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

namespace explorer {

constexpr const char *APPLICATION_ID = "org.multigrid.Explorer";
constexpr const char *PROGRAM_TITLE = "Multigrid Explorer";

struct StartOptions {
    tiling::TilingParameters parameters; // the picture options, view fields cleared
    View view;
    int width = 800; // drawing area
    int height = 600;
    bool trace = false; // MULTIGRID_EXPLORER_TRACE: timing and state lines on standard error
    std::string export_name = "tiling.png"; // -o: the export dialog's first name and format
    ExportSettings export_settings;         // --cut, --edge (a physical one), --dpi, --sheet, --gap, --kerf
};

struct Explorer {
    explicit Explorer(const StartOptions &start);

    StartOptions start;
    ExplorerModel model;

    GtkWindow *window = nullptr;
    GtkWidget *area = nullptr;
    GtkLabel *status = nullptr;
    AdwWindowTitle *title = nullptr; // the header bar's
    GtkWindow *shortcuts_window = nullptr;

    // Side panel.
    GtkWidget *panel = nullptr;
    GtkSpinButton *families = nullptr;
    GtkBox *offset_rows = nullptr;
    std::vector<GtkRange *> offset_sliders;
    std::vector<GtkEntry *> offset_entries;
    GtkLabel *offset_sum = nullptr;
    GtkSpinButton *seed = nullptr;
    GtkDropDown *preset = nullptr;
    GtkCheckButton *fill_view = nullptr;
    GtkSpinButton *lines = nullptr;
    GtkDropDown *colour = nullptr;
    GtkDropDown *palette = nullptr;
    GtkCheckButton *stroke = nullptr;
    GtkDropDown *view_mode = nullptr;
    GtkButton *play = nullptr;
    GtkRange *speed = nullptr;
    GtkLabel *legend = nullptr;
    GtkSpinButton *export_width = nullptr; // 0: the area's
    GtkSpinButton *export_height = nullptr;
    GtkDropDown *export_kind = nullptr;
    GtkEntry *export_edge = nullptr;
    GtkEntry *export_dpi = nullptr;
    GtkEntry *export_sheet = nullptr;
    GtkEntry *export_gap = nullptr;
    GtkEntry *export_kerf = nullptr;
    GtkWidget *sheet_rows = nullptr; // shown for pieces only
    GtkLabel *export_problem = nullptr;
    bool updating_controls = false; // set while the panel is being made to show the state

    // The picture on screen and the view it was made for; the area shows it moved and scaled to
    // the current view until the worker delivers the next one.
    std::unique_ptr<ViewPicture> picture;
    cairo_surface_t *image = nullptr;
    View picture_view;            // the view the picture was made for, in the area's (logical) pixels
    int picture_scale = 1;        // device pixels per logical pixel of the picture
    Vec2 pointer = {-1, -1};      // in the area; -1 when outside
    double moved_at = 0;          // input time of the last pan or zoom not yet on screen
    std::uint64_t generation = 0; // of the newest request
    std::uint64_t traced_generation = 0;
    bool frame_pending_trace = false;
    bool opened = false; // the first picture was shown
    double drag_last_x = 0;
    double drag_last_y = 0;
    bool dragged = false;        // the button went down and moved: its release is no click
    bool press_had_focus = true; // the area had the keyboard when the button went down
    double pinch_scale = 1;
    guint walk_tick = 0;
    gint64 walk_last_time = 0;
    std::string shown_status;

    std::unique_ptr<ViewWorker> worker;
    bool closing = false; // the window is gone: finished pictures are dropped
};

// Builds the window for the application and shows it.
void build_window(Explorer &explorer, GtkApplication *application);

// Does what the model asked after an action or an event.
void handle(Explorer &explorer, const Effects &effects);

// Asks the worker for a new picture of the current state; event_time is when the input came.
void request_picture(Explorer &explorer, double event_time);
// Makes the panel, the title and the status bar show the state.
void show_state(Explorer &explorer);
void update_status(Explorer &explorer);
// The window is going: no picture is installed and no widget touched from now on.
void shut_down(Explorer &explorer);

// Starts the frame-clock ticks of a walk that plays.
void start_walk_ticks(Explorer &explorer);

// The drawing area: its draw function and its pointer controllers.
void attach_view_area(Explorer &explorer, GtkWidget *area);
// A finished picture from the worker, on the main thread.
void install_picture(Explorer &explorer, std::unique_ptr<ViewPicture> picture);

double monotonic_seconds();

} // namespace explorer
