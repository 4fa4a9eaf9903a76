// The explorer's rules in one object without any toolkit: the parameters with undo and redo, the view,
// the view mode and the panes it splits the drawing area into, the hover and the selection, the
// construction walk, the seed, and what the status bar, the title and the panel say. Every shortcut
// is an action name taken by apply(); the panel's controls call the edits below. The window only
// forwards events here and does what the returned Effects ask (a new picture, a redraw, a dialog).
#pragma once

#include "explorer_state.h"
#include "export_settings.h"
#include "grid_overlay.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace explorer {

enum class ViewMode { tiling, grid, crossings, overlay, side_by_side };

// Every view mode with its name in the trace lines and its words in the panel, in enum order.
struct ViewModeInfo {
    ViewMode mode;
    const char *name;
    const char *label;
};
std::span<const ViewModeInfo> view_modes();
std::string_view mode_name(ViewMode mode);

bool shows_tiling(ViewMode mode);
bool shows_grid(ViewMode mode);
bool shows_crossings(ViewMode mode);

// A rectangle of the drawing area that shows one picture: the tiling, or the grid lines.
struct Pane {
    int x = 0;
    int width = 0;
    int height = 0;
    bool shown() const
    {
        return width > 0 && height > 0;
    }
    bool contains(Vec2 pixel) const
    {
        return shown() && pixel.x >= x && pixel.x < x + width && pixel.y >= 0 && pixel.y < height;
    }
};

// Where the tiling and the grid go in a width x height area. Side by side the grid takes the left
// half, a one-pixel divider follows and the tiling takes the rest (a pixel more for even widths); the overlay
// puts both over the whole area. A pane not shown has width 0.
struct Layout {
    Pane tiling;
    Pane grid;
    int divider_x = -1; // side by side only
};
Layout layout_of(ViewMode mode, int width, int height);

// The rhombi of a picture with the grid that made them, shared between the picture on screen and a
// walk begun over it (the walk keeps its rhombi while new pictures come).
struct PictureContents {
    tiling::Multigrid grid; // directions in radians
    std::vector<PlacedRhombus> rhombi;
    std::uint64_t patch_rhombi = 0; // in the whole patch or cover (rhombi holds those in the window)
    std::size_t singular_points = 0;
    std::vector<tiling::SingularPoint> singular; // tiling positions made absolute
    // The tiling library's shape classes (tiling::PreparedGrid): of the pair (r, s) at r·N + s, and
    // the acute angle of class c at c - 1.
    std::vector<std::int16_t> pair_shape_classes;
    std::vector<double> shape_class_angles;
    // How many rhombi of each class (at c - 1) the whole patch or cover holds: a complete patch's
    // parts, of which the window may show only some.
    std::vector<std::uint64_t> patch_shape_counts;
};

// The record placed on a view: a width x height picture at the view's scale, centre and rotation, the
// same as multigrid_render --size WxH --edge SCALE --centre X,Y --rotate DEG; a complete patch keeps its
// lines and is drawn under the same view. The stroke is at most a quarter of an edge wide.
tiling::TilingParameters view_parameters(const tiling::TilingParameters &parameters, const View &view,
                                         int width, int height);

// What the window has to do after an action or an event.
enum class Command { none, export_view, copy_command, show_help, show_about, quit };
struct Effects {
    bool new_picture = false; // the parameters, the view or the layout changed
    bool redraw = false;
    bool panel = false; // the panel must show the state again
    Command command = Command::none;
    Effects &operator|=(const Effects &other);
};

// The file an export writes: the typed name when it ends in a suffix the renderer writes for the
// kind of export (cut), else (no suffix) the name with the chosen filter's suffix; "" with the
// renderer's reason for any other suffix.
std::string export_path(const std::string &typed, const std::string &filter_suffix, tiling::CutMode cut,
                        std::string &error);

