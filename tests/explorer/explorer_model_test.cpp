// The explorer's rules without a window: every shortcut driven through apply(), the panel's edits,
// the pointer and the walk, with the faults people met as cases. Pictures come from the same worker
// procedure the window uses (no toolkit), so hover and walk run on real rhombi.
#include "explorer_model.h"
#include "picture_output.h"
#include "shortcuts.h"
#include "view_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <set>

namespace {

using explorer::Effects;
using explorer::ExplorerModel;
using explorer::Selection;
using explorer::ViewMode;

// The area given to each model here; the --size 400x300 words describe the same one. The width is
// even, so the side-by-side case can expect exactly half of it, 200.
constexpr int WIDTH = 400;
constexpr int HEIGHT = 300;

// The record multigrid_explorer starts from for these words (after the program name).
tiling::TilingParameters record_of(std::vector<std::string> words)
{
    // parse_parameters reads the words as an argument vector, the program's name first. The list
    // is taken by value, so the caller's own words stay as they were.
    words.insert(words.begin(), "multigrid_explorer");
    tiling::TilingParameters parameters;
    std::string error;
    // An EXPECT, since gtest's ASSERT cannot stand in a function that returns a value: after a
    // failed parse the test goes on with whatever the record holds.
    EXPECT_TRUE(explorer::parse_parameters(words, parameters, error)) << error;
    return explorer::picture_options(parameters);
}

ExplorerModel model_of(const std::vector<std::string> &words, double scale = 30)
{
    return ExplorerModel(record_of(words), {.scale = scale, .centre = {0, 0}, .rotate_degrees = 0}, WIDTH,
                         HEIGHT);
}

// Makes the picture the window would ask for and hands it to the model.
void deliver(ExplorerModel &model)
{
    // The record is read from the model at this moment, so after a change of view or grid
    // deliver() has to be called again before shown() can match it. The ASSERT below leaves only
    // this function: a caller whose picture failed still runs on.
    explorer::ViewRequest request;
    request.generation = 1;
    request.parameters = model.view_record();
    const std::unique_ptr<explorer::ViewPicture> picture = explorer::make_view_picture(request, nullptr);
    ASSERT_NE(picture, nullptr);
    model.picture_arrived(picture->contents);
}

// Renders the current view's record apart from the model, which gets no picture and does not
// change, so a test can count right after an edit without deliver().
std::size_t singular_points_of(const ExplorerModel &model)
{
    explorer::ViewRequest request;
    request.parameters = model.view_record();
    return explorer::make_view_picture(request, nullptr)->singular_points.size();
}

// The loop at the end runs over the program's shortcut table, not over the cases, so a shortcut
// added there fails here until it has a case. Each shortcut gets a fresh model; no case depends on
// another.
TEST(ExplorerModel, EveryShortcutDoesWhatTheTableSays)
{
    // The effects of before are dropped; done sees only the Effects of the one apply() that
    // follows it. For undo, new_picture therefore speaks of the undo and not of the edit it takes
    // back.
    struct Case {
        std::vector<std::string> start;
        std::function<void(ExplorerModel &)> before; // brings the model where the action shows
        std::function<bool(const ExplorerModel &, const Effects &)> done;
    };
    const auto nothing = [](ExplorerModel &) {};
    // One edit to take back: the record starts with five families, this makes six, and undo has to
    // return to five with redo on offer.
    const auto changed_once = [](ExplorerModel &m) { m.apply("more-families"); };
    // The keys are the action names of the shortcut table, letter for letter. A start of {} uses
    // the record's defaults, hence the 6 and 4 expected from one family more or fewer than five.
    const std::map<std::string, Case> cases = {
        {"undo",
         {{},
          changed_once,
          [](const ExplorerModel &m, const Effects &e) {
              return m.parameters().families == 5 && e.new_picture && m.edits().can_redo();
          }}},
        {"redo",
         {{},
          [](ExplorerModel &m) { m.apply("more-families"), m.apply("undo"); },
          [](const ExplorerModel &m, const Effects &) { return m.parameters().families == 6; }}},
        {"more-families",
         {{}, nothing, [](const ExplorerModel &m, const Effects &) { return m.parameters().families == 6; }}},
        {"fewer-families",
         {{}, nothing, [](const ExplorerModel &m, const Effects &) { return m.parameters().families == 4; }}},
        {"equal-offsets",
         {{"--offsets", "0.1,0.2,0.3,0.4,0.5"},
          nothing,
          [](const ExplorerModel &m, const Effects &) {
              // The five offsets take the value of the first, 0.1, and not the mean of the typed
              // ones, which would be 0.3.
              return m.actual_offsets() == std::vector<double>(5, 0.1);
          }}},
        {"random-offsets",
         {{"--random-offsets", "3"},
          nothing,
          [](const ExplorerModel &m, const Effects &) {
              // The seed moves on by one, from 3 to 4, and the record and seed() have to agree on
              // it.
              return m.parameters().random_offsets_seed == 4U && m.seed() == 4U;
          }}},
        {"toggle-fill",
         {{"--lines", "4"},
          nothing,
          [](const ExplorerModel &m, const Effects &) {
              // A record with lines == 0 fills the view. The 4 is still held by patch_lines(), so
              // the patch's size is not lost by switching to the filled view.
              return m.parameters().lines == 0 && m.patch_lines() == 4;
          }}},
        {"next-colour",
         {{},
          nothing,
          [](const ExplorerModel &m, const Effects &) {
              return m.parameters().style.colour == tiling::ColourMode::pair;
          }}},
        {"next-palette",
         {{},
          nothing,
          [](const ExplorerModel &m, const Effects &) { return m.parameters().style.palette != "classic"; }}},
        {"toggle-stroke",
         {{}, nothing, [](const ExplorerModel &m, const Effects &) { return !m.parameters().style.stroke; }}},
        {"view-tiling",
         {{},
          [](ExplorerModel &m) { m.apply("view-grid"); },
          [](const ExplorerModel &m, const Effects &) { return m.mode() == ViewMode::tiling; }}},
        {"view-grid",
         {{}, nothing, [](const ExplorerModel &m, const Effects &) { return m.mode() == ViewMode::grid; }}},
        {"view-crossings",
         {{},
          nothing,
          [](const ExplorerModel &m, const Effects &) { return m.mode() == ViewMode::crossings; }}},
        {"view-overlay",
         {{},
          nothing,
          [](const ExplorerModel &m, const Effects &) { return m.mode() == ViewMode::overlay; }}},
        {"view-side-by-side",
         {{},
          nothing,
          [](const ExplorerModel &m, const Effects &e) {
              // The tiling gets only its pane, 200 of the 400 pixels, so its record changes with
              // the mode and a new picture has to be asked for.
              return m.mode() == ViewMode::side_by_side && e.new_picture &&
                     m.view_record().width == WIDTH / 2;
          }}},
        {"reset-view",
         {{},
          [](ExplorerModel &m) { m.pan(40, 10), m.apply("zoom-in"); },
          [](const ExplorerModel &m, const Effects &) {
              // The model was both panned and zoomed before, so a reset that brought back only the
              // centre or only the scale would fail here.
              return m.view().scale == 30 && m.view().centre.x == 0 && m.view().centre.y == 0;
          }}},
        {"zoom-in",
         {{}, nothing, [](const ExplorerModel &m, const Effects &) { return m.view().scale == 37.5; }}},
        {"zoom-out",
         {{}, nothing, [](const ExplorerModel &m, const Effects &) { return m.view().scale == 24; }}},
        {"rotate-left",
         {{},
          nothing,
          [](const ExplorerModel &m, const Effects &) { return m.view().rotate_degrees == 15; }}},
        {"rotate-right",
         {{},
          nothing,
          [](const ExplorerModel &m, const Effects &) { return m.view().rotate_degrees == -15; }}},
        {"play",
         {{},
          deliver,
          [](const ExplorerModel &m, const Effects &) {
              // Play starts from an empty plane: the walk is active and playing, but nothing is
              // laid before a tick() moves it on.
              return m.walk().active() && m.walk().steps.playing() && m.walk_laid() == 0;
          }}},
        {"step-forward",
         {{},
          deliver,
          [](const ExplorerModel &m, const Effects &) { return m.walk().active() && m.walk_laid() == 1; }}},
        {"step-back",
         {{},
          deliver,
          [](const ExplorerModel &m, const Effects &) {
              // From the whole tiling, stepping back enters the walk at its end with one rhombus
              // taken off. Written as a sum, the comparison holds up where size() - 1 would wrap
              // around on an empty picture.
              return m.walk().active() && m.walk_laid() + 1 == m.shown()->rhombi.size();
          }}},
        {"export",
         {{},
          nothing,
          [](const ExplorerModel &, const Effects &e) {
              // Export, copy, help and quit are checked by the command in the Effects alone:
              // apply() names what is wanted, and no window or file is needed to see it.
              return e.command == explorer::Command::export_view;
          }}},
        {"copy-command",
         {{},
          nothing,
          [](const ExplorerModel &, const Effects &e) {
              return e.command == explorer::Command::copy_command;
          }}},
        {"help",
         {{},
          nothing,
          [](const ExplorerModel &, const Effects &e) { return e.command == explorer::Command::show_help; }}},
        {"quit",
         {{},
          nothing,
          [](const ExplorerModel &, const Effects &e) { return e.command == explorer::Command::quit; }}},
    };
    for (const explorer::Shortcut &shortcut : explorer::shortcuts()) {
        const auto found = cases.find(shortcut.action);
        // An ASSERT, because the lines below go through found->second, which must not be touched
        // when nothing was found.
        ASSERT_NE(found, cases.end()) << "no case for the shortcut's action " << shortcut.action;
        std::vector<std::string> words = found->second.start;
        // Starts are given the model's own size unless they begin with --lines; complete patches
        // go without --size throughout these tests. Only the first word is looked at, so a new
        // patch case has to put --lines first.
        if (words.empty() || (words[0] != "--lines")) {
            words.insert(words.end(), {"--size", "400x300"});
        }
        ExplorerModel model = model_of(words);
        found->second.before(model);
        const Effects effects = model.apply(shortcut.action);
        EXPECT_TRUE(found->second.done(model, effects)) << shortcut.keys << " (" << shortcut.action << ")";
    }
}

TEST(ExplorerModel, AnEntryChangesTheOffsetOnlyWhenEditedAndThenExactlyAsTyped)
{
    // The two starts differ in form, a list of offsets and a seed. With the seed, writing the
    // drawn numbers back would leave the picture alone but turn the record into a list, which the
    // comparison with before is there to catch.
    for (const std::vector<std::string> &start :
         {std::vector<std::string>{"--offsets", "0.3,0.2,0.0000004,0.8,0.4", "--size", "400x300"},
          std::vector<std::string>{"--random-offsets", "2", "--size", "400x300"}}) {
        ExplorerModel model = model_of(start);
        const tiling::TilingParameters before = model.parameters();
        // Leaving the entry as it was given: nothing changes, not even the record's form.
        for (int k = 0; k < 5; ++k) {
            const Effects effects = model.set_offset_text(k, model.offset_text(k));
            EXPECT_FALSE(effects.new_picture) << k;
        }
        EXPECT_TRUE(explorer::same_parameters(model.parameters(), before));
        // Handing the same text back five times must not leave empty steps in the undo history
        // either.
        EXPECT_FALSE(model.edits().can_undo());
    }
    ExplorerModel model = model_of({"--offsets", "0.3,0.2,0.0000004,0.8,0.4", "--size", "400x300"});
    EXPECT_EQ(model.offset_text(2), "4e-07");
    // Blanks around the number are allowed. The value is the double next above 0.3, so the exact
    // comparison below fails if the text is rounded anywhere on its way into the grid.
    EXPECT_TRUE(model.set_offset_text(2, " 0.30000000000000004 ").new_picture);
    EXPECT_EQ(model.actual_offsets()[2], 0.30000000000000004);
    // Text after the number refuses the whole entry instead of being cut off: no new picture, a
    // note with the reason, and the offset as it was.
    EXPECT_FALSE(model.set_offset_text(1, "0.2x").new_picture);
    EXPECT_NE(model.note().find("not a number"), std::string::npos) << model.note();
    EXPECT_EQ(model.actual_offsets()[1], 0.2);
    EXPECT_FALSE(model.set_offset_text(1, "1e10").new_picture) << "beyond the command line's limit";
    EXPECT_NE(model.note().find("expected -1000000 to 1000000"), std::string::npos) << model.note();
    // One undo is enough, since the two refused entries made no step of their own: it goes from
    // 0.30000000000000004 straight back to 4e-07.
    model.apply("undo");
    EXPECT_EQ(model.actual_offsets()[2], 4e-07);
}

TEST(ExplorerModel, NumbersPrintShortestAndSliderStepsAreTheirDecimals)
{
    for (const double value : {0.1, 4e-07, 0.30000000000000004, -1.5, 1e21, 0.0}) {
        // It starts at -1, which is none of the values, so a parse that reports success without
        // storing a result is noticed.
        double back = -1;
        ASSERT_TRUE(explorer::parse_number(explorer::number_text(value), back)) << value;
        EXPECT_EQ(back, value);
    }
    EXPECT_EQ(explorer::number_text(0.1), "0.1");
    // A product of steps can miss its decimal: 35 * 0.01 is 0.35000000000000003 as a double.
    // slider_offset() has to turn it into the 0.35 a person would type; the expected side gets
    // there through to_string, "0.350000", and stod.
    for (int steps = -100; steps <= 100; ++steps) {
        const double sum = steps * 0.01;
        EXPECT_EQ(explorer::number_text(explorer::slider_offset(sum, 0.01)),
                  explorer::number_text(std::stod(std::to_string(steps / 100.0))))
            << steps;
    }
    double value = 0;
    // Refused in turn: an empty entry, a word, a decimal comma, the two names that strtod would
    // accept, a value beyond the range of double, and two numbers in one entry.
    for (const char *bad : {"", "x", "1,5", "nan", "inf", "1e999", "0.1 0.2"}) {
        EXPECT_FALSE(explorer::parse_number(bad, value)) << bad;
    }
}

TEST(ExplorerModel, NewFamiliesGetGenericOffsetsAndCustomDirectionsAreKeptOrNamedAsDropped)
{
    ExplorerModel model = model_of({"--preset", "penrose", "--size", "400x300"});
    const std::vector<double> penrose = model.actual_offsets();
    // The sixth family needs an offset that the preset does not have. A generic one keeps three
    // lines from meeting in a point, which the count of singular points shows.
    model.apply("more-families");
    EXPECT_EQ(model.parameters().families, 6);
    EXPECT_EQ(singular_points_of(model), 0U) << "Page Up from the preset";
    model.set_families(64);
    const std::vector<double> offsets = model.actual_offsets();
    const std::vector<double> generic = tiling::default_offsets(64);
    ASSERT_EQ(offsets.size(), 64U);
    for (std::size_t k = 0; k < 64; ++k) {
        // The preset's five offsets stay. Family 5 came with the first step and families 6 to 63
        // with set_families(), yet they are held to one list, default_offsets(64): the way to a
        // count must not show in the offsets.
        EXPECT_EQ(offsets[k], k < 5 ? penrose[k] : generic[k]) << k;
    }
    EXPECT_EQ(singular_points_of(model), 0U) << "64 families after the preset";

    ExplorerModel custom = model_of({"--directions", "0,40,70,110,150", "--size", "400x300"});
    custom.apply("fewer-families");
    // Taking a family away drops the last direction, 150, and leaves the other four as they were
    // given.
    EXPECT_EQ(custom.parameters().directions_degrees, (std::vector<double>{0, 40, 70, 110}));
    custom.apply("more-families");
    EXPECT_EQ(custom.parameters().families, 5);
    // Four given directions do not say where a fifth should point, so the list is emptied as a
    // whole and the note tells the user what was lost.
    EXPECT_TRUE(custom.parameters().directions_degrees.empty());
    EXPECT_NE(custom.note().find("directions dropped"), std::string::npos) << custom.note();
}

TEST(ExplorerModel, RefusesWhatTheRendererWouldRefuseWithTheReason)
{
    // The command line's own limits, not the window's: 100 families go on to 101.
    ExplorerModel many = model_of({"--families", "100", "--size", "400x300"});
    many.apply("more-families");
    EXPECT_EQ(many.parameters().families, 101);
    ExplorerModel most = model_of({"--families", "256", "--size", "400x300"});
    // 256 is as far as the command line goes. The step is refused, the record stays, and the note
    // names the option whose limit was met.
    EXPECT_FALSE(most.apply("more-families").new_picture);
    EXPECT_EQ(most.parameters().families, 256);
    EXPECT_NE(most.note().find("--families"), std::string::npos) << most.note();

    // 64 families, a patch of 500 lines at half a pixel: about half a billion rhombi.
    ExplorerModel huge = model_of({"--families", "64", "--size", "400x300"}, 0.5);
    // While the view is filled the count is only remembered; the refusal comes with the switch to
    // a complete patch. 64 families make 64 · 63 / 2 = 2016 pairs, each crossing 500 · 500 times:
    // 504 million rhombi. The record then keeps its filled view, lines == 0.
    huge.set_lines(500);
    EXPECT_FALSE(huge.set_fill_view(false).new_picture);
    EXPECT_EQ(huge.parameters().lines, 0);
    EXPECT_NE(huge.note().find("rhombi, beyond the limit"), std::string::npos) << huge.note();

    tiling::TilingParameters parameters;
    std::string error;
    // 32768 · 32768 is 2^30 pixels, four times the 2^28 that the error names. An SVG file alone
    // would not need those pixels, but the window's picture does.
    EXPECT_FALSE(explorer::parse_parameters(
        {"multigrid_explorer", "--size", "32768x32768", "--edge", "10000", "-o", "a.svg"}, parameters, error))
        << "the view is pixels whatever -o names";
    EXPECT_NE(error.find("2^28"), std::string::npos) << error;
}

TEST(ExplorerModel, TheWalkStartsAtTheFirstRhombusAndOutlivesViewChanges)
{
    ExplorerModel model = model_of({"--preset", "penrose", "--size", "400x300"});
    deliver(model);
    EXPECT_FALSE(model.walk().active()) << "the tiling starts whole";
    model.apply("step-forward");
    model.apply("step-forward");
    EXPECT_EQ(model.walk_laid(), 2U);
    // With two rhombi laid the current one is the last of them, order[1]: the order counts from 0,
    // walk_laid() from 1.
    EXPECT_EQ(model.walk_current(), model.walk().order[1]);
    const std::size_t total = model.walk().steps.total();
    // Each of these changes what the window shows: a narrower pane, a smaller scale, a moved
    // centre. Pictures with other rhombi arrive in between, yet the place in the walk and its
    // total must stay.
    model.apply("view-side-by-side");
    deliver(model);
    model.apply("zoom-out");
    model.pan(30, -20);
    deliver(model);
    model.apply("view-crossings");
    ASSERT_TRUE(model.walk().active());
    EXPECT_EQ(model.walk_laid(), 2U);
    EXPECT_EQ(model.walk().steps.total(), total) << "the walk keeps its own rhombi";
    // Play goes on from the two already laid and does not start over: half a second at 20 a second
    // adds 10, which makes 12.
    model.apply("play");
    model.tick(0.5);
    EXPECT_EQ(model.walk_laid(), 12U) << "20 rhombi a second";
    // Unlike the view changes above, this edits the record's own parameters, and so the walk ends.
    model.apply("toggle-stroke");
    EXPECT_FALSE(model.walk().active()) << "a new grid ends the walk";
}

TEST(ExplorerModel, AClickThatTakesTheFocusSelectsNothingAndTheSecondClickWalksOn)
{
    ExplorerModel model = model_of({"--preset", "penrose", "--size", "400x300"});
    deliver(model);
    const explorer::Vec2 middle = {WIDTH / 2.0 + 3, HEIGHT / 2.0 + 2};
    // The second argument says whether the drawing area already had the focus. The click that
    // brings the focus there must not select anything as well.
    model.click(middle, false);
    EXPECT_EQ(model.selected().kind, Selection::Kind::none);
    model.click(middle, true);
    ASSERT_EQ(model.selected().kind, Selection::Kind::rhombus);
    const Selection rhombus = model.selected();
    // Further clicks on the same spot go round: the rhombus, the ribbon of its first line, the
    // ribbon of its other line, then nothing. The point must stay the same, since the rhombus
    // under it decides the round.
    model.click(middle, true);
    EXPECT_EQ(model.selected(),
              (Selection{.kind = Selection::Kind::ribbon, .family = rhombus.family, .line = rhombus.line}));
    EXPECT_FALSE(model.selected_ribbon().empty());
    model.click(middle, true);
    EXPECT_EQ(model.selected().family, rhombus.other_family);
    model.click(middle, true);
    EXPECT_EQ(model.selected().kind, Selection::Kind::none);
}

TEST(ExplorerModel, HoveringACrossingPicksItsRhombus)
{
    ExplorerModel model = model_of({"--preset", "penrose", "--size", "400x300"});
    model.apply("view-crossings");
    deliver(model);
    const explorer::PictureContents &contents = *model.shown();
    // The map is made from the grid that came with this picture, so the crossings below belong to
    // the very rhombi they are compared with.
    const explorer::GridMap map = explorer::grid_map(contents.grid);
    std::vector<explorer::Vec2> crossings;
    for (const explorer::PlacedRhombus &rhombus : contents.rhombi) {
        // A crossing passes through three planes: the two lines give a point of the grid, the map
        // takes it to the tiling's plane, and the view takes that to window pixels. Crossings are
        // pushed in the order of the rhombi, so one index serves both lists.
        const explorer::Vec2 x = explorer::grid_crossing(contents.grid, rhombus.family_r, rhombus.line_r,
                                                         rhombus.family_s, rhombus.line_s);
        crossings.push_back(
            explorer::tiling_to_window(model.view(), WIDTH, HEIGHT, explorer::grid_to_tiling_plane(map, x)));
    }
    int tried = 0;
    for (std::size_t i = 0; i < crossings.size() && tried < 20; ++i) {
        const explorer::Vec2 p = crossings[i];
        // Crossings alone within twice the reach, well inside the area.
        bool alone = p.x > 20 && p.y > 20 && p.x < WIDTH - 20 && p.y < HEIGHT - 20;
        for (std::size_t j = 0; j < crossings.size() && alone; ++j) {
            // The reach is 4 pixels, and other crossings must be over 8 away. The pointer goes 1
            // right and 1 up, about 1.4 from its own crossing, so any other stays more than 6.5
            // away and cannot be picked instead.
            alone = j == i || std::hypot(crossings[j].x - p.x, crossings[j].y - p.y) > 8;
        }
        if (!alone) {
            continue;
        }
        ++tried;
        model.hover_at({p.x + 1, p.y - 1});
        EXPECT_EQ(model.hover(), explorer::rhombus_selection(contents.rhombi[i]));
    }
    // Without this the test would pass with no crossing tried at all, for instance if none stood
    // alone.
    EXPECT_GT(tried, 0);
}

// All offsets 0: the five lines through the origin meet there, resolved as a decagon of ten rhombi.
TEST(ExplorerModel, HoveringASingularPointOutlinesIts2mGon)
{
    ExplorerModel model = model_of({"--offsets", "0", "--size", "400x300"}, 40);
    deliver(model);
    ASSERT_NE(model.shown(), nullptr);
    const explorer::PictureContents &contents = *model.shown();
    // The size stands for "not found", so the ASSERT after the loop guards the indexing that
    // follows.
    std::size_t five = contents.singular.size();
    for (std::size_t i = 0; i < contents.singular.size(); ++i) {
        if (contents.singular[i].lines.size() == 5) {
            five = i;
        }
    }
    ASSERT_LT(five, contents.singular.size()) << "no point where all five families meet";
    const explorer::Vec2 at =
        explorer::tiling_to_window(model.view(), WIDTH, HEIGHT, contents.singular[five].tiling_position);
    // About 2.2 pixels off the point, so it is the reach that finds it and not an exact hit.
    model.hover_at({at.x + 2, at.y - 1});
    EXPECT_EQ(model.hovered_singular(), static_cast<int>(five));
    const std::vector<explorer::Vec2> outline = model.singular_outline();
    EXPECT_EQ(outline.size(), 10U) << "a decagon";
    // The outline is in the tiling's plane, in edge lengths and not in pixels, so the scale of 40
    // does not enter the radius, about 1.618.
    for (const explorer::Vec2 &corner : outline) {
        const explorer::Vec2 centre = contents.singular[five].tiling_position;
        // A regular decagon of unit edges: its corners 1 / (2 sin 18°) from its centre.
        EXPECT_NEAR(std::hypot(corner.x - centre.x, corner.y - centre.y),
                    1 / (2 * std::sin(std::numbers::pi / 10)), 1e-9);
    }
    EXPECT_NE(model.status_text().find("5 lines meet, resolved as a 10-gon of 10 rhombi"), std::string::npos)
        << model.status_text();
    model.leave();
    EXPECT_TRUE(model.singular_outline().empty());
}

// The legend: for regular directions k·180/N the pair (r, s) has the acute angle min(d, N - d)·180/N,
// d = |r - s|; the counts are those of the rhombi drawn.
TEST(ExplorerModel, TheLegendCountsEachShapeWithItsTwoAngles)
{
    for (const int families : {4, 5, 7}) {
        ExplorerModel model = model_of({"--families", std::to_string(families), "--size", "400x300"});
        deliver(model);
        std::map<int, std::size_t> expected;
        for (const explorer::PlacedRhombus &r : model.shown()->rhombi) {
            // Example with five families: lines of families 0 and 3 have d = 3, and min(3, 2) = 2
            // gives the rhombus of 72° and 108°, the same shape as for families 0 and 2.
            const int d = std::abs(r.family_r - r.family_s);
            ++expected[std::min(d, families - d)];
        }
        const std::vector<explorer::ShapeCount> shapes = explorer::shape_counts(*model.shown());
        // The map is sorted by step, so walking it beside the shapes also demands that the legend
        // goes from the smallest acute angle upwards, with no entry for a shape that was not
        // drawn.
        ASSERT_EQ(shapes.size(), expected.size()) << families;
        std::size_t at = 0;
        for (const auto &[steps, count] : expected) {
            EXPECT_NEAR(shapes[at].small_degrees, steps * 180.0 / families, 1e-9) << families;
            EXPECT_NEAR(shapes[at].large_degrees, 180 - steps * 180.0 / families, 1e-9) << families;
            EXPECT_EQ(shapes[at].count, count) << families;
            ++at;
        }
    }
}

// A complete patch's parts: every pair of families crosses lines x lines times, so a shape has
// lines^2 rhombi for each pair of its class, however few the window shows; the legend gives both,
// under the letters the pieces carry.
TEST(ExplorerModel, TheLegendOfACompletePatchCountsItsWholeParts)
{
    for (const int families : {5, 7}) {
        const int lines = 6;
        ExplorerModel model =
            model_of({"--families", std::to_string(families), "--lines", std::to_string(lines)}, 40);
        deliver(model);
        std::map<int, std::uint64_t> pairs;
        for (int r = 0; r < families; ++r) {
            for (int s = r + 1; s < families; ++s) {
                // With five families the differences 1 to 4 occur 4, 3, 2 and 1 times. 1 joins 4
                // and 2 joins 3, so both classes have 5 pairs and, with 6 lines, 5 · 36 = 180
                // rhombi each.
                ++pairs[std::min(s - r, families - (s - r))];
            }
        }
        const std::vector<explorer::ShapeCount> shapes = explorer::shape_counts(*model.shown());
        ASSERT_EQ(shapes.size(), pairs.size()) << families;
        std::size_t at = 0;
        std::string expected_legend;
        for (const auto &[steps, count] : pairs) {
            EXPECT_EQ(shapes[at].in_patch, count * lines * lines) << families << " class " << steps;
            EXPECT_LE(shapes[at].count, shapes[at].in_patch);
            char line[128];
            // The letters follow the same order, A for the smallest acute angle. With five
            // families the first line reads "A  36° and 144°: 180", then the number in the window.
            std::snprintf(line, sizeof line, "%c  %.6g° and %.6g°: %llu (%zu in the window)",
                          static_cast<char>('A' + at), steps * 180.0 / families,
                          180 - steps * 180.0 / families,
                          static_cast<unsigned long long>(count * lines * lines), shapes[at].count);
            if (at > 0) {
                expected_legend += '\n';
            }
            expected_legend += line;
            ++at;
        }
        EXPECT_EQ(explorer::legend_lines(shapes, true), expected_legend);
    }
}

// At half a pixel per edge a one-pixel stroke would paint the picture black: the view's record thins
// it to a quarter of an edge, and the copied command says so.
TEST(ExplorerModel, TheStrokeIsNeverWiderThanAQuarterOfAnEdge)
{
    for (const double scale : {0.5, 2.0, 4.0, 30.0}) {
        ExplorerModel model = model_of({"--size", "400x300"}, scale);
        const tiling::TilingParameters record = model.view_record();
        // The cap takes hold below 4 pixels an edge: 0.5 gives 0.125 and 2 gives 0.5. At 4 a
        // quarter is exactly the default of 1, so the command has no --stroke to name, just as at
        // 30.
        EXPECT_DOUBLE_EQ(record.style.stroke_width, std::min(1.0, scale / 4)) << scale;
        const std::string command = tiling::command_line(record);
        EXPECT_EQ(command.find("--stroke ") != std::string::npos, scale < 4) << command;
    }
    ExplorerModel thick = model_of({"--size", "400x300", "--stroke", "3"}, 30);
    // A quarter of 30 is 7.5, well above the 3 asked for.
    EXPECT_DOUBLE_EQ(thick.view_record().style.stroke_width, 3) << "a chosen width is kept while it fits";
}

TEST(ExplorerModel, SideBySidePanesNeverOverlap)
{
    // Odd and even widths, down to ones with hardly room for the divider. At 400 with a tiling
    // pane of 200, the conditions leave the grid 199 columns and the divider column 199; an odd
    // pixel may only go to the tiling.
    for (const int width : {1, 2, 399, 400, 401, 1280}) {
        const explorer::Layout layout = explorer::layout_of(ViewMode::side_by_side, width, 300);
        EXPECT_EQ(layout.grid.x, 0);
        EXPECT_LE(layout.grid.x + layout.grid.width, layout.divider_x) << width;
        EXPECT_LT(layout.divider_x, layout.tiling.x) << width;
        EXPECT_EQ(layout.tiling.x + layout.tiling.width, width) << width;
        EXPECT_GE(layout.tiling.width - layout.grid.width, 0) << width;
        EXPECT_LE(layout.tiling.width - layout.grid.width, 1) << width;
    }
    // In the overlay both pictures take the full width, one over the other; the modes with a
    // single picture hide the other pane.
    const explorer::Layout overlay = explorer::layout_of(ViewMode::overlay, 400, 300);
    EXPECT_EQ(overlay.tiling.width, 400);
    EXPECT_EQ(overlay.grid.width, 400);
    EXPECT_FALSE(explorer::layout_of(ViewMode::tiling, 400, 300).grid.shown());
    EXPECT_FALSE(explorer::layout_of(ViewMode::grid, 400, 300).tiling.shown());
}

TEST(ExplorerModel, PanelAndStatusSayWhatTheGridIs)
{
    // Five zeros also add up to a whole number, as the Penrose case requires, but lines meet in
    // threes or more here, so the text must not call this grid Penrose.
    ExplorerModel zero = model_of({"--offsets", "0", "--size", "400x300"});
    deliver(zero);
    EXPECT_NE(zero.sums_text().find("three or more lines meet"), std::string::npos) << zero.sums_text();
    EXPECT_EQ(zero.sums_text().find("Penrose"), std::string::npos) << zero.sums_text();
    ExplorerModel penrose = model_of({"--preset", "penrose", "--size", "400x300"});
    deliver(penrose);
    EXPECT_NE(penrose.sums_text().find("the Penrose case"), std::string::npos) << penrose.sums_text();
    EXPECT_EQ(penrose.title(), "Multigrid Explorer: penrose, 5 families");

    // Thirty lines in each of five families make 10 · 900 = 9000 rhombi, far more than the 10 by
    // 7.5 edges of the window can hold. The status has to give the patch's number and not the
    // window's.
    ExplorerModel patch = model_of({"--lines", "30"}, 40);
    deliver(patch);
    ASSERT_NE(patch.shown(), nullptr);
    EXPECT_GT(patch.shown()->patch_rhombi, patch.shown()->rhombi.size());
    EXPECT_NE(patch.status_text().find(std::to_string(patch.shown()->patch_rhombi) + " rhombi in the patch"),
              std::string::npos)
        << patch.status_text();

    EXPECT_EQ(model_of({"--random-offsets", "3", "--size", "400x300"}).seed(), 3U);
}

TEST(ExplorerModel, PresetsMergeIntoTheRecordAndColoursCycle)
{
    ExplorerModel model = model_of({"--lines", "7", "--colour", "orientation"});
    model.choose_preset("penrose");
    EXPECT_EQ(model.parameters().preset, "penrose");
    EXPECT_EQ(model.parameters().lines, 7);
    EXPECT_EQ(model.parameters().style.colour, tiling::ColourMode::orientation);
    // Choosing the preset in the panel must give the same offsets as naming it on the command
    // line, while the lines and the colour chosen earlier stay.
    EXPECT_EQ(model.parameters().offsets, record_of({"--preset", "penrose", "--lines", "7"}).offsets);
    model.apply("more-families");
    EXPECT_EQ(model.parameters().preset, "") << "an edited preset is no longer the preset";
    // Six families have no vertex index: the cycle passes it by; seven have one.
    std::set<int> colours;
    // Three steps with three different modes, ending on the one they started from: the cycle for
    // six families is exactly that long. With seven below it takes four.
    for (int i = 0; i < 3; ++i) {
        model.apply("next-colour");
        colours.insert(static_cast<int>(model.parameters().style.colour));
    }
    EXPECT_EQ(colours.size(), 3U);
    EXPECT_EQ(colours.count(static_cast<int>(tiling::ColourMode::vertex_index)), 0U);
    EXPECT_EQ(model.parameters().style.colour, tiling::ColourMode::orientation);
    model.apply("more-families");
    colours.clear();
    for (int i = 0; i < 4; ++i) {
        model.apply("next-colour");
        colours.insert(static_cast<int>(model.parameters().style.colour));
    }
    EXPECT_EQ(colours.size(), 4U);
    EXPECT_EQ(model.parameters().style.colour, tiling::ColourMode::orientation);
}

TEST(ExplorerModel, ExportNamesTakeTheFilterOrTheirOwnKnownSuffix)
{
    using tiling::CutMode;
    struct Case {
        const char *typed;
        const char *filter;
        CutMode cut;
        const char *written; // "" refused
    };
    // Only a dot inside the last part of the path begins a suffix: the one in the folder v1.2 and
    // the leading one of .hidden do not count, so the filter's suffix is added. A suffix that the
    // kind of export can write wins over the filter; another one is refused, not extended.
    for (const Case &c : {
             Case{"/tmp/exp2", ".svg", CutMode::none, "/tmp/exp2.svg"},
             Case{"/tmp/a.pdf", ".svg", CutMode::none, "/tmp/a.pdf"},
             Case{"/tmp/exp3.jpg", ".svg", CutMode::none, ""},
             Case{"/tmp/v1.2/name", ".png", CutMode::none, "/tmp/v1.2/name.png"},
             Case{"/tmp/.hidden", ".pdf", CutMode::none, "/tmp/.hidden.pdf"},
             Case{"/tmp/", ".png", CutMode::none, ""},
             // Each kind of export takes the suffixes the renderer writes for it, and only those.
             Case{"/tmp/sheet", ".pdf", CutMode::pieces, "/tmp/sheet.pdf"},
             Case{"/tmp/sheet.png", ".svg", CutMode::pieces, "/tmp/sheet.png"},
             Case{"/tmp/map.png", ".svg", CutMode::map, "/tmp/map.png"},
             Case{"/tmp/edges.svg", ".svg", CutMode::edges, "/tmp/edges.svg"},
             Case{"/tmp/edges.png", ".svg", CutMode::edges, ""},
             Case{"/tmp/shapes.jpg", ".svg", CutMode::shapes, ""},
         }) {
        std::string error;
        EXPECT_EQ(explorer::export_path(c.typed, c.filter, c.cut, error), c.written) << c.typed;
        // The error and the path go together: text exactly when the path comes back empty.
        EXPECT_EQ(error.empty(), *c.written != '\0') << c.typed << ": " << error;
    }
    std::string error;
    // Called again for the wording alone, which is that of the command line, option names
    // included.
    explorer::export_path("/tmp/edges.png", ".svg", CutMode::edges, error);
    EXPECT_EQ(error, "-o /tmp/edges.png: --cut edges writes .svg");
}

} // namespace
