// The window: header bar and menu, side panel and actions. Every control and shortcut ends in a call
// to the model; handle() does what it answers, and show_state makes the panel agree with the model.
#include "explorer_app.h"
#include "picture_output.h"
#include "shortcuts.h"
#include "view_export.h"

#include <cmath>
#include <cstdio>

namespace explorer {

namespace {

// Requested as the panel's width in build_panel and subtracted from the monitor's width in
// fit_start_size, so the two stay in step when it changes.
constexpr int PANEL_WIDTH = 300;
constexpr double OFFSET_RANGE = 1; // the sliders cover [-1, 1]; the entries take any value
// Used twice: as the increment of the sliders and, in on_offset_slider, as the step handed to
// slider_offset with the slider's raw value.
constexpr double OFFSET_STEP = 0.01;
constexpr const char *VERSION = "1.0";

// Gives back the Explorer passed as the user data of a signal. The cast is unchecked, so it fits
// just the handlers connected with &explorer; on_panel_scroll is connected with the scrolled
// window and must not use it.
Explorer *of(gpointer data)
{
    return static_cast<Explorer *>(data);
}

// Reads the family number that rebuild_offset_rows packed into the "family" pointer. Family 0 is
// packed as a null pointer, which is also what a widget without the key gives, so a new kind of
// offset control has to set the key or it will edit family 0.
int family_of(gpointer widget)
{
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "family"));
}

// The third argument, such as "offset 2", names the slider. While one slider is dragged the key
// stays the same, so the many small changes merge into one undo step as ParameterHistory::change
// describes; moving another slider brings another key and starts a new step.
void on_offset_slider(GtkRange *range, gpointer data)
{
    Explorer &explorer = *of(data);
    // show_state moves the sliders itself, and GTK emits value-changed synchronously for that too.
    // Without this test the model's own value would come back as an edit, clamped to the slider's
    // range.
    if (explorer.updating_controls) {
        return;
    }
    const double value = slider_offset(gtk_range_get_value(range), OFFSET_STEP);
    const int family = family_of(range);
    handle(explorer, explorer.model.set_offset(family, value, "offset " + std::to_string(family)));
}

// Shared by Enter and by the focus leaving the entry. Focus can also leave because
// rebuild_offset_rows removes the row or because the window is being destroyed; updating_controls
// and closing cover these cases, in which the text is not a request from the user.
void apply_offset_entry(Explorer &explorer, GtkEntry *entry)
{
    if (explorer.updating_controls || explorer.closing) {
        return;
    }
    // The string belongs to the entry, and show_state may replace it from within handle. It is
    // read in time because set_offset_text is an argument of handle and so finishes before handle
    // starts.
    const char *text = gtk_editable_get_text(GTK_EDITABLE(entry));
    handle(explorer, explorer.model.set_offset_text(family_of(entry), text));
}

void on_offset_activate(GtkEntry *entry, gpointer data)
{
    apply_offset_entry(*of(data), entry);
}

// The signal comes from the focus controller and not from the entry, so the entry is looked up
// through the controller it was added to.
void on_offset_focus_leave(GtkEventControllerFocus *controller, gpointer data)
{
    apply_offset_entry(*of(data),
                       GTK_ENTRY(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller))));
}

// One slider and one exact entry per family; rebuilt when the number of families changes.
void rebuild_offset_rows(Explorer &explorer, int families)
{
    // show_state calls this on every refresh. Keeping the rows while the count is unchanged
    // preserves the keyboard focus, a slider in mid-drag and text that is still being typed.
    if (static_cast<int>(explorer.offset_sliders.size()) == families) {
        return;
    }
    GtkWidget *child = nullptr;
    // Asks for the first child afresh on each turn, since a removed row can no longer lead to its
    // next sibling. The box held the row's reference, so removing the row also disposes of its
    // slider and entry.
    while ((child = gtk_widget_get_first_child(GTK_WIDGET(explorer.offset_rows))) != nullptr) {
        gtk_box_remove(explorer.offset_rows, child);
    }
    // These vectors hold plain pointers without references, and the widgets behind the old ones
    // have just been removed, so they must be emptied before anything reads them again.
    explorer.offset_sliders.clear();
    explorer.offset_entries.clear();
    for (int k = 0; k < families; ++k) {
        GtkWidget *row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
        GtkWidget *label = gtk_label_new(std::to_string(k).c_str());
        gtk_label_set_width_chars(GTK_LABEL(label), 3);
        GtkWidget *slider =
            gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, -OFFSET_RANGE, OFFSET_RANGE, OFFSET_STEP);
        // The slider covers only part of the possible offsets, so the number is shown by the entry
        // beside it.
        gtk_scale_set_draw_value(GTK_SCALE(slider), FALSE);
        gtk_widget_set_hexpand(slider, TRUE);
        GtkWidget *entry = gtk_entry_new();
        gtk_editable_set_width_chars(GTK_EDITABLE(entry), 8);
        // Undo is the window's: the entry's own would blank the field behind the grid's back.
        gtk_editable_set_enable_undo(GTK_EDITABLE(entry), FALSE);
        g_object_set_data(G_OBJECT(slider), "family", GINT_TO_POINTER(k));
        g_object_set_data(G_OBJECT(entry), "family", GINT_TO_POINTER(k));
        g_signal_connect(slider, "value-changed", G_CALLBACK(on_offset_slider), &explorer);
        g_signal_connect(entry, "activate", G_CALLBACK(on_offset_activate), &explorer);
        // gtk_widget_add_controller takes over the reference to the controller, so it lives as
        // long as the entry and needs no release here.
        GtkEventController *focus = gtk_event_controller_focus_new();
        g_signal_connect(focus, "leave", G_CALLBACK(on_offset_focus_leave), &explorer);
        gtk_widget_add_controller(entry, focus);
        gtk_box_append(GTK_BOX(row), label);
        gtk_box_append(GTK_BOX(row), slider);
        gtk_box_append(GTK_BOX(row), entry);
        gtk_box_append(explorer.offset_rows, row);
        // Pushed in family order, so that index k in both vectors is family k; show_state relies
        // on this when it pairs them with the model's offsets.
        explorer.offset_sliders.push_back(GTK_RANGE(slider));
        explorer.offset_entries.push_back(GTK_ENTRY(entry));
    }
}

// A new count reaches the offset rows through handle and show_state: going from 5 to 7 families
// discards the five rows and makes seven, numbered 0 to 6.
void on_families(GtkSpinButton *button, gpointer data)
{
    Explorer &explorer = *of(data);
    if (!explorer.updating_controls) {
        handle(explorer, explorer.model.set_families(gtk_spin_button_get_value_as_int(button)));
    }
}

