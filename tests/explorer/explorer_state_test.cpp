// The explorer's state without a window: the view mapping, undo and redo, offset edits, what the
// pointer hits, ribbons and the construction walk. Rhombi come from a small closed-form generator of
// the test's own (every crossing of a few lines per family), so ribbons and hits are checked against
// geometry rather than against the code under test.
#include "explorer_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <set>

namespace {

using explorer::PlacedRhombus;
using explorer::Vec2;

// Slack on the edge coordinates of the reference hit test, in edge lengths, so that a point on an
// edge shared by two rhombi counts as inside both despite rounding.
constexpr double CLOSE = 1e-9;

// The complete patch of lines -lines..lines of every family, as de Bruijn's closed form makes it: for
// each crossing, K = the line numbers on its two lines and K_k = ceil(x·e_k + g_k) clamped to the
// patch's [-lines, lines + 1] off them.
std::vector<PlacedRhombus> closed_form_rhombi(const tiling::Multigrid &grid, int lines)
{
    // Offsets and directions run in parallel, one pair per family, and the directions are radians.
    // Both loops below index the two lists by family number.
    const int n = static_cast<int>(grid.directions.size());
    std::vector<Vec2> e;
    for (double t : grid.directions) {
        e.push_back({std::cos(t), std::sin(t)});
    }
    // Rhombi come out by family pair, then by line of the first family, then by line of the
    // second: 5 families and lines -1..1 give 10 pairs of 9 crossings, 90 in all. The selection
    // test picks rhombi by index and so leans on this order.
    std::vector<PlacedRhombus> result;
    for (int r = 0; r < n; ++r) {
        // Starting at r + 1 takes each pair of families once and leaves family_r below family_s in
        // every rhombus made here.
        for (int s = r + 1; s < n; ++s) {
            for (int nr = -lines; nr <= lines; ++nr) {
                for (int ns = -lines; ns <= lines; ++ns) {
                    const double br = nr - grid.offsets[static_cast<std::size_t>(r)];
                    const double bs = ns - grid.offsets[static_cast<std::size_t>(s)];
                    // The sine of the angle between the two families. It must not be zero, so no
                    // two directions may be parallel; the pentagrid's are at least 36° apart.
                    const double det = e[r].x * e[s].y - e[r].y * e[s].x;
                    // The crossing point, from x·e_r = br and x·e_s = bs by Cramer's rule.
                    const Vec2 x = {(br * e[s].y - bs * e[r].y) / det, (e[r].x * bs - e[s].x * br) / det};
                    Vec2 base = {0, 0};
                    for (int k = 0; k < n; ++k) {
                        // On its own two families the crossing has a whole coordinate, which
                        // rounding could leave a hair above the integer; ceil would then give the
                        // next strip, so the line number is used directly. For the others the
                        // clamp reflects that no line lies beyond the outermost: with lines = 2
                        // the values run from -2 to 3, six strips around five lines.
                        const double kk =
                            k == r   ? nr
                            : k == s ? ns
                                     : std::clamp(std::ceil(x.x * e[k].x + x.y * e[k].y +
                                                            grid.offsets[static_cast<std::size_t>(k)]),
                                                  -double(lines), lines + 1.0);
                        // The sum of K_k·e_k over all families gives the rhombus's lowest corner
                        // in index terms; the other three add one step along e_r, e_s or both.
                        base.x += kk * e[k].x;
                        base.y += kk * e[k].y;
                    }
                    PlacedRhombus rhombus{};
                    // The corners go round the outline, so corners 1 and 3 are the neighbours of
                    // corner 0. The hit test's reference takes its two edge vectors from exactly
                    // these.
                    rhombus.corners[0] = base;
                    rhombus.corners[1] = {base.x + e[r].x, base.y + e[r].y};
                    rhombus.corners[2] = {base.x + e[r].x + e[s].x, base.y + e[r].y + e[s].y};
                    rhombus.corners[3] = {base.x + e[s].x, base.y + e[s].y};
                    rhombus.family_r = r;
                    rhombus.family_s = s;
                    rhombus.line_r = nr;
                    rhombus.line_s = ns;
                    result.push_back(rhombus);
                }
            }
        }
    }
    return result;
}

tiling::Multigrid pentagrid(double offset)
{
    tiling::Multigrid grid;
    for (int k = 0; k < 5; ++k) {
        grid.directions.push_back(k * std::numbers::pi / 5);
        grid.offsets.push_back(offset + 0.01 * k);
    }
    return grid;
}

// Compares each axis by itself, so the tolerance is in whatever unit the points have: pixels for
// window points, edge lengths for tiling points.
bool near(Vec2 a, Vec2 b, double tolerance)
{
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

TEST(View, WindowAndTilingPlaneAreInverse)
{
    const explorer::View views[] = {
        {},
        {.scale = 3.5, .centre = {12.25, -7}, .rotate_degrees = 0},
        {.scale = 80, .centre = {-1e4, 3e3}, .rotate_degrees = 36},
        {.scale = 0.5, .centre = {0.1, 0.2}, .rotate_degrees = -117},
    };
    for (const explorer::View &view : views) {
        // The last pixel lies outside the 800 by 600 window: the mapping has to hold there too.
        for (const Vec2 pixel : {Vec2{0, 0}, Vec2{399.5, 300}, Vec2{801, -3}}) {
            const Vec2 point = explorer::window_to_tiling(view, 800, 600, pixel);
            // Looser than the other checks because a centre 1e4 from the origin loses low digits,
            // which a scale of 80 then magnifies.
            EXPECT_TRUE(near(explorer::tiling_to_window(view, 800, 600, point), pixel, 1e-6))
                << "scale " << view.scale << " rotation " << view.rotate_degrees;
        }
        // The centre of the view sits in the middle of the window; one edge along x spans scale pixels.
        EXPECT_TRUE(near(explorer::tiling_to_window(view, 800, 600, view.centre), {400, 300}, 1e-9));
        // Measured as a distance, since under rotation the edge is no longer horizontal on screen.
        const Vec2 a = explorer::tiling_to_window(view, 800, 600, {0, 0});
        const Vec2 b = explorer::tiling_to_window(view, 800, 600, {1, 0});
        EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), view.scale, 1e-9);
    }
}

