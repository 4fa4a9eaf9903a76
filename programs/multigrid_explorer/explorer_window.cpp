// The window, its side panel and its actions. Every control and shortcut ends in change_parameters
// (an undoable edit) or in a view change; show_state makes the panel agree with the state again.
#include "explorer_app.h"
#include "picture_output.h"
#include "shortcuts.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace explorer {

namespace {

constexpr int PANEL_WIDTH = 300;
constexpr int MAX_EXPLORER_FAMILIES = 64;
constexpr double OFFSET_RANGE = 1; // the sliders cover [-1, 1]; the entries take any value
constexpr const char *COLOUR_MODES[] = {"shape", "pair", "orientation", "vertex-index", nullptr};
constexpr const char *VIEW_MODES[] = {"tiling",  "grid lines",   "crossings",
                                      "overlay", "side by side", nullptr};

Explorer *of(gpointer data)
{
    return static_cast<Explorer *>(data);
}

std::vector<double> actual_offsets(const tiling::TilingParameters &parameters)
{
    return tiling::make_multigrid(parameters).offsets;
}

std::string window_title(const tiling::TilingParameters &parameters)
{
    std::string title = "multigrid_explorer: ";
    if (!parameters.preset.empty()) {
        title += parameters.preset + ", ";
    }
    title += std::to_string(parameters.families) + " families";
    if (parameters.lines > 0) {
        title += ", " + std::to_string(parameters.lines) + " lines";
    }
    return title;
}

void on_offset_slider(GtkRange *range, gpointer data)
{
    Explorer &explorer = *of(data);
    if (explorer.updating_controls) {
        return;
    }
    const int family = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(range), "family"));
    tiling::TilingParameters next = explorer.history.current();
    set_family_offset(next, actual_offsets(next), family, gtk_range_get_value(range));
    change_parameters(explorer, next, "offset " + std::to_string(family));
}

void on_offset_entry(GtkSpinButton *entry, gpointer data)
{
    Explorer &explorer = *of(data);
    if (explorer.updating_controls) {
        return;
    }
    const int family = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(entry), "family"));
    tiling::TilingParameters next = explorer.history.current();
    set_family_offset(next, actual_offsets(next), family, gtk_spin_button_get_value(entry));
    change_parameters(explorer, next, "offset " + std::to_string(family));
}

// One slider and one exact entry per family; rebuilt when the number of families changes.
void rebuild_offset_rows(Explorer &explorer, int families)
{
    if (static_cast<int>(explorer.offset_sliders.size()) == families) {
        return;
    }
    GtkWidget *child = nullptr;
    while ((child = gtk_widget_get_first_child(GTK_WIDGET(explorer.offset_rows))) != nullptr) {
        gtk_box_remove(explorer.offset_rows, child);
    }
    explorer.offset_sliders.clear();
    explorer.offset_entries.clear();
    for (int k = 0; k < families; ++k) {
        GtkWidget *row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
        GtkWidget *label = gtk_label_new(std::to_string(k).c_str());
        gtk_label_set_width_chars(GTK_LABEL(label), 3);
        GtkWidget *slider =
            gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, -OFFSET_RANGE, OFFSET_RANGE, 0.01);
        gtk_scale_set_draw_value(GTK_SCALE(slider), FALSE);
        gtk_widget_set_hexpand(slider, TRUE);
        GtkWidget *entry = gtk_spin_button_new_with_range(-1e6, 1e6, 0.01);
        gtk_spin_button_set_digits(GTK_SPIN_BUTTON(entry), 6);
        gtk_editable_set_width_chars(GTK_EDITABLE(entry), 8);
        g_object_set_data(G_OBJECT(slider), "family", GINT_TO_POINTER(k));
        g_object_set_data(G_OBJECT(entry), "family", GINT_TO_POINTER(k));
        g_signal_connect(slider, "value-changed", G_CALLBACK(on_offset_slider), &explorer);
        g_signal_connect(entry, "value-changed", G_CALLBACK(on_offset_entry), &explorer);
        gtk_box_append(GTK_BOX(row), label);
        gtk_box_append(GTK_BOX(row), slider);
        gtk_box_append(GTK_BOX(row), entry);
        gtk_box_append(explorer.offset_rows, row);
        explorer.offset_sliders.push_back(GTK_RANGE(slider));
        explorer.offset_entries.push_back(GTK_SPIN_BUTTON(entry));
    }
}