// Needs no updating_controls test, unlike the value controls: show_state sets no state on this
// button, so a click comes from outside a refresh.
void on_equal(GtkButton *, gpointer data)
{
    handle(*of(data), of(data)->model.set_all_offsets_equal());
}

// Takes the seed that stands in the spin button. Its range is 0 to 1e9, whole numbers a double
// holds exactly, so the conversion to an unsigned integer loses nothing.
void on_random(GtkButton *, gpointer data)
{
    Explorer &explorer = *of(data);
    handle(explorer, explorer.model.set_random_offsets(
                         static_cast<std::uint64_t>(gtk_spin_button_get_value(explorer.seed))));
}

// The guard matters because show_state writes the model's seed into this same button, for instance
// after an undo.
void on_seed(GtkSpinButton *button, gpointer data)
{
    Explorer &explorer = *of(data);
    if (!explorer.updating_controls) {
        handle(explorer,
               explorer.model.set_seed(static_cast<std::uint64_t>(gtk_spin_button_get_value(button))));
    }
}

// Entry 0 of the list is "(none)", so preset i of tiling::presets() stands at i + 1: choosing
// entry 3 applies all[2]. The upper bound also catches GTK_INVALID_LIST_POSITION, the largest
// guint, which GTK reports when nothing is selected.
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
    handle(explorer, explorer.model.choose_preset(all[chosen - 1].name));
}

void on_fill_view(GtkCheckButton *button, gpointer data)
{
    Explorer &explorer = *of(data);
    if (!explorer.updating_controls) {
        handle(explorer, explorer.model.set_fill_view(gtk_check_button_get_active(button)));
    }
}

// The button starts at 1 because a line count of 0 in the parameters means filling the view, which
// has its own check button.
void on_lines(GtkSpinButton *button, gpointer data)
{
    Explorer &explorer = *of(data);
    if (!explorer.updating_controls) {
        handle(explorer, explorer.model.set_lines(gtk_spin_button_get_value_as_int(button)));
    }
}

// The position in the list is cast straight to the enum, and show_state casts the other way. Both
// hold as long as tiling::COLOUR_MODES, from which build_panel fills the list, is in the order of
// the enum's values counted from 0.
void on_colour(GObject *, gpointer, gpointer data)
{
    Explorer &explorer = *of(data);
    if (!explorer.updating_controls) {
        handle(explorer, explorer.model.set_colour(
                             static_cast<tiling::ColourMode>(gtk_drop_down_get_selected(explorer.colour))));
    }
}

// The list was filled from palette_names(), so the position indexes the same names here. The size
// test also rejects GTK's "nothing selected" position.
void on_palette(GObject *, gpointer, gpointer data)
{
    Explorer &explorer = *of(data);
    const std::vector<std::string> names = palette_names();
    const guint chosen = gtk_drop_down_get_selected(explorer.palette);
    if (!explorer.updating_controls && chosen < names.size()) {
        handle(explorer, explorer.model.set_palette(names[chosen]));
    }
}

void on_stroke(GtkCheckButton *button, gpointer data)
{
    Explorer &explorer = *of(data);
    if (!explorer.updating_controls) {
        handle(explorer, explorer.model.set_stroke(gtk_check_button_get_active(button)));
    }
}

// The position selects a row of view_modes(), and the mode comes from that row. show_state goes
// back by casting the mode to a position, so the table has to keep the enum's order, or the list
// would jump to another mode after a choice.
void on_view_mode(GObject *, gpointer, gpointer data)
{
    Explorer &explorer = *of(data);
    const guint chosen = gtk_drop_down_get_selected(explorer.view_mode);
    if (!explorer.updating_controls && chosen < view_modes().size()) {
        handle(explorer, explorer.model.set_mode(view_modes()[chosen].mode));
    }
}

// Sends the same name whether the button reads Play or Pause; the model decides which it is, and
// show_state then sets the label from the walk's state.
void on_play(GtkButton *, gpointer data)
{
    handle(*of(data), of(data)->model.apply("play"));
}

// Serves both arrow buttons. build_panel sets the "back" key on the left one alone, and just its
// being non-null counts, not what it points to.
void on_step(GtkButton *button, gpointer data)
{
    const bool back = g_object_get_data(G_OBJECT(button), "back") != nullptr;
    handle(*of(data), of(data)->model.apply(back ? "step-back" : "step-forward"));
}

// Writes the speed straight into the model without handle, so it makes no undo step and asks for
// no picture. The slider runs from 0 to 4, that is from 1 to 10000 rhombi per second; a value of 2
// gives 100.
void on_speed(GtkRange *range, gpointer data)
{
    // The slider is logarithmic: 10^value rhombi per second.
    of(data)->model.walk_speed = std::pow(10.0, gtk_range_get_value(range));
}

// The export's settings as the panel shows them: the sheet's rows only for pieces, and why an
// export with them would be refused (nothing when it would not).
void show_export_settings(Explorer &explorer)
{
    const ExplorerModel &model = explorer.model;
    // Hides the box that holds the sheet, gap and kerf rows as a whole. The entries keep their
    // text while hidden, and on_export_setting still reads them, so switching the kind back and
    // forth loses nothing.
    gtk_widget_set_visible(explorer.sheet_rows, model.export_settings().cut == tiling::CutMode::pieces);
    const std::string problem = model.export_problem();
    gtk_label_set_text(explorer.export_problem, problem.c_str());
    // An empty label would still take up a row's height and spacing, so it is hidden when there is
    // nothing to say.
    gtk_widget_set_visible(GTK_WIDGET(explorer.export_problem), !problem.empty());
}

// Connected to both spin buttons, and therefore reads both whichever one changed. The size goes to
// the model without handle, as it alters what is exported and not the picture in the window.
void on_export_size(GtkSpinButton *, gpointer data)
{
    Explorer &explorer = *of(data);
    explorer.model.set_export_size(gtk_spin_button_get_value_as_int(explorer.export_width),
                                   gtk_spin_button_get_value_as_int(explorer.export_height));
    show_export_settings(explorer);
}

