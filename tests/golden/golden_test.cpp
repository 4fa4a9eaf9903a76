// Every view of every windowed program, drawn in this process from a fixed seed, against its line in
// tests/golden/views.txt. UPDATE_GOLDEN=1 rewrites the record instead; a mismatch leaves the view
// drawn now and, when the build folder still holds the picture the record was taken from, a diff.
#include "picture_record.h"

#include "support/screen.h"
#include "support/test_folders.h"

#include "pentagrid_index_map/index_map.h"
#include "tiling_programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Decides the random Palette entries of every recorded view.
constexpr unsigned SEED = 1;

// The kept colours travel with the views because hashing a view and comparing it both need them: a
// colour left out of the list counts only by where it appears, not by its value.
struct ProgramViews {
    std::string program;
    std::vector<Rgb> kept; // white, black and the colours the program fixes
    std::vector<Image> views;
};

// The hook gets no context argument, so the target is set just before a run and cleared just after
// it.
std::vector<Image> *capturing = nullptr; // where capture_view puts the view shown

void capture_view()
{
    capturing->push_back(screen_image());
}

// Palette entries that a configuration overrides have the same values whatever the seed, so they
// are compared by value along with white and black. The other entries may hold random colours and
// are left to the relabelling.
std::vector<Rgb> kept_colours(const TilingConfig &config)
{
    std::vector<Rgb> kept = {WHITE, BLACK};
    for (int k = 0; k < config.palette_override_count; ++k) {
        const PaletteOverride &entry = config.palette_overrides[k];
        kept.push_back(rgb(entry.red, entry.green, entry.blue));
    }
    return kept;
}

// The programs in the order export_views lists them, each with the views it shows.
std::vector<ProgramViews> draw_every_view()
{
    open_test_screen();
    std::vector<ProgramViews> programs;
    // The index map draws no random colour: its four index colours are kept as well.
    programs.push_back(
        ProgramViews{.program = "pentagrid_index_map",
                     .kept = {WHITE, BLACK, rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 0)},
                     .views = {}});
    draw_index_map();
    programs.back().views.push_back(screen_image());
    for (const TilingConfig *config : TILING_PROGRAMS) {
        programs.push_back(ProgramViews{.program = config->name, .kept = kept_colours(*config), .views = {}});
        // Taken anew for each program, after the push_back: growing the vector can move its
        // elements, which would leave an earlier pointer dangling.
        capturing = &programs.back().views;
        // Seeding again for each program keeps its colours independent of how many random numbers
        // the programs before it used.
        std::srand(SEED);
        run_tiling_views(*config, TilingHooks{.show_view = capture_view, .visit_tile = nullptr});
        capturing = nullptr;
    }
    return programs;
}

// Names both the picture files and the failure messages; view 1 of pentagrid_tiling becomes
// "pentagrid_tiling-view1".
std::string view_name(const RecordLine &line)
{
    return line.program + "-view" + std::to_string(line.view);
}

// The picture a matching view leaves in the build folder, for the diff of a later mismatch.
std::string reference_path(const RecordLine &line)
{
    return std::string(GOLDEN_REFERENCE_FOLDER) + "/" + view_name(line) + ".png";
}

// Saves the view drawn now before looking for a reference, so that picture is asked for on both
// paths below. It takes the recorded line, not the drawn one, because the reference has to be
// checked against the recorded hash.
void report_mismatch(const RecordLine &recorded, const Image &view, const std::vector<Rgb> &kept,
                     const std::string &evidence)
{
    const std::string name = view_name(recorded);
    const std::string actual_path = save_picture(evidence, name + "-actual", view);
    Image reference;
    std::string error;
    // The build folder may hold a picture from another state of the record. Only one whose own
    // hash equals the recorded hash can show what changed, so any other is treated like a missing
    // file. The hash is taken only after the read has succeeded.
    if (!read_png(reference_path(recorded), reference, error) ||
        picture_hash(reference, kept) != recorded.hash) {
        ADD_FAILURE() << name << " differs from its record " << format_record_line(recorded)
                      << "\n  drawn now: " << actual_path << "\n  no picture with the recorded hash at "
                      << reference_path(recorded)
                      << " to compare with (a passing run leaves one there); if the change is meant, "
                         "UPDATE_GOLDEN=1 renews the record";
        return;
    }
    const Comparison comparison = compare_images(view, reference, &kept);
    ADD_FAILURE() << name << " differs from its record " << format_record_line(recorded) << " in "
                  << comparison.mismatches << " pixels, the first at (" << comparison.first_x << ", "
                  << comparison.first_y << "): " << describe(comparison.first_actual)
                  << " where the record has " << describe(comparison.first_expected)
                  << "\n  drawn now: " << actual_path << "\n  recorded:  " << reference_path(recorded)
                  << "\n  diff:      "
                  << save_picture(evidence, name + "-diff", diff_image(view, reference, &kept))
                  << "\n  if the change is meant, UPDATE_GOLDEN=1 renews the record";
}