void on_families(GtkSpinButton *button, gpointer data)
{
    Explorer &explorer = *of(data);
    if (explorer.updating_controls) {
        return;
    }
    tiling::TilingParameters next = explorer.history.current();
    set_family_count(next, actual_offsets(next), gtk_spin_button_get_value_as_int(button));
    change_parameters(explorer, next);
}

void on_equal(GtkButton *, gpointer data)
{
    Explorer &explorer = *of(data);
    tiling::TilingParameters next = explorer.history.current();
    const std::vector<double> offsets = actual_offsets(next);
    set_all_offsets(next, offsets.empty() ? 0 : offsets[0]);
    change_parameters(explorer, next);
}

void on_random(GtkButton *, gpointer data)
{
    Explorer &explorer = *of(data);
    tiling::TilingParameters next = explorer.history.current();
    next.random_offsets_seed = static_cast<std::uint64_t>(gtk_spin_button_get_value(explorer.seed));
    next.offsets.clear();
    change_parameters(explorer, next);
}

void on_preset(GObject *, gpointer, gpointer data)
{
    Explorer &explorer = *of(data);
    if (explorer.updating_controls) {
        return;
    }
    const guint chosen = gtk_drop_down_get_selected(explorer.preset);
    const std::span<const tiling::PresetInfo> all = tiling::presets();
    if (chosen == 0 || chosen > all.size()) {
        return; // "(none)": nothing to apply
    }
    std::string error;
    tiling::TilingParameters grid;
    if (!parse_parameters({"multigrid_explorer", "--preset", all[chosen - 1].name}, grid, error)) {
        explorer.status_note = error;
        update_status(explorer);
        return;
    }
    // The preset's grid; the patch and the drawing stay as they are.
    tiling::TilingParameters next = explorer.history.current();
    next.preset = grid.preset;
    next.families = grid.families;
    next.directions_degrees = grid.directions_degrees;
    next.offsets = grid.offsets;
    next.random_offsets_seed = grid.random_offsets_seed;
    change_parameters(explorer, next);
}

void on_fill_view(GtkCheckButton *button, gpointer data)
{
    Explorer &explorer = *of(data);
    if (explorer.updating_controls) {
        return;
    }
    tiling::TilingParameters next = explorer.history.current();
    next.lines = gtk_check_button_get_active(button) ? 0 : gtk_spin_button_get_value_as_int(explorer.lines);
    change_parameters(explorer, next);
}

void on_lines(GtkSpinButton *button, gpointer data)
{
    Explorer &explorer = *of(data);
    if (explorer.updating_controls || gtk_check_button_get_active(explorer.fill_view)) {
        return;
    }
    tiling::TilingParameters next = explorer.history.current();
    next.lines = gtk_spin_button_get_value_as_int(button);
    change_parameters(explorer, next, "lines");
}

void on_colour(GObject *, gpointer, gpointer data)
{
    Explorer &explorer = *of(data);
    if (explorer.updating_controls) {
        return;
    }
    tiling::TilingParameters next = explorer.history.current();
    next.style.colour = static_cast<tiling::ColourMode>(gtk_drop_down_get_selected(explorer.colour));
    change_parameters(explorer, next);
}

void on_palette(GObject *, gpointer, gpointer data)
{
    Explorer &explorer = *of(data);
    if (explorer.updating_controls) {
        return;
    }
    const std::vector<std::string> names = palette_names();
    const guint chosen = gtk_drop_down_get_selected(explorer.palette);
    if (chosen >= names.size()) {
        return;
    }
    tiling::TilingParameters next = explorer.history.current();
    next.style.palette = names[chosen];
    change_parameters(explorer, next);
}

void on_stroke(GtkCheckButton *button, gpointer data)
{
    Explorer &explorer = *of(data);
    if (explorer.updating_controls) {
        return;
    }
    tiling::TilingParameters next = explorer.history.current();
    next.style.stroke = gtk_check_button_get_active(button);
    change_parameters(explorer, next);
}