// Collects the kind and the five texts into a fresh ExportSettings that replaces the model's. A
// setting added later has to be read here as well, or the next keystroke in any of these entries
// would put it back to its default.
void on_export_setting(Explorer &explorer)
{
    if (explorer.updating_controls) {
        return;
    }
    ExportSettings settings;
    const guint kind = gtk_drop_down_get_selected(explorer.export_kind);
    // A position outside the table, such as GTK's "nothing selected", falls back to an export
    // without cutting.
    settings.cut = kind < export_kinds().size() ? export_kinds()[kind].cut : tiling::CutMode::none;
    // Copies the text into a string of its own, as the pointer GTK returns belongs to the entry
    // and lasts only until the text changes.
    auto text = [](GtkEntry *entry) { return std::string(gtk_editable_get_text(GTK_EDITABLE(entry))); };
    settings.edge = text(explorer.export_edge);
    settings.dpi = text(explorer.export_dpi);
    settings.sheet = text(explorer.export_sheet);
    settings.gap = text(explorer.export_gap);
    settings.kerf = text(explorer.export_kerf);
    explorer.model.set_export_settings(settings);
    show_export_settings(explorer);
}

void on_export_kind(GObject *, GParamSpec *, gpointer data)
{
    on_export_setting(*of(data));
}

void on_export_text(GtkEditable *, gpointer data)
{
    on_export_setting(*of(data));
}

// The shortcuts window, made from the shortcut table once and shown again on each request.
std::string shortcuts_markup()
{
    // Accelerators are written like <Control>z, whose angle brackets would be read as XML tags if
    // they went in unescaped. g_markup_escape_text allocates its result, hence the copy and the
    // g_free.
    auto escaped = [](const char *text) {
        char *escaped_text = g_markup_escape_text(text, -1);
        std::string result = escaped_text;
        g_free(escaped_text);
        return result;
    };
    std::string xml = "<interface><object class=\"GtkShortcutsWindow\" id=\"shortcuts\">"
                      "<property name=\"modal\">1</property>"
                      "<child><object class=\"GtkShortcutsSection\"><property name=\"section-name\">main"
                      "</property><child><object class=\"GtkShortcutsGroup\"><property name=\"title\">"
                      "Keyboard</property>";
    for (const Shortcut &shortcut : shortcuts()) {
        std::string accelerator = shortcut.accelerator;
        // Trigger strings separate alternatives with a bar, while GtkShortcutsShortcut wants them
        // separated by spaces: "<Control>z|F2" becomes "<Control>z F2". Each turn overwrites the
        // bar it found, so searching again from the start comes to an end.
        for (std::size_t bar = accelerator.find('|'); bar != std::string::npos; bar = accelerator.find('|')) {
            accelerator[bar] = ' ';
        }
        xml += "<child><object class=\"GtkShortcutsShortcut\"><property name=\"accelerator\">" +
               escaped(accelerator.c_str()) + "</property><property name=\"title\">" +
               escaped(shortcut.description) + "</property></object></child>";
    }
    xml += "</object></child><child><object class=\"GtkShortcutsGroup\"><property name=\"title\">Pointer"
           "</property>";
    const char *mouse[][2] = {
        {"drag", "pan"},
        {"wheel or pinch", "zoom about the pointer"},
        {"hover", "a rhombus: its crossing and lines; a crossing: its rhombus; a line: its ribbon"},
        {"click", "select; click again for the ribbons of its two lines"}};
    for (const auto &[what, description] : mouse) {
        // Pointer rows have no accelerator to display, so they are declared as gestures with their
        // text in the title and subtitle.
        xml += "<child><object class=\"GtkShortcutsShortcut\"><property name=\"shortcut-type\">gesture"
               "</property><property name=\"title\">" +
               escaped(what) + "</property><property name=\"subtitle\">" + escaped(description) +
               "</property></object></child>";
    }
    // Closes the pointer group, the section and the window, in that order. The nesting must
    // balance, since gtk_builder_new_from_string ends the program when it cannot parse its input.
    xml += "</object></child></object></child></object></interface>";
    return xml;
}

void show_help(Explorer &explorer)
{
    if (explorer.shortcuts_window == nullptr) {
        const std::string xml = shortcuts_markup();
        GtkBuilder *builder = gtk_builder_new_from_string(xml.c_str(), -1);
        explorer.shortcuts_window = GTK_WINDOW(gtk_builder_get_object(builder, "shortcuts"));
        // The builder is released on the next line, so the Explorer takes a reference of its own
        // here; shut_down gives it back.
        g_object_ref_sink(explorer.shortcuts_window);
        g_object_unref(builder);
        gtk_window_set_transient_for(explorer.shortcuts_window, explorer.window);
        // Closing the window hides it instead of destroying it, which keeps the stored pointer
        // usable for the next request.
        gtk_window_set_hide_on_close(explorer.shortcuts_window, TRUE);
        gtk_window_set_title(explorer.shortcuts_window, "Keyboard Shortcuts");
    }
    gtk_window_present(explorer.shortcuts_window);
}

// Unlike the shortcuts window this one is made anew on each request: no pointer to it is kept, and
// closing it destroys it.
void show_about(Explorer &explorer)
{
    GtkWidget *about = adw_about_window_new();
    adw_about_window_set_application_name(ADW_ABOUT_WINDOW(about), PROGRAM_TITLE);
    adw_about_window_set_application_icon(ADW_ABOUT_WINDOW(about), APPLICATION_ID);
    adw_about_window_set_version(ADW_ABOUT_WINDOW(about), VERSION);
    adw_about_window_set_comments(
        ADW_ABOUT_WINDOW(about),
        "Change a multigrid's families and offsets and watch its rhombus tiling "
        "follow, live; export the view as PNG, SVG or PDF, or its tiles as pieces to cut at their "
        "true size.");
    adw_about_window_set_license_type(ADW_ABOUT_WINDOW(about), GTK_LICENSE_CUSTOM);
    gtk_window_set_transient_for(GTK_WINDOW(about), explorer.window);
    gtk_window_set_modal(GTK_WINDOW(about), TRUE);
    gtk_window_present(GTK_WINDOW(about));
}

// Finds the suffix, with its dot, that show_export attached to the filter. With no filter chosen,
// or one lacking a name or the attached suffix, the answer is ".png".
const char *filter_suffix(GtkFileFilter *filter)
{
    const char *name = filter != nullptr ? gtk_file_filter_get_name(filter) : nullptr;
    const char *suffix =
        name != nullptr ? static_cast<const char *>(g_object_get_data(G_OBJECT(filter), "suffix")) : nullptr;
    return suffix != nullptr ? suffix : ".png";
}

