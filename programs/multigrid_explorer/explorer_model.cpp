/*
 * Keeps the state behind the explorer's window and answers user actions with an Effects value that
 * says what has to be redone. Edits change a copy of the current parameters and go through commit,
 * which has the command line's parser accept the record before the history takes it; view
 * movements go through move_view, which leaves the history alone. Finished pictures enter through
 * picture_arrived. Hovering, selection, the construction walk and most of the texts read those
 * contents, which may be null and may lag behind the parameters and the view until the next
 * picture arrives.
 */
#include "explorer_model.h"

#include "picture_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <sstream>

namespace explorer {

namespace {

constexpr double LINE_REACH = 5;     // pixels from a grid line that still hover it
constexpr double CROSSING_REACH = 4; // pixels from a crossing that hover its rhombus
constexpr double SINGULAR_REACH = 7; // pixels from a singular point that hover it
constexpr double KEY_ZOOM = 1.25;
constexpr double MAX_STROKE_PER_EDGE = 0.25;
constexpr double MIN_STROKE_WIDTH = 0.05; // the command line's least --stroke
constexpr double KEY_ROTATE_DEGREES = 15;

// The comparison has no tolerance, so even the smallest change of an offset makes another grid.
bool same_grid(const tiling::Multigrid &a, const tiling::Multigrid &b)
{
    return a.directions == b.directions && a.offsets == b.offsets;
}

// The rows must stand in the order of the ViewMode enumerators, because mode_name uses the
// enumerator's value as the index.
constexpr ViewModeInfo VIEW_MODES[] = {
    {ViewMode::tiling, "tiling", "tiling"},
    {ViewMode::grid, "grid", "grid lines"},
    {ViewMode::crossings, "crossings", "crossings"},
    {ViewMode::overlay, "overlay", "overlay"},
    {ViewMode::side_by_side, "side-by-side", "side by side"},
};

} // namespace

std::span<const ViewModeInfo> view_modes()
{
    return VIEW_MODES;
}

std::string_view mode_name(ViewMode mode)
{
    return VIEW_MODES[static_cast<std::size_t>(mode)].name;
}

// Returns the path to write, or an empty string with the reason in error. A name without a suffix
// gets the filter's, so "a.b/tiling" with ".png" becomes "a.b/tiling.png"; a name with a suffix
// must already be a format the renderer knows for this cut.
std::string export_path(const std::string &typed, const std::string &filter_suffix, tiling::CutMode cut,
                        std::string &error)
{
    error.clear();
    // Only the part after the last slash is searched for a dot, so that a dot in a folder's name
    // is not taken for a suffix.
    const std::size_t slash = typed.rfind('/');
    const std::string base = slash == std::string::npos ? typed : typed.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    if (base.empty()) {
        error = "no file name";
        return "";
    }
    // A dot in first place marks a hidden file and not a suffix: ".tiling" is completed like a
    // name without a dot.
    if (dot == std::string::npos || dot == 0) {
        return typed + filter_suffix;
    }
    if (tiling::output_format(typed, cut) != nullptr) {
        return typed;
    }
    // The renderer's own words for a name it would refuse.
    tiling::TilingParameters record;
    record.output = typed;
    record.cut = cut;
    error = tiling::check_request(record);
    // check_request may find nothing to object to, yet an empty return value needs a reason beside
    // it.
    if (error.empty()) {
        error = "-o " + typed + ": not a picture format";
    }
    return "";
}

// Counts the rhombi of the picture by shape class and sets the patch's own counts beside them.
// Classes found in neither are left out, so the list can be shorter than the table of angles, and
// each entry carries its class index.
std::vector<ShapeCount> shape_counts(const PictureContents &contents)
{
    const std::size_t families = contents.grid.directions.size();
    std::vector<std::size_t> per_class(contents.shape_class_angles.size(), 0);
    for (const PlacedRhombus &rhombus : contents.rhombi) {
        // The class table is a flattened square with one row for each family: with five families,
        // the pair (1, 3) is entry 1 * 5 + 3 = 8.
        const std::size_t pair = static_cast<std::size_t>(rhombus.family_r) * families +
                                 static_cast<std::size_t>(rhombus.family_s);
        // Classes in this table count from 1 while per_class counts from 0, hence the shift below.
        // A value outside the range, 0 included, is not counted; a negative one turns into a huge
        // unsigned number and fails the same test.
        const auto shape = static_cast<std::size_t>(contents.pair_shape_classes[pair]);
        if (shape >= 1 && shape <= per_class.size()) {
            ++per_class[shape - 1];
        }
    }
    std::vector<ShapeCount> shapes;
    for (std::size_t c = 0; c < per_class.size(); ++c) {
        // The patch counts may cover fewer classes than the angles do; the classes beyond their
        // end count as zero.
        const std::uint64_t in_patch =
            c < contents.patch_shape_counts.size() ? contents.patch_shape_counts[c] : 0;
        if (per_class[c] > 0 || in_patch > 0) {
            // Neighbouring angles of a rhombus add up to 180 degrees, so an acute angle of 36
            // gives 144 for the other.
            const double acute = contents.shape_class_angles[c];
            shapes.push_back({c, acute, 180 - acute, per_class[c], in_patch});
        }
    }
    return shapes;
}

// Writes one line for each shape, with line breaks between the lines but none at the end. With a
// complete patch the patch's count leads and the window's follows in brackets; otherwise the
// window's count stands alone.
std::string legend_lines(const std::vector<ShapeCount> &shapes, bool complete_patch)
{
    std::string text;
    for (const ShapeCount &shape : shapes) {
        char line[128];
        const std::string name = tiling::piece_shape_name(shape.shape_class);
        if (complete_patch) {
            std::snprintf(line, sizeof line, "%s  %.6g° and %.6g°: %llu (%zu in the window)", name.c_str(),
                          shape.small_degrees, shape.large_degrees,
                          static_cast<unsigned long long>(shape.in_patch), shape.count);
        } else {
            std::snprintf(line, sizeof line, "%s  %.6g° and %.6g°: %zu", name.c_str(), shape.small_degrees,
                          shape.large_degrees, shape.count);
        }
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text.empty() ? "none in the window" : text;
}

bool shows_tiling(ViewMode mode)
{
    return mode == ViewMode::tiling || mode == ViewMode::overlay || mode == ViewMode::side_by_side;
}

bool shows_grid(ViewMode mode)
{
    return mode != ViewMode::tiling;
}

bool shows_crossings(ViewMode mode)
{
    // The overlay is left out: it draws the grid's lines over the tiling, but not the crossings.
    return mode == ViewMode::crossings || mode == ViewMode::side_by_side;
}

// Divides the drawing area among the panes that the mode shows; a pane the mode does not use keeps
// its default value. Negative sizes are taken as zero.
Layout layout_of(ViewMode mode, int width, int height)
{
    Layout layout;
    const Pane whole = {0, std::max(0, width), std::max(0, height)};
    if (mode == ViewMode::side_by_side) {
        // One pixel column is set aside for the divider before halving. A width of 800 gives a
        // grid of 399 columns, the divider at x = 399 and a tiling of 400 columns from x = 400, so
        // an odd column left over goes to the tiling.
        const int grid_width = std::max(0, whole.width - 1) / 2;
        layout.grid = {0, grid_width, whole.height};
        layout.divider_x = grid_width;
        layout.tiling = {grid_width + 1, std::max(0, whole.width - grid_width - 1), whole.height};
        return layout;
    }
    if (shows_tiling(mode)) {
        layout.tiling = whole;
    }
    if (shows_grid(mode)) {
        layout.grid = whole;
    }
    return layout;
}

// Joins the effects of two steps: a request made by either one stays, and the later command
// replaces the earlier unless it is none.
Effects &Effects::operator|=(const Effects &other)
{
    new_picture = new_picture || other.new_picture;
    redraw = redraw || other.redraw;
    panel = panel || other.panel;
    if (other.command != Command::none) {
        command = other.command;
    }
    return *this;
}

// Without a precision, to_chars writes the shortest text that reads back as the same double. Text
// taken from here can therefore be parsed again without moving an offset.
std::string number_text(double value)
{
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// Snaps a slider's value to the nearest multiple of step. The step has to be one over a whole
// number: with 0.01, a value of 0.30000000000000004 rounds to 30 steps, and 30 / 100 is the double
// written 0.3.
double slider_offset(double value, double step)
{
    // A division by the whole 1/step is correctly rounded: the double nearest the decimal.
    return std::round(value / step) / std::round(1 / step);
}

// Accepts a text only if the whole of it, apart from blanks at the ends, is one finite number;
// value is left untouched otherwise. The decimal sign is a point whatever the locale, so "0,5"
// fails.
bool parse_number(std::string_view text, double &value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    // from_chars does not take a leading plus sign, which people do type.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Checking the end pointer refuses trailing characters, as in "0.5x". The last test is needed
    // because from_chars also reads "inf" and "nan" as numbers.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

// Keeps the offsets of the families that remain and takes the defaults of the new count for added
// ones. Going from five to seven families keeps offsets 0 to 4 and adds default offsets 5 and 6 of
// seven.
std::vector<double> offsets_for_family_count(const std::vector<double> &actual_offsets, int families)
{
    std::vector<double> offsets = tiling::default_offsets(families);
    for (std::size_t k = 0; k < offsets.size() && k < actual_offsets.size(); ++k) {
        offsets[k] = actual_offsets[k];
    }
    return offsets;
}

ExplorerModel::ExplorerModel(const tiling::TilingParameters &options, const View &start, int area_width,
                             int area_height)
    : history(options), start_view(start), view_(start), width(area_width), height(area_height)
{
    if (options.random_offsets_seed) {
        seed_ = *options.random_offsets_seed;
    }
    // A count of 0 means that the tiling fills the view, so it is not remembered as the size of a
    // patch.
    if (options.lines > 0) {
        lines_for_patch = options.lines;
    }
}

// Joins the parameters with the view at the size of the pane that shows the tiling, or of the
// grid's pane when the tiling is hidden. Sizes are raised to at least 1 because a pane can be
// empty.
tiling::TilingParameters ExplorerModel::view_record() const
{
    const Pane pane = layout().tiling.shown() ? layout().tiling : layout().grid;
    return view_parameters(parameters(), view_, std::max(1, pane.width), std::max(1, pane.height));
}

std::string ExplorerModel::export_problem() const
{
    // The panes are laid out again for the size of the export, which may differ from the drawing
    // area's; side by side, it is the tiling's half that is checked.
    const Layout exported = layout_of(mode_, export_width(), export_height());
    const Pane pane = exported.tiling.shown() ? exported.tiling : exported.grid;
    tiling::TilingParameters record;
    // The file name only serves the check: it takes the first format's suffix for the current cut,
    // and the filled record is dropped.
    return export_record(
        parameters(), view_, std::max(1, pane.width), std::max(1, pane.height), export_settings_,
        std::string("export") + export_formats(export_settings_.cut).front()->suffix, record);
}

// Returns an empty string if the record is accepted at this placement, and the parser's message
// otherwise. It changes nothing in the model, so it also serves to try out candidates, as
// next-colour does.
std::string ExplorerModel::refusal(const tiling::TilingParameters &record, const View &placement) const
{
    // The command the record would be copied as, read back by the command line: the same limits and
    // messages as the renderer, which must accept what the explorer shows. The view is raster.
    const Pane pane = layout().tiling.shown() ? layout().tiling : layout().grid;
    tiling::TilingParameters placed =
        view_parameters(record, placement, std::max(1, pane.width), std::max(1, pane.height));
    placed.output = DEFAULT_OUTPUT;
    tiling::TilingParameters parsed;
    std::string error;
    return read_back(placed, true, parsed, error) ? "" : error;
}

// The offsets in effect, whether the record lists them, draws them from a seed or leaves them to
// the defaults. They are worked out anew from the parameters at each call.
std::vector<double> ExplorerModel::actual_offsets() const
{
    return tiling::make_multigrid(parameters()).offsets;
}

std::string ExplorerModel::offset_text(int family) const
{
    const std::vector<double> offsets = actual_offsets();
    if (family < 0 || static_cast<std::size_t>(family) >= offsets.size()) {
        return "";
    }
    return number_text(offsets[static_cast<std::size_t>(family)]);
}

// Families and lines are named by index, and after a change of the record the same index may mean
// another line, so both the choice and the hover are dropped with their ribbons.
void ExplorerModel::forget_selection()
{
    hovered_point = -1;
    chosen = {};
    chosen_ribbon.clear();
    hovered = {};
    hovered_ribbon.clear();
}

// The common way into the history for edits. A refused or unchanged record leaves the parameters,
// the selection and the walk as they were but still asks for the panel, so that the controls go
// back to showing the state. An accepted one clears the note, forgets the selection and ends the
// walk.
Effects ExplorerModel::commit(tiling::TilingParameters next, const std::string &merge_key)
{
    // An edit of a preset's record is no longer that preset; choosing a preset names it.
    if (next.preset == parameters().preset) {
        next.preset.clear();
    }
    // The check comes before the history, so a refused record never becomes a step to undo.
    if (const std::string problem = refusal(next, view_); !problem.empty()) {
        status_note = "refused: " + problem;
        return {.redraw = false, .panel = true};
    }
    if (!history.change(next, merge_key)) {
        return {.panel = true};
    }
    status_note.clear();
    // The seed shown follows the record, whichever edit brought the seed in.
    if (next.random_offsets_seed) {
        seed_ = *next.random_offsets_seed;
    }
    forget_selection();
    walking = {};
    return {.new_picture = true, .redraw = true, .panel = true};
}

Effects ExplorerModel::edit(const tiling::TilingParameters &next, const std::string &merge_key)
{
    return commit(next, merge_key);
}

// Changes the number of families while keeping the tiling as close to the old one as the record
// allows. The new count is not checked here: commit refuses it if the command line would.
Effects ExplorerModel::set_families(int families)
{
    tiling::TilingParameters next = parameters();
    const int before = next.families;
    next.families = families;
    std::string dropped;
    if (!next.directions_degrees.empty() && families != before) {
        // Fewer families keep the first of the given directions. For more there is nothing to
        // derive the missing ones from, so the list is cleared and the regular directions apply.
        if (families < before) {
            next.directions_degrees.resize(static_cast<std::size_t>(families));
        } else {
            next.directions_degrees.clear();
            dropped = "the given directions dropped: " + std::to_string(families) +
                      " families take the regular directions k·180/" + std::to_string(families);
        }
    }
    // The default offsets follow the count as on the command line; any other form is spelled out.
    if (!next.offsets.empty() || next.random_offsets_seed) {
        // This must read the offsets of the old record, which parameters() still returns before
        // the commit. A seed is replaced by the numbers it gave, so that the families that stay
        // keep their offsets.
        next.offsets = offsets_for_family_count(actual_offsets(), families);
        next.random_offsets_seed.reset();
    }
    Effects effects = commit(next, "");
    // The note is set only after the commit, which clears status_note when it succeeds; a refusal
    // keeps its own note.
    if (effects.new_picture && !dropped.empty()) {
        status_note = dropped;
    }
    return effects;
}

Effects ExplorerModel::set_offset(int family, double offset, const std::string &merge_key)
{
    tiling::TilingParameters next = parameters();
    set_family_offset(next, actual_offsets(), family, offset);
    return commit(next, merge_key);
}

// Takes an offset as typed; text that is not a number is refused with a note and the record stays.
Effects ExplorerModel::set_offset_text(int family, std::string_view text)
{
    // Unchanged text is no edit. Without this test, leaving an entry untouched would still send a
    // record to commit and could take the preset's name away.
    if (text == offset_text(family)) {
        return {};
    }
    double value = 0;
    if (!parse_number(text, value)) {
        status_note = "refused: offset of family " + std::to_string(family) + ": \"" + std::string(text) +
                      "\" is not a number";
        return {.panel = true};
    }
    return set_offset(family, value, "");
}

Effects ExplorerModel::set_all_offsets_equal()
{
    tiling::TilingParameters next = parameters();
    const std::vector<double> offsets = actual_offsets();
    // Family 0 sets the value that the others take over.
    explorer::set_all_offsets(next, offsets.empty() ? 0 : offsets[0]);
    return commit(next, "");
}

Effects ExplorerModel::set_random_offsets(std::uint64_t random_seed)
{
    seed_ = random_seed;
    tiling::TilingParameters next = parameters();
    next.random_offsets_seed = random_seed;
    // Listed offsets are cleared so that the seed alone decides them.
    next.offsets.clear();
    Effects effects = commit(next, "");
    effects.panel = true;
    return effects;
}

// Takes over a preset's families, directions and offsets, as the command line's own parser
// understands its name. An unknown name leaves the record alone and shows the parser's message.
Effects ExplorerModel::choose_preset(const std::string &name)
{
    std::string error;
    tiling::TilingParameters grid;
    if (!parse_parameters({"multigrid_explorer", "--preset", name}, grid, error)) {
        status_note = error;
        return {.panel = true};
    }
    // The preset's grid; the patch and the drawing stay as they are.
    tiling::TilingParameters next = parameters();
    next.families = grid.families;
    next.directions_degrees = grid.directions_degrees;
    next.offsets = grid.offsets;
    next.random_offsets_seed = grid.random_offsets_seed;
    // Comparing the finished grids and not the records catches a preset whose grid is already on
    // screen under another form, such as listed offsets equal to the defaults. It then adds no
    // step to the history.
    if (same_grid(tiling::make_multigrid(next), tiling::make_multigrid(parameters()))) {
        return {.panel = true};
    }
    // Set last, since commit clears a preset name that equals the current one.
    next.preset = grid.preset;
    return commit(next, "");
}

// Switches between filling the view, stored as 0 lines, and a patch of the remembered number of
// lines. Filling does not touch lines_for_patch, so switching back restores the former patch.
Effects ExplorerModel::set_fill_view(bool fill)
{
    tiling::TilingParameters next = parameters();
    next.lines = fill ? 0 : lines_for_patch;
    return commit(next, "");
}

Effects ExplorerModel::set_lines(std::int64_t lines)
{
    if (parameters().lines == 0) {
        lines_for_patch = lines; // remembered for when the patch comes back
        return {.panel = true};
    }
    tiling::TilingParameters next = parameters();
    next.lines = lines;
    // The fixed merge key marks these changes as belonging together for the history, unlike the
    // empty key of the single choices.
    Effects effects = commit(next, "lines");
    if (effects.new_picture) {
        // Stored only after the record was accepted, so that a refused number cannot come back
        // through set_fill_view.
        lines_for_patch = lines;
    }
    return effects;
}

Effects ExplorerModel::set_colour(tiling::ColourMode colour)
{
    tiling::TilingParameters next = parameters();
    next.style.colour = colour;
    return commit(next, "");
}

Effects ExplorerModel::set_palette(const std::string &palette)
{
    tiling::TilingParameters next = parameters();
    next.style.palette = palette;
    return commit(next, "");
}

Effects ExplorerModel::set_stroke(bool stroke)
{
    tiling::TilingParameters next = parameters();
    next.style.stroke = stroke;
    return commit(next, "");
}

// Changes what the area shows without touching the parameters or the history.
Effects ExplorerModel::set_mode(ViewMode mode)
{
    if (mode == mode_) {
        return {.panel = true};
    }
    // A new picture is needed only if the tiling's pane changes its width. From tiling to overlay
    // both are 800 wide and a redraw is enough; from tiling to side by side the pane shrinks to
    // 400.
    const bool resized = layout_of(mode, width, height).tiling.width != layout().tiling.width;
    mode_ = mode;
    // The same pixel may now lie in another pane or pick by other rules, so the hover is found
    // again.
    hovered = pick(pointer);
    hovered_ribbon = ribbon_of(hovered);
    return {.new_picture = resized, .redraw = true, .panel = true};
}

Effects ExplorerModel::set_seed(std::uint64_t next_seed)
{
    seed_ = next_seed;
    return {};
}

// Stores the area's size and asks for a picture of it; repeated reports of the same size ask for
// nothing.
Effects ExplorerModel::resize(int area_width, int area_height)
{
    // The first resize is the area's first size, which may equal the one it was started with.
    if (laid_out && area_width == width && area_height == height) {
        return {};
    }
    laid_out = true;
    width = area_width;
    height = area_height;
    return {.new_picture = true, .redraw = true};
}

// Pans, zooms, turns and resets end here. The scale is clamped to its range, and a view that the
// command line would refuse is dropped with a note, leaving the old view in place.
Effects ExplorerModel::move_view(const View &next)
{
    View clamped = next;
    clamped.scale = std::clamp(clamped.scale, MIN_SCALE, MAX_SCALE);
    // The check writes and parses a whole command, so a plain pan skips it. It runs when the scale
    // or the rotation changes, or when the centre lies more than 1e9 from the origin on either
    // axis.
    if (clamped.scale != view_.scale || clamped.rotate_degrees != view_.rotate_degrees ||
        std::abs(clamped.centre.x) > 1e9 || std::abs(clamped.centre.y) > 1e9) {
        if (const std::string problem = refusal(parameters(), clamped); !problem.empty()) {
            status_note = "refused: " + problem;
            return {.redraw = true};
        }
    }
    view_ = clamped;
    return {.new_picture = true, .redraw = true};
}

Effects ExplorerModel::pan(double dx, double dy)
{
    View next = view_;
    pan_view(next, dx, dy);
    return move_view(next);
}

Effects ExplorerModel::zoom_about(Vec2 pixel, double factor)
{
    // About the tiling point under the pixel, in whichever pane it is (both show the same view).
    const Layout panes = layout();
    const Pane pane = panes.tiling.contains(pixel) || !panes.grid.shown() ? panes.tiling : panes.grid;
    View next = view_;
    // The zoom works in the pane's own coordinates, so the pane's left edge is taken off x; panes
    // begin at the top, and y needs no shift.
    zoom_view_about(next, pane.width, pane.height, {pixel.x - pane.x, pixel.y}, factor);
    return move_view(next);
}

// Finds what lies under a pixel of the area. In a grid pane the nearest crossing gives its
// rhombus, and failing that the nearest line gives a ribbon; over the tiling, the overlay
// included, it is the rhombus that contains the point. Without contents, or with the pointer
// outside, the selection is empty.
Selection ExplorerModel::pick(Vec2 pixel) const
{
    if (contents == nullptr || pixel.x < 0) {
        return {};
    }
    const Layout panes = layout();
    const std::vector<PlacedRhombus> &rhombi = contents->rhombi;
    // The grid wins where it is drawn alone: a crossing picks its rhombus, a line its ribbon.
    if (panes.grid.contains(pixel) && mode_ != ViewMode::overlay) {
        const Vec2 local = {pixel.x - panes.grid.x, pixel.y};
        // The nearest crossing within reach, whichever lines it is on: the crossings of a small window
        // around the pointer, then its rhombus among those drawn.
        const int side = 2 * static_cast<int>(std::ceil(CROSSING_REACH)) + 1;
        const View around = {.scale = view_.scale,
                             .centre = window_to_tiling(view_, panes.grid.width, panes.grid.height, local),
                             .rotate_degrees = view_.rotate_degrees};
        double best_distance = CROSSING_REACH;
        std::optional<VisibleCrossing> nearest;
        for_each_visible_crossing(contents->grid, around, side, side, 0, patch_line_range(parameters().lines),
                                  [&](const VisibleCrossing &c) {
                                      const double distance =
                                          std::hypot(c.at.x - side / 2.0, c.at.y - side / 2.0);
                                      // Starting from the reach itself rejects the crossings in
                                      // the corners of the square window, which lie farther than 4
                                      // pixels away.
                                      if (distance <= best_distance) {
                                          best_distance = distance;
                                          nearest = c;
                                      }
                                  });
        int best = -1;
        for (std::size_t i = 0; nearest && i < rhombi.size() && best < 0; ++i) {
            const PlacedRhombus &r = rhombi[i];
            // A crossing and its rhombus are matched by the exact pair of families and lines, in
            // the same order, and not by position.
            if (r.family_r == nearest->family_r && r.line_r == nearest->line_r &&
                r.family_s == nearest->family_s && r.line_s == nearest->line_s) {
                best = static_cast<int>(i);
            }
        }
        // A crossing can lack a rhombus in the picture; the search then goes on to the lines.
        if (best >= 0) {
            return rhombus_selection(rhombi[static_cast<std::size_t>(best)]);
        }
        const std::vector<LineSegment> lines = grid_lines();
        const int line = line_near(lines, local, LINE_REACH);
        if (line < 0) {
            return {};
        }
        const LineSegment &segment = lines[static_cast<std::size_t>(line)];
        return {.kind = Selection::Kind::ribbon, .family = segment.family, .line = segment.line};
    }
    if (!panes.tiling.contains(pixel)) {
        return {};
    }
    const Vec2 local = {pixel.x - panes.tiling.x, pixel.y};
    const int found =
        rhombus_at(rhombi, window_to_tiling(view_, panes.tiling.width, panes.tiling.height, local));
    if (found < 0) {
        return {};
    }
    return rhombus_selection(rhombi[static_cast<std::size_t>(found)]);
}

std::vector<int> ExplorerModel::ribbon_of(const Selection &selection) const
{
    // Only a ribbon selection names a single line; a rhombus has two, so it yields an empty list.
    if (selection.kind != Selection::Kind::ribbon || contents == nullptr) {
        return {};
    }
    return ribbon(contents->rhombi, contents->grid, selection.family, selection.line);
}

std::vector<LineSegment> ExplorerModel::grid_lines() const
{
    const Pane pane = layout().grid;
    if (contents == nullptr || !pane.shown()) {
        return {};
    }
    return visible_grid_lines(contents->grid, view_, pane.width, pane.height, MAX_GRID_LINES,
                              patch_line_range(parameters().lines));
}

// Returns the index of the first singular point whose mark lies within reach in a pane under the
// pixel, or -1. The order of the list decides between marks that are close together, not the
// distance.
int ExplorerModel::singular_at(Vec2 pixel) const
{
    if (contents == nullptr || pixel.x < 0) {
        return -1;
    }
    const Layout panes = layout();
    const GridMap map = grid_map(contents->grid);
    for (std::size_t i = 0; i < contents->singular.size(); ++i) {
        const tiling::SingularPoint &point = contents->singular[i];
        for (const bool grid_pane : {false, true}) {
            const Pane &pane = grid_pane ? panes.grid : panes.tiling;
            // In the overlay both panes cover the whole area, and only the tiling's positions
            // count there.
            if (!pane.contains(pixel) || (grid_pane && mode_ == ViewMode::overlay)) {
                continue;
            }
            // A singular point has two places: where its lines meet in the grid, which is first
            // mapped to the tiling's plane, and where its polygon lies in the tiling.
            const Vec2 at = grid_pane ? grid_to_tiling_plane(map, point.position) : point.tiling_position;
            const Vec2 p = tiling_to_window(view_, pane.width, pane.height, at);
            if (std::hypot(p.x + pane.x - pixel.x, p.y - pixel.y) <= SINGULAR_REACH) {
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

// Returns the outline of the polygon that stands for the hovered singular point. Its rhombi are
// those whose two lines both pass through the point, so rhombi that the picture does not hold
// cannot contribute.
std::vector<Vec2> ExplorerModel::singular_outline() const
{
    if (contents == nullptr || hovered_point < 0) {
        return {};
    }
    const std::vector<tiling::SingularLine> &lines =
        contents->singular[static_cast<std::size_t>(hovered_point)].lines;
    const auto through = [&lines](int family, std::int64_t line) {
        return std::any_of(lines.begin(), lines.end(), [&](const tiling::SingularLine &l) {
            return l.family == family && l.line == line;
        });
    };
    std::vector<Vec2> corners;
    for (const PlacedRhombus &r : contents->rhombi) {
        if (through(r.family_r, r.line_r) && through(r.family_s, r.line_s)) {
            corners.insert(corners.end(), std::begin(r.corners), std::end(r.corners));
        }
    }
    // The 2m-gon is a zonogon, so convex: its outline is the hull of the corners (monotone chain).
    std::sort(corners.begin(), corners.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Twice the signed area of the triangle o, a, c: positive for a left turn, about zero on a
    // straight run and negative for a right turn.
    const auto turn = [](Vec2 o, Vec2 a, Vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // Corners shared by neighbouring rhombi agree only to rounding: a tolerance far below an edge
    // keeps the hull's straight runs from bending (the outline is drawn, it decides nothing).
    constexpr double STRAIGHT = 1e-9;
    std::vector<Vec2> hull;
    // The first pass builds one half of the outline over the sorted corners and the second the
    // other half over the reversed ones. The corners (0,0), (0,1), (1,0), (1,1) give (0,0), (1,0)
    // and then (1,1), (0,1).
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t start = hull.size();
        for (const Vec2 &c : corners) {
            // Counting from start keeps the second pass from removing corners that the first has
            // settled.
            while (hull.size() >= start + 2 && turn(hull[hull.size() - 2], hull.back(), c) <= STRAIGHT) {
                hull.pop_back();
            }
            hull.push_back(c);
        }
        // The last corner of a pass is the first of the next, and that of the second pass is where
        // the outline began; dropping it keeps each corner single.
        hull.pop_back();
        std::reverse(corners.begin(), corners.end());
    }
    return hull;
}

// Called for pointer movements. While the pointer stays on the same thing nothing is redrawn, and
// the ribbon is worked out only on a change.
Effects ExplorerModel::hover_at(Vec2 pixel)
{
    pointer = pixel;
    const Selection now = pick(pixel);
    const int point = singular_at(pixel);
    if (now == hovered && point == hovered_point) {
        return {};
    }
    hovered = now;
    hovered_point = point;
    hovered_ribbon = ribbon_of(now);
    return {.redraw = true};
}

Effects ExplorerModel::leave()
{
    pointer = {-1, -1};
    if (hovered.kind == Selection::Kind::none) {
        return {};
    }
    hovered = {};
    hovered_ribbon.clear();
    hovered_point = -1;
    return {.redraw = true};
}

// Repeated clicks on one rhombus go round a cycle: the rhombus, the ribbon of its first line, that
// of its second line, nothing. Clicking a grid line chooses its ribbon at once, and clicking where
// nothing is picked clears the choice.
Effects ExplorerModel::click(Vec2 pixel, bool had_focus)
{
    if (!had_focus) {
        return {}; // the click gave the picture the keyboard back; it selects nothing
    }
    Selection now = pick(pixel);
    if (now.kind == Selection::Kind::rhombus) {
        const Selection first = {.kind = Selection::Kind::ribbon, .family = now.family, .line = now.line};
        const Selection second = {
            .kind = Selection::Kind::ribbon, .family = now.other_family, .line = now.other_line};
        if (chosen == now) {
            now = first;
        } else if (chosen == first) {
            now = second;
        } else if (chosen == second) {
            now = {};
        }
    }
    chosen = now;
    chosen_ribbon = ribbon_of(now);
    return {.redraw = true};
}

// Fixes the order of construction for the contents now on screen and places the walk after laid
// rhombi. The walk holds its own reference to those contents, so pictures that arrive later do not
// disturb its order.
void ExplorerModel::start_walk(std::size_t laid)
{
    walking.contents = contents;
    walking.order = construction_order(contents->rhombi, contents->grid);
    walking.steps.reset(contents->rhombi.size());
    // The position is reached by stepping back total - laid times: with 10 rhombi, laid = 0 takes
    // ten steps and laid = 10 none.
    for (std::size_t i = walking.steps.total(); i > laid; --i) {
        walking.steps.step_back();
    }
}

Effects ExplorerModel::toggle_play()
{
    if (contents == nullptr) {
        return {};
    }
    // An inactive walk starts from the empty plane; a paused one goes on from where it stood.
    if (!walking.active()) {
        start_walk(0);
    }
    if (walking.steps.playing()) {
        walking.steps.pause();
    } else {
        walking.steps.play();
    }
    return {.redraw = true, .panel = true};
}

Effects ExplorerModel::step_walk(bool forward)
{
    if (contents == nullptr) {
        return {};
    }
    if (!walking.active()) {
        // From the tiling shown whole: the first rhombus, or the whole but the last.
        start_walk(forward ? 0 : contents->rhombi.size());
    }
    forward ? walking.steps.step_forward() : walking.steps.step_back();
    return {.redraw = true, .panel = true};
}

std::size_t ExplorerModel::walk_laid() const
{
    // The step is limited to the length of the order, so that walk_current can use it as an index.
    return walking.active() ? std::min(walking.steps.step(), walking.order.size()) : 0;
}

// Returns the rhombus laid last, as an index into the rhombi of the walk's contents, or -1 while
// none is laid.
int ExplorerModel::walk_current() const
{
    const std::size_t laid = walk_laid();
    return laid == 0 ? -1 : walking.order[laid - 1];
}

// Advances a playing walk by the seconds passed. It redraws only if a step was made, and asks for
// the panel only when the walk has stopped by itself.
Effects ExplorerModel::tick(double seconds)
{
    if (!walking.active() || !walking.steps.playing()) {
        return {};
    }
    const bool moved = walking.steps.advance(seconds, walk_speed);
    return {.redraw = moved, .panel = !walking.steps.playing()};
}

// Takes the worker's finished contents and brings everything that refers to rhombi by index up to
// date; the old indices mean nothing in the new lists.
Effects ExplorerModel::picture_arrived(std::shared_ptr<const PictureContents> arrived)
{
    contents = std::move(arrived);
    // A picture of the same grid, as after a pan, lets the walk go on over the contents it started
    // with.
    if (walking.active() && contents != nullptr && !same_grid(walking.contents->grid, contents->grid)) {
        walking = {};
    }
    // The selection names lines, so it stays; its ribbon and the hover are found again.
    chosen_ribbon = ribbon_of(chosen);
    hovered = pick(pointer);
    hovered_point = singular_at(pointer);
    hovered_ribbon = ribbon_of(hovered);
    return {.redraw = true, .panel = true};
}

// Finishes an undo or redo. The history holds parameters only, so the view stays where it is,
// while the selection and the walk, which belonged to the other record, are dropped.
Effects ExplorerModel::history_moved(bool moved, const char *note)
{
    if (!moved) {
        return {};
    }
    status_note = note;
    if (parameters().random_offsets_seed) {
        seed_ = *parameters().random_offsets_seed;
    }
    forget_selection();
    walking = {};
    return {.new_picture = true, .redraw = true, .panel = true};
}

// Translates the name of an action into the matching call. Export, copying, help, about and
// quitting are handed back as commands for the window to carry out, and an unknown name does
// nothing.
Effects ExplorerModel::apply(std::string_view action)
{
    const Pane pane = layout().tiling.shown() ? layout().tiling : layout().grid;
    const Vec2 middle = {pane.x + pane.width / 2.0, pane.height / 2.0};
    tiling::TilingParameters next = parameters();
    if (action == "undo") {
        return history_moved(history.undo(), "undone");
    }
    if (action == "redo") {
        return history_moved(history.redo(), "redone");
    }
    if (action == "more-families" || action == "fewer-families") {
        return set_families(next.families + (action == "more-families" ? 1 : -1));
    }
    if (action == "equal-offsets") {
        return set_all_offsets_equal();
    }
    if (action == "random-offsets") {
        // Each use moves on to the next seed: after 7 it takes 8, so earlier random tilings can be
        // found again by their number.
        return set_random_offsets(seed_ + 1);
    }
    if (action == "toggle-fill") {
        return set_fill_view(next.lines > 0);
    }
    if (action == "next-colour") {
        // The next mode the grid allows (the vertex index needs a star).
        for (std::size_t step = 1; step < tiling::COLOUR_MODES.size(); ++step) {
            tiling::TilingParameters candidate = next;
            candidate.style.colour = static_cast<tiling::ColourMode>(
                (static_cast<std::size_t>(next.style.colour) + step) % tiling::COLOUR_MODES.size());
            if (refusal(candidate, view_).empty()) {
                return set_colour(candidate.style.colour);
            }
        }
        return {};
    }
    if (action == "next-palette") {
        const std::vector<std::string> names = palette_names();
        std::size_t at = 0;
        while (at < names.size() && names[at] != next.style.palette) {
            ++at;
        }
        return set_palette(names[(at + 1) % names.size()]);
    }
    if (action == "toggle-stroke") {
        return set_stroke(!next.style.stroke);
    }
    if (action == "view-tiling") {
        return set_mode(ViewMode::tiling);
    }
    if (action == "view-grid") {
        return set_mode(ViewMode::grid);
    }
    if (action == "view-crossings") {
        return set_mode(ViewMode::crossings);
    }
    if (action == "view-overlay") {
        return set_mode(ViewMode::overlay);
    }
    if (action == "view-side-by-side") {
        return set_mode(ViewMode::side_by_side);
    }
    if (action == "reset-view") {
        return move_view(start_view);
    }
    if (action == "zoom-in" || action == "zoom-out") {
        // The two factors, 1.25 and 0.8, are inverses, so zooming in and out again returns to the
        // same scale up to rounding, unless a limit was met.
        return zoom_about(middle, action == "zoom-in" ? KEY_ZOOM : 1 / KEY_ZOOM);
    }
    if (action == "rotate-left" || action == "rotate-right") {
        // About the pane's centre, which is the view's centre.
        View turned = view_;
        turned.rotate_degrees += action == "rotate-left" ? KEY_ROTATE_DEGREES : -KEY_ROTATE_DEGREES;
        return move_view(turned);
    }
    if (action == "play") {
        return toggle_play();
    }
    if (action == "step-forward" || action == "step-back") {
        return step_walk(action == "step-forward");
    }
    if (action == "export") {
        return {.command = Command::export_view};
    }
    if (action == "copy-command") {
        return {.command = Command::copy_command};
    }
    if (action == "help") {
        return {.command = Command::show_help};
    }
    if (action == "about") {
        return {.command = Command::show_about};
    }
    if (action == "quit") {
        return {.command = Command::quit};
    }
    return {};
}

std::string ExplorerModel::title() const
{
    return "Multigrid Explorer: " + grid_summary();
}

std::string ExplorerModel::grid_summary() const
{
    const tiling::TilingParameters &p = parameters();
    std::string grid;
    if (!p.preset.empty()) {
        grid = p.preset + ", ";
    }
    grid += std::to_string(p.families) + " families";
    if (p.lines > 0) {
        grid += ", " + std::to_string(p.lines) + " lines";
    }
    return grid;
}

// The star sum is added only for an odd number of families in the regular directions. The remarks
// are tested in order: not whole, then singular points in the current picture, then five families.
std::string ExplorerModel::sums_text() const
{
    const std::vector<double> offsets = actual_offsets();
    const OffsetSum sum = offset_sum(offsets);
    std::string text = "sum of the offsets " + number_text(sum.sum) + (sum.whole ? " (whole)" : "");
    const tiling::TilingParameters &p = parameters();
    if (p.families % 2 == 1 && p.directions_degrees.empty()) {
        const OffsetSum star = star_sum(offsets);
        const bool singular = contents != nullptr && contents->singular_points > 0;
        text += "\nstar sum " + number_text(star.sum) + ": ";
        text += !star.whole       ? "not whole"
                : singular        ? "whole, but three or more lines meet"
                : p.families == 5 ? "whole, the Penrose case"
                                  : "whole";
    }
    return text;
}

// Builds the status bar's line from the parts that apply at the moment, in a fixed order that ends
// with the latest note. Rhombus counts come from the delivered contents, so they change only with
// the next picture.
std::string ExplorerModel::status_text() const
{
    std::string text;
    if (contents != nullptr) {
        if (parameters().lines > 0) {
            text = std::to_string(contents->patch_rhombi) + " rhombi in the patch, " +
                   std::to_string(contents->rhombi.size()) + " in the window";
        } else {
            text = std::to_string(contents->rhombi.size()) + " rhombi";
        }
        const std::size_t singular = contents->singular_points;
        if (singular > 0) {
            text +=
                ", " + std::to_string(singular) + " singular point" + (singular == 1 ? "" : "s") +
                " (three or more lines meet; marked in red, resolved as if the offsets were moved slightly)";
        }
    }
    if (walking.active()) {
        text += "  |  construction " + std::to_string(walking.steps.step()) + " of " +
                std::to_string(walking.steps.total());
    }
    const std::string selected_text = describe_selection(chosen);
    const std::string hovered_text = describe_selection(hovered);
    if (!selected_text.empty()) {
        text += "  |  selected: " + selected_text;
    }
    if (!hovered_text.empty()) {
        text += "  |  " + hovered_text;
    }
    if (contents != nullptr && hovered_point >= 0) {
        // With m lines through a point each pair gives one rhombus: three lines make a 6-gon of 3
        // rhombi, five a 10-gon of 10.
        const std::size_t m = contents->singular[static_cast<std::size_t>(hovered_point)].lines.size();
        text += "  |  singular point: " + std::to_string(m) + " lines meet, resolved as a " +
                std::to_string(2 * m) + "-gon of " + std::to_string(m * (m - 1) / 2) + " rhombi";
    }
    if (!status_note.empty()) {
        text += "  |  " + status_note;
    }
    return text;
}

// Returns a copy of the parameters placed at the view: the scale becomes the edge length in
// pixels, and the given size the picture's. The caller's record keeps its stroke width.
tiling::TilingParameters view_parameters(const tiling::TilingParameters &parameters, const View &view,
                                         int width, int height)
{
    tiling::TilingParameters placed = parameters;
    placed.width = width;
    placed.height = height;
    placed.edge = view.scale;
    placed.centre = view.centre;
    placed.rotate_degrees = view.rotate_degrees;
    // Zoomed far out a pixel-wide stroke would cover the rhombi: the edges are never wider than a
    // quarter of an edge (the command then says --stroke, so the renderer draws the same).
    const double thinnest = std::max(MIN_STROKE_WIDTH, view.scale * MAX_STROKE_PER_EDGE);
    placed.style.stroke_width = std::min(placed.style.stroke_width, thinnest);
    return placed;
}

} // namespace explorer