void set_mode(Explorer &explorer, ViewMode mode)
{
    const bool resize = (mode == ViewMode::side_by_side) != (explorer.mode == ViewMode::side_by_side);
    explorer.mode = mode;
    explorer.hover = {};
    show_state(explorer);
    if (resize) {
        request_picture(explorer, monotonic_seconds());
    }
    gtk_widget_queue_draw(explorer.area);
}

void on_view_mode(GObject *, gpointer, gpointer data)
{
    Explorer &explorer = *of(data);
    if (explorer.updating_controls) {
        return;
    }
    set_mode(explorer, static_cast<ViewMode>(gtk_drop_down_get_selected(explorer.view_mode)));
}

gboolean walk_tick(GtkWidget *, GdkFrameClock *clock, gpointer data)
{
    Explorer &explorer = *of(data);
    const gint64 now = gdk_frame_clock_get_frame_time(clock);
    const double seconds =
        explorer.walk_last_time == 0 ? 0 : static_cast<double>(now - explorer.walk_last_time) / 1e6;
    explorer.walk_last_time = now;
    if (explorer.walk.advance(seconds, explorer.walk_speed)) {
        gtk_widget_queue_draw(explorer.area);
        update_status(explorer);
    }
    if (!explorer.walk.playing()) {
        explorer.walk_tick = 0;
        show_state(explorer);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void toggle_play(Explorer &explorer)
{
    ensure_construction(explorer);
    if (explorer.walk.playing()) {
        explorer.walk.pause();
    } else {
        explorer.walk.play();
        if (explorer.walk.playing() && explorer.walk_tick == 0) {
            explorer.walk_last_time = 0;
            explorer.walk_tick = gtk_widget_add_tick_callback(explorer.area, walk_tick, &explorer, nullptr);
        }
    }
    show_state(explorer);
    gtk_widget_queue_draw(explorer.area);
}

void on_play(GtkButton *, gpointer data)
{
    toggle_play(*of(data));
}

void on_step(GtkButton *button, gpointer data)
{
    Explorer &explorer = *of(data);
    ensure_construction(explorer);
    if (g_object_get_data(G_OBJECT(button), "back") != nullptr) {
        explorer.walk.step_back();
    } else {
        explorer.walk.step_forward();
    }
    show_state(explorer);
    gtk_widget_queue_draw(explorer.area);
}

void on_speed(GtkRange *range, gpointer data)
{
    // The slider is logarithmic: 10^value rhombi per second.
    of(data)->walk_speed = std::pow(10.0, gtk_range_get_value(range));
}

void show_help(Explorer &explorer)
{
    GtkWidget *help = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(help), "multigrid_explorer: shortcuts");
    gtk_window_set_transient_for(GTK_WINDOW(help), explorer.window);
    GtkWidget *grid = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(grid), 16);
    gtk_grid_set_row_spacing(GTK_GRID(grid), 2);
    int row = 0;
    for (const Shortcut &shortcut : shortcuts()) {
        GtkWidget *keys = gtk_label_new(shortcut.keys);
        GtkWidget *what = gtk_label_new(shortcut.description);
        gtk_widget_set_halign(keys, GTK_ALIGN_END);
        gtk_widget_set_halign(what, GTK_ALIGN_START);
        gtk_grid_attach(GTK_GRID(grid), keys, 0, row, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), what, 1, row, 1, 1);
        ++row;
    }
    const char *mouse[][2] = {
        {"drag", "pan"},
        {"wheel, pinch", "zoom about the pointer"},
        {"hover", "highlight a rhombus, its crossing and lines (a line's ribbon over grid lines)"},
        {"click", "select; click again for the ribbons of its two lines"}};
    for (const auto &[keys_text, what_text] : mouse) {
        GtkWidget *keys = gtk_label_new(keys_text);
        GtkWidget *what = gtk_label_new(what_text);
        gtk_widget_set_halign(keys, GTK_ALIGN_END);
        gtk_widget_set_halign(what, GTK_ALIGN_START);
        gtk_grid_attach(GTK_GRID(grid), keys, 0, row, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), what, 1, row, 1, 1);
        ++row;
    }
    gtk_widget_set_margin_start(grid, 12);
    gtk_widget_set_margin_end(grid, 12);
    gtk_widget_set_margin_top(grid, 12);
    gtk_widget_set_margin_bottom(grid, 12);
    gtk_window_set_child(GTK_WINDOW(help), grid);
    gtk_window_present(GTK_WINDOW(help));
}