// Runs from the main loop some time after show_export has returned. The view, the parameters and
// the settings are taken from the model now, so the export shows the state at the moment of the
// answer and not when the dialog opened.
void on_export_response(GtkNativeDialog *dialog, int response, gpointer data)
{
    Explorer &explorer = *of(data);
    // The answer may come after shut_down, when neither the model's note nor the status label is
    // to be touched. That case and a cancelled dialog go straight to the release at the end.
    if (response == GTK_RESPONSE_ACCEPT && !explorer.closing) {
        GFile *file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
        // g_file_get_path gives null for a place without a local path; nothing is written then.
        char *path = file != nullptr ? g_file_get_path(file) : nullptr;
        if (path != nullptr) {
            std::string error;
            const ExplorerModel &model = explorer.model;
            const tiling::CutMode cut = model.export_settings().cut;
            const std::string output = export_path(
                path, filter_suffix(gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog))), cut, error);
            // An empty path means export_path refused the name and put the reason in error. That
            // reason goes into the note, and no export is attempted.
            if (output.empty()) {
                explorer.model.set_note(export_note(error, {}, cut));
            } else {
                const WrittenFiles written = export_view({.parameters = model.parameters(),
                                                          .view = model.view(),
                                                          .mode = model.mode(),
                                                          .width = model.export_width(),
                                                          .height = model.export_height(),
                                                          .settings = model.export_settings(),
                                                          .output = output});
                explorer.model.set_note(export_note(written.error, written.files, cut));
                // Remembered after a successful export alone, so a failed attempt leaves the next
                // dialog's suggestion as it was.
                if (written.error.empty()) {
                    explorer.start.export_name = output;
                }
            }
            g_free(path);
        }
        if (file != nullptr) {
            g_object_unref(file);
        }
        update_status(explorer);
    }
    // Releases the reference that show_export got when it made the dialog. No parent owns a native
    // dialog, so without this each export request would leak one.
    g_object_unref(dialog);
}

void show_export(Explorer &explorer)
{
    GtkFileChooserNative *dialog = gtk_file_chooser_native_new(
        "Export the view", explorer.window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Export", "_Cancel");
    // The folder, the name and the format the last export (or -o) had; a name without a folder is in
    // the folder the explorer was started in.
    const std::string &name = explorer.start.export_name;
    const std::size_t slash = name.rfind('/');
    // "out/a.svg" splits into the folder "out" and the name "a.svg", and "a.svg" alone gives ".".
    // A slash in first place is a case of its own, because "/a.svg" would otherwise yield an empty
    // folder instead of the root.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    GFile *place = g_file_new_for_path(folder.c_str());
    // The remembered folder may be gone or may not have existed at all; the chooser then keeps its
    // own starting folder.
    if (g_file_query_file_type(place, G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY) {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), place, nullptr);
    }
    g_object_unref(place);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog),
                                      slash == std::string::npos ? name.c_str() : name.c_str() + slash + 1);
    // The formats of what the export makes, the one the name has chosen.
    for (const tiling::OutputFormat *format : export_formats(explorer.model.export_settings().cut)) {
        GtkFileFilter *filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, format->label);
        // GTK wants the suffix without its dot, so ".svg" is passed on as "svg". The key set next
        // keeps the dot, which filter_suffix hands on to export_path.
        gtk_file_filter_add_suffix(filter, format->suffix + 1);
        // Stores the pointer itself with no copy and no release function, so the format's suffix
        // has to outlive the dialog. The const_cast is there because the GObject call takes a
        // plain pointer; filter_suffix just reads through it.
        g_object_set_data(G_OBJECT(filter), "suffix", const_cast<char *>(format->suffix));
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
        if (name.ends_with(format->suffix)) {
            gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(dialog), filter);
        }
        // The chooser holds its own reference to the filter, so the one from gtk_file_filter_new
        // is released.
        g_object_unref(filter);
    }
    g_signal_connect(dialog, "response", G_CALLBACK(on_export_response), &explorer);
    // Returns at once without waiting for an answer. The dialog stays alive on the reference made
    // above until on_export_response releases it.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Puts the command built from the model's view record on the clipboard and repeats it in the note,
// so the user sees what was copied. The trace on stderr carries the same text.
void copy_command(Explorer &explorer)
{
    const std::string command = tiling::command_line(explorer.model.view_record());
    gdk_clipboard_set_text(gtk_widget_get_clipboard(GTK_WIDGET(explorer.window)), command.c_str());
    explorer.model.set_note("copied: " + command);
    if (explorer.start.trace) {
        std::fprintf(stderr, "trace: copied %s\n", command.c_str());
    }
    update_status(explorer);
}

// Every action by name: the shortcut table, the header bar and the menu trigger them.
void on_action(GSimpleAction *action, GVariant *, gpointer data)
{
    Explorer &explorer = *of(data);
    const std::string name = g_action_get_name(G_ACTION(action));
    // apply has already changed the model when it returns; the effects say what the window still
    // has to do about it.
    const Effects effects = explorer.model.apply(name);
    const bool moves = name == "reset-view" || name.starts_with("zoom-") || name.starts_with("rotate-");
    // Notes the time when a key or button moves the view, before handle asks for the picture. Zero
    // means that no time is noted, so a second move made while one still stands keeps the earlier
    // time.
    if (moves && effects.new_picture && explorer.moved_at == 0) {
        explorer.moved_at = monotonic_seconds();
    }
    handle(explorer, effects);
}

// Escapes the text as it is put between the tags, so a heading containing & or < still gives valid
// markup.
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

// The label takes the spare width of the row, which pushes the control to the right edge and lines
// the controls up from row to row.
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

// The wheel over the panel scrolls the panel: taken before the sliders and spin buttons under the
// pointer, which would otherwise change the grid.
gboolean on_panel_scroll(GtkEventControllerScroll *, double, double dy, gpointer data)
{
    // The user data here is the scrolled window, as connected in build_panel.
    GtkAdjustment *adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(data));
    // The step grows more slowly than the panel: a visible height of 1000 pixels scrolls 100 for
    // one wheel notch, a height of 125 scrolls 25. The adjustment clamps the sum, so scrolling
    // past either end needs no test.
    const double step = std::pow(gtk_adjustment_get_page_size(adjustment), 2.0 / 3.0);
    gtk_adjustment_set_value(adjustment, gtk_adjustment_get_value(adjustment) + dy * step);
    // TRUE ends the event here; otherwise it would go on to the control under the pointer.
    return TRUE;
}

