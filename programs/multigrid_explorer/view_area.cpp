// The drawing area: the worker's picture shown as it is, or moved and scaled to the current view while
// the next one is made; the grid lines, crossings, highlights and singular points drawn over it; and
// the pointer: drag to pan, wheel and pinch to zoom, hover and click to select.
#include "explorer_app.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace explorer {

namespace {

constexpr double LINE_REACH = 5;             // pixels from a grid line that still hover it
constexpr std::size_t MAX_GRID_LINES = 6000; // beyond this, lines would be a grey wash
constexpr double WHEEL_ZOOM = 1.25;          // per wheel notch
constexpr double DRAG_SLOP = 3;              // pixels a click may wander and stay a click

Explorer *of(gpointer data)
{
    return static_cast<Explorer *>(data);
}

bool showing_tiling(ViewMode mode)
{
    return mode == ViewMode::tiling || mode == ViewMode::overlay || mode == ViewMode::side_by_side;
}

bool showing_grid(ViewMode mode)
{
    return mode != ViewMode::tiling;
}

bool showing_crossings(ViewMode mode)
{
    return mode == ViewMode::crossings || mode == ViewMode::side_by_side;
}

// The window-plane map from where the picture was made to where the view is now (both similarities,
// y flipped between plane and window), applied to cairo: picture pixel -> tiling plane under the old
// view -> window pixel under the current one.
void transform_picture(cairo_t *cr, const View &old_view, int old_width, int old_height, const View &now,
                       int width, int height)
{
    const double degrees = std::numbers::pi / 180;
    cairo_translate(cr, width / 2.0, height / 2.0);
    cairo_scale(cr, now.scale, -now.scale);
    cairo_rotate(cr, now.rotate_degrees * degrees);
    cairo_translate(cr, old_view.centre.x - now.centre.x, old_view.centre.y - now.centre.y);
    cairo_rotate(cr, -old_view.rotate_degrees * degrees);
    cairo_scale(cr, 1 / old_view.scale, -1 / old_view.scale);
    cairo_translate(cr, -old_width / 2.0, -old_height / 2.0);
}

bool same_view(const View &a, const View &b)
{
    return a.scale == b.scale && a.centre.x == b.centre.x && a.centre.y == b.centre.y &&
           a.rotate_degrees == b.rotate_degrees;
}

void rhombus_path(cairo_t *cr, const Explorer &explorer, const PlacedRhombus &rhombus, int width, int height)
{
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = tiling_to_window(explorer.view, width, height, rhombus.corners[i]);
        i == 0 ? cairo_move_to(cr, p.x, p.y) : cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
}

Vec2 crossing_in_window(const Explorer &explorer, const PlacedRhombus &rhombus, int width, int height)
{
    const tiling::Multigrid &grid = explorer.picture->grid;
    const Vec2 x = grid_crossing(grid, rhombus.family_r, rhombus.line_r, rhombus.family_s, rhombus.line_s);
    return tiling_to_window(explorer.view, width, height, grid_to_tiling_plane(grid_map(grid), x));
}

void draw_tiling(Explorer &explorer, cairo_t *cr, int width, int height)
{
    if (explorer.image == nullptr) {
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    if (!explorer.walk.finished()) {
        // The walk shows the picture's own pixels, only where the rhombi laid so far are.
        const std::size_t laid = std::min(explorer.walk.step(), explorer.construction.size());
        for (std::size_t i = 0; i < laid; ++i) {
            rhombus_path(cr, explorer,
                         explorer.picture->rhombi[static_cast<std::size_t>(explorer.construction[i])], width,
                         height);
        }
        cairo_clip(cr);
    }
    if (!same_view(explorer.picture_view, explorer.view) || explorer.picture->width != width ||
        explorer.picture->height != height) {
        transform_picture(cr, explorer.picture_view, explorer.picture->width, explorer.picture->height,
                          explorer.view, width, height);
    }
    cairo_set_source_surface(cr, explorer.image, 0, 0);
    // Moved pictures are a preview until the next one comes; exact placement shows pixels as they are.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
    cairo_paint(cr);
    cairo_restore(cr);
}

void draw_grid(Explorer &explorer, cairo_t *cr, int width, int height)
{
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0.1, 0.2, 0.6, 0.55);
    for (const LineSegment &line : explorer.grid_lines) {
        cairo_move_to(cr, line.from.x, line.from.y);
        cairo_line_to(cr, line.to.x, line.to.y);
    }
    cairo_stroke(cr);
    if (showing_crossings(explorer.mode) && explorer.picture != nullptr) {
        cairo_set_source_rgb(cr, 0.1, 0.2, 0.6);
        for (const PlacedRhombus &rhombus : explorer.picture->rhombi) {
            const Vec2 p = crossing_in_window(explorer, rhombus, width, height);
            if (p.x >= -2 && p.y >= -2 && p.x <= width + 2 && p.y <= height + 2) {
                cairo_rectangle(cr, p.x - 1.5, p.y - 1.5, 3, 3);
            }
        }
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void draw_line_of(cairo_t *cr, const Explorer &explorer, int family, std::int64_t line)
{
    for (const LineSegment &segment : explorer.grid_lines) {
        if (segment.family == family && segment.line == line) {
            cairo_move_to(cr, segment.from.x, segment.from.y);
            cairo_line_to(cr, segment.to.x, segment.to.y);
        }
    }
}

// Highlights in the grid's half of the window: clipped to it, drawn two pixels wide; the caller
// strokes and restores.
void begin_grid_highlight(cairo_t *cr, double grid_x, int width, int height)
{
    cairo_save(cr);
    cairo_translate(cr, grid_x, 0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    cairo_set_line_width(cr, 2);
}

void draw_selection(Explorer &explorer, cairo_t *cr, const Selection &selection,
                    const std::vector<int> &ribbon_rhombi, double red, double green, double blue, int width,
                    int height, double tiling_x)
{
    if (explorer.picture == nullptr || selection.kind == Selection::Kind::none) {
        return;
    }
    const std::vector<PlacedRhombus> &rhombi = explorer.picture->rhombi;
    cairo_save(cr);
    cairo_set_source_rgb(cr, red, green, blue);
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const bool grid_shown = showing_grid(explorer.mode);
    const double grid_x = explorer.mode == ViewMode::side_by_side ? 0 : tiling_x;
    const int index = find_rhombus(rhombi, selection);
    if (index >= 0) {
        const PlacedRhombus &rhombus = rhombi[static_cast<std::size_t>(index)];
        if (showing_tiling(explorer.mode)) {
            cairo_save(cr);
            cairo_translate(cr, tiling_x, 0);
            rhombus_path(cr, explorer, rhombus, width, height);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        // The two lines and the crossing that made it, where the grid is drawn.
        if (grid_shown) {
            begin_grid_highlight(cr, grid_x, width, height);
            draw_line_of(cr, explorer, rhombus.family_r, rhombus.line_r);
            draw_line_of(cr, explorer, rhombus.family_s, rhombus.line_s);
            cairo_stroke(cr);
            const Vec2 p = crossing_in_window(explorer, rhombus, width, height);
            cairo_arc(cr, p.x, p.y, 4, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
            cairo_restore(cr);
        }
    } else if (selection.kind == Selection::Kind::ribbon) {
        if (showing_tiling(explorer.mode)) {
            cairo_save(cr);
            cairo_translate(cr, tiling_x, 0);
            for (int member : ribbon_rhombi) {
                rhombus_path(cr, explorer, rhombi[static_cast<std::size_t>(member)], width, height);
            }
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        if (grid_shown) {
            begin_grid_highlight(cr, grid_x, width, height);
            draw_line_of(cr, explorer, selection.family, selection.line);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
    }
    cairo_restore(cr);
}

void draw_singular_points(Explorer &explorer, cairo_t *cr, int width, int height, double tiling_x)
{
    if (explorer.picture == nullptr) {
        return;
    }
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0.85, 0, 0);
    cairo_set_line_width(cr, 2);
    const GridMap map = grid_map(explorer.picture->grid);
    for (const tiling::SingularPoint &point : explorer.picture->singular_points) {
        if (showing_tiling(explorer.mode)) {
            const Vec2 p = tiling_to_window(explorer.view, width, height, point.tiling_position);
            cairo_new_sub_path(cr);
            cairo_arc(cr, p.x + tiling_x, p.y, 6, 0, 2 * std::numbers::pi);
        }
        if (showing_grid(explorer.mode) && explorer.mode != ViewMode::overlay) {
            const Vec2 p =
                tiling_to_window(explorer.view, width, height, grid_to_tiling_plane(map, point.position));
            cairo_new_sub_path(cr);
            cairo_arc(cr, p.x, p.y, 6, 0, 2 * std::numbers::pi);
        }
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

void draw(GtkDrawingArea *, cairo_t *cr, int width, int height, gpointer data)
{
    Explorer &explorer = *of(data);
    const int part = explorer.mode == ViewMode::side_by_side ? width / 2 : width;
    const double tiling_x = explorer.mode == ViewMode::side_by_side ? width - part : 0;
    const tiling::Rgb background = explorer.history.current().style.background;
    cairo_set_source_rgb(cr, background.red, background.green, background.blue);
    cairo_paint(cr);
    if (showing_tiling(explorer.mode)) {
        cairo_save(cr);
        cairo_translate(cr, tiling_x, 0);
        draw_tiling(explorer, cr, part, height);
        cairo_restore(cr);
    }
    if (showing_grid(explorer.mode)) {
        if (explorer.picture != nullptr) {
            const std::int64_t lines = explorer.picture->parameters.lines;
            // A complete patch has only its own lines: -(L / 2) onwards, as tiling::complete_patch makes it.
            const LineRange range = lines > 0 ? LineRange{-(lines / 2), lines} : LineRange{};
            explorer.grid_lines = visible_grid_lines(explorer.picture->grid, explorer.view, part, height,
                                                     MAX_GRID_LINES, range);
        }
        draw_grid(explorer, cr, part, height);
    }
    draw_singular_points(explorer, cr, part, height, tiling_x);
    draw_selection(explorer, cr, explorer.selected, explorer.selected_ribbon, 0.9, 0.1, 0.1, part, height,
                   tiling_x);
    draw_selection(explorer, cr, explorer.hover, explorer.hover_ribbon, 1.0, 0.6, 0.0, part, height,
                   tiling_x);
    if (explorer.mode == ViewMode::side_by_side) {
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_rectangle(cr, part, 0, 1, height);
        cairo_fill(cr);
    }
}

// What lies under a window point of the area.
Selection pick(Explorer &explorer, Vec2 pixel)
{
    if (explorer.picture == nullptr) {
        return {};
    }
    const int width = gtk_widget_get_width(explorer.area);
    const int height = gtk_widget_get_height(explorer.area);
    const int part = explorer.mode == ViewMode::side_by_side ? width / 2 : width;
    const bool in_grid_half = explorer.mode == ViewMode::side_by_side && pixel.x < part;
    if (explorer.mode == ViewMode::grid || explorer.mode == ViewMode::crossings || in_grid_half) {
        const int line = line_near(explorer.grid_lines, pixel, LINE_REACH);
        if (line < 0) {
            return {};
        }
        const LineSegment &segment = explorer.grid_lines[static_cast<std::size_t>(line)];
        return {.kind = Selection::Kind::ribbon, .family = segment.family, .line = segment.line};
    }
    const Vec2 local = {pixel.x - (width - part), pixel.y};
    const int found =
        rhombus_at(explorer.picture->rhombi, window_to_tiling(explorer.view, part, height, local));
    if (found < 0) {
        return {};
    }
    return rhombus_selection(explorer.picture->rhombi[static_cast<std::size_t>(found)]);
}

std::vector<int> ribbon_of(const Explorer &explorer, const Selection &selection)
{
    if (selection.kind != Selection::Kind::ribbon || explorer.picture == nullptr) {
        return {};
    }
    return ribbon(explorer.picture->rhombi, explorer.picture->grid, selection.family, selection.line);
}

void on_motion(GtkEventControllerMotion *, double x, double y, gpointer data)
{
    Explorer &explorer = *of(data);
    explorer.pointer = {x, y};
    const Selection now = pick(explorer, explorer.pointer);
    if (!(now == explorer.hover)) {
        explorer.hover = now;
        explorer.hover_ribbon = ribbon_of(explorer, now);
        update_status(explorer);
        gtk_widget_queue_draw(explorer.area);
    }
}

void on_leave(GtkEventControllerMotion *, gpointer data)
{
    Explorer &explorer = *of(data);
    explorer.pointer = {-1, -1};
    if (explorer.hover.kind != Selection::Kind::none) {
        explorer.hover = {};
        explorer.hover_ribbon.clear();
        update_status(explorer);
        gtk_widget_queue_draw(explorer.area);
    }
}

void on_click(GtkGestureClick *, int, double x, double y, gpointer data)
{
    Explorer &explorer = *of(data);
    gtk_widget_grab_focus(explorer.area);
    if (explorer.dragged) {
        return; // the end of a drag, not a click
    }
    Selection now = pick(explorer, {x, y});
    // A second click on the selected rhombus walks on to the ribbons of its two lines.
    if (now.kind == Selection::Kind::rhombus) {
        const Selection first = {.kind = Selection::Kind::ribbon, .family = now.family, .line = now.line};
        const Selection second = {
            .kind = Selection::Kind::ribbon, .family = now.other_family, .line = now.other_line};
        if (explorer.selected == now) {
            now = first;
        } else if (explorer.selected == first) {
            now = second;
        } else if (explorer.selected == second) {
            now = {};
        }
    }
    explorer.selected = now;
    explorer.selected_ribbon = ribbon_of(explorer, now);
    update_status(explorer);
    gtk_widget_queue_draw(explorer.area);
}

void move_view(Explorer &explorer, const View &next)
{
    explorer.view = next;
    if (explorer.moved_at == 0) {
        explorer.moved_at = monotonic_seconds();
    }
    request_picture(explorer, monotonic_seconds());
    gtk_widget_queue_draw(explorer.area);
}

void on_drag_begin(GtkGestureDrag *, double, double, gpointer data)
{
    Explorer &explorer = *of(data);
    explorer.drag_last_x = 0;
    explorer.drag_last_y = 0;
    explorer.dragged = false;
}

void on_drag_update(GtkGestureDrag *, double dx, double dy, gpointer data)
{
    Explorer &explorer = *of(data);
    View next = explorer.view;
    pan_view(next, dx - explorer.drag_last_x, dy - explorer.drag_last_y);
    explorer.drag_last_x = dx;
    explorer.drag_last_y = dy;
    explorer.dragged = explorer.dragged || std::hypot(dx, dy) > DRAG_SLOP;
    move_view(explorer, next);
}

Vec2 zoom_centre(const Explorer &explorer, Vec2 pixel)
{
    // Zoom about the tiling point under the pointer, in the part showing the tiling.
    const int width = gtk_widget_get_width(explorer.area);
    if (explorer.mode == ViewMode::side_by_side && pixel.x >= width / 2) {
        return {pixel.x - (width - width / 2), pixel.y};
    }
    return pixel;
}

gboolean on_scroll(GtkEventControllerScroll *, double, double dy, gpointer data)
{
    Explorer &explorer = *of(data);
    View next = explorer.view;
    const int height = gtk_widget_get_height(explorer.area);
    const Vec2 pixel =
        explorer.pointer.x < 0 ? Vec2{tiling_width(explorer) / 2.0, height / 2.0} : explorer.pointer;
    zoom_view_about(next, tiling_width(explorer), height, zoom_centre(explorer, pixel),
                    std::pow(WHEEL_ZOOM, -dy));
    move_view(explorer, next);
    return TRUE;
}

void on_pinch_begin(GtkGesture *, GdkEventSequence *, gpointer data)
{
    of(data)->pinch_scale = 1;
}

void on_pinch(GtkGestureZoom *gesture, double scale, gpointer data)
{
    Explorer &explorer = *of(data);
    double cx = 0;
    double cy = 0;
    gtk_gesture_get_bounding_box_center(GTK_GESTURE(gesture), &cx, &cy);
    View next = explorer.view;
    zoom_view_about(next, tiling_width(explorer), gtk_widget_get_height(explorer.area),
                    zoom_centre(explorer, {cx, cy}), scale / explorer.pinch_scale);
    explorer.pinch_scale = scale;
    move_view(explorer, next);
}

void on_resize(GtkDrawingArea *, int, int, gpointer data)
{
    request_picture(*of(data), monotonic_seconds());
}

// After each frame: the timing lines the tests and the measurements read.
void on_after_paint(GdkFrameClock *, gpointer data)
{
    Explorer &explorer = *of(data);
    const double now = monotonic_seconds();
    if (explorer.moved_at != 0) {
        if (explorer.start.trace) {
            std::fprintf(stderr, "trace: moved input_to_frame_ms=%.2f\n", (now - explorer.moved_at) * 1e3);
        }
        explorer.moved_at = 0;
    }
    if (!explorer.frame_pending_trace || explorer.picture == nullptr) {
        return;
    }
    explorer.frame_pending_trace = false;
    if (!explorer.start.trace) {
        return;
    }
    if (explorer.traced_generation == 0) {
        graphene_point_t origin{};
        graphene_point_t at;
        double surface_x = 0;
        double surface_y = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(explorer.window), &surface_x, &surface_y);
        if (gtk_widget_compute_point(explorer.area, GTK_WIDGET(explorer.window), &origin, &at)) {
            std::fprintf(stderr, "trace: ready title=%s area=%d,%d,%d,%d\n",
                         gtk_window_get_title(explorer.window),
                         static_cast<int>(std::lround(at.x + surface_x)),
                         static_cast<int>(std::lround(at.y + surface_y)), gtk_widget_get_width(explorer.area),
                         gtk_widget_get_height(explorer.area));
        }
    }
    explorer.traced_generation = explorer.picture->generation;
    std::fprintf(stderr,
                 "trace: frame generation=%llu rhombi=%zu singular=%zu input_to_frame_ms=%.2f tiling_ms=%.2f "
                 "drawing_ms=%.2f threads=%d command=%s\n",
                 static_cast<unsigned long long>(explorer.picture->generation),
                 explorer.picture->rhombi.size(), explorer.picture->singular_points.size(),
                 (now - explorer.picture->requested_at) * 1e3, explorer.picture->tiling_seconds * 1e3,
                 explorer.picture->drawing_seconds * 1e3, explorer.picture->parameters.threads,
                 tiling::command_line(explorer.picture->parameters).c_str());
}

void on_realize(GtkWidget *area, gpointer data)
{
    g_signal_connect(gtk_widget_get_frame_clock(area), "after-paint", G_CALLBACK(on_after_paint), data);
}

struct Delivery {
    Explorer *explorer;
    std::unique_ptr<ViewPicture> picture;
};

gboolean deliver_on_main_thread(gpointer data)
{
    std::unique_ptr<Delivery> delivery(static_cast<Delivery *>(data));
    install_picture(*delivery->explorer, std::move(delivery->picture));
    return G_SOURCE_REMOVE;
}

} // namespace

double monotonic_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void attach_view_area(Explorer &explorer, GtkWidget *area)
{
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area), draw, &explorer, nullptr);
    g_signal_connect(area, "resize", G_CALLBACK(on_resize), &explorer);
    g_signal_connect(area, "realize", G_CALLBACK(on_realize), &explorer);

    GtkEventController *motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(on_motion), &explorer);
    g_signal_connect(motion, "leave", G_CALLBACK(on_leave), &explorer);
    gtk_widget_add_controller(area, motion);

    GtkGesture *click = gtk_gesture_click_new();
    g_signal_connect(click, "released", G_CALLBACK(on_click), &explorer);
    gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(click));

    GtkGesture *drag = gtk_gesture_drag_new();
    g_signal_connect(drag, "drag-begin", G_CALLBACK(on_drag_begin), &explorer);
    g_signal_connect(drag, "drag-update", G_CALLBACK(on_drag_update), &explorer);
    gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(drag));

    GtkEventController *scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    g_signal_connect(scroll, "scroll", G_CALLBACK(on_scroll), &explorer);
    gtk_widget_add_controller(area, scroll);

    GtkGesture *pinch = gtk_gesture_zoom_new();
    g_signal_connect(pinch, "begin", G_CALLBACK(on_pinch_begin), &explorer);
    g_signal_connect(pinch, "scale-changed", G_CALLBACK(on_pinch), &explorer);
    gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(pinch));

    explorer.worker = std::make_unique<ViewWorker>([&explorer](std::unique_ptr<ViewPicture> picture) {
        g_idle_add(deliver_on_main_thread, new Delivery{&explorer, std::move(picture)});
    });
}

void ensure_construction(Explorer &explorer)
{
    if (explorer.picture != nullptr && explorer.construction.size() != explorer.picture->rhombi.size()) {
        explorer.construction = construction_order(explorer.picture->rhombi, explorer.picture->grid);
    }
}

void request_picture(Explorer &explorer, double event_time)
{
    const int width = tiling_width(explorer);
    const int height = gtk_widget_get_height(explorer.area);
    if (width <= 0 || height <= 0 || explorer.worker == nullptr) {
        return; // not laid out yet: the first resize asks
    }
    ViewRequest request;
    request.generation = ++explorer.generation;
    request.parameters = view_parameters(explorer.history.current(), explorer.view, width, height);
    request.requested_at = event_time;
    if (explorer.start.trace) {
        std::fprintf(stderr, "trace: request generation=%llu\n",
                     static_cast<unsigned long long>(request.generation));
    }
    explorer.worker->request(std::move(request));
}

void install_picture(Explorer &explorer, std::unique_ptr<ViewPicture> picture)
{
    if (explorer.closing || picture->generation != explorer.generation) {
        return; // overtaken by a newer request while it was handed over
    }
    if (explorer.image != nullptr) {
        cairo_surface_destroy(explorer.image);
    }
    explorer.picture = std::move(picture);
    explorer.picture_view = explorer.picture->view;
    explorer.image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(explorer.picture->pixels.data()), CAIRO_FORMAT_ARGB32,
        explorer.picture->width, explorer.picture->height, explorer.picture->width * 4);
    // A walk goes on over a picture of the same rhombi (a pan that shows the same patch); any other
    // picture is shown whole. The walk's order is worked out when a walk needs it.
    explorer.construction.clear();
    if (explorer.walk.finished() || explorer.walk.total() != explorer.picture->rhombi.size()) {
        explorer.walk.reset(explorer.picture->rhombi.size());
    } else {
        ensure_construction(explorer);
    }
    // The selection names lines, so it stays; its ribbon and the hover are found again.
    explorer.selected_ribbon = ribbon_of(explorer, explorer.selected);
    explorer.hover = explorer.pointer.x < 0 ? Selection{} : pick(explorer, explorer.pointer);
    explorer.hover_ribbon = ribbon_of(explorer, explorer.hover);
    explorer.frame_pending_trace = true;
    update_status(explorer);
    gtk_widget_queue_draw(explorer.area);
}

void update_status(Explorer &explorer)
{
    std::string text;
    if (explorer.picture != nullptr) {
        text = std::to_string(explorer.picture->rhombi.size()) + " rhombi";
        const std::size_t singular = explorer.picture->singular_points.size();
        if (singular > 0) {
            text +=
                ", " + std::to_string(singular) + " singular point" + (singular == 1 ? "" : "s") +
                " (three or more lines meet; marked in red, resolved as if the offsets were moved slightly)";
        }
    }
    if (!explorer.walk.finished()) {
        text += "  |  construction " + std::to_string(explorer.walk.step()) + " of " +
                std::to_string(explorer.walk.total());
    }
    const std::string hovered = describe_selection(explorer.hover);
    const std::string selected = describe_selection(explorer.selected);
    if (!selected.empty()) {
        text += "  |  selected: " + selected;
    }
    if (!hovered.empty()) {
        text += "  |  " + hovered;
    }
    if (!explorer.status_note.empty()) {
        text += "  |  " + explorer.status_note;
    }
    if (explorer.start.trace && text != gtk_label_get_text(explorer.status)) {
        std::fprintf(stderr, "trace: status %s\n", text.c_str());
    }
    gtk_label_set_text(explorer.status, text.c_str());
}

} // namespace explorer