void on_export_response(GtkNativeDialog *dialog, int response, gpointer data)
{
    Explorer &explorer = *of(data);
    if (response == GTK_RESPONSE_ACCEPT) {
        GFile *file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
        char *path = file != nullptr ? g_file_get_path(file) : nullptr;
        if (path != nullptr) {
            tiling::TilingParameters parameters = current_view_parameters(explorer);
            parameters.output = path;
            const std::string error = write_picture(parameters);
            explorer.status_note = error.empty() ? "exported " + parameters.output : error;
            g_free(path);
        }
        if (file != nullptr) {
            g_object_unref(file);
        }
        update_status(explorer);
    }
    g_object_unref(dialog);
}

void show_export(Explorer &explorer)
{
    GtkFileChooserNative *dialog = gtk_file_chooser_native_new(
        "Export the view", explorer.window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Export", "_Cancel");
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), "tiling.png");
    const char *kinds[][2] = {{"PNG picture", "*.png"}, {"SVG drawing", "*.svg"}, {"PDF document", "*.pdf"}};
    for (const auto &[name, pattern] : kinds) {
        GtkFileFilter *filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, name);
        gtk_file_filter_add_pattern(filter, pattern);
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
        g_object_unref(filter);
    }
    g_signal_connect(dialog, "response", G_CALLBACK(on_export_response), &explorer);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void copy_command(Explorer &explorer)
{
    const std::string command = tiling::command_line(current_view_parameters(explorer));
    gdk_clipboard_set_text(gtk_widget_get_clipboard(GTK_WIDGET(explorer.window)), command.c_str());
    explorer.status_note = "copied: " + command;
    if (explorer.start.trace) {
        std::fprintf(stderr, "trace: copied %s\n", command.c_str());
    }
    update_status(explorer);
}

void change_view(Explorer &explorer, const View &next)
{
    explorer.view = next;
    if (explorer.moved_at == 0) {
        explorer.moved_at = monotonic_seconds();
    }
    request_picture(explorer, monotonic_seconds());
    gtk_widget_queue_draw(explorer.area);
}

// Every action by name; the shortcut table and the panel's buttons trigger them.
void on_action(GSimpleAction *action, GVariant *, gpointer data)
{
    Explorer &explorer = *of(data);
    const std::string name = g_action_get_name(G_ACTION(action));
    tiling::TilingParameters next = explorer.history.current();
    View view = explorer.view;
    const int width = tiling_width(explorer);
    const int height = gtk_widget_get_height(explorer.area);
    const Vec2 middle = {width / 2.0, height / 2.0};
    if (name == "undo" || name == "redo") {
        if (name == "undo" ? explorer.history.undo() : explorer.history.redo()) {
            explorer.status_note = name == "undo" ? "undone" : "redone";
            explorer.selected = {};
            explorer.selected_ribbon.clear();
            show_state(explorer);
            request_picture(explorer, monotonic_seconds());
        }
    } else if (name == "more-families" || name == "fewer-families") {
        const int families = std::clamp(next.families + (name == "more-families" ? 1 : -1),
                                        tiling::MIN_FAMILIES, MAX_EXPLORER_FAMILIES);
        set_family_count(next, actual_offsets(next), families);
        change_parameters(explorer, next);
    } else if (name == "equal-offsets") {
        on_equal(nullptr, &explorer);
    } else if (name == "random-offsets") {
        explorer.updating_controls = true;
        gtk_spin_button_set_value(explorer.seed, gtk_spin_button_get_value(explorer.seed) + 1);
        explorer.updating_controls = false;
        on_random(nullptr, &explorer);
    } else if (name == "toggle-fill") {
        next.lines = next.lines > 0 ? 0 : gtk_spin_button_get_value_as_int(explorer.lines);
        change_parameters(explorer, next);
    } else if (name == "next-colour") {
        next.style.colour = static_cast<tiling::ColourMode>((static_cast<int>(next.style.colour) + 1) % 4);
        change_parameters(explorer, next);
    } else if (name == "next-palette") {
        const std::vector<std::string> names = palette_names();
        std::size_t at = 0;
        while (at < names.size() && names[at] != next.style.palette) {
            ++at;
        }
        next.style.palette = names[(at + 1) % names.size()];
        change_parameters(explorer, next);
    } else if (name == "toggle-stroke") {
        next.style.stroke = !next.style.stroke;
        change_parameters(explorer, next);
    } else if (name.starts_with("view-")) {
        const std::string which = name.substr(5);
        set_mode(explorer, which == "grid"           ? ViewMode::grid
                           : which == "crossings"    ? ViewMode::crossings
                           : which == "overlay"      ? ViewMode::overlay
                           : which == "side-by-side" ? ViewMode::side_by_side
                                                     : ViewMode::tiling);
    } else if (name == "reset-view") {
        change_view(explorer, explorer.start.view);
    } else if (name == "zoom-in" || name == "zoom-out") {
        zoom_view_about(view, width, height, middle, name == "zoom-in" ? 1.25 : 0.8);
        change_view(explorer, view);
    } else if (name == "rotate-left" || name == "rotate-right") {
        // About the window centre, which is the view's centre.
        view.rotate_degrees += name == "rotate-left" ? 15 : -15;
        change_view(explorer, view);
    } else if (name == "play") {
        toggle_play(explorer);
    } else if (name == "step-forward" || name == "step-back") {
        ensure_construction(explorer);
        name == "step-back" ? explorer.walk.step_back() : explorer.walk.step_forward();
        show_state(explorer);
        gtk_widget_queue_draw(explorer.area);
    } else if (name == "export") {
        show_export(explorer);
    } else if (name == "copy-command") {
        copy_command(explorer);
    } else if (name == "help") {
        show_help(explorer);
    } else if (name == "quit") {
        gtk_window_destroy(explorer.window);
    }
}