// The shapes of rhombi in a picture, by the tiling library's shape classes: the two angles
// (degrees, the acute one first) and how many, from the acute angle up.
struct ShapeCount {
    std::size_t shape_class; // from 0: its pieces' letter is tiling::piece_shape_name of it
    double small_degrees;
    double large_degrees;
    std::size_t count;          // in the window
    std::uint64_t in_patch = 0; // in the whole patch or cover
};
std::vector<ShapeCount> shape_counts(const PictureContents &contents);
// The legend: a line per shape with its pieces' letter, its two angles and how many; for a complete
// patch, the whole patch's count (its parts) and then the window's.
std::string legend_lines(const std::vector<ShapeCount> &shapes, bool complete_patch);

// Offsets as the panel prints them: the shortest text that reads back to the same double.
std::string number_text(double value);
// A slider's value as the decimal of its step it stands for (nine steps of 0.01 are 0.09, not the
// 0.09000000000000001 that adding them makes).
double slider_offset(double value, double step);
// An offset typed into an entry: a whole decimal number (spaces around allowed); false otherwise.
bool parse_number(std::string_view text, double &value);

// Offsets for a changed number of families: those that remain keep theirs, new ones get the
// command line's generic default for their place (frac(0.1 + k·(phi - 1))), so a new family never
// brings singular points with it by landing on 0.
std::vector<double> offsets_for_family_count(const std::vector<double> &actual_offsets, int families);

// The walk over the rhombi of the picture it began on: it keeps them, so panning, zooming or
// changing the view mode does not end it; only a new grid does.
struct Walk {
    std::shared_ptr<const PictureContents> contents; // nullptr: no walk, the picture shown whole
    std::vector<int> order;                          // construction_order of contents->rhombi
    ConstructionWalk steps;
    bool active() const
    {
        return contents != nullptr;
    }
};

class ExplorerModel {
  public:
    ExplorerModel(const tiling::TilingParameters &options, const View &start_view, int width, int height);

    // Every action of the shortcut table, by its name (shortcuts.h); unknown names do nothing.
    Effects apply(std::string_view action);

    // The panel's edits. Each is refused, with the reason in the status bar, when the renderer would
    // refuse the command of the result.
    Effects edit(const tiling::TilingParameters &next, const std::string &merge_key = "");
    Effects set_families(int families);
    Effects set_offset(int family, double offset, const std::string &merge_key);
    // An entry's text, when Return is pressed or the entry loses the focus: nothing happens unless it
    // differs from what the entry was given (offset_text), and then the number exactly as typed.
    Effects set_offset_text(int family, std::string_view text);
    Effects set_all_offsets_equal();
    Effects set_random_offsets(std::uint64_t seed);
    Effects choose_preset(const std::string &name);
    Effects set_fill_view(bool fill);
    Effects set_lines(std::int64_t lines);
    Effects set_colour(tiling::ColourMode colour);
    Effects set_palette(const std::string &palette);
    Effects set_stroke(bool stroke);
    Effects set_mode(ViewMode mode);
    Effects set_seed(std::uint64_t next_seed);

    // The area's size and moves of the view (drag, wheel, pinch: pixels of the area).
    Effects resize(int width, int height);
    Effects pan(double dx, double dy);
    Effects zoom_about(Vec2 pixel, double factor);
    Effects move_view(const View &next);

    // The pointer: hover and leave; a click selects, or only takes the focus when the area did not
    // have it. A second click on the selected rhombus walks on to the ribbons of its two lines.
    Effects hover_at(Vec2 pixel);
    Effects leave();
    Effects click(Vec2 pixel, bool had_focus);

    // A playing walk moves on by the time since the last tick.
    Effects tick(double seconds);

    // A new picture from the worker, for the current parameters and view.
    Effects picture_arrived(std::shared_ptr<const PictureContents> contents);

