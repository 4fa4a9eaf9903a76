// The drawing area: the worker's picture shown as it is, or moved and scaled to the current view while
// the next one is made; the grid lines, crossings, highlights and singular points drawn over it, each
// clipped to its pane; and the pointer: drag to pan, wheel and pinch to zoom, hover and click to
// select. What an event means is the model's business; this file only draws and forwards.
#include "explorer_app.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace explorer {

namespace {

constexpr double WHEEL_ZOOM = 1.25; // per wheel notch
constexpr double DRAG_SLOP = 3;     // pixels a click may wander and stay a click
// The smallest content size of the area, applied by on_after_paint once the first picture has been
// painted.
constexpr int MIN_AREA_WIDTH = 240;
constexpr int MIN_AREA_HEIGHT = 180;

// Components run from 0 to 1, as cairo takes them.
struct Colour {
    double red, green, blue;
};
constexpr Colour SELECTED = {0.9, 0.1, 0.1};
constexpr Colour HOVERED = {1.0, 0.6, 0.0};
constexpr Colour WALK_MARK = {0.0, 0.6, 0.2};
constexpr Colour SINGULAR_OUTLINE = {0.85, 0.0, 0.6};

// The signal, draw and tick callbacks below are registered with the Explorer as their user data,
// so it must outlive the widgets they hang on.
Explorer *of(gpointer data)
{
    return static_cast<Explorer *>(data);
}

// The window-plane map from where the picture was made to where the view is now (both similarities,
// y flipped between plane and window), applied to cairo: picture pixel -> tiling plane under the old
// view -> window pixel under the current one.
void transform_picture(cairo_t *cr, const View &old_view, double old_width, double old_height,
                       const View &now, int width, int height)
{
    // Cairo applies the last call to a point first, so read these from the bottom up: centre the
    // old pixel, undo the old scale and rotation, shift by the difference of the centres, then
    // turn, scale and place for the current view. The negative y scales switch between y down in
    // pixels and y up in the plane. With scale 100 then and 200 now, and the same centre and
    // rotation, a pixel 10 right of the old middle lands 20 right of the new one.
    const double degrees = std::numbers::pi / 180;
    cairo_translate(cr, width / 2.0, height / 2.0);
    cairo_scale(cr, now.scale, -now.scale);
    cairo_rotate(cr, now.rotate_degrees * degrees);
    cairo_translate(cr, old_view.centre.x - now.centre.x, old_view.centre.y - now.centre.y);
    cairo_rotate(cr, -old_view.rotate_degrees * degrees);
    cairo_scale(cr, 1 / old_view.scale, -1 / old_view.scale);
    cairo_translate(cr, -old_width / 2.0, -old_height / 2.0);
}

// There is no tolerance: the smallest change of view counts as a move and sends the picture
// through transform_picture.
bool same_view(const View &a, const View &b)
{
    return a.scale == b.scale && a.centre.x == b.centre.x && a.centre.y == b.centre.y &&
           a.rotate_degrees == b.rotate_degrees;
}

// Clips to a pane and makes its top left corner the origin; the caller restores.
void enter_pane(cairo_t *cr, const Pane &pane)
{
    // Panes start at the top of the area, so only x is shifted. Shift and clip are both part of
    // the saved state; without the matching cairo_restore, later drawing would stay confined to
    // this pane.
    cairo_save(cr);
    cairo_translate(cr, pane.x, 0);
    cairo_rectangle(cr, 0, 0, pane.width, pane.height);
    cairo_clip(cr);
}

// Adds a closed outline to the current path without painting it, so a caller can gather many
// rhombi and then clip or stroke them in one call.
void rhombus_path(cairo_t *cr, const View &view, const Pane &pane, const PlacedRhombus &rhombus)
{
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = tiling_to_window(view, pane.width, pane.height, rhombus.corners[i]);
        i == 0 ? cairo_move_to(cr, p.x, p.y) : cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
}

// Goes from line numbers to the grid plane, then to the tiling plane, then to pixels. The result
// counts from the pane's own corner, so it fits only after enter_pane for the same pane.
Vec2 crossing_in_pane(const tiling::Multigrid &grid, const View &view, const Pane &pane,
                      const PlacedRhombus &rhombus)
{
    const Vec2 x = grid_crossing(grid, rhombus.family_r, rhombus.line_r, rhombus.family_s, rhombus.line_s);
    return tiling_to_window(view, pane.width, pane.height, grid_to_tiling_plane(grid_map(grid), x));
}

// One pane of the picture on screen, at its place in the current layout: as it is when the view has
// not moved since, else moved, scaled and turned to the current view.
void draw_picture_pane(Explorer &explorer, cairo_t *cr, const Pane &now, Pane was, bool walk_clip)
{
    const ExplorerModel &model = explorer.model;
    const int scale = explorer.picture_scale;
    // The picture's panes are in device pixels, as request_picture scaled them, while the layout
    // is in widget units: a pane 1600 wide at scale 2 becomes 800.
    was = {was.x / scale, was.width / scale, was.height / scale};
    enter_pane(cr, now);
    const Walk &walk = model.walk();
    if (walk_clip && walk.active()) {
        // The walk shows the picture's own pixels, only where the rhombi laid so far are.
        const std::size_t laid = model.walk_laid();
        for (std::size_t i = 0; i < laid; ++i) {
            rhombus_path(cr, model.view(), now,
                         walk.contents->rhombi[static_cast<std::size_t>(walk.order[i])]);
        }
        // Set before the transform below, because the outlines are already in the current view's
        // pixels. With no rhombus laid the path is empty and the clip shuts out the whole picture.
        cairo_clip(cr);
    }
    // A changed pane size needs the transform even when the view is the same, since a view is
    // centred on the middle of its pane.
    const bool exact =
        same_view(explorer.picture_view, model.view()) && was.width == now.width && was.height == now.height;
    if (!exact) {
        transform_picture(cr, explorer.picture_view, was.width, was.height, model.view(), now.width,
                          now.height);
    }
    // Shifts the picture so that the left edge of its old pane falls on the origin, which is where
    // transform_picture expects old pixels to be counted from.
    cairo_set_source_surface(cr, explorer.image, -was.x, 0);
    // Moved pictures are a preview until the next one comes; exact placement shows pixels as they are.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
    cairo_rectangle(cr, 0, 0, now.width, now.height);
    cairo_fill(cr);
    // Drops the pane's shift and clip, the walk's clip and the transform together.
    cairo_restore(cr);
}

// The picture's panes where the current layout has them: the grid pane and the tiling pane, or the
// one pane both share. A pane the picture lacks (the mode changed meanwhile) waits for the next.
void draw_picture(Explorer &explorer, cairo_t *cr)
{
    // install_picture sets the image and the picture together, so an image here means that
    // explorer.picture may be dereferenced below.
    if (explorer.image == nullptr) {
        return;
    }
    const Layout now = explorer.model.layout();
    const Layout &was = explorer.picture->layout;
    // Both panes shown at the same x are one pane holding both drawings. It is then left to the
    // tiling branch below, so that the grid branch does not paint it first.
    const bool shared_now = now.tiling.shown() && now.grid.shown() && now.tiling.x == now.grid.x;
    if (now.grid.shown() && !shared_now && was.grid.shown()) {
        draw_picture_pane(explorer, cr, now.grid, was.grid, false);
    }
    if (now.tiling.shown() && was.tiling.shown()) {
        draw_picture_pane(explorer, cr, now.tiling, was.tiling, true);
    } else if (shared_now || (now.grid.shown() && !now.tiling.shown())) {
        if (was.grid.shown()) {
            draw_picture_pane(explorer, cr, now.grid, was.grid, false);
        }
    }
}

// A negative family strokes all the segments given, otherwise just the line with this family and
// number. If that line is not in the list, nothing is added to the path. Segments are taken as
// pane pixels, so enter_pane comes first.
void stroke_lines(cairo_t *cr, const std::vector<LineSegment> &lines, int family, std::int64_t line)
{
    for (const LineSegment &segment : lines) {
        if (family < 0 || (segment.family == family && segment.line == line)) {
            cairo_move_to(cr, segment.from.x, segment.from.y);
            cairo_line_to(cr, segment.to.x, segment.to.y);
        }
    }
    cairo_stroke(cr);
}

// A selection or the hover: the rhombus (or the ribbon's rhombi) in the tiling pane, the lines and
// the crossing in the grid pane, each clipped to its own pane.
void draw_selection(Explorer &explorer, cairo_t *cr, const Selection &selection,
                    const std::vector<int> &ribbon, Colour colour, const std::vector<LineSegment> &lines)
{
    const ExplorerModel &model = explorer.model;
    if (model.shown() == nullptr || selection.kind == Selection::Kind::none) {
        return;
    }
    const Layout layout = model.layout();
    const std::vector<PlacedRhombus> &rhombi = model.shown()->rhombi;
    // The rhombus is looked up again for each drawing, as an index holds only for one list of
    // rhombi. A negative result leaves the ribbon and its line as the parts that can still be
    // drawn.
    const int index = find_rhombus(rhombi, selection);
    // This outer save keeps the colour and line join from leaking into later drawing; the saves in
    // enter_pane undo each pane's shift and clip.
    cairo_save(cr);
    cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (layout.tiling.shown()) {
        enter_pane(cr, layout.tiling);
        cairo_set_line_width(cr, 3);
        if (index >= 0) {
            rhombus_path(cr, model.view(), layout.tiling, rhombi[static_cast<std::size_t>(index)]);
        }
        // The ribbon holds indexes into the rhombi of model.shown(). It has to be renewed whenever
        // those contents change, or the indexes would point at other rhombi or past the end.
        for (int member : ribbon) {
            rhombus_path(cr, model.view(), layout.tiling, rhombi[static_cast<std::size_t>(member)]);
        }
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    if (layout.grid.shown()) {
        enter_pane(cr, layout.grid);
        cairo_set_line_width(cr, 2);
        if (index >= 0) {
            // A rhombus belongs to the crossing of two lines, so both lines are stroked and a dot
            // of radius 4 is filled where they meet.
            const PlacedRhombus &rhombus = rhombi[static_cast<std::size_t>(index)];
            stroke_lines(cr, lines, rhombus.family_r, rhombus.line_r);
            stroke_lines(cr, lines, rhombus.family_s, rhombus.line_s);
            const Vec2 p = crossing_in_pane(model.shown()->grid, model.view(), layout.grid, rhombus);
            cairo_arc(cr, p.x, p.y, 4, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
        } else if (selection.kind == Selection::Kind::ribbon) {
            stroke_lines(cr, lines, selection.family, selection.line);
        }
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

// The walk's last rhombus, ringed in the tiling and its crossing marked on the grid.
void draw_walk_mark(Explorer &explorer, cairo_t *cr)
{
    const ExplorerModel &model = explorer.model;
    const int current = model.walk_current();
    // A negative index means there is no rhombus to mark, and it is tested before the walk's
    // contents are dereferenced, which may only be done while there is a walk.
    if (current < 0) {
        return;
    }
    const Layout layout = model.layout();
    // The walk has its own contents. Both the index and the rhombus's line numbers refer to them,
    // so the rhombi and the grid used below must be taken from here and not from another picture.
    const PictureContents &walked = *model.walk().contents;
    const PlacedRhombus &rhombus = walked.rhombi[static_cast<std::size_t>(current)];
    cairo_save(cr);
    cairo_set_source_rgb(cr, WALK_MARK.red, WALK_MARK.green, WALK_MARK.blue);
    cairo_set_line_width(cr, 2);
    if (layout.tiling.shown()) {
        enter_pane(cr, layout.tiling);
        rhombus_path(cr, model.view(), layout.tiling, rhombus);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    if (layout.grid.shown()) {
        enter_pane(cr, layout.grid);
        const Vec2 p = crossing_in_pane(walked.grid, model.view(), layout.grid, rhombus);
        cairo_arc(cr, p.x, p.y, 5, 0, 2 * std::numbers::pi);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

void draw_singular_points(Explorer &explorer, cairo_t *cr)
{
    // Frames can be drawn before the first install_picture, when there is no picture to take
    // points from.
    if (explorer.picture == nullptr) {
        return;
    }
    const ExplorerModel &model = explorer.model;
    const Layout layout = model.layout();
    // The map has to come from the grid the picture was made with, because its singular points are
    // positions in that grid.
    const GridMap map = grid_map(explorer.picture->contents->grid);
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0.85, 0, 0);
    cairo_set_line_width(cr, 2);
    // The tiling pane comes first, then the grid pane. In the overlay the grid pass is left out,
    // so a point gets one ring there and not two.
    for (const bool grid_pane : {false, true}) {
        const Pane &pane = grid_pane ? layout.grid : layout.tiling;
        if (!pane.shown() || (grid_pane && model.mode() == ViewMode::overlay)) {
            continue;
        }
        enter_pane(cr, pane);
        for (const tiling::SingularPoint &point : explorer.picture->singular_points) {
            // The two panes can show a point at slightly different places: the grid pane takes the
            // affine image of its grid position, the tiling pane the position stored for the
            // tiling.
            const Vec2 at = grid_pane ? grid_to_tiling_plane(map, point.position) : point.tiling_position;
            const Vec2 p = tiling_to_window(model.view(), pane.width, pane.height, at);
            // Without a new sub-path, cairo would join this ring to the one before with a straight
            // line.
            cairo_new_sub_path(cr);
            cairo_arc(cr, p.x, p.y, 6, 0, 2 * std::numbers::pi);
        }
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

// The hovered singular point's 2m-gon, outlined in the tiling.
void draw_singular_outline(Explorer &explorer, cairo_t *cr)
{
    const ExplorerModel &model = explorer.model;
    const Pane pane = model.layout().tiling;
    const std::vector<Vec2> outline = model.singular_outline();
    // Fewer than three corners make no polygon; the test also covers an empty outline.
    if (!pane.shown() || outline.size() < 3) {
        return;
    }
    enter_pane(cr, pane);
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vec2 p = tiling_to_window(model.view(), pane.width, pane.height, outline[i]);
        i == 0 ? cairo_move_to(cr, p.x, p.y) : cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, SINGULAR_OUTLINE.red, SINGULAR_OUTLINE.green, SINGULAR_OUTLINE.blue);
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Paints from back to front. The background shows wherever a moved picture leaves part of its pane
// uncovered or the walk's clip holds the picture back. The marks follow the picture, and the hover
// comes after the selection, so its colour wins where both fall on the same rhombus.
void draw(GtkDrawingArea *, cairo_t *cr, int, int height, gpointer data)
{
    Explorer &explorer = *of(data);
    const ExplorerModel &model = explorer.model;
    const Layout layout = model.layout();
    const tiling::Rgb background = model.parameters().style.background;
    cairo_set_source_rgb(cr, background.red, background.green, background.blue);
    cairo_paint(cr);
    draw_picture(explorer, cr);
    // Worked out once a frame and shared by both calls of draw_selection.
    const std::vector<LineSegment> lines = model.grid_lines();
    draw_singular_points(explorer, cr);
    draw_singular_outline(explorer, cr);
    draw_walk_mark(explorer, cr);
    draw_selection(explorer, cr, model.selected(), model.selected_ribbon(), SELECTED, lines);
    draw_selection(explorer, cr, model.hover(), model.hover_ribbon(), HOVERED, lines);
    // A negative divider_x means that there is no divider.
    if (layout.divider_x >= 0) {
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_rectangle(cr, layout.divider_x, 0, 1, height);
        cairo_fill(cr);
    }
}

// A pan or zoom: the frame that shows it is traced as a moved frame.
void handle_move(Explorer &explorer, const Effects &effects)
{
    // Zero means no move is waiting for a frame. Later moves before that frame leave the time
    // alone, so the trace measures from the earliest of them; on_after_paint sets it back to zero.
    if (effects.new_picture && explorer.moved_at == 0) {
        explorer.moved_at = monotonic_seconds();
    }
    handle(explorer, effects);
}

void on_motion(GtkEventControllerMotion *, double x, double y, gpointer data)
{
    Explorer &explorer = *of(data);
    // Remembered for on_scroll, since the scroll signal carries no position.
    explorer.pointer = {x, y};
    if (!explorer.dragged) { // while the view is dragged, nothing is hovered
        handle(explorer, explorer.model.hover_at({x, y}));
    }
}

void on_leave(GtkEventControllerMotion *, gpointer data)
{
    Explorer &explorer = *of(data);
    // The negative position tells on_scroll that the pointer is outside the area.
    explorer.pointer = {-1, -1};
    handle(explorer, explorer.model.leave());
}

void on_press(GtkGestureClick *, int, double, double, gpointer data)
{
    Explorer &explorer = *of(data);
    // Read at the press, because on_click grabs the focus itself and could no longer tell whether
    // the area had it before.
    explorer.press_had_focus = gtk_widget_has_focus(explorer.area);
}

void on_click(GtkGestureClick *, int, double x, double y, gpointer data)
{
    Explorer &explorer = *of(data);
    gtk_widget_grab_focus(explorer.area);
    if (explorer.dragged) {
        return; // the end of a drag, not a click
    }
    handle(explorer, explorer.model.click({x, y}, explorer.press_had_focus));
}

void on_drag_begin(GtkGestureDrag *, double, double, gpointer data)
{
    Explorer &explorer = *of(data);
    explorer.drag_last_x = 0;
    explorer.drag_last_y = 0;
    // The press that may become a click also begins a drag, so the flag of the previous drag is
    // cleared before the release reaches on_click.
    explorer.dragged = false;
}

void on_drag_update(GtkGestureDrag *, double dx, double dy, gpointer data)
{
    Explorer &explorer = *of(data);
    // GTK gives the offset from where the drag began, while pan takes the step since the last
    // update: offsets of 5 and then 8 pan by 5 and then 3.
    const double step_x = dx - explorer.drag_last_x;
    const double step_y = dy - explorer.drag_last_y;
    explorer.drag_last_x = dx;
    explorer.drag_last_y = dy;
    // Once set, the flag stays set for the rest of the drag, so coming back to the starting point
    // does not turn it into a click. The view pans from the first update on, below the limit too.
    explorer.dragged = explorer.dragged || std::hypot(dx, dy) > DRAG_SLOP;
    handle_move(explorer, explorer.model.pan(step_x, step_y));
}

gboolean on_scroll(GtkEventControllerScroll *, double, double dy, gpointer data)
{
    Explorer &explorer = *of(data);
    Vec2 pixel = explorer.pointer;
    // With the pointer outside, the zoom is about the middle of the tiling pane, or of the grid
    // pane when no tiling is shown.
    if (pixel.x < 0) {
        const Layout layout = explorer.model.layout();
        const Pane pane = layout.tiling.shown() ? layout.tiling : layout.grid;
        pixel = {pane.x + pane.width / 2.0, pane.height / 2.0};
    }
    // Scrolling down gives a positive dy, so one notch down is a factor of 1 / 1.25 = 0.8.
    // Fractions of a notch multiply up to the same result: two steps of 0.5 also make 0.8.
    handle_move(explorer, explorer.model.zoom_about(pixel, std::pow(WHEEL_ZOOM, -dy)));
    // TRUE marks the scroll as handled, so it does not go on to other widgets.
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
    // GTK's scale is relative to the start of the pinch, while zoom_about gets the change since
    // the last event: scales of 1.2 and then 1.5 give factors of 1.2 and then 1.25. on_pinch_begin
    // sets the stored scale to 1, which makes the first factor right.
    const double factor = scale / explorer.pinch_scale;
    explorer.pinch_scale = scale;
    handle_move(explorer, explorer.model.zoom_about({cx, cy}, factor));
}

void on_resize(GtkDrawingArea *, int width, int height, gpointer data)
{
    Explorer &explorer = *of(data);
    handle(explorer, explorer.model.resize(width, height));
}

// "x,y,width,height" of a widget in the window's coordinates, or "" when it is not laid out.
std::string widget_place(Explorer &explorer, GtkWidget *widget)
{
    graphene_point_t origin{};
    graphene_point_t at;
    double surface_x = 0;
    double surface_y = 0;
    // The window's content may start inside its surface, for example within a shadow. Adding this
    // offset makes the printed places count from the corner of the surface.
    gtk_native_get_surface_transform(GTK_NATIVE(explorer.window), &surface_x, &surface_y);
    if (!gtk_widget_compute_point(widget, GTK_WIDGET(explorer.window), &origin, &at)) {
        return "";
    }
    return std::to_string(std::lround(at.x + surface_x)) + "," +
           std::to_string(std::lround(at.y + surface_y)) + "," +
           std::to_string(gtk_widget_get_width(widget)) + "," + std::to_string(gtk_widget_get_height(widget));
}

void trace_place(Explorer &explorer, const std::string &name, GtkWidget *widget)
{
    const std::string place = widget_place(explorer, widget);
    if (!place.empty()) {
        std::fprintf(stderr, "trace: place %s=%s\n", name.c_str(), place.c_str());
    }
}

// After each frame: the timing lines the tests and the measurements read.
void on_after_paint(GdkFrameClock *, gpointer data)
{
    Explorer &explorer = *of(data);
    if (explorer.closing) {
        return;
    }
    const double now = monotonic_seconds();
    // Comes before the test for a new picture, because a pan or zoom is first shown by moving the
    // old picture, in a frame that brings no new one.
    if (explorer.moved_at != 0) {
        if (explorer.start.trace) {
            std::fprintf(stderr, "trace: moved input_to_frame_ms=%.2f\n", (now - explorer.moved_at) * 1e3);
        }
        explorer.moved_at = 0;
    }
    // install_picture sets the flag, so only the first frame after a new picture goes on from
    // here; other redraws stop.
    if (!explorer.frame_pending_trace || explorer.picture == nullptr) {
        return;
    }
    explorer.frame_pending_trace = false;
    // Stands before the test for tracing, since the smaller minimum size is needed whether or not
    // anything is traced.
    if (!explorer.opened) {
        explorer.opened = true;
        // The window opened at the asked size; from now on it may be made smaller than that.
        gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(explorer.area), MIN_AREA_WIDTH);
        gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(explorer.area), MIN_AREA_HEIGHT);
    }
    if (!explorer.start.trace) {
        return;
    }
    // Zero stands for no frame traced yet: request_picture counts the generation up before using
    // it, and the line after this block stores it. The places are therefore printed once, ahead of
    // the first frame line.
    if (explorer.traced_generation == 0) {
        // Where the controls the tests drive are, then the area itself: window coordinates.
        for (std::size_t k = 0; k < explorer.offset_entries.size(); ++k) {
            trace_place(explorer, "offset-entry-" + std::to_string(k),
                        GTK_WIDGET(explorer.offset_entries[k]));
            trace_place(explorer, "offset-slider-" + std::to_string(k),
                        GTK_WIDGET(explorer.offset_sliders[k]));
        }
        trace_place(explorer, "seed", GTK_WIDGET(explorer.seed));
        const std::string area = widget_place(explorer, explorer.area);
        if (!area.empty()) {
            std::fprintf(stderr, "trace: ready title=%s area=%s\n", gtk_window_get_title(explorer.window),
                         area.c_str());
        }
    }
    explorer.traced_generation = explorer.picture->generation;
    const ViewPicture &picture = *explorer.picture;
    // Times are kept in seconds and printed in milliseconds. The generation matches this line to
    // the request line that request_picture printed.
    std::fprintf(stderr,
                 "trace: frame generation=%llu rhombi=%zu singular=%zu input_to_frame_ms=%.2f tiling_ms=%.2f "
                 "drawing_ms=%.2f threads=%d view=%s command=%s\n",
                 static_cast<unsigned long long>(picture.generation), picture.contents->rhombi.size(),
                 picture.singular_points.size(), (now - picture.requested_at) * 1e3,
                 picture.tiling_seconds * 1e3, picture.drawing_seconds * 1e3, picture.parameters.threads,
                 std::string(mode_name(explorer.model.mode())).c_str(),
                 tiling::command_line(explorer.model.view_record()).c_str());
}

void on_realize(GtkWidget *area, gpointer data)
{
    // A widget has no frame clock until it is realized, so this connection cannot be made in
    // attach_view_area with the others.
    g_signal_connect(gtk_widget_get_frame_clock(area), "after-paint", G_CALLBACK(on_after_paint), data);
}

// Packs a finished picture and its destination into the one pointer a GLib callback can take. It
// owns the picture and merely borrows the Explorer.
struct Delivery {
    Explorer *explorer;
    std::unique_ptr<ViewPicture> picture;
};

gboolean deliver_on_main_thread(gpointer data)
{
    // Taking ownership first frees the Delivery on every way out, also when install_picture turns
    // the picture down. The idle source must then be removed, as a second run would use a dead
    // pointer.
    std::unique_ptr<Delivery> delivery(static_cast<Delivery *>(data));
    install_picture(*delivery->explorer, std::move(delivery->picture));
    return G_SOURCE_REMOVE;
}

gboolean walk_tick(GtkWidget *, GdkFrameClock *clock, gpointer data)
{
    Explorer &explorer = *of(data);
    const gint64 now = gdk_frame_clock_get_frame_time(clock);
    // Frame times are in microseconds. The first tick after a start has no earlier frame to
    // measure from, so it advances the walk by 0 seconds.
    const double seconds =
        explorer.walk_last_time == 0 ? 0 : static_cast<double>(now - explorer.walk_last_time) / 1e6;
    explorer.walk_last_time = now;
    handle(explorer, explorer.model.tick(seconds));
    // Tested after the tick has been handled, since that can end the walk. The stored id must go
    // back to zero with the removal, or start_walk_ticks would take the callback for running and
    // the walk could not be played again.
    if (explorer.closing || !explorer.model.walk().active() || !explorer.model.walk().steps.playing()) {
        explorer.walk_tick = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

// The steady clock does not jump when the system time is set. Its zero point is arbitrary, so only
// differences between two values mean anything.
double monotonic_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Wires the area's signals to the callbacks above and then starts the worker; until that exists,
// request_picture returns without doing anything. gtk_widget_add_controller takes ownership of the
// controllers, so they are not released here.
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
    g_signal_connect(click, "pressed", G_CALLBACK(on_press), &explorer);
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

    // GTK may be used from the main thread only, whereas g_idle_add may be called from any thread.
    // The worker's callback therefore just queues the picture, and deliver_on_main_thread does the
    // rest.
    explorer.worker = std::make_unique<ViewWorker>([&explorer](std::unique_ptr<ViewPicture> picture) {
        g_idle_add(deliver_on_main_thread, new Delivery{&explorer, std::move(picture)});
    });
}

// Packs the current view into a request for the worker. event_time is on the clock of
// monotonic_seconds and travels along, so that on_after_paint can report the delay from input to
// frame.
void request_picture(Explorer &explorer, double event_time)
{
    if (explorer.closing || explorer.worker == nullptr) {
        return;
    }
    const Layout layout = explorer.model.layout();
    if (!layout.tiling.shown() && !layout.grid.shown()) {
        return; // not laid out yet: the first resize asks
    }
    // Drawn at the device's pixels, so a scaled screen shows the library's pixels too.
    const int scale = std::max(1, gtk_widget_get_scale_factor(explorer.area));
    ViewRequest request;
    // Counting up makes all earlier requests out of date at once, since install_picture accepts
    // only the latest number.
    request.generation = ++explorer.generation;
    request.parameters = explorer.model.view_record();
    // Size and edge grow together, so the same part of the plane is drawn with more pixels: 800
    // wide with edge 40 becomes 1600 with edge 80 at scale 2. The centre and rotation do not
    // depend on pixels and stay as they are.
    request.parameters.width *= scale;
    request.parameters.height *= scale;
    request.parameters.edge *= scale;
    request.mode = explorer.model.mode();
    request.area_width = gtk_widget_get_width(explorer.area) * scale;
    request.area_height = gtk_widget_get_height(explorer.area) * scale;
    // The panes are scaled by the same factor to match the enlarged area. A negative divider_x
    // stays negative and so still means no divider.
    request.layout = {
        .tiling = {layout.tiling.x * scale, layout.tiling.width * scale, layout.tiling.height * scale},
        .grid = {layout.grid.x * scale, layout.grid.width * scale, layout.grid.height * scale},
        .divider_x = layout.divider_x * scale};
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
        return; // the window is gone, or a newer request overtook it while it was handed over
    }
    // The image points into the old picture's pixels without owning them, so it has to go before
    // the assignment below frees that picture.
    if (explorer.image != nullptr) {
        cairo_surface_destroy(explorer.image);
    }
    explorer.picture = std::move(picture);
    const ViewPicture &shown = *explorer.picture;
    explorer.picture_scale = std::max(1, gtk_widget_get_scale_factor(explorer.area));
    explorer.picture_view = shown.view;
    // The picture's scale counts device pixels, the model's widget units. After the division
    // same_view can compare them: 80 at scale 2 becomes 40.
    explorer.picture_view.scale /= explorer.picture_scale;
    // The surface borrows the pixels, so the picture must keep its buffer unchanged in place for
    // as long as the image exists. Rows are four bytes a pixel with no padding.
    explorer.image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(explorer.picture->pixels.data()), CAIRO_FORMAT_ARGB32, shown.width,
        shown.height, shown.width * 4);
    // With this, an image 1600 pixels wide at scale 2 measures 800 units as a source, and
    // draw_picture_pane can place it in widget units.
    cairo_surface_set_device_scale(explorer.image, explorer.picture_scale, explorer.picture_scale);
    explorer.frame_pending_trace = true;
    handle(explorer, explorer.model.picture_arrived(explorer.picture->contents));
}

void start_walk_ticks(Explorer &explorer)
{
    const Walk &walk = explorer.model.walk();
    // May be called repeatedly: a nonzero walk_tick means the callback is already running, and no
    // second one is added.
    if (walk.active() && walk.steps.playing() && explorer.walk_tick == 0) {
        // Forgets the frame time of an earlier run; otherwise the first tick would advance the
        // walk by the whole pause.
        explorer.walk_last_time = 0;
        explorer.walk_tick = gtk_widget_add_tick_callback(explorer.area, walk_tick, &explorer, nullptr);
    }
}

void update_status(Explorer &explorer)
{
    if (explorer.closing) {
        return;
    }
    const std::string text = explorer.model.status_text();
    // Unchanged text stops here, so the label is not set again and the trace shows a status line
    // only when the text changes.
    if (text == explorer.shown_status) {
        return;
    }
    explorer.shown_status = text;
    if (explorer.start.trace) {
        std::fprintf(stderr, "trace: status %s\n", text.c_str());
    }
    gtk_label_set_text(explorer.status, text.c_str());
}

} // namespace explorer