void on_button_action(GtkButton *button, gpointer data)
{
    const char *action = static_cast<const char *>(g_object_get_data(G_OBJECT(button), "action"));
    gtk_widget_activate_action(GTK_WIDGET(button), action, nullptr);
    (void)data;
}

GtkWidget *action_button(const char *label, const char *action)
{
    GtkWidget *button = gtk_button_new_with_label(label);
    g_object_set_data(G_OBJECT(button), "action", const_cast<char *>(action));
    g_signal_connect(button, "clicked", G_CALLBACK(on_button_action), nullptr);
    return button;
}

GtkWidget *heading(const char *text)
{
    GtkWidget *label = gtk_label_new(nullptr);
    char *markup = g_markup_printf_escaped("<b>%s</b>", text);
    gtk_label_set_markup(GTK_LABEL(label), markup);
    g_free(markup);
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    gtk_widget_set_margin_top(label, 6);
    return label;
}

GtkWidget *labelled(const char *text, GtkWidget *control)
{
    GtkWidget *row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget *label = gtk_label_new(text);
    gtk_widget_set_hexpand(label, TRUE);
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    gtk_box_append(GTK_BOX(row), label);
    gtk_box_append(GTK_BOX(row), control);
    return row;
}

GtkWidget *build_panel(Explorer &explorer)
{
    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_widget_set_margin_start(box, 8);
    gtk_widget_set_margin_end(box, 8);
    gtk_widget_set_margin_top(box, 8);
    gtk_widget_set_margin_bottom(box, 8);

    gtk_box_append(GTK_BOX(box), heading("Grid"));
    std::vector<const char *> preset_names = {"(none)"};
    for (const tiling::PresetInfo &info : tiling::presets()) {
        preset_names.push_back(info.name);
    }
    preset_names.push_back(nullptr);
    explorer.preset = GTK_DROP_DOWN(gtk_drop_down_new_from_strings(preset_names.data()));
    g_signal_connect(explorer.preset, "notify::selected", G_CALLBACK(on_preset), &explorer);
    gtk_box_append(GTK_BOX(box), labelled("Preset", GTK_WIDGET(explorer.preset)));

    explorer.families =
        GTK_SPIN_BUTTON(gtk_spin_button_new_with_range(tiling::MIN_FAMILIES, MAX_EXPLORER_FAMILIES, 1));
    g_signal_connect(explorer.families, "value-changed", G_CALLBACK(on_families), &explorer);
    gtk_box_append(GTK_BOX(box), labelled("Families", GTK_WIDGET(explorer.families)));

    gtk_box_append(GTK_BOX(box), heading("Offsets"));
    GtkWidget *offset_buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    GtkWidget *equal = gtk_button_new_with_label("All equal");
    g_signal_connect(equal, "clicked", G_CALLBACK(on_equal), &explorer);
    GtkWidget *random = gtk_button_new_with_label("Random");
    g_signal_connect(random, "clicked", G_CALLBACK(on_random), &explorer);
    explorer.seed = GTK_SPIN_BUTTON(gtk_spin_button_new_with_range(0, 1e9, 1));
    gtk_spin_button_set_value(explorer.seed, 1);
    gtk_editable_set_width_chars(GTK_EDITABLE(explorer.seed), 4);
    gtk_box_append(GTK_BOX(offset_buttons), equal);
    gtk_box_append(GTK_BOX(offset_buttons), random);
    gtk_box_append(GTK_BOX(offset_buttons), GTK_WIDGET(explorer.seed));
    gtk_box_append(GTK_BOX(box), offset_buttons);
    explorer.offset_sum = GTK_LABEL(gtk_label_new(""));
    gtk_widget_set_halign(GTK_WIDGET(explorer.offset_sum), GTK_ALIGN_START);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(explorer.offset_sum));
    explorer.offset_rows = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 2));
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(explorer.offset_rows));

    gtk_box_append(GTK_BOX(box), heading("Patch"));
    explorer.fill_view = GTK_CHECK_BUTTON(gtk_check_button_new_with_label("Fill the view"));
    g_signal_connect(explorer.fill_view, "toggled", G_CALLBACK(on_fill_view), &explorer);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(explorer.fill_view));
    explorer.lines = GTK_SPIN_BUTTON(gtk_spin_button_new_with_range(1, 10000, 1));
    gtk_spin_button_set_value(explorer.lines, 5);
    g_signal_connect(explorer.lines, "value-changed", G_CALLBACK(on_lines), &explorer);
    gtk_box_append(GTK_BOX(box), labelled("Lines per family", GTK_WIDGET(explorer.lines)));

    gtk_box_append(GTK_BOX(box), heading("Drawing"));
    explorer.colour = GTK_DROP_DOWN(gtk_drop_down_new_from_strings(COLOUR_MODES));
    g_signal_connect(explorer.colour, "notify::selected", G_CALLBACK(on_colour), &explorer);
    gtk_box_append(GTK_BOX(box), labelled("Colour by", GTK_WIDGET(explorer.colour)));
    const std::vector<std::string> names = palette_names();
    std::vector<const char *> palette_strings;
    for (const std::string &name : names) {
        palette_strings.push_back(name.c_str());
    }
    palette_strings.push_back(nullptr);
    explorer.palette = GTK_DROP_DOWN(gtk_drop_down_new_from_strings(palette_strings.data()));
    g_signal_connect(explorer.palette, "notify::selected", G_CALLBACK(on_palette), &explorer);
    gtk_box_append(GTK_BOX(box), labelled("Palette", GTK_WIDGET(explorer.palette)));
    explorer.stroke = GTK_CHECK_BUTTON(gtk_check_button_new_with_label("Stroke the edges"));
    g_signal_connect(explorer.stroke, "toggled", G_CALLBACK(on_stroke), &explorer);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(explorer.stroke));
    explorer.view_mode = GTK_DROP_DOWN(gtk_drop_down_new_from_strings(VIEW_MODES));
    g_signal_connect(explorer.view_mode, "notify::selected", G_CALLBACK(on_view_mode), &explorer);
    gtk_box_append(GTK_BOX(box), labelled("Show", GTK_WIDGET(explorer.view_mode)));

    gtk_box_append(GTK_BOX(box), heading("Construction"));
    GtkWidget *walk = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    GtkWidget *back = gtk_button_new_with_label("◀");
    g_object_set_data(G_OBJECT(back), "back", back);
    g_signal_connect(back, "clicked", G_CALLBACK(on_step), &explorer);
    explorer.play = GTK_BUTTON(gtk_button_new_with_label("Play"));
    g_signal_connect(explorer.play, "clicked", G_CALLBACK(on_play), &explorer);
    GtkWidget *forward = gtk_button_new_with_label("▶");
    g_signal_connect(forward, "clicked", G_CALLBACK(on_step), &explorer);
    gtk_box_append(GTK_BOX(walk), back);
    gtk_box_append(GTK_BOX(walk), GTK_WIDGET(explorer.play));
    gtk_box_append(GTK_BOX(walk), forward);
    gtk_box_append(GTK_BOX(box), walk);
    explorer.speed = GTK_RANGE(gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 4, 0.1));
    gtk_range_set_value(explorer.speed, std::log10(explorer.walk_speed));
    g_signal_connect(explorer.speed, "value-changed", G_CALLBACK(on_speed), &explorer);
    gtk_scale_set_draw_value(GTK_SCALE(explorer.speed), FALSE);
    gtk_widget_set_hexpand(GTK_WIDGET(explorer.speed), TRUE);
    gtk_box_append(GTK_BOX(box), labelled("Speed", GTK_WIDGET(explorer.speed)));

    gtk_box_append(GTK_BOX(box), heading("View"));
    GtkWidget *buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_box_append(GTK_BOX(buttons), action_button("Undo", "win.undo"));
    gtk_box_append(GTK_BOX(buttons), action_button("Redo", "win.redo"));
    gtk_box_append(GTK_BOX(buttons), action_button("Reset view", "win.reset-view"));
    gtk_box_append(GTK_BOX(box), buttons);
    GtkWidget *more = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_box_append(GTK_BOX(more), action_button("Export…", "win.export"));
    gtk_box_append(GTK_BOX(more), action_button("Copy command line", "win.copy-command"));
    gtk_box_append(GTK_BOX(more), action_button("Help", "win.help"));
    gtk_box_append(GTK_BOX(box), more);

    GtkWidget *scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), box);
    gtk_widget_set_size_request(scrolled, PANEL_WIDTH, -1);
    return scrolled;
}

