/*
 * Converts between window pixels and the tiling plane, keeps the undo history of parameter
 * records, and answers which rhombus, ribbon or walking order belongs to a set of drawn rhombi.
 * Picking goes from a pixel through window_to_tiling to rhombus_at, whose index leads to a
 * Selection made of line numbers and from there to a ribbon. Ribbons and the construction order
 * both sort by the same measure, the place of a crossing along its grid line. ConstructionWalk
 * counts only how many rhombi are laid, so its count has to be read against the list from
 * construction_order.
 */
#include "explorer_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace explorer {

namespace {

// Positive when b lies counter-clockwise of a with y pointing up, negative when clockwise, and 0
// when they are parallel; rhombus_at uses only the sign.
double cross(Vec2 a, Vec2 b)
{
    return a.x * b.y - a.y * b.x;
}

// Where line `line` of family k is crossed by the other line of the rhombus, as a distance along
// the line's direction (-sin t_k, cos t_k) from the foot of the normal.
double position_along(const tiling::Multigrid &grid, const PlacedRhombus &rhombus, int family)
{
    const bool is_r = rhombus.family_r == family;
    const int k = family;
    const int j = is_r ? rhombus.family_s : rhombus.family_r;
    const double n_k = static_cast<double>(is_r ? rhombus.line_r : rhombus.line_s);
    const double n_j = static_cast<double>(is_r ? rhombus.line_s : rhombus.line_r);
    // x = a·e_k + b·d_k with x·e_k = n_k - g_k and x·e_j = n_j - g_j; e_j·d_k = sin(t_j - t_k).
    const double a = n_k - grid.offsets[static_cast<std::size_t>(k)];
    // The two directions must not be parallel, since the sine of this difference is the divisor
    // below.
    const double difference =
        grid.directions[static_cast<std::size_t>(j)] - grid.directions[static_cast<std::size_t>(k)];
    return (n_j - grid.offsets[static_cast<std::size_t>(j)] - a * std::cos(difference)) /
           std::sin(difference);
}

bool on_line(const PlacedRhombus &rhombus, int family, std::int64_t line)
{
    return (rhombus.family_r == family && rhombus.line_r == line) ||
           (rhombus.family_s == family && rhombus.line_s == line);
}

// Turns offsets that came from a seed or a default into one explicit number per family, padding
// with 0 or cutting to the family count. The seed is dropped so that the record does not name two
// sources of offsets.
void spell_out(tiling::TilingParameters &parameters, const std::vector<double> &actual_offsets)
{
    parameters.offsets = actual_offsets;
    parameters.offsets.resize(static_cast<std::size_t>(parameters.families), 0.0);
    parameters.random_offsets_seed.reset();
}

} // namespace

// The renderer's view map, taken about the view's centre so that far-out points keep their precision.
Vec2 tiling_to_window(const View &view, int width, int height, Vec2 point)
{
    return tiling::view_map(view, width, height, view.centre)
        .point({point.x - view.centre.x, point.y - view.centre.y});
}

Vec2 window_to_tiling(const View &view, int width, int height, Vec2 pixel)
{
    // The inverse is taken about the same centre as in tiling_to_window, so the centre has to be
    // added back; both functions must keep the same origin to undo each other.
    const Vec2 back = tiling::view_map(view, width, height, view.centre).inverse(pixel);
    return {view.centre.x + back.x, view.centre.y + back.y};
}

void pan_view(View &view, double dx, double dy)
{
    // Only a displacement is mapped back, so the area's size plays no part and 0 will do. The
    // centre then moves against the drag, which makes the tiling follow the pointer.
    const Vec2 moved = tiling::view_map(view, 0, 0, view.centre).inverse_vector({dx, dy});
    view.centre.x -= moved.x;
    view.centre.y -= moved.y;
}

void zoom_view_about(View &view, int width, int height, Vec2 pixel, double factor)
{
    const Vec2 fixed = window_to_tiling(view, width, height, pixel);
    // The scale may be clamped, so the shift is measured from the scale really reached and not
    // worked out from factor. At a limit the two points agree up to rounding and the centre stays
    // put.
    view.scale = std::clamp(view.scale * factor, MIN_SCALE, MAX_SCALE);
    const Vec2 now = window_to_tiling(view, width, height, pixel);
    view.centre.x += fixed.x - now.x;
    view.centre.y += fixed.y - now.y;
}