// Makes the controls and stores the ones show_state and the handlers need in the Explorer. Most
// start with GTK's defaults and get their values from the first show_state, which must therefore
// run after this. The export controls and the speed get theirs here, since show_state does not
// write them.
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
    // gtk_drop_down_new_from_strings reads up to a null pointer, so each such list in this
    // function ends with one. The strings are copied by GTK and need to last just for the call.
    preset_names.push_back(nullptr);
    explorer.preset = GTK_DROP_DOWN(gtk_drop_down_new_from_strings(preset_names.data()));
    g_signal_connect(explorer.preset, "notify::selected", G_CALLBACK(on_preset), &explorer);
    gtk_box_append(GTK_BOX(box), labelled("Preset", GTK_WIDGET(explorer.preset)));

    explorer.families =
        GTK_SPIN_BUTTON(gtk_spin_button_new_with_range(tiling::MIN_FAMILIES, tiling::MAX_FAMILIES, 1));
    g_signal_connect(explorer.families, "value-changed", G_CALLBACK(on_families), &explorer);
    gtk_box_append(GTK_BOX(box), labelled("Families", GTK_WIDGET(explorer.families)));

    gtk_box_append(GTK_BOX(box), heading("Offsets"));
    GtkWidget *offset_buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    GtkWidget *equal = gtk_button_new_with_label("All equal");
    g_signal_connect(equal, "clicked", G_CALLBACK(on_equal), &explorer);
    GtkWidget *random = gtk_button_new_with_label("Random");
    g_signal_connect(random, "clicked", G_CALLBACK(on_random), &explorer);
    explorer.seed = GTK_SPIN_BUTTON(gtk_spin_button_new_with_range(0, 1e9, 1));
    gtk_editable_set_width_chars(GTK_EDITABLE(explorer.seed), 4);
    g_signal_connect(explorer.seed, "value-changed", G_CALLBACK(on_seed), &explorer);
    gtk_box_append(GTK_BOX(offset_buttons), equal);
    gtk_box_append(GTK_BOX(offset_buttons), random);
    gtk_box_append(GTK_BOX(offset_buttons), GTK_WIDGET(explorer.seed));
    gtk_box_append(GTK_BOX(box), offset_buttons);
    explorer.offset_sum = GTK_LABEL(gtk_label_new(""));
    gtk_label_set_wrap(explorer.offset_sum, TRUE);
    gtk_widget_set_halign(GTK_WIDGET(explorer.offset_sum), GTK_ALIGN_START);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(explorer.offset_sum));
    explorer.offset_rows = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 2));
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(explorer.offset_rows));

    gtk_box_append(GTK_BOX(box), heading("Patch"));
    explorer.fill_view = GTK_CHECK_BUTTON(gtk_check_button_new_with_label("Fill the view"));
    g_signal_connect(explorer.fill_view, "toggled", G_CALLBACK(on_fill_view), &explorer);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(explorer.fill_view));
    explorer.lines =
        GTK_SPIN_BUTTON(gtk_spin_button_new_with_range(1, static_cast<double>(tiling::MAX_LINES), 1));
    g_signal_connect(explorer.lines, "value-changed", G_CALLBACK(on_lines), &explorer);
    gtk_box_append(GTK_BOX(box), labelled("Lines per family", GTK_WIDGET(explorer.lines)));

    gtk_box_append(GTK_BOX(box), heading("Drawing"));
    std::vector<const char *> colour_names;
    for (const tiling::ColourModeInfo &info : tiling::COLOUR_MODES) {
        colour_names.push_back(info.name);
    }
    colour_names.push_back(nullptr);
    explorer.colour = GTK_DROP_DOWN(gtk_drop_down_new_from_strings(colour_names.data()));
    g_signal_connect(explorer.colour, "notify::selected", G_CALLBACK(on_colour), &explorer);
    gtk_box_append(GTK_BOX(box), labelled("Colour by", GTK_WIDGET(explorer.colour)));
    // palette_strings points into these strings, so names has to stay alive and unchanged until
    // the drop-down has been made.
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
    std::vector<const char *> mode_labels;
    for (const ViewModeInfo &info : view_modes()) {
        mode_labels.push_back(info.label);
    }
    mode_labels.push_back(nullptr);
    explorer.view_mode = GTK_DROP_DOWN(gtk_drop_down_new_from_strings(mode_labels.data()));
    g_signal_connect(explorer.view_mode, "notify::selected", G_CALLBACK(on_view_mode), &explorer);
    gtk_box_append(GTK_BOX(box), labelled("Show", GTK_WIDGET(explorer.view_mode)));

    gtk_box_append(GTK_BOX(box), heading("Export"));
    std::vector<const char *> kind_labels;
    for (const ExportKind &kind : export_kinds()) {
        kind_labels.push_back(kind.label);
    }
    kind_labels.push_back(nullptr);
    explorer.export_kind = GTK_DROP_DOWN(gtk_drop_down_new_from_strings(kind_labels.data()));
    // Selected before the signal is connected. The handler reads all the export entries, and these
    // are not made until further down.
    gtk_drop_down_set_selected(explorer.export_kind,
                               static_cast<guint>(export_kind_index(explorer.model.export_settings().cut)));
    g_signal_connect(explorer.export_kind, "notify::selected", G_CALLBACK(on_export_kind), &explorer);
    gtk_box_append(GTK_BOX(box), labelled("Make", GTK_WIDGET(explorer.export_kind)));
    GtkWidget *size = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    explorer.export_width = GTK_SPIN_BUTTON(gtk_spin_button_new_with_range(0, tiling::MAX_SIDE, 1));
    explorer.export_height = GTK_SPIN_BUTTON(gtk_spin_button_new_with_range(0, tiling::MAX_SIDE, 1));
    for (GtkSpinButton *side : {explorer.export_width, explorer.export_height}) {
        gtk_editable_set_width_chars(GTK_EDITABLE(side), 5);
        g_signal_connect(side, "value-changed", G_CALLBACK(on_export_size), &explorer);
    }
    gtk_box_append(GTK_BOX(size), GTK_WIDGET(explorer.export_width));
    gtk_box_append(GTK_BOX(size), gtk_label_new("×"));
    gtk_box_append(GTK_BOX(size), GTK_WIDGET(explorer.export_height));
    gtk_widget_set_tooltip_text(size, "how much of the plane is exported, in the view's pixels; 0 for the "
                                      "view's own");
    gtk_box_append(GTK_BOX(box), labelled("Size (0: the view's)", size));
    // Makes one export entry. The text is set before "changed" is connected, so filling the first
    // entry does not call on_export_setting while the later ones are still missing.
    auto setting_entry = [&explorer](const std::string &text, const char *placeholder, const char *tip) {
        GtkEntry *entry = GTK_ENTRY(gtk_entry_new());
        gtk_editable_set_text(GTK_EDITABLE(entry), text.c_str());
        gtk_editable_set_width_chars(GTK_EDITABLE(entry), 10);
        gtk_entry_set_placeholder_text(entry, placeholder);
        gtk_widget_set_tooltip_text(GTK_WIDGET(entry), tip);
        g_signal_connect(entry, "changed", G_CALLBACK(on_export_text), &explorer);
        return entry;
    };
    const ExportSettings &settings = explorer.model.export_settings();
    explorer.export_edge =
        setting_entry(settings.edge, "the view's",
                      "each rhombus edge in the file: 30mm, 2.5cm, 1in or 20 (pixels); empty for the view's");
    gtk_box_append(GTK_BOX(box), labelled("Edge", GTK_WIDGET(explorer.export_edge)));
    explorer.export_dpi =
        setting_entry(settings.dpi, "96", "pixels per inch, relating the physical lengths to pixels");
    gtk_box_append(GTK_BOX(box), labelled("Resolution (dpi)", GTK_WIDGET(explorer.export_dpi)));
    // These three rows have a box of their own so that show_export_settings can show or hide them
    // with one call.
    explorer.sheet_rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    explorer.export_sheet = setting_entry(settings.sheet, "600x400mm",
                                          "the sheets the pieces are laid out on: WIDTHxHEIGHT and a unit");
    gtk_box_append(GTK_BOX(explorer.sheet_rows), labelled("Sheet", GTK_WIDGET(explorer.export_sheet)));
    explorer.export_gap =
        setting_entry(settings.gap, "2mm", "at least this between two pieces and from the sheet's edge");
    gtk_box_append(GTK_BOX(explorer.sheet_rows), labelled("Gap", GTK_WIDGET(explorer.export_gap)));
    explorer.export_kerf =
        setting_entry(settings.kerf, "0mm",
                      "the cut's width: each outline grows by half of it, so the piece cut "
                      "out has the true size");
    gtk_box_append(GTK_BOX(explorer.sheet_rows), labelled("Kerf", GTK_WIDGET(explorer.export_kerf)));
    gtk_box_append(GTK_BOX(box), explorer.sheet_rows);
    explorer.export_problem = GTK_LABEL(gtk_label_new(""));
    gtk_label_set_wrap(explorer.export_problem, TRUE);
    gtk_label_set_xalign(explorer.export_problem, 0);
    gtk_widget_add_css_class(GTK_WIDGET(explorer.export_problem), "error");
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(explorer.export_problem));

    gtk_box_append(GTK_BOX(box), heading("Shapes"));
    explorer.legend = GTK_LABEL(gtk_label_new(""));
    gtk_label_set_wrap(explorer.legend, TRUE);
    gtk_widget_set_halign(GTK_WIDGET(explorer.legend), GTK_ALIGN_START);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(explorer.legend));

    gtk_box_append(GTK_BOX(box), heading("Construction"));
    GtkWidget *walk = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    GtkWidget *back = gtk_button_new_with_label("◀");
    // Marks the button for on_step. The button itself serves as a convenient non-null value; the
    // forward button has no such key.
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
    // The inverse of on_speed: a model speed of 100 puts the slider at 2. Set before connecting,
    // so the model's speed is not rewritten with a value that has been through the logarithm and
    // back.
    gtk_range_set_value(explorer.speed, std::log10(explorer.model.walk_speed));
    g_signal_connect(explorer.speed, "value-changed", G_CALLBACK(on_speed), &explorer);
    gtk_scale_set_draw_value(GTK_SCALE(explorer.speed), FALSE);
    gtk_widget_set_hexpand(GTK_WIDGET(explorer.speed), TRUE);
    gtk_box_append(GTK_BOX(box), labelled("Speed", GTK_WIDGET(explorer.speed)));

    GtkWidget *scrolled = gtk_scrolled_window_new();
    // Without horizontal scrolling the panel is at least as wide as its content needs; the
    // vertical bar appears when the window is too low for all the rows.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), box);
    gtk_widget_set_size_request(scrolled, PANEL_WIDTH, -1);
    gtk_widget_set_hexpand(scrolled, FALSE); // room to spare goes to the picture
    GtkEventController *scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    // In the capture phase the event passes the scrolled window on its way down, before it reaches
    // the control under the pointer.
    gtk_event_controller_set_propagation_phase(scroll, GTK_PHASE_CAPTURE);
    g_signal_connect(scroll, "scroll", G_CALLBACK(on_panel_scroll), scrolled);
    gtk_widget_add_controller(scrolled, scroll);
    explorer.panel = scrolled;
    return scrolled;
}