void add_actions_and_shortcuts(Explorer &explorer)
{
    // One shortcut controller on the window, in the bubble phase: a key typed into an entry stays
    // the entry's, every other key reaches the shortcuts.
    GtkEventController *controller = gtk_shortcut_controller_new();
    for (const Shortcut &shortcut : shortcuts()) {
        GSimpleAction *action = g_simple_action_new(shortcut.action, nullptr);
        g_signal_connect(action, "activate", G_CALLBACK(on_action), &explorer);
        g_action_map_add_action(G_ACTION_MAP(explorer.window), G_ACTION(action));
        g_object_unref(action);
        const std::string name = std::string("win.") + shortcut.action;
        gtk_shortcut_controller_add_shortcut(
            GTK_SHORTCUT_CONTROLLER(controller),
            gtk_shortcut_new(gtk_shortcut_trigger_parse_string(shortcut.accelerator),
                             gtk_named_action_new(name.c_str())));
    }
    gtk_widget_add_controller(GTK_WIDGET(explorer.window), controller);
}

} // namespace

Explorer::Explorer(const StartOptions &options)
    : start(options), history(options.parameters), view(options.view)
{
}

int tiling_width(const Explorer &explorer)
{
    const int width = gtk_widget_get_width(explorer.area);
    return explorer.mode == ViewMode::side_by_side ? width / 2 : width;
}