// Numbers are compared exactly, so the smallest edit counts. A field left out here could not be
// edited on its own, because change() would take the new record for the current one.
bool same_parameters(const tiling::TilingParameters &a, const tiling::TilingParameters &b)
{
    return a.preset == b.preset && a.families == b.families && a.directions_degrees == b.directions_degrees &&
           a.offsets == b.offsets && a.random_offsets_seed == b.random_offsets_seed && a.lines == b.lines &&
           a.width == b.width && a.height == b.height && a.edge == b.edge && a.centre.x == b.centre.x &&
           a.centre.y == b.centre.y && a.rotate_degrees == b.rotate_degrees && a.style == b.style &&
           a.output == b.output && a.summary == b.summary && a.cut == b.cut && a.strict == b.strict &&
           a.threads == b.threads && a.quiet == b.quiet;
}

ParameterHistory::ParameterHistory(tiling::TilingParameters initial) : states{std::move(initial)}
{
}

bool ParameterHistory::change(const tiling::TilingParameters &next, const std::string &merge_key)
{
    if (same_parameters(next, current())) {
        return false;
    }
    // Edits with one key, such as the steps of a slider drag, share a single undo step. The
    // position test keeps the starting record from being overwritten, and the redo test keeps a
    // merge from altering a state that later ones follow.
    const bool merge = !merge_key.empty() && merge_key == last_merge_key && position > 0 && !can_redo();
    last_merge_key = merge_key;
    if (merge) {
        states[position] = next;
        return true;
    }
    // A new edit discards the states that could be redone: with five states and position 2, the
    // first three stay and the new one gets index 3.
    states.resize(position + 1);
    states.push_back(next);
    ++position;
    return true;
}

bool ParameterHistory::undo()
{
    if (!can_undo()) {
        return false;
    }
    last_merge_key.clear();
    --position;
    return true;
}

bool ParameterHistory::redo()
{
    if (!can_redo()) {
        return false;
    }
    // Without this, an edit with the old key after a redo to the newest state would overwrite that
    // state instead of adding one.
    last_merge_key.clear();
    ++position;
    return true;
}

void set_family_offset(tiling::TilingParameters &parameters, const std::vector<double> &actual_offsets,
                       int family, double offset)
{
    // All offsets are written out first, so changing one family leaves the others at the values in
    // use. A family out of range still gets this spelling out, but no new offset.
    spell_out(parameters, actual_offsets);
    if (family >= 0 && family < parameters.families) {
        parameters.offsets[static_cast<std::size_t>(family)] = offset;
    }
}

void set_all_offsets(tiling::TilingParameters &parameters, double offset)
{
    parameters.offsets = {offset};
    parameters.random_offsets_seed.reset();
}

OffsetSum offset_sum(const std::vector<double> &offsets)
{
    OffsetSum result;
    for (double offset : offsets) {
        result.sum += offset;
    }
    // The tolerance absorbs rounding in the sum. An empty list sums to 0 and counts as whole.
    result.whole = std::abs(result.sum - std::round(result.sum)) <= WHOLE_SUM_TOLERANCE;
    return result;
}

// Adds the offsets with alternating signs, the first one positive: {0.25, 0.5, 0.25} gives 0.25 -
// 0.5 + 0.25 = 0.
OffsetSum star_sum(const std::vector<double> &offsets)
{
    std::vector<double> signed_offsets = offsets;
    for (std::size_t k = 1; k < signed_offsets.size(); k += 2) {
        signed_offsets[k] = -signed_offsets[k];
    }
    return offset_sum(signed_offsets);
}

