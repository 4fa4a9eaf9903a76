// The explorer's window: the side panel of controls, the drawing area and the status bar, wired to
// the toolkit-free state. Everything here runs on GTK's main thread; pictures come from the view
// worker and are handed over through the main loop.
#pragma once

#include "explorer_state.h"
#include "grid_overlay.h"
#include "view_worker.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

namespace explorer {

enum class ViewMode { tiling, grid, crossings, overlay, side_by_side };

struct StartOptions {
    tiling::TilingParameters parameters; // the picture options, view fields cleared
    View view;
    int width = 800; // drawing area
    int height = 600;
    bool trace = false; // MULTIGRID_EXPLORER_TRACE: timing and state lines on standard error
};

struct Explorer {
    explicit Explorer(const StartOptions &start);

    StartOptions start;
    ParameterHistory history;
    View view;
    ViewMode mode = ViewMode::tiling;
    Selection hover;
    Selection selected;
    ConstructionWalk walk;
    double walk_speed = 20; // rhombi per second
    std::uint64_t random_seed = 1;

    GtkApplication *application = nullptr;
    GtkWindow *window = nullptr;
    GtkWidget *area = nullptr;
    GtkLabel *status = nullptr;
    std::string status_note; // a message shown until the next change

    // Side panel.
    GtkSpinButton *families = nullptr;
    GtkBox *offset_rows = nullptr;
    std::vector<GtkRange *> offset_sliders;
    std::vector<GtkSpinButton *> offset_entries;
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
    bool updating_controls = false; // set while the panel is being made to show the state

    // The picture on screen and the view it was made for; the area shows it moved and scaled to
    // the current view until the worker delivers the next one.
    std::unique_ptr<ViewPicture> picture;
    cairo_surface_t *image = nullptr;
    View picture_view;                   // the view the picture was made for
    std::vector<int> construction;       // the walk's order of picture->rhombi
    std::vector<int> hover_ribbon;       // rhombi of the hovered line's ribbon
    std::vector<int> selected_ribbon;    // rhombi of the selected line's ribbon
    Vec2 pointer = {-1, -1};             // last pointer position in the area
    double moved_at = 0;                 // input time of the last pan or zoom not yet on screen
    std::vector<LineSegment> grid_lines; // for the current view
    std::uint64_t generation = 0;        // of the newest request
    std::uint64_t traced_generation = 0;
    bool frame_pending_trace = false;
    double drag_last_x = 0;
    double drag_last_y = 0;
    bool dragged = false; // the button went down and moved: its release is no click
    double pinch_scale = 1;
    guint walk_tick = 0;
    gint64 walk_last_time = 0;

    std::unique_ptr<ViewWorker> worker;
    bool closing = false; // the window is gone: finished pictures are dropped
};

// Builds the window for the application and shows it.
void build_window(Explorer &explorer, GtkApplication *application);

// The picture's parameters as the current state and view say (what export and the command line use).
tiling::TilingParameters current_view_parameters(const Explorer &explorer);
// The width of the part of the area that shows the tiling (half of it side by side).
int tiling_width(const Explorer &explorer);

// Asks the worker for a new picture of the current state; event_time is when the input came.
void request_picture(Explorer &explorer, double event_time);
// Makes the panel, the title and the status bar show the state.
void show_state(Explorer &explorer);
void update_status(Explorer &explorer);
// A parameter edit from any control or shortcut: recorded for undo, then drawn.
void change_parameters(Explorer &explorer, const tiling::TilingParameters &next,
                       const std::string &merge_key = "");

// The drawing area: its draw function and its pointer controllers.
void attach_view_area(Explorer &explorer, GtkWidget *area);
// The construction walk's order for the picture on screen, worked out when first needed.
void ensure_construction(Explorer &explorer);
// A finished picture from the worker, on the main thread.
void install_picture(Explorer &explorer, std::unique_ptr<ViewPicture> picture);

double monotonic_seconds();

} // namespace explorer