TEST(View, PlaneYPointsUpAndPositiveDegreesTurnAnticlockwise)
{
    const explorer::View upright{.scale = 10, .centre = {0, 0}, .rotate_degrees = 0};
    // One edge length up at 10 pixels per edge moves from the middle (50, 50) to y = 40, because
    // window y grows downwards.
    EXPECT_TRUE(near(explorer::tiling_to_window(upright, 100, 100, {0, 1}), {50, 40}, 1e-9));
    const explorer::View turned{.scale = 10, .centre = {0, 0}, .rotate_degrees = 90};
    // A quarter turn anticlockwise takes the point on the x axis to straight up, hence the same
    // pixel as above.
    EXPECT_TRUE(near(explorer::tiling_to_window(turned, 100, 100, {1, 0}), {50, 40}, 1e-9));
}

TEST(View, PanMovesTheTilingWithThePointer)
{
    explorer::View view{.scale = 25, .centre = {3, 4}, .rotate_degrees = 50};
    const Vec2 point = {5, -2};
    const Vec2 before = explorer::tiling_to_window(view, 640, 480, point);
    // The shift is given in window pixels, so the point must move by exactly that much whatever
    // the scale and rotation.
    explorer::pan_view(view, 31, -12);
    const Vec2 after = explorer::tiling_to_window(view, 640, 480, point);
    EXPECT_TRUE(near(after, {before.x + 31, before.y - 12}, 1e-9));
}

TEST(View, ZoomKeepsThePointUnderThePointerAndClampsTheScale)
{
    explorer::View view{.scale = 20, .centre = {1, 2}, .rotate_degrees = 18};
    const Vec2 pixel = {100, 450};
    // Taken before the first zoom and reused after the second, so drift would add up and show.
    const Vec2 fixed = explorer::window_to_tiling(view, 800, 600, pixel);
    explorer::zoom_view_about(view, 800, 600, pixel, 1.25);
    EXPECT_DOUBLE_EQ(view.scale, 25);
    EXPECT_TRUE(near(explorer::tiling_to_window(view, 800, 600, fixed), pixel, 1e-9));

    // The factor overshoots the limit. The point under the pointer stays put only if the centre is
    // moved by the scale change really applied, not by the factor asked for.
    explorer::zoom_view_about(view, 800, 600, pixel, 1e9);
    EXPECT_EQ(view.scale, explorer::MAX_SCALE);
    EXPECT_TRUE(near(explorer::tiling_to_window(view, 800, 600, fixed), pixel, 1e-6));
    explorer::zoom_view_about(view, 800, 600, pixel, 1e-12);
    EXPECT_EQ(view.scale, explorer::MIN_SCALE);
}

