/*
 * Checks the colouring of rhombi, both over complete tile walks and by single calls of
 * fill_rhombus. A walk meets a rhombus twice, once from a line of each of its two families: the
 * first visit fills it, the second finds its seed pixel coloured. The walk reports visits to
 * record_and_check, which passes its findings to the test through file-level variables that must
 * be set before the walk. The direct calls need Screen, palette, grid and shape class prepared
 * first, since fill_rhombus works on this shared state.
 */
#include "engine_fixture.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

bool is_second_visit(const TileVisit &v)
{
    return v.crossing_family < v.family; // the rhombus was reached first from the lower family
}

// The cast drops the fraction: centre (15.8, 231.3) gives seed (15, 231). Centres between -1 and 0
// also become 0, so visits outside the margins must be sorted out before the pixel is used.
ScreenPoint seed_of(const TileVisit &v)
{
    return ScreenPoint{.x = static_cast<int>(v.centre_x), .y = static_cast<int>(v.centre_y)};
}

// Decagrid_tiling_offsets: the rhombi whose centre lies in column 0, on the black border.
bool on_border_column(const TilingConfig &config, const TileVisit &v)
{
    return config.border_before_tiles && v.centre_x > 0 && v.centre_x < 1;
}

// The region of the fill colour 4-connected to the seed, bounded to the rhombus's box widened by two
// pixels: reaching past the box means the fill leaked out of its outline.
struct LeakCheck {
    int leaks = 0;
    int checked = 0;
    std::string first_leak;
};

LeakCheck leak_check;
// One byte per pixel in row order. It is all zero between calls of check_fill_stays_inside, which
// relies on that when it starts.
std::vector<unsigned char> seen(SCREEN_WIDTH *SCREEN_HEIGHT);
std::vector<ScreenPoint> stack;
// Indices of the pixels marked in seen, so that clearing costs only the size of the region and not
// of the whole Screen for each tile.
std::vector<int> touched;

// Walks the coloured region from the seed with an explicit stack and stops at the first pixel
// outside the widened box. It runs as part of the walk, on the Screen as it stands at that visit.
// Visits that filled nothing have no region of their own to follow and are left out.
void check_fill_stays_inside(const TileVisit &v)
{
    if (v.outcome != FillOutcome::filled) {
        return;
    }
    ++leak_check.checked;
    // The starting bounds are reversed, so the first corner replaces all four.
    int x_low = 1 << 30, x_high = -(1 << 30), y_low = 1 << 30, y_high = -(1 << 30);
    for (WalkPoint p : {v.a, v.b, v.a_next, v.b_next}) {
        const ScreenPoint s = walk_to_screen(p);
        x_low = std::min(x_low, s.x - 2);
        x_high = std::max(x_high, s.x + 2);
        y_low = std::min(y_low, s.y - 2);
        y_high = std::max(y_high, s.y + 2);
    }
    const ScreenPoint seed = seed_of(v);
    // The colour is taken from the Screen and not from Palette: this check is about the shape of
    // the region, and the test compares the colour itself.
    const Color fill = get_pixel(seed.x, seed.y);
    bool leaked = false;
    stack.assign(1, seed);
    seen[seed.y * SCREEN_WIDTH + seed.x] = 1;
    touched.assign(1, seed.y * SCREEN_WIDTH + seed.x);
    while (!stack.empty()) {
        const ScreenPoint p = stack.back();
        stack.pop_back();
        // Tested when a pixel is taken off the stack, so one pixel outside the box is enough to
        // end the search. The rest of the stack is dropped by the next call's assign.
        if (p.x < x_low || p.x > x_high || p.y < y_low || p.y > y_high) {
            leaked = true;
            break;
        }
        for (const ScreenPoint q : {ScreenPoint{p.x + 1, p.y}, ScreenPoint{p.x - 1, p.y},
                                    ScreenPoint{p.x, p.y + 1}, ScreenPoint{p.x, p.y - 1}}) {
            // The box may reach past the Screen. Without this test, x = -1 in row y would index
            // the last pixel of row y - 1.
            if (q.x < 0 || q.x >= SCREEN_WIDTH || q.y < 0 || q.y >= SCREEN_HEIGHT) {
                continue;
            }
            const int at = q.y * SCREEN_WIDTH + q.x;
            if (seen[at] == 0 && get_pixel(q.x, q.y) == fill) {
                // Marked when pushed, not when popped, so a pixel reached from several neighbours
                // enters the stack once.
                seen[at] = 1;
                touched.push_back(at);
                stack.push_back(q);
            }
        }
    }
    // Runs after a leak as well, because the early break leaves marks behind just like a complete
    // search.
    for (int at : touched) {
        seen[at] = 0;
    }
    if (leaked) {
        // Only the first leak is described; later ones just raise the count.
        if (leak_check.leaks == 0) {
            leak_check.first_leak = "family " + std::to_string(v.family) + " line " + std::to_string(v.line) +
                                    " entry " + std::to_string(v.entry) + " seed " + std::to_string(seed.x) +
                                    ", " + std::to_string(seed.y);
        }
        ++leak_check.leaks;
    }
}