tiling::TilingParameters current_view_parameters(const Explorer &explorer)
{
    return view_parameters(explorer.history.current(), explorer.view, std::max(1, tiling_width(explorer)),
                           std::max(1, gtk_widget_get_height(explorer.area)));
}

void change_parameters(Explorer &explorer, const tiling::TilingParameters &wanted,
                       const std::string &merge_key)
{
    // An edit of a preset's record is no longer that preset; choosing a preset names it.
    tiling::TilingParameters next = wanted;
    if (next.preset == explorer.history.current().preset) {
        next.preset.clear();
    }
    const std::string problem = check_parameters(next);
    if (!problem.empty()) {
        explorer.status_note = problem;
        show_state(explorer);
        return;
    }
    if (explorer.history.change(next, merge_key)) {
        explorer.status_note.clear();
        explorer.selected = {};
        explorer.selected_ribbon.clear();
        explorer.hover = {};
        explorer.hover_ribbon.clear();
        show_state(explorer);
        request_picture(explorer, monotonic_seconds());
    }
}

void show_state(Explorer &explorer)
{
    const tiling::TilingParameters &parameters = explorer.history.current();
    explorer.updating_controls = true;
    gtk_window_set_title(explorer.window, window_title(parameters).c_str());
    gtk_spin_button_set_value(explorer.families, parameters.families);
    rebuild_offset_rows(explorer, parameters.families);
    const std::vector<double> offsets = actual_offsets(parameters);
    for (std::size_t k = 0; k < explorer.offset_sliders.size() && k < offsets.size(); ++k) {
        gtk_range_set_value(explorer.offset_sliders[k], offsets[k]);
        gtk_spin_button_set_value(explorer.offset_entries[k], offsets[k]);
    }
    const OffsetSum sum = offset_sum(offsets);
    char sum_text[200];
    const int written = std::snprintf(sum_text, sizeof sum_text, "sum of the offsets %.9g%s", sum.sum,
                                      sum.whole ? " (whole)" : "");
    if (parameters.families % 2 == 1 && parameters.directions_degrees.empty() && written > 0) {
        const OffsetSum star = star_sum(offsets);
        std::snprintf(sum_text + written, sizeof sum_text - static_cast<std::size_t>(written),
                      "\nstar sum %.9g: %s", star.sum,
                      !star.whole                ? "not whole"
                      : parameters.families == 5 ? "whole, the Penrose case"
                                                 : "whole");
    }
    gtk_label_set_text(explorer.offset_sum, sum_text);
    guint preset_index = 0;
    const std::span<const tiling::PresetInfo> all = tiling::presets();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (parameters.preset == all[i].name) {
            preset_index = static_cast<guint>(i + 1);
        }
    }
    gtk_drop_down_set_selected(explorer.preset, preset_index);
    gtk_check_button_set_active(explorer.fill_view, parameters.lines == 0);
    if (parameters.lines > 0) {
        gtk_spin_button_set_value(explorer.lines, static_cast<double>(parameters.lines));
    }
    gtk_widget_set_sensitive(GTK_WIDGET(explorer.lines), parameters.lines > 0);
    gtk_drop_down_set_selected(explorer.colour, static_cast<guint>(parameters.style.colour));
    const std::vector<std::string> names = palette_names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == parameters.style.palette) {
            gtk_drop_down_set_selected(explorer.palette, static_cast<guint>(i));
        }
    }
    gtk_check_button_set_active(explorer.stroke, parameters.style.stroke);
    gtk_drop_down_set_selected(explorer.view_mode, static_cast<guint>(explorer.mode));
    gtk_button_set_label(explorer.play, explorer.walk.playing() ? "Pause" : "Play");
    explorer.updating_controls = false;
    update_status(explorer);
}