TEST(ParameterHistory, UndoesAndRedoesChangesAndDropsTheRedoneBranch)
{
    tiling::TilingParameters start;
    explorer::ParameterHistory history(start);
    EXPECT_FALSE(history.can_undo());
    EXPECT_FALSE(history.undo());
    // The return value tells whether an entry was added, so a control that reports its old value
    // again leaves nothing to undo.
    EXPECT_FALSE(history.change(start)) << "an equal record is no change";

    tiling::TilingParameters seven = start;
    seven.families = 7;
    tiling::TilingParameters no_stroke = seven;
    no_stroke.style.stroke = false;
    ASSERT_TRUE(history.change(seven));
    ASSERT_TRUE(history.change(no_stroke));
    EXPECT_TRUE(history.undo());
    EXPECT_EQ(history.current().families, 7);
    EXPECT_TRUE(history.current().style.stroke);
    EXPECT_TRUE(history.undo());
    EXPECT_EQ(history.current().families, 5);
    EXPECT_FALSE(history.undo());
    // Steps forward by one change only; the one without stroke is still ahead, which gives the
    // next change a branch to drop.
    EXPECT_TRUE(history.redo());
    EXPECT_EQ(history.current().families, 7);
    EXPECT_TRUE(history.can_redo());

    // Built from the record with seven families, stroke still on, so the last check would fail if
    // anything of the dropped record came through.
    tiling::TilingParameters palette = seven;
    palette.style.palette = "pastel";
    ASSERT_TRUE(history.change(palette));
    EXPECT_FALSE(history.can_redo()) << "a new change drops what could have been redone";
    EXPECT_FALSE(history.redo());
    EXPECT_EQ(history.current().style.palette, "pastel");
    EXPECT_TRUE(history.current().style.stroke);
}

TEST(ParameterHistory, OneSliderDragUndoesAsOneChange)
{
    tiling::TilingParameters parameters;
    explorer::ParameterHistory history(parameters);
    for (double offset : {0.1, 0.2, 0.3}) {
        parameters.offsets = {offset};
        // Changes in a row under one key merge into one entry that holds the latest value, so 0.1
        // and 0.2 can't be reached by undo.
        EXPECT_TRUE(history.change(parameters, "offset 0"));
    }
    parameters.offsets = {0.3, 0.5};
    // A different key opens a new entry. The history is now the empty list, {0.3} and {0.3, 0.6},
    // which the two undos below walk back.
    EXPECT_TRUE(history.change(parameters, "offset 1"));
    parameters.offsets = {0.3, 0.6};
    EXPECT_TRUE(history.change(parameters, "offset 1"));
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(history.current().offsets, (std::vector<double>{0.3}));
    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(history.current().offsets.empty());
    EXPECT_FALSE(history.can_undo());

    // After an undo the same key starts a new change instead of overwriting.
    ASSERT_TRUE(history.redo());
    // Had this merged into the entry before it, 0.9 would have replaced 0.3 and the undo would
    // land on the empty list.
    parameters.offsets = {0.9};
    EXPECT_TRUE(history.change(parameters, "offset 0"));
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(history.current().offsets, (std::vector<double>{0.3}));
}

TEST(ParameterHistory, EveryFieldCountsAsAChange)
{
    const tiling::TilingParameters base;
    // Each copy differs from the base in one field. If the comparison skipped that field, the
    // history would take the edit for no change and lose it.
    std::vector<tiling::TilingParameters> changed(6, base);
    changed[0].offsets = {0.5};
    changed[1].random_offsets_seed = 7;
    changed[2].directions_degrees = {0, 30, 70, 100, 150};
    changed[3].style.colour = tiling::ColourMode::vertex_index;
    changed[4].style.stroke_colour = {0, 0, 0.5};
    changed[5].lines = 3;
    for (const tiling::TilingParameters &record : changed) {
        EXPECT_FALSE(explorer::same_parameters(base, record));
        explorer::ParameterHistory history(base);
        EXPECT_TRUE(history.change(record));
    }
}