// The button has no click handler. GTK finds the "win." action through the window that contains
// the button and makes the button insensitive while the action is disabled, which is how Undo and
// Redo turn grey when show_state disables them.
GtkWidget *icon_button(const char *icon, const char *action, const char *tooltip)
{
    GtkWidget *button = gtk_button_new_from_icon_name(icon);
    gtk_actionable_set_action_name(GTK_ACTIONABLE(button), action);
    gtk_widget_set_tooltip_text(button, tooltip);
    return button;
}

GtkWidget *build_header(Explorer &explorer)
{
    GtkWidget *header = adw_header_bar_new();
    // The program's name over the grid it shows.
    GtkWidget *title = adw_window_title_new(PROGRAM_TITLE, "");
    explorer.title = ADW_WINDOW_TITLE(title);
    adw_header_bar_set_title_widget(ADW_HEADER_BAR(header), title);
    adw_header_bar_pack_start(ADW_HEADER_BAR(header), icon_button("edit-undo-symbolic", "win.undo", "Undo"));
    adw_header_bar_pack_start(ADW_HEADER_BAR(header), icon_button("edit-redo-symbolic", "win.redo", "Redo"));
    adw_header_bar_pack_start(ADW_HEADER_BAR(header),
                              icon_button("zoom-original-symbolic", "win.reset-view", "Reset the view"));

    GMenu *menu = g_menu_new();
    GMenu *file = g_menu_new();
    g_menu_append(file, "_Export…", "win.export");
    g_menu_append(file, "_Copy Command Line", "win.copy-command");
    // Appended as a section without a label, which GTK sets apart from the next one with a
    // separator.
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(file));
    GMenu *help = g_menu_new();
    g_menu_append(help, "_Keyboard Shortcuts", "win.help");
    g_menu_append(help, "_About Multigrid Explorer", "win.about");
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(help));
    GtkWidget *menu_button = gtk_menu_button_new();
    gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(menu_button), "open-menu-symbolic");
    gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(menu_button), G_MENU_MODEL(menu));
    gtk_widget_set_tooltip_text(menu_button, "Main menu");
    // The main menu holds references to its sections and the menu button holds one to the menu, so
    // the three from g_menu_new can go.
    g_object_unref(file);
    g_object_unref(help);
    g_object_unref(menu);
    adw_header_bar_pack_end(ADW_HEADER_BAR(header), menu_button);
    GtkWidget *export_button = gtk_button_new_with_mnemonic("_Export…");
    gtk_actionable_set_action_name(GTK_ACTIONABLE(export_button), "win.export");
    // Items packed at the end run from the right edge inwards: the menu button is outermost, then
    // Export, then the copy button.
    adw_header_bar_pack_end(ADW_HEADER_BAR(header), export_button);
    GtkWidget *copy =
        icon_button("edit-copy-symbolic", "win.copy-command", "Copy the multigrid_render command");
    adw_header_bar_pack_end(ADW_HEADER_BAR(header), copy);
    return header;
}