void build_window(Explorer &explorer, GtkApplication *application)
{
    explorer.application = application;
    explorer.window = GTK_WINDOW(gtk_application_window_new(application));
    gtk_window_set_icon_name(explorer.window, "org.multigrid.Explorer");
    explorer.area = gtk_drawing_area_new();
    gtk_widget_set_hexpand(explorer.area, TRUE);
    gtk_widget_set_vexpand(explorer.area, TRUE);
    gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(explorer.area), explorer.start.width);
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(explorer.area), explorer.start.height);
    gtk_widget_set_focusable(explorer.area, TRUE);

    explorer.status = GTK_LABEL(gtk_label_new(""));
    gtk_label_set_ellipsize(explorer.status, PANGO_ELLIPSIZE_END);
    gtk_widget_set_halign(GTK_WIDGET(explorer.status), GTK_ALIGN_START);
    gtk_widget_set_margin_start(GTK_WIDGET(explorer.status), 6);
    gtk_widget_set_margin_top(GTK_WIDGET(explorer.status), 2);
    gtk_widget_set_margin_bottom(GTK_WIDGET(explorer.status), 2);

    GtkWidget *right = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(right), explorer.area);
    gtk_box_append(GTK_BOX(right), GTK_WIDGET(explorer.status));
    GtkWidget *whole = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_append(GTK_BOX(whole), build_panel(explorer));
    gtk_box_append(GTK_BOX(whole), right);
    gtk_window_set_child(explorer.window, whole);

    add_actions_and_shortcuts(explorer);
    attach_view_area(explorer, explorer.area);
    show_state(explorer);
    gtk_window_present(explorer.window);
    gtk_widget_grab_focus(explorer.area);
}

} // namespace explorer