// Draws and hashes everything first, then either rewrites the record or compares in both
// directions: each drawn view must have a recorded line with the same hash, and each recorded line
// must belong to a drawn view.
TEST(PictureRecord, EveryViewHasItsRecordedHash)
{
    const std::vector<ProgramViews> programs = draw_every_view();
    std::vector<RecordLine> drawn;
    for (const ProgramViews &program : programs) {
        for (std::size_t v = 0; v < program.views.size(); ++v) {
            // Views are numbered from 1 in the record, so index 0 is stored as view 1; view_of
            // subtracts the 1 again.
            drawn.push_back(RecordLine{.program = program.program,
                                       .view = static_cast<int>(v) + 1,
                                       .hash = picture_hash(program.views[v], program.kept)});
        }
    }
    // Returns a reference into programs, which stays unchanged for the rest of the test. It is
    // called only with lines taken from drawn, so the view number is in range and the abort is
    // reached only if that rule is broken.
    const auto view_of = [&](const RecordLine &line) -> const Image & {
        for (const ProgramViews &program : programs) {
            if (program.program == line.program) {
                return program.views[line.view - 1];
            }
        }
        std::abort();
    };
    const auto kept_of = [&](const RecordLine &line) -> const std::vector<Rgb> & {
        for (const ProgramViews &program : programs) {
            if (program.program == line.program) {
                return program.kept;
            }
        }
        std::abort();
    };

    std::string error;
    const char *update = std::getenv("UPDATE_GOLDEN");
    // Only the exact value 1 rewrites the record; an empty value or 0 still compares.
    if (update != nullptr && std::string(update) == "1") {
        // Stops here if the record cannot be written, before any reference picture is replaced by
        // one that the old record does not describe.
        ASSERT_TRUE(write_record(GOLDEN_RECORD_FILE, drawn, error)) << error;
        for (const RecordLine &line : drawn) {
            save_picture(GOLDEN_REFERENCE_FOLDER, view_name(line), view_of(line));
        }
        std::printf("UPDATE_GOLDEN=1: wrote %zu views to %s\n", drawn.size(), GOLDEN_RECORD_FILE);
        return;
    }

    std::vector<RecordLine> recorded;
    ASSERT_TRUE(read_record(GOLDEN_RECORD_FILE, recorded, error)) << error;
    const std::string evidence = test_folder(GOLDEN_EVIDENCE_FOLDER);
    // Failures here do not end the test, so one run reports every view that is missing from the
    // record or differs from it.
    for (const RecordLine &line : drawn) {
        const auto same_view = [&](const RecordLine &other) {
            return other.program == line.program && other.view == line.view;
        };
        const auto entry = std::find_if(recorded.begin(), recorded.end(), same_view);
        if (entry == recorded.end()) {
            ADD_FAILURE() << "no record of " << view_name(line) << " (drawn: " << format_record_line(line)
                          << ")";
        } else if (entry->hash != line.hash) {
            report_mismatch(*entry, view_of(line), kept_of(line), evidence);
        } else {
            // A matching view refreshes its reference picture, which is what report_mismatch reads
            // after a later change.
            save_picture(GOLDEN_REFERENCE_FOLDER, view_name(line), view_of(line));
        }
    }
    // The loop above starts from the drawn views and cannot notice a recorded line whose program
    // or view has gone; this one starts from the record.
    for (const RecordLine &line : recorded) {
        const auto same_view = [&](const RecordLine &other) {
            return other.program == line.program && other.view == line.view;
        };
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), same_view))
            << "the record holds " << format_record_line(line) << ", a view no program shows";
    }
}