TEST(Offsets, EditsSpellOutTheOffsetsTheGridHasAndDropTheSeed)
{
    tiling::TilingParameters parameters;
    parameters.random_offsets_seed = 42;
    const std::vector<double> actual = {0.1, 0.2, 0.3, 0.4, 0.5};
    // The record holds a seed and no offsets, so the four untouched values must come from the list
    // passed in. The seed has to go, as the list now says what the offsets are.
    explorer::set_family_offset(parameters, actual, 2, 0.75);
    EXPECT_EQ(parameters.offsets, (std::vector<double>{0.1, 0.2, 0.75, 0.4, 0.5}));
    EXPECT_FALSE(parameters.random_offsets_seed);

    // One value stands for all families here, so the list shrinks from five entries to one.
    explorer::set_all_offsets(parameters, 0.5);
    EXPECT_EQ(parameters.offsets, (std::vector<double>{0.5}));
    parameters.random_offsets_seed = 3;
    explorer::set_all_offsets(parameters, 0.25);
    EXPECT_EQ(parameters.offsets, (std::vector<double>{0.25}));
    EXPECT_FALSE(parameters.random_offsets_seed);
}

TEST(Offsets, SumIsWholeWithinTheTolerance)
{
    struct Case {
        std::vector<double> offsets;
        bool whole;
    };
    // Whole means any integer, not just 1: sums of 1, -1 and the empty list's 0 pass, while 2.5
    // fails. The case 1e-6 off 1 bounds the tolerance from above.
    const Case cases[] = {
        {{0.2, 0.2, 0.2, 0.2, 0.2}, true}, // not exactly 1 in binary
        {{0.5, 0.5, 0.5, 0.5, 0.5}, false},
        {{0.1, -0.3, 0.7, 0.2, 0.3}, true},
        {{-0.4, -0.6, 0, 0}, true},
        {{0.2, 0.2, 0.2, 0.2, 0.2 + 1e-6}, false},
        {{}, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(explorer::offset_sum(c.offsets).whole, c.whole) << explorer::offset_sum(c.offsets).sum;
    }
    EXPECT_DOUBLE_EQ(explorer::offset_sum({0.25, 0.5, 1}).sum, 1.75);
}

TEST(Offsets, StarSumReversesTheFamiliesAtOddSteps)
{
    // Directions k·36°: the families at 36° and 108° are the star's 216° and 288° reversed.
    EXPECT_TRUE(explorer::star_sum({0.12, 0.31, 0.27, 0.43, 0.35}).whole);
    // Even families add and odd ones subtract: 0.12 - 0.31 + 0.27 - 0.43 + 0.35 = 0. The plain sum
    // is 1.48, so this case tells the two sums apart.
    EXPECT_NEAR(explorer::star_sum({0.12, 0.31, 0.27, 0.43, 0.35}).sum, 0, 1e-12);
    EXPECT_NEAR(explorer::star_sum({0.5, 0.5, 0.5, 0.5, 0.5}).sum, 0.5, 1e-12); // anti-Penrose
    EXPECT_FALSE(explorer::star_sum({0.5, 0.5, 0.5, 0.5, 0.5}).whole);
    // The reverse case: the plain sum is 1, yet the alternating one leaves a single 0.2.
    EXPECT_NEAR(explorer::star_sum({0.2, 0.2, 0.2, 0.2, 0.2}).sum, 0.2, 1e-12);
    EXPECT_TRUE(explorer::star_sum({0.1, 0.4, 0.2, 0.3, 0.4}).whole); // 0.1-0.4+0.2-0.3+0.4 = 0
}

TEST(RhombusAt, AgreesWithTheEdgeCoordinatesOfEachRhombus)
{
    const tiling::Multigrid grid = pentagrid(0.2);
    const std::vector<PlacedRhombus> rhombi = closed_form_rhombi(grid, 2);
    // A fixed seed keeps the points the same from run to run, so a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-3, 3);
    int hits = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const Vec2 point = {coordinate(random), coordinate(random)};
        const int found = explorer::rhombus_at(rhombi, point);
        // Reference: point = base + a·u + b·v with 0 <= a, b <= 1 for the rhombus's two edges.
        std::vector<int> containing;
        // Goes through all rhombi without stopping at the first hit, as a point on an edge or
        // corner belongs to several.
        for (std::size_t i = 0; i < rhombi.size(); ++i) {
            const Vec2 *c = rhombi[i].corners;
            const Vec2 u = {c[1].x - c[0].x, c[1].y - c[0].y};
            const Vec2 v = {c[3].x - c[0].x, c[3].y - c[0].y};
            const Vec2 d = {point.x - c[0].x, point.y - c[0].y};
            // Solves d = a·u + b·v by cross products; a = b = 0.5 would be the rhombus's middle.
            // The determinant isn't zero because the edges follow two different families.
            const double det = u.x * v.y - u.y * v.x;
            const double a = (d.x * v.y - d.y * v.x) / det;
            const double b = (u.x * d.y - u.y * d.x) / det;
            if (a >= -CLOSE && a <= 1 + CLOSE && b >= -CLOSE && b <= 1 + CLOSE) {
                containing.push_back(static_cast<int>(i));
            }
        }
        if (containing.empty()) {
            EXPECT_EQ(found, -1);
        } else {
            ++hits;
            // Any of the containing rhombi is accepted, so the test doesn't fix which neighbour
            // wins on a shared edge.
            EXPECT_NE(std::find(containing.begin(), containing.end(), found), containing.end())
                << "point (" << point.x << ", " << point.y << ")";
        }
    }
    // Without this, a patch that missed the sampled points would let the test pass on -1 answers
    // alone.
    EXPECT_GT(hits, 1000) << "the patch should cover most of the sampled square";
}