// Points to the test's own vector while its walk runs, and is null otherwise. record_and_check
// dereferences it without a test, so it has to be set before the walk starts.
std::vector<TileVisit> *leak_visits = nullptr;

void record_and_check(const TileVisit &v)
{
    leak_visits->push_back(v);
    check_fill_stays_inside(v);
}

} // namespace

TEST(FillRhombus, FirstVisitOfEachProgram)
{
    struct Case {
        const TilingConfig *config;
        FillOutcome outcome;
        int shape_class;
        int seed_x, seed_y;
        double sine; // the edge ratio the class stands for
    };
    const double pi = 3.141592653589793;
    const std::vector<Case> cases = {
        {&PENTAGRID_TILING_CONFIG, FillOutcome::filled, 1, 15, 231, std::sin(pi / 5)},
        {&TETRAGRID_TILING_CONFIG, FillOutcome::filled, 1, 24, 285, std::sin(pi / 4)},
        {&DECAGRID_TILING_CONFIG, FillOutcome::filled, 1, 12, 230, std::sin(pi / 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config->name);
        const std::vector<TileVisit> visits = walk_and_record(*c.config);
        const TileVisit &first = visits.front();
        EXPECT_EQ(first.outcome, c.outcome);
        EXPECT_EQ(first.shape_class, c.shape_class);
        EXPECT_EQ(seed_of(first).x, c.seed_x);
        EXPECT_EQ(seed_of(first).y, c.seed_y);
        EXPECT_EQ(get_pixel(c.seed_x, c.seed_y), Palette[c.shape_class]);
        const EdgeVectors edges = initial_edge_vectors(*c.config, built_grid);
        // Pairs edge 0 with the edge of the crossed family, which takes for granted that the first
        // visit belongs to family 0.
        const EdgeVector &e_i = edges[0];
        const EdgeVector &e_f = edges[first.crossing_family];
        // The cross product of two edges of length L is L * L * sin(angle), so dividing by the
        // squared edge length leaves the sine. The casts to double keep float rounding of the
        // products out of it.
        const double ratio =
            std::fabs(static_cast<double>(e_f.dy) * e_i.dx - static_cast<double>(e_f.dx) * e_i.dy) /
            (c.config->edge_length * c.config->edge_length);
        // The ratio's error comes from pi_value 3.14159 in the family angles, a few millionths; the
        // candidates are 0.001 apart from it at most.
        EXPECT_NEAR(ratio, c.sine, 1e-5);
    }

    // Kept out of the table above because this centre is left of the Screen, where there is no
    // pixel to read.
    const std::vector<TileVisit> offsets = walk_and_record(DECAGRID_TILING_OFFSETS_CONFIG);
    EXPECT_EQ(offsets.front().outcome, FillOutcome::outside_margins);
    EXPECT_NEAR(offsets.front().centre_x, -147, 1);
}

TEST(FillRhombus, ClassCountsAndMarginSkipsPerProgram)
{
    struct Case {
        const TilingConfig *config;
        std::array<int, 6> classes; // visits per class
    };
    // The rows add up to families * lines * (families - 1) * lines: tetragrid has 4 * 3 * 3 * 3 =
    // 108 = 72 + 36. Class 5 of the ten-family programs is half as frequent, since a family has
    // two partners for each other angle but only one at a right angle.
    const std::vector<Case> cases = {
        {&PENTAGRID_TILING_CONFIG, {0, 640, 640, 0, 0, 0}},
        {&PENTAGRID_TILING_UNSHIFTED_CONFIG, {0, 1000, 1000, 0, 0, 0}},
        {&TETRAGRID_TILING_CONFIG, {0, 72, 36, 0, 0, 0}},
        {&DECAGRID_TILING_CONFIG, {0, 720, 720, 720, 720, 360}},
        {&DECAGRID_TILING_OFFSETS_CONFIG, {0, 2000, 2000, 2000, 2000, 1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config->name);
        const std::vector<TileVisit> visits = walk_and_record(*c.config);
        std::array<int, 6> classes{};
        int skipped = 0;
        for (const TileVisit &v : visits) {
            // Asserted, not just expected, because the value is used as an index right after; it
            // can be -1 while no class has matched yet.
            ASSERT_GE(v.shape_class, 0);
            ASSERT_LT(v.shape_class, 6);
            ++classes[v.shape_class];
            skipped += v.outcome == FillOutcome::outside_margins ? 1 : 0;
            // With no seed margins configured, the centre itself has to fall on the 800 by 600
            // Screen.
            if (!c.config->has_seed_margins) {
                EXPECT_TRUE(v.centre_x >= 0 && v.centre_x < 800 && v.centre_y >= 0 && v.centre_y < 600);
            }
        }
        EXPECT_EQ(classes, c.classes);
        if (c.config == &DECAGRID_TILING_OFFSETS_CONFIG) {
            // About two thirds of the visits have their centre off the margins.
            EXPECT_GT(skipped, 9000 * 6 / 10);
            EXPECT_LT(skipped, 9000 * 7 / 10);
            std::printf("decagrid_tiling_offsets: %d of 9000 visits outside the margins\n", skipped);
        } else {
            EXPECT_EQ(skipped, 0);
        }
    }
}

// After the tiling view: every rhombus whose centre passes the margins holds its class colour at its
// seed (but for the border-column rhombi), no fill leaves its outline, each second visit finds its
// first visit's rhombus (same centre within single-precision error) already coloured.
TEST(FillRhombus, EveryRhombusIsFilledOnceAndStaysInsideItsOutline)
{
    for (const TilingConfig *program : TILING_PROGRAMS) {
        const TilingConfig &config = *program;
        SCOPED_TRACE(config.name);
        // Prepares the state that the walk needs; the callback's variables are set afterwards and
        // must be in place before walk_tiles.
        prepare_tile_step(config);
        std::vector<TileVisit> visits;
        leak_visits = &visits;
        leak_check = LeakCheck{.leaks = 0, .checked = 0, .first_leak = {}};
        walk_tiles(config, built_grid, crossing_table, record_and_check);
        leak_visits = nullptr;
        EXPECT_EQ(leak_check.leaks, 0) << "first leak: " << leak_check.first_leak;
        EXPECT_GT(leak_check.checked, 0);

        const int n = config.family_count;
        // Buckets of visit indices by ordered family pair. With n = 10, the first visit of family
        // 0 crossing family 3 goes to bucket 3, and the second visit, family 3 crossing 0, finds
        // it again as 0 * 10 + 3.
        std::vector<std::vector<std::size_t>> first_visits(static_cast<std::size_t>(n * n));
        int border_rhombi = 0;
        for (std::size_t k = 0; k < visits.size(); ++k) {
            const TileVisit &v = visits[k];
            // Comes before the margin test on purpose: skipped rhombi are visited twice as well
            // and take part in the pairing below.
            if (!is_second_visit(v)) {
                first_visits[v.family * n + v.crossing_family].push_back(k);
            }
            if (v.outcome == FillOutcome::outside_margins) {
                continue;
            }
            const ScreenPoint seed = seed_of(v);
            if (on_border_column(config, v)) {
                // Counts the rhombus once, at its first visit. Its seed is black from the border,
                // so even that visit fills nothing, and the pixel beside it stays white.
                border_rhombi += is_second_visit(v) ? 0 : 1;
                EXPECT_EQ(v.outcome, FillOutcome::seed_not_white);
                EXPECT_EQ(seed.x, 0);
                EXPECT_EQ(get_pixel(1, seed.y), white) << "border rhombus at row " << seed.y;
                continue;
            }
            EXPECT_EQ(v.outcome, is_second_visit(v) ? FillOutcome::seed_not_white : FillOutcome::filled)
                << "family " << v.family << " line " << v.line << " entry " << v.entry;
            // Read after the whole walk, so this also shows that no later tile painted over the
            // seed.
            EXPECT_EQ(get_pixel(seed.x, seed.y), Palette[v.shape_class])
                << "family " << v.family << " line " << v.line << " entry " << v.entry;
        }
        // Of the programs with a border, only the one with ten lines per family has rhombi centred
        // in column 0.
        EXPECT_EQ(border_rhombi, config.border_before_tiles && config.lines_per_family == 10 ? 4 : 0);

        // Pair each second visit with the first visit of the same rhombus.
        std::vector<int> matched(visits.size(), 0);
        int unmatched = 0;
        for (const TileVisit &v : visits) {
            if (!is_second_visit(v)) {
                continue;
            }
            const std::vector<std::size_t> &candidates = first_visits[v.crossing_family * n + v.family];
            int found = 0;
            for (std::size_t k : candidates) {
                const TileVisit &w = visits[k];
                // The two visits reach the centre along different lines, so their floats may
                // differ in the last digits.
                if (std::fabs(w.centre_x - v.centre_x) < 0.01f &&
                    std::fabs(w.centre_y - v.centre_y) < 0.01f) {
                    ++found;
                    ++matched[k];
                    EXPECT_EQ(w.shape_class, v.shape_class);
                }
            }
            // None and several both count as unmatched; several would mean that the tolerance
            // cannot tell two rhombi apart.
            unmatched += found == 1 ? 0 : 1;
        }
        EXPECT_EQ(unmatched, 0);
        for (std::size_t k = 0; k < visits.size(); ++k) {
            if (!is_second_visit(visits[k])) {
                // Together with the check above this makes the pairing one to one: 0 is a rhombus
                // without a second visit, 2 one that was claimed twice.
                EXPECT_EQ(matched[k], 1) << "first visit " << k;
            }
        }
    }
}

TEST(FillRhombus, MarginsAreStrict)
{
    struct Case {
        const TilingConfig *config;
        WalkPoint a, b_next;
        FillOutcome outcome;
    };
    // The centre is the midpoint of A B' in Screen coordinates (row 600 - y).
    const std::vector<Case> cases = {
        {&PENTAGRID_TILING_CONFIG, {10, 300}, {10, 280}, FillOutcome::outside_margins},
        {&PENTAGRID_TILING_CONFIG, {10.5f, 300}, {10, 280}, FillOutcome::filled},
        {&PENTAGRID_TILING_CONFIG, {790, 300}, {790, 280}, FillOutcome::outside_margins},
        {&PENTAGRID_TILING_CONFIG, {400, 590}, {400, 590}, FillOutcome::outside_margins},
        {&PENTAGRID_TILING_CONFIG, {400, 10}, {400, 10}, FillOutcome::outside_margins},
        {&PENTAGRID_TILING_UNSHIFTED_CONFIG, {0, 300}, {0, 280}, FillOutcome::outside_margins},
        {&PENTAGRID_TILING_UNSHIFTED_CONFIG, {0, 300}, {1, 280}, FillOutcome::filled},
        {&PENTAGRID_TILING_UNSHIFTED_CONFIG, {789, 300}, {790.9f, 280}, FillOutcome::filled},
        {&DECAGRID_TILING_CONFIG, {400, 600}, {400, 600}, FillOutcome::outside_margins},
        {&DECAGRID_TILING_CONFIG, {400, 599}, {400, 600}, FillOutcome::filled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.config->name) + " centre of " + std::to_string(c.a.x) + ", " +
                     std::to_string(c.a.y) + " and " + std::to_string(c.b_next.x) + ", " +
                     std::to_string(c.b_next.y));
        fresh_white_screen();
        build_palette(*c.config);
        build_grid(*c.config);
        // Drops the class kept from the case before, so the expected 1 has to come from this
        // call's edges.
        reset_shape_class();
        const EdgeVectors edges = initial_edge_vectors(*c.config, built_grid);
        const RhombusFill fill = fill_rhombus(*c.config, built_grid, edges[0], edges[1], c.a, c.b_next);
        EXPECT_EQ(fill.outcome, c.outcome);
        // The class is set even when the margins refuse the fill.
        EXPECT_EQ(fill.shape_class, 1);
        // No outlines are drawn here, so a fill from any seed floods the white Screen and shows up
        // at its middle.
        const Color centre = get_pixel(400, 300);
        EXPECT_EQ(centre, c.outcome == FillOutcome::filled ? Palette[1] : white);
    }
}

TEST(FillRhombus, ShapeClassPersistsUntilTheNextMatch)
{
    fresh_white_screen();
    build_palette(DECAGRID_TILING_CONFIG);
    build_grid(DECAGRID_TILING_CONFIG);
    const EdgeVectors edges = initial_edge_vectors(DECAGRID_TILING_CONFIG, built_grid);
    EdgeVectors odd = edges;
    // A 7-degree rhombus: its ratio matches no candidate.
    odd[1] = EdgeVector{.dx = static_cast<float>(14 * std::sin(0.122173)),
                        .dy = static_cast<float>(-14 * std::cos(0.122173))};
    const WalkPoint a{300, 300};
    const WalkPoint b_next{310, 290};

    reset_shape_class();
    draw_line(0, 320, 799, 320, black); // splits the Screen into two regions to fill
    // Nothing has matched since the reset, so there is no class to fall back on and the seed at
    // (305, 305) stays white.
    RhombusFill fill = fill_rhombus(DECAGRID_TILING_CONFIG, built_grid, odd[0], odd[1], a, b_next);
    EXPECT_EQ(fill.shape_class, -1);
    EXPECT_EQ(fill.outcome, FillOutcome::no_shape_class);
    EXPECT_EQ(get_pixel(305, 305), white);

    // A match fills the upper region and leaves class 3 behind for the next call.
    fill = fill_rhombus(DECAGRID_TILING_CONFIG, built_grid, edges[0], edges[3], a, b_next);
    EXPECT_EQ(fill.shape_class, 3);
    EXPECT_EQ(fill.outcome, FillOutcome::filled);
    EXPECT_EQ(get_pixel(305, 295), Palette[3]);

    const WalkPoint below_a{300, 200};
    const WalkPoint below_b{310, 190};
    // The seed at row 405 lies in the still white lower region. The edges match nothing again, so
    // the remembered class 3 colours it.
    fill = fill_rhombus(DECAGRID_TILING_CONFIG, built_grid, odd[0], odd[1], below_a, below_b);
    EXPECT_EQ(fill.shape_class, 3);
    EXPECT_EQ(fill.outcome, FillOutcome::filled);
    EXPECT_EQ(get_pixel(305, 405), Palette[3]);

    // The second visit: the seed already holds a colour, so nothing changes.
    const std::vector<Color> before = copy_screen();
    fill = fill_rhombus(DECAGRID_TILING_CONFIG, built_grid, edges[0], edges[5], below_a, below_b);
    // The class moves on to 5 although nothing is painted: matching does not depend on the seed's
    // colour.
    EXPECT_EQ(fill.shape_class, 5);
    EXPECT_EQ(fill.outcome, FillOutcome::seed_not_white);
    EXPECT_TRUE(same_pictures(copy_screen(), before));

    // A black seed pixel gets no fill either.
    draw_line(0, 100, 799, 100, black);
    const std::vector<Color> lined = copy_screen();
    // Equal corners put the centre on that point: y = 500 is row 100, right on the black line just
    // drawn.
    fill = fill_rhombus(DECAGRID_TILING_CONFIG, built_grid, edges[0], edges[2], WalkPoint{400, 500},
                        WalkPoint{400, 500});
    EXPECT_EQ(fill.outcome, FillOutcome::seed_not_white);
    EXPECT_TRUE(same_pictures(copy_screen(), lined));
}