// The hash is blind to the values of the colours that are not kept, and to nothing else.
TEST(PictureHash, ChangesExactlyWhenThePictureChangesUpToRenamingTheOtherColours)
{
    constexpr Rgb A = rgb(10, 20, 30);
    constexpr Rgb B = rgb(200, 100, 0);
    constexpr Rgb C = rgb(1, 2, 3);
    constexpr Rgb D = rgb(4, 5, 6);
    constexpr Rgb KEPT = rgb(255, 0, 0);
    const std::vector<Rgb> kept = {WHITE, BLACK, KEPT};
    // A appears twice, so a case can break the repetition as well as the values. In order, the
    // pixels are labelled white, first other, second other, black, first other, kept.
    const Image base{.width = 3, .height = 2, .pixels = {WHITE, A, B, BLACK, A, KEPT}};
    struct Case {
        const char *name;
        Image picture;
        bool same;
    };
    // The other colours of the base form the pattern 0, 1, 0. Renaming or swapping them leaves it
    // so, while turning one A into B gives 0, 1, 1 and merging them gives 0, 0, 0. In the last
    // case all the labels agree and only the width and height differ.
    const Case cases[] = {
        {"the same picture", base, true},
        {"other colours renamed", {3, 2, {WHITE, C, D, BLACK, C, KEPT}}, true},
        {"other colours swapped", {3, 2, {WHITE, B, A, BLACK, B, KEPT}}, true},
        {"one pixel of A now B", {3, 2, {WHITE, A, B, BLACK, B, KEPT}}, false},
        {"two other colours merged", {3, 2, {WHITE, C, C, BLACK, C, KEPT}}, false},
        {"a kept colour changed", {3, 2, {WHITE, A, B, WHITE, A, KEPT}}, false},
        {"a kept colour renamed", {3, 2, {WHITE, A, B, BLACK, A, C}}, false},
        {"an other colour now kept", {3, 2, {WHITE, A, KEPT, BLACK, A, KEPT}}, false},
        {"the same pixels in another shape", {2, 3, {WHITE, A, B, BLACK, A, KEPT}}, false},
    };
    const std::uint64_t base_hash = picture_hash(base, kept);
    for (const Case &c : cases) {
        EXPECT_EQ(picture_hash(c.picture, kept) == base_hash, c.same) << c.name;
    }
}

TEST(PictureRecord, ReadsWhatItWritesAndRejectsMalformedLines)
{
    const std::string folder = test_folder(GOLDEN_EVIDENCE_FOLDER);
    const std::string path = folder + "/views.txt";
    // The first hash starts with a zero digit, which is lost unless the output is padded to
    // sixteen digits; the second has its top bit set, which a signed 64-bit parse would refuse.
    const std::vector<RecordLine> lines = {{"pentagrid_tiling", 1, 0x0123456789abcdefu},
                                           {"tetragrid_tiling", 3, 0xfedcba9876543210u}};
    std::string error;
    ASSERT_TRUE(write_record(path, lines, error)) << error;
    std::vector<RecordLine> read;
    ASSERT_TRUE(read_record(path, read, error)) << error;
    EXPECT_EQ(read, lines);

    // In order: no hash, a view that is not a number, a hash of fifteen digits, capital digits,
    // and a fourth field.
    for (const char *bad :
         {"pentagrid_tiling 1", "pentagrid_tiling one 0123456789abcdef", "pentagrid_tiling 1 0123456789abcde",
          "pentagrid_tiling 1 0123456789ABCDEF", "pentagrid_tiling 1 0123456789abcdef extra"}) {
        {
            // The inner block closes the file, and so flushes it, before read_record opens the
            // same path.
            std::ofstream file(path, std::ios::trunc);
            file << "# comment\n\n" << bad << "\n";
        }
        EXPECT_FALSE(read_record(path, read, error)) << bad;
        EXPECT_NE(error.find(":3:"), std::string::npos) << bad << ": " << error;
    }
}

} // namespace
