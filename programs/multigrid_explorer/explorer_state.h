// The explorer's state, free of any toolkit: the tiling parameters with undo and redo, the view
// (scale, centre, rotation) and its mapping between the tiling plane and the window, what the pointer
// selects (a rhombus, a grid line, a ribbon), and the construction walk that lays the rhombi one after
// another. The window only translates events into these calls and draws what they say.
#pragma once

#include "tiling_draw.h"
#include "tiling_params.h"

#include <cstdint>
#include <string>
#include <vector>

namespace explorer {

using tiling::Vec2;

// Zoom limits in pixels per rhombus edge: below the lower one a view holds millions of rhombi, above
// the upper one a single rhombus is far larger than any window.
constexpr double MIN_SCALE = 0.5;
constexpr double MAX_SCALE = 4000;

// Where the window looks at the tiling plane: the drawing library's view (scale in pixels per edge,
// the absolute tiling-plane point in the middle, turned counter-clockwise by rotate_degrees, y up in
// the plane and down in the window), the same placement as a --size picture of multigrid_render with
// that --edge, --centre and --rotate.
using View = tiling::View;

Vec2 tiling_to_window(const View &view, int width, int height, Vec2 point);
Vec2 window_to_tiling(const View &view, int width, int height, Vec2 pixel);

// Moves the view so that the tiling follows the pointer by (dx, dy) pixels.
void pan_view(View &view, double dx, double dy);
// Multiplies the scale by factor (clamped to the limits), keeping the tiling point under pixel fixed.
void zoom_view_about(View &view, int width, int height, Vec2 pixel, double factor);

// Parameter changes that can be undone. The record holds the picture's parameters only; the view is
// kept apart, since panning is not an edit.
class ParameterHistory {
  public:
    explicit ParameterHistory(tiling::TilingParameters initial);

    const tiling::TilingParameters &current() const
    {
        return states[position];
    }
    // Makes next the current parameters and drops what could be redone; false (and nothing
    // recorded) when next equals the current parameters. Successive changes with the same non-empty
    // merge key (one slider dragged) replace each other and undo as one.
    bool change(const tiling::TilingParameters &next, const std::string &merge_key = "");
    bool can_undo() const
    {
        return position > 0;
    }
    bool can_redo() const
    {
        return position + 1 < states.size();
    }
    // Both return false when there is nothing to undo or redo.
    bool undo();
    bool redo();

  private:
    std::vector<tiling::TilingParameters> states;
    std::size_t position = 0;
    std::string last_merge_key;
};

// True when two records describe the same picture options.
bool same_parameters(const tiling::TilingParameters &a, const tiling::TilingParameters &b);

// Offset edits. Each takes the offsets the grid has now (tiling::make_multigrid's, whatever form the
// record gives them in: a default, one value for all, a random seed) and spells them out in the record,
// one per family, dropping the seed that would override them.
void set_family_offset(tiling::TilingParameters &parameters, const std::vector<double> &actual_offsets,
                       int family, double offset);
void set_all_offsets(tiling::TilingParameters &parameters, double offset);

// The sum of the offsets, and whether it is a whole number within WHOLE_SUM_TOLERANCE: typed decimals
// such as 0.2 are not exact in binary, so five of them sum to 1 only within a few units in the last
// place.
constexpr double WHOLE_SUM_TOLERANCE = 1e-9;
struct OffsetSum {
    double sum = 0;
    bool whole = false;
};
OffsetSum offset_sum(const std::vector<double> &offsets);
// For an odd number of regular families (directions k·180/N): the sum over the star directions
// 360·j/N whose normals sum to zero. Family k at k·180/N is such a star direction for even k and one
// reversed for odd k, so its offset enters with the sign (-1)^k. For N = 5 a whole star sum is the
// Penrose case.
OffsetSum star_sum(const std::vector<double> &offsets);

// The drawn rhombi as the pointer and the construction see them: window-independent corners in the
// tiling plane (absolute, edge units) and the two lines whose crossing made each.
struct PlacedRhombus {
    Vec2 corners[4];
    int family_r;
    int family_s;
    std::int64_t line_r;
    std::int64_t line_s;
};

// Index of the rhombus containing the tiling-plane point, or -1. Points on a shared edge belong to
// one of the two rhombi.
int rhombus_at(const std::vector<PlacedRhombus> &rhombi, Vec2 point);

// What the pointer is on, or what a click fixed, named by its grid lines so that it outlives the
// pictures it was picked from: a rhombus by the two lines whose crossing made it, a ribbon by its line.
struct Selection {
    enum class Kind { none, rhombus, ribbon };
    Kind kind = Kind::none;
    int family = -1; // the ribbon's line, or the rhombus's first line (the lower family)
    std::int64_t line = 0;
    int other_family = -1; // kind rhombus: its second line
    std::int64_t other_line = 0;
    bool operator==(const Selection &) const = default;
};

Selection rhombus_selection(const PlacedRhombus &rhombus);
// Index of the selected rhombus among the drawn ones, or -1 (not a rhombus, or not drawn).
int find_rhombus(const std::vector<PlacedRhombus> &rhombi, const Selection &selection);

// The rhombi a grid line makes, one per crossing with a line of another family, in their order
// along the line (grid in radians, as tiling::Multigrid holds it).
std::vector<int> ribbon(const std::vector<PlacedRhombus> &rhombi, const tiling::Multigrid &grid, int family,
                        std::int64_t line);

// The status bar's words for a selection: the families and line numbers.
std::string describe_selection(const Selection &selection);

// The construction as the seven programs teach it: walk along each line of each family in turn and
// lay the rhombus of every crossing not laid yet. The order lists rhombus indices, each once.
std::vector<int> construction_order(const std::vector<PlacedRhombus> &rhombi, const tiling::Multigrid &grid);

// Play, pause and single steps through the construction; the step is the number of rhombi laid.
class ConstructionWalk {
  public:
    void reset(std::size_t total_rhombi);
    std::size_t step() const
    {
        return laid;
    }
    std::size_t total() const
    {
        return count;
    }
    bool playing() const
    {
        return running;
    }
    bool finished() const
    {
        return laid == count;
    }
    void play();
    void pause();
    void step_forward();
    void step_back();
    // Advances a playing walk by seconds at rhombi_per_second, keeping the fraction for the next
    // tick; stops at the end. Returns true when the step changed.
    bool advance(double seconds, double rhombi_per_second);

  private:
    std::size_t laid = 0;
    std::size_t count = 0;
    bool running = false;
    double carried = 0;
};

} // namespace explorer