TEST(Ribbon, HoldsEveryRhombusOfTheLineEachNextToTheOneBefore)
{
    for (const double offset : {0.2, 0.13}) {
        const tiling::Multigrid grid = pentagrid(offset);
        const std::vector<PlacedRhombus> rhombi = closed_form_rhombi(grid, 2);
        for (int family = 0; family < 5; ++family) {
            for (std::int64_t line = -2; line <= 2; ++line) {
                const std::vector<int> chain = explorer::ribbon(rhombi, grid, family, line);
                // Lines of one family are parallel and don't cross, which leaves 4 families with 5
                // lines each: 20 rhombi.
                ASSERT_EQ(chain.size(), 4U * 5U) << "one crossing with each of 5 lines of 4 other families";
                for (int index : chain) {
                    const PlacedRhombus &r = rhombi[static_cast<std::size_t>(index)];
                    // The line may sit in either slot, as the lower family number comes first:
                    // family 0 is always family_r, family 4 always family_s. Family and line must
                    // match in the same slot.
                    EXPECT_TRUE((r.family_r == family && r.line_r == line) ||
                                (r.family_s == family && r.line_s == line));
                }
                // Neighbours along the line share the edge that crosses the line (parallel to e_family),
                // so consecutive rhombi have two corners in common.
                for (std::size_t i = 1; i < chain.size(); ++i) {
                    const PlacedRhombus &a = rhombi[static_cast<std::size_t>(chain[i - 1])];
                    const PlacedRhombus &b = rhombi[static_cast<std::size_t>(chain[i])];
                    int shared = 0;
                    for (const Vec2 &p : a.corners) {
                        for (const Vec2 &q : b.corners) {
                            // A rhombus's own corners are distinct, so a common corner counts
                            // once. A count of 1 would mean touching at a point, 4 the same
                            // rhombus twice.
                            shared += near(p, q, 1e-9) ? 1 : 0;
                        }
                    }
                    EXPECT_EQ(shared, 2) << "family " << family << " line " << line << " step " << i;
                }
            }
        }
    }
}

TEST(ConstructionOrder, LaysEachRhombusOnceWalkingLineByLine)
{
    const tiling::Multigrid grid = pentagrid(0.3);
    const std::vector<PlacedRhombus> rhombi = closed_form_rhombi(grid, 1);
    const std::vector<int> order = explorer::construction_order(rhombi, grid);
    ASSERT_EQ(order.size(), rhombi.size());
    // A set drops repeats, so equal sizes mean no index occurs twice.
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), rhombi.size());
    // Each stretch of one line is exactly that line's ribbon without the rhombi laid before.
    std::size_t at = 0;
    std::set<int> laid;
    for (int family = 0; family < 5; ++family) {
        for (std::int64_t line = -1; line <= 1; ++line) {
            for (int index : explorer::ribbon(rhombi, grid, family, line)) {
                // Every rhombus lies on two lines and is laid by the one walked first: a crossing
                // of families 0 and 3 goes down with family 0 and is skipped when family 3 comes
                // round.
                if (laid.insert(index).second) {
                    ASSERT_LT(at, order.size());
                    EXPECT_EQ(order[at], index) << "family " << family << " line " << line;
                    ++at;
                }
            }
        }
    }
    // Nothing may be left over after the last line, so the order holds the ribbons' rhombi and no
    // others.
    EXPECT_EQ(at, order.size());
}