// Registers one named action on the window, with on_action as the common handler that tells the
// actions apart by name. A name added here has to be one that the model's apply understands. The
// window keeps its own reference, so the local one is released.
void add_action(Explorer &explorer, const char *name)
{
    GSimpleAction *action = g_simple_action_new(name, nullptr);
    g_signal_connect(action, "activate", G_CALLBACK(on_action), &explorer);
    g_action_map_add_action(G_ACTION_MAP(explorer.window), G_ACTION(action));
    g_object_unref(action);
}

void add_actions_and_shortcuts(Explorer &explorer)
{
    // Two controllers on the window: one before the focused control for the keys that are the
    // window's wherever the focus is, one after it for the plain keys, which an entry types.
    GtkEventController *before = gtk_shortcut_controller_new();
    gtk_event_controller_set_propagation_phase(before, GTK_PHASE_CAPTURE);
    GtkEventController *after = gtk_shortcut_controller_new();
    for (const Shortcut &shortcut : shortcuts()) {
        // One row of the table gives both the action and its key. The action is registered under
        // its plain name, and the key triggers it with the "win." prefix that stands for the
        // window's actions.
        add_action(explorer, shortcut.action);
        const std::string name = std::string("win.") + shortcut.action;
        gtk_shortcut_controller_add_shortcut(
            GTK_SHORTCUT_CONTROLLER(shortcut.before_controls ? before : after),
            gtk_shortcut_new(gtk_shortcut_trigger_parse_string(shortcut.accelerator),
                             gtk_named_action_new(name.c_str())));
    }
    // The menu offers this action, but the table's loop does not supply it, so it is added by
    // hand.
    add_action(explorer, "about");
    gtk_widget_add_controller(GTK_WIDGET(explorer.window), before);
    gtk_widget_add_controller(GTK_WIDGET(explorer.window), after);
}

// Reached when the window is closed as well as when handle destroys it for the quit command.
void on_destroy(GtkWidget *, gpointer data)
{
    shut_down(*of(data));
}

std::string legend_text(const ExplorerModel &model)
{
    // Nothing is shown until the model has a picture, so the legend starts out empty. A line count
    // above 0 tells legend_lines that the picture is a patch of fixed size and not one that fills
    // the view.
    if (model.shown() == nullptr) {
        return "";
    }
    return legend_lines(shape_counts(*model.shown()), model.parameters().lines > 0);
}

// The drawing area's starting size, at most what fits on the screen beside the panel.
void fit_start_size(Explorer &explorer)
{
    // Measures against the first monitor in the list. An empty list gives null, and the requested
    // size then stays as it is.
    GListModel *monitors = gdk_display_get_monitors(gdk_display_get_default());
    GdkMonitor *monitor = GDK_MONITOR(g_list_model_get_item(monitors, 0));
    if (monitor == nullptr) {
        return;
    }
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    g_object_unref(monitor);
    // The other numbers leave room for what surrounds the drawing area. On a 1280x800 monitor a
    // requested 1000x700 becomes 940x660, since 1280 - 300 - 40 = 940 and 800 - 140 = 660. The
    // outer max is applied last, so on a tiny screen the minimum of 200x150 wins over fitting.
    const int width = std::max(200, std::min(explorer.start.width, geometry.width - PANEL_WIDTH - 40));
    const int height = std::max(150, std::min(explorer.start.height, geometry.height - 140));
    if (width != explorer.start.width || height != explorer.start.height) {
        // Written before start is overwritten, because the note quotes the size that was asked
        // for.
        explorer.model.set_note("--size " + std::to_string(explorer.start.width) + "x" +
                                std::to_string(explorer.start.height) +
                                " does not fit on the screen: the view is " + std::to_string(width) + "x" +
                                std::to_string(height));
        explorer.start.width = width;
        explorer.start.height = height;
    }
}

} // namespace

Explorer::Explorer(const StartOptions &options)
    : start(options), model(options.parameters, options.view, options.width, options.height)
{
    // Has to happen before build_panel, which fills the export controls from the model's settings.
    model.set_export_settings(options.export_settings);
}

void shut_down(Explorer &explorer)
{
    // A second call does nothing, so the worker and the shortcuts window are released once.
    if (explorer.closing) {
        return;
    }
    // From here on no picture is installed and no widget is touched; the worker stops now, and the
    // pictures it already handed to the main loop are dropped there.
    explorer.closing = true;
    explorer.worker.reset();
    if (explorer.shortcuts_window != nullptr) {
        // Destroying the window ends its life on screen, and the unref gives back the reference
        // show_help took. It is null if the help was not opened.
        gtk_window_destroy(explorer.shortcuts_window);
        g_object_unref(explorer.shortcuts_window);
        explorer.shortcuts_window = nullptr;
    }
}

// Carries out what a model call asks of the window. Every control that can change the picture ends
// here, so a new one needs no refresh code of its own: it passes on the effects the model returns.
void handle(Explorer &explorer, const Effects &effects)
{
    if (explorer.closing) {
        return;
    }
    if (effects.new_picture) {
        request_picture(explorer, monotonic_seconds());
    }
    // show_state finishes by updating the status bar itself, so the lighter update is needed just
    // when the panel stays as it is.
    if (effects.panel) {
        show_state(explorer);
    } else {
        update_status(explorer);
    }
    if (effects.redraw) {
        gtk_widget_queue_draw(explorer.area);
    }
    // Called whatever the effects say, so a walk that has just begun to play gets its ticks
    // without a flag for it.
    start_walk_ticks(explorer);
    // The command comes last because quit destroys the window: on_destroy then runs shut_down
    // before gtk_window_destroy returns, and none of the widget calls above may follow that.
    switch (effects.command) {
    case Command::none:
        break;
    case Command::export_view:
        show_export(explorer);
        break;
    case Command::copy_command:
        copy_command(explorer);
        break;
    case Command::show_help:
        show_help(explorer);
        break;
    case Command::show_about:
        show_about(explorer);
        break;
    case Command::quit:
        gtk_window_destroy(explorer.window);
        break;
    }
}