int rhombus_at(const std::vector<PlacedRhombus> &rhombi, Vec2 point)
{
    for (std::size_t i = 0; i < rhombi.size(); ++i) {
        const Vec2 *c = rhombi[i].corners;
        // Inside a convex quadrilateral: on the same side of all four edges, either orientation.
        int positive = 0;
        int negative = 0;
        for (int e = 0; e < 4; ++e) {
            const Vec2 a = c[e];
            const Vec2 b = c[(e + 1) % 4];
            const double side = cross({b.x - a.x, b.y - a.y}, {point.x - a.x, point.y - a.y});
            // A point on an edge has side 0 and counts for both signs, so borders belong to the
            // rhombus and a shared edge goes to the lower index.
            positive += side >= 0 ? 1 : 0;
            negative += side <= 0 ? 1 : 0;
        }
        if (positive == 4 || negative == 4) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<int> ribbon(const std::vector<PlacedRhombus> &rhombi, const tiling::Multigrid &grid, int family,
                        std::int64_t line)
{
    // Pairs sort by position and then by index, so equal positions still give a fixed order. The
    // grid must be the one that made the rhombi, or the positions mean nothing.
    std::vector<std::pair<double, int>> found;
    for (std::size_t i = 0; i < rhombi.size(); ++i) {
        if (on_line(rhombi[i], family, line)) {
            found.emplace_back(position_along(grid, rhombi[i], family), static_cast<int>(i));
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<int> result;
    result.reserve(found.size());
    for (const auto &[position, index] : found) {
        result.push_back(index);
    }
    return result;
}

Selection rhombus_selection(const PlacedRhombus &rhombus)
{
    return {.kind = Selection::Kind::rhombus,
            .family = rhombus.family_r,
            .line = rhombus.line_r,
            .other_family = rhombus.family_s,
            .other_line = rhombus.line_s};
}

// Looks the rhombus up by its lines and not by an index, so a selection can be found again in
// another picture, where the indices may differ; -1 when it is not among these rhombi.
int find_rhombus(const std::vector<PlacedRhombus> &rhombi, const Selection &selection)
{
    if (selection.kind != Selection::Kind::rhombus) {
        return -1;
    }
    for (std::size_t i = 0; i < rhombi.size(); ++i) {
        if (rhombus_selection(rhombi[i]) == selection) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string describe_selection(const Selection &selection)
{
    switch (selection.kind) {
    case Selection::Kind::none:
        return "";
    case Selection::Kind::rhombus:
        return "rhombus of line " + std::to_string(selection.line) + " of family " +
               std::to_string(selection.family) + " and line " + std::to_string(selection.other_line) +
               " of family " + std::to_string(selection.other_family);
    case Selection::Kind::ribbon:
        return "ribbon of line " + std::to_string(selection.line) + " of family " +
               std::to_string(selection.family);
    }
    return "";
}

// A rhombus lies on two lines but is keyed by family_r alone, so each index appears exactly once
// in the result.
std::vector<int> construction_order(const std::vector<PlacedRhombus> &rhombi, const tiling::Multigrid &grid)
{
    // Each rhombus is laid when the walk reaches it along its first family's line: families in
    // turn, lines in turn, crossings along the line.
    struct Key {
        int family;
        std::int64_t line;
        double position;
        int index;
    };
    std::vector<Key> keys;
    keys.reserve(rhombi.size());
    for (std::size_t i = 0; i < rhombi.size(); ++i) {
        const PlacedRhombus &r = rhombi[i];
        keys.push_back({r.family_r, r.line_r, position_along(grid, r, r.family_r), static_cast<int>(i)});
    }
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.family != b.family) {
            return a.family < b.family;
        }
        if (a.line != b.line) {
            return a.line < b.line;
        }
        if (a.position != b.position) {
            return a.position < b.position;
        }
        // The index settles ties, which makes the order repeatable although std::sort is not
        // stable.
        return a.index < b.index;
    });
    std::vector<int> order;
    order.reserve(keys.size());
    for (const Key &key : keys) {
        order.push_back(key.index);
    }
    return order;
}

void ConstructionWalk::reset(std::size_t total_rhombi)
{
    count = total_rhombi;
    // A reset walk counts as finished, with everything laid; the first step back takes the last
    // rhombus away.
    laid = total_rhombi;
    running = false;
    carried = 0;
}

void ConstructionWalk::play()
{
    // Playing a finished walk starts it again from nothing.
    if (laid == count) {
        laid = 0;
    }
    // With no rhombi there is nothing to play and the walk stays stopped.
    running = count > 0;
    carried = 0;
}

void ConstructionWalk::pause()
{
    running = false;
}

void ConstructionWalk::step_forward()
{
    running = false;
    if (laid < count) {
        ++laid;
    }
}

void ConstructionWalk::step_back()
{
    running = false;
    if (laid > 0) {
        --laid;
    }
}

bool ConstructionWalk::advance(double seconds, double rhombi_per_second)
{
    if (!running) {
        return false;
    }
    // The fraction of a rhombus is kept between ticks. At 20 per second a tick of 0.03 s carries
    // 0.6 and lays none; the next reaches 1.2, lays one and carries 0.2.
    carried += seconds * rhombi_per_second;
    const double whole = std::floor(carried);
    carried -= whole;
    const std::size_t before = laid;
    const double room = static_cast<double>(count - laid);
    // The limit is applied before the conversion, so a long gap between ticks cannot push laid
    // past count or convert a number too large for the type.
    laid += static_cast<std::size_t>(std::min(whole, room));
    if (laid == count) {
        running = false;
    }
    return laid != before;
}

} // namespace explorer