TEST(ConstructionWalk, PlaysStepsAndStopsAtBothEnds)
{
    explorer::ConstructionWalk walk;
    walk.reset(10);
    EXPECT_TRUE(walk.finished()) << "a fresh tiling is shown whole";
    walk.play();
    EXPECT_EQ(walk.step(), 0U) << "playing a finished walk starts from nothing";
    EXPECT_TRUE(walk.playing());
    // Time multiplied by speed gives the rhombi due: 0.1 × 5 = 0.5. The result says whether the
    // step moved, and the fraction is kept for the next call.
    EXPECT_FALSE(walk.advance(0.1, 5)); // half a rhombus
    EXPECT_TRUE(walk.advance(0.1, 5));  // the carried half completes one
    EXPECT_EQ(walk.step(), 1U);
    // 4.5 rhombi are due and four are laid, taking the step from 1 to 5.
    EXPECT_TRUE(walk.advance(1, 4.5));
    EXPECT_EQ(walk.step(), 5U);
    walk.pause();
    // Paused time is not saved up: the 100 rhombi this would be worth don't appear on resuming.
    EXPECT_FALSE(walk.advance(10, 10));
    EXPECT_EQ(walk.step(), 5U);
    walk.step_back();
    EXPECT_EQ(walk.step(), 4U);
    walk.play();
    EXPECT_EQ(walk.step(), 4U) << "resuming keeps the step";
    // Far more is due than the 6 rhombi left, so the step stops at 10 and playing ends by itself.
    EXPECT_TRUE(walk.advance(100, 100));
    EXPECT_EQ(walk.step(), 10U);
    EXPECT_FALSE(walk.playing());
    walk.step_forward();
    EXPECT_EQ(walk.step(), 10U);
    // Twelve steps back from 10 are two more than there are, so the last two must hold at 0.
    for (int i = 0; i < 12; ++i) {
        walk.step_back();
    }
    EXPECT_EQ(walk.step(), 0U);
    walk.reset(0);
    walk.play();
    EXPECT_FALSE(walk.playing()) << "nothing to play";
}

TEST(Selection, NamesTheLinesAndFindsItsRhombusInANewPicture)
{
    const std::vector<PlacedRhombus> rhombi = closed_form_rhombi(pentagrid(0.2), 1);
    const PlacedRhombus &r = rhombi[17];
    const explorer::Selection selection = explorer::rhombus_selection(r);
    EXPECT_EQ(explorer::describe_selection(selection),
              "rhombus of line " + std::to_string(r.line_r) + " of family " + std::to_string(r.family_r) +
                  " and line " + std::to_string(r.line_s) + " of family " + std::to_string(r.family_s));
    EXPECT_EQ(explorer::find_rhombus(rhombi, selection), 17);
    // The same rhombus in a picture whose rhombi come in another order (and without some of them).
    std::vector<PlacedRhombus> moved(rhombi.rbegin(), rhombi.rend() - 3);
    // The reversed copy leaves out the original indices 0 to 2 and keeps 17, now at 72. The search
    // must therefore go by families and lines, not by position.
    const int found = explorer::find_rhombus(moved, selection);
    ASSERT_GE(found, 0);
    EXPECT_EQ(explorer::rhombus_selection(moved[static_cast<std::size_t>(found)]), selection);
    // This copy starts just after index 17, so the selected rhombus is gone and the search reports
    // -1.
    EXPECT_EQ(
        explorer::find_rhombus(std::vector<PlacedRhombus>(rhombi.begin() + 18, rhombi.end()), selection), -1);

    // A ribbon names a line and no single rhombus, so looking for one gives -1 even though the
    // picture has rhombi.
    const explorer::Selection line{.kind = explorer::Selection::Kind::ribbon, .family = 4, .line = -3};
    EXPECT_EQ(explorer::describe_selection(line), "ribbon of line -3 of family 4");
    EXPECT_EQ(explorer::find_rhombus(rhombi, line), -1);
    EXPECT_EQ(explorer::describe_selection({}), "");
}

} // namespace