    // What the window reads.
    const tiling::TilingParameters &parameters() const
    {
        return history.current();
    }
    const ParameterHistory &edits() const
    {
        return history;
    }
    // The record placed on the tiling pane: what the worker draws, the copied command and the export.
    tiling::TilingParameters view_record() const;
    Layout layout() const
    {
        return layout_of(mode_, width, height);
    }
    // The size an export has: the one typed into the panel, or the drawing area's (0 for either
    // side: the area's).
    int export_width() const
    {
        return export_size[0] > 0 ? export_size[0] : width;
    }
    int export_height() const
    {
        return export_size[1] > 0 ? export_size[1] : height;
    }
    void set_export_size(int typed_width, int typed_height)
    {
        export_size[0] = typed_width;
        export_size[1] = typed_height;
    }
    // What the export makes and at what true size, as the panel holds it.
    const ExportSettings &export_settings() const
    {
        return export_settings_;
    }
    void set_export_settings(const ExportSettings &settings)
    {
        export_settings_ = settings;
    }
    // "" when an export with the settings can be written, else the renderer's reason.
    std::string export_problem() const;
    const View &view() const
    {
        return view_;
    }
    ViewMode mode() const
    {
        return mode_;
    }
    const Selection &hover() const
    {
        return hovered;
    }
    const Selection &selected() const
    {
        return chosen;
    }
    const std::vector<int> &hover_ribbon() const
    {
        return hovered_ribbon;
    }
    const std::vector<int> &selected_ribbon() const
    {
        return chosen_ribbon;
    }
    // The singular point under the pointer (-1: none) and the outline of its 2m-gon in the tiling
    // plane: the convex hull of the rhombi whose two lines both pass through it (empty when none of
    // them is drawn).
    int hovered_singular() const
    {
        return hovered_point;
    }
    std::vector<Vec2> singular_outline() const;
    const Walk &walk() const
    {
        return walking;
    }
    // The rhombi laid so far, and the one laid last (-1 when none), by index into walk().contents.
    std::size_t walk_laid() const;
    int walk_current() const;
    const std::shared_ptr<const PictureContents> &shown() const
    {
        return contents;
    }
    std::uint64_t seed() const
    {
        return seed_;
    }
    double walk_speed = 20; // rhombi per second
    std::int64_t patch_lines() const
    {
        return lines_for_patch;
    }
    std::vector<double> actual_offsets() const;
    std::string offset_text(int family) const;
    // The window's title: the program's name and the grid summary ("penrose, 5 families, 7 lines").
    std::string title() const;
    std::string grid_summary() const;
    std::string sums_text() const;
    std::string status_text() const;
    const std::string &note() const
    {
        return status_note;
    }
    void set_note(std::string note)
    {
        status_note = std::move(note);
    }
    // The grid lines of the grid pane for the picture shown (empty when no picture or no grid pane).
    std::vector<LineSegment> grid_lines() const;
    // Why the renderer would refuse the command of the record placed on the view, or "".
    std::string refusal(const tiling::TilingParameters &record, const View &placement) const;

  private:
    Selection pick(Vec2 pixel) const;
    int singular_at(Vec2 pixel) const;
    std::vector<int> ribbon_of(const Selection &selection) const;
    Effects commit(tiling::TilingParameters next, const std::string &merge_key);
    Effects history_moved(bool moved, const char *note);
    Effects step_walk(bool forward);
    Effects toggle_play();
    void start_walk(std::size_t laid);
    void forget_selection();

    ParameterHistory history;
    View start_view;
    View view_;
    ViewMode mode_ = ViewMode::tiling;
    int width;
    int height;
    bool laid_out = false; // the area had its first size
    int export_size[2] = {0, 0};
    ExportSettings export_settings_;
    Selection hovered;
    Selection chosen;
    std::vector<int> hovered_ribbon;
    std::vector<int> chosen_ribbon;
    int hovered_point = -1;
    Vec2 pointer = {-1, -1};
    std::shared_ptr<const PictureContents> contents;
    Walk walking;
    std::uint64_t seed_ = 1;
    std::int64_t lines_for_patch = 5; // what L brings back after fill the view
    std::string status_note;
};

} // namespace explorer