void show_state(Explorer &explorer)
{
    if (explorer.closing) {
        return;
    }
    const ExplorerModel &model = explorer.model;
    const tiling::TilingParameters &parameters = model.parameters();
    // From here until it is cleared, the setters below emit their signals as if the user had
    // acted. The handlers test this flag and return, which keeps a refresh from recording edits or
    // calling handle again.
    explorer.updating_controls = true;
    gtk_window_set_title(explorer.window, model.title().c_str());
    adw_window_title_set_subtitle(explorer.title, model.grid_summary().c_str());
    gtk_spin_button_set_value(explorer.families, parameters.families);
    // Must come before the offsets are written, so that there is a slider and an entry for each
    // family of the current grid.
    rebuild_offset_rows(explorer, parameters.families);
    const std::vector<double> offsets = model.actual_offsets();
    // The focus usually sits on the text widget inside a GtkEntry and not on the entry itself,
    // which is why the test below also accepts a descendant of the entry.
    GtkWidget *focus = gtk_root_get_focus(GTK_ROOT(explorer.window));
    for (std::size_t k = 0; k < explorer.offset_sliders.size() && k < offsets.size(); ++k) {
        // An offset outside the slider's range is clamped by GTK: 2.5 puts the slider at 1 while
        // the entry shows the real number. The clamped value does not reach the model, because
        // updating_controls is set.
        gtk_range_set_value(explorer.offset_sliders[k], offsets[k]);
        GtkEntry *entry = explorer.offset_entries[k];
        const std::string text = model.offset_text(static_cast<int>(k));
        // An entry being typed into keeps what is typed; the others show the offset exactly.
        const bool typing = focus != nullptr &&
                            (focus == GTK_WIDGET(entry) || gtk_widget_is_ancestor(focus, GTK_WIDGET(entry)));
        // "given" is the text this function last wrote into the entry. A difference means that the
        // user has typed since. A focused entry without such a difference is refreshed like the
        // others, so an undo shows there too; a new entry has no "given" and gets filled.
        const char *given = static_cast<const char *>(g_object_get_data(G_OBJECT(entry), "given"));
        const bool edited =
            given != nullptr && gtk_editable_get_text(GTK_EDITABLE(entry)) != std::string(given);
        if (!(typing && edited)) {
            gtk_editable_set_text(GTK_EDITABLE(entry), text.c_str());
            // Keeps a copy that belongs to the entry: g_free releases it when the key is set again
            // or the entry goes away.
            g_object_set_data_full(G_OBJECT(entry), "given", g_strdup(text.c_str()), g_free);
        }
    }
    gtk_label_set_text(explorer.offset_sum, model.sums_text().c_str());
    // Stays 0, the "(none)" entry, when the parameters name no preset from the list.
    guint preset_index = 0;
    const std::span<const tiling::PresetInfo> all = tiling::presets();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (parameters.preset == all[i].name) {
            preset_index = static_cast<guint>(i + 1);
        }
    }
    gtk_drop_down_set_selected(explorer.preset, preset_index);
    gtk_spin_button_set_value(explorer.seed, static_cast<double>(model.seed()));
    gtk_check_button_set_active(explorer.fill_view, parameters.lines == 0);
    // Shows patch_lines() and not the parameters' own count, which is 0 while the view is filled
    // and lies below this button's range.
    gtk_spin_button_set_value(explorer.lines, static_cast<double>(model.patch_lines()));
    gtk_drop_down_set_selected(explorer.colour, static_cast<guint>(parameters.style.colour));
    const std::vector<std::string> names = palette_names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == parameters.style.palette) {
            gtk_drop_down_set_selected(explorer.palette, static_cast<guint>(i));
        }
    }
    gtk_check_button_set_active(explorer.stroke, parameters.style.stroke);
    gtk_drop_down_set_selected(explorer.view_mode, static_cast<guint>(model.mode()));
    const Walk &walk = model.walk();
    gtk_button_set_label(explorer.play, walk.active() && walk.steps.playing() ? "Pause" : "Play");
    gtk_label_set_text(explorer.legend, legend_text(model).c_str());
    // The lookups find the actions that add_actions_and_shortcuts registered, so the first
    // show_state has to come after it.
    GAction *undo = g_action_map_lookup_action(G_ACTION_MAP(explorer.window), "undo");
    GAction *redo = g_action_map_lookup_action(G_ACTION_MAP(explorer.window), "redo");
    g_simple_action_set_enabled(G_SIMPLE_ACTION(undo), model.edits().can_undo());
    g_simple_action_set_enabled(G_SIMPLE_ACTION(redo), model.edits().can_redo());
    // Cleared once the controls with guarded handlers have been written; the two calls that follow
    // set labels and visibility.
    explorer.updating_controls = false;
    show_export_settings(explorer);
    update_status(explorer);
}

// Builds the window from the inside out. The order at the end matters: the actions must exist
// before show_state looks up undo and redo, and the panel, header and status label must exist
// before it fills them.
void build_window(Explorer &explorer, GtkApplication *application)
{
    // Comes first because it may reduce the starting size that the drawing area is given below.
    fit_start_size(explorer);
    explorer.window = GTK_WINDOW(adw_application_window_new(application));
    gtk_window_set_icon_name(explorer.window, APPLICATION_ID);
    g_signal_connect(explorer.window, "destroy", G_CALLBACK(on_destroy), &explorer);
    explorer.area = gtk_drawing_area_new();
    gtk_widget_set_hexpand(explorer.area, TRUE);
    gtk_widget_set_vexpand(explorer.area, TRUE);
    gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(explorer.area), explorer.start.width);
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(explorer.area), explorer.start.height);
    // A drawing area does not take the keyboard focus by default, and the grab at the end would
    // have no effect without this.
    gtk_widget_set_focusable(explorer.area, TRUE);

    explorer.status = GTK_LABEL(gtk_label_new(""));
    // A long note is cut off with an ellipsis instead of forcing the window to grow to its width.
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
    GtkWidget *content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(content), build_header(explorer));
    gtk_box_append(GTK_BOX(content), whole);
    adw_application_window_set_content(ADW_APPLICATION_WINDOW(explorer.window), content);

    add_actions_and_shortcuts(explorer);
    attach_view_area(explorer, explorer.area);
    show_state(explorer);
    gtk_window_present(explorer.window);
    // Gives the picture the starting focus instead of a control in the panel. The plain keys then
    // reach the window's shortcuts, where a focused entry would take them as text.
    gtk_widget_grab_focus(explorer.area);
}

} // namespace explorer
