// The packing of rhombus pieces on sheets, against plain geometry: every piece once, at its grown
// size, inside its sheet by the gap and the gap from every other piece; neighbours nest (exactly the
// gap apart); a piece larger than the sheet is refused.
#include "outline_checks.h"
#include "piece_packing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>

namespace {

using namespace piece_packing;

// Keeps the order of the corners, which the measuring functions rely on to find the sides.
Outline as_outline(const PlacedPiece &piece)
{
    Outline outline;
    for (std::size_t i = 0; i < 4; ++i) {
        outline[i] = {piece.outline[i].x, piece.outline[i].y};
    }
    return outline;
}

struct Fixture {
    std::vector<RhombusShape> shapes;
    SheetSpec sheet;
};

// Names the input of a random trial in a failure message. std::to_string writes six decimals, so
// the values shown are rounded.
std::string describe(const Fixture &fixture)
{
    std::string text = "sheet " + std::to_string(fixture.sheet.width) + "x" +
                       std::to_string(fixture.sheet.height) + " gap " + std::to_string(fixture.sheet.gap) +
                       " kerf " + std::to_string(fixture.sheet.kerf);
    for (const RhombusShape &shape : fixture.shapes) {
        text += "; side " + std::to_string(shape.side) + " angle " + std::to_string(shape.acute_degrees) +
                " x" + std::to_string(shape.count);
    }
    return text;
}

TEST(PiecePacking, EveryPieceOnceInsideItsSheetAtItsSizeAndTheGapFromTheOthers)
{
    // The fixed seed repeats the same trials on every run with the same standard library; the
    // distribution's values may differ between libraries.
    std::mt19937 random(20261225);
    std::uniform_real_distribution<double> unit(0, 1);
    int packed = 0;
    for (int trial = 0; trial < 60; ++trial) {
        Fixture fixture;
        int shapes = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < shapes; ++k) {
            // Sides from 5 to 60, angles from 3 to 90 degrees and counts from 0 to 119, so a shape
            // with no pieces can occur. The braces fix the order of the random calls from left to
            // right.
            fixture.shapes.push_back({5 + 55 * unit(random), 3 + 87 * unit(random), random() % 120});
        }
        // Every fifth trial has no gap and every third no kerf, which makes trials 0, 15, 30 and
        // 45 have neither.
        fixture.sheet = {100 + 600 * unit(random), 80 + 400 * unit(random),
                         trial % 5 == 0 ? 0 : 5 * unit(random), trial % 3 == 0 ? 0 : 0.5 * unit(random)};
        SCOPED_TRACE(describe(fixture));
        Packing packing = pack_rhombi(fixture.shapes, fixture.sheet);
        const SheetSpec &sheet = fixture.sheet;
        if (!packing.error.empty()) {
            // Only when some piece is wider or taller than the sheet within its gaps.
            bool too_large = false;
            for (const RhombusShape &shape : fixture.shapes) {
                // The room taken by a rhombus lying on one side: a side of 100 at 60 degrees is
                // 100 * (1 + 0.5) = 150 wide and 86.6 high. The gap is taken off the sheet at both
                // edges.
                double a = grown_side(shape.side, shape.acute_degrees, sheet.kerf / 2);
                double angle = shape.acute_degrees * std::numbers::pi / 180;
                too_large = too_large ||
                            (shape.count > 0 && (a * (1 + std::cos(angle)) > sheet.width - 2 * sheet.gap ||
                                                 a * std::sin(angle) > sheet.height - 2 * sheet.gap));
            }
            EXPECT_TRUE(too_large) << packing.error;
            continue;
        }
        ++packed;
        std::size_t total = 0;
        for (const RhombusShape &shape : fixture.shapes) {
            total += shape.count;
        }
        ASSERT_EQ(packing.pieces.size(), total);
        // An insert that fails means a piece placed twice. With the right total and each index
        // below its shape's count, no duplicates also means that none is missing.
        std::set<std::pair<std::size_t, std::size_t>> seen;
        std::vector<std::vector<Outline>> by_sheet(packing.sheets);
        for (const PlacedPiece &piece : packing.pieces) {
            ASSERT_LT(piece.shape, fixture.shapes.size());
            const RhombusShape &shape = fixture.shapes[piece.shape];
            EXPECT_LT(piece.index, shape.count);
            EXPECT_TRUE(seen.insert({piece.shape, piece.index}).second);
            // Stops the test before by_sheet is indexed with the sheet's number.
            ASSERT_LT(piece.sheet, packing.sheets);
            Outline outline = as_outline(piece);
            RhombusMeasure grown = measure_rhombus(outline);
            double grown_length = grown_side(shape.side, shape.acute_degrees, sheet.kerf / 2);
            for (double side : grown.sides) {
                EXPECT_NEAR(side, grown_length, 1e-9 * grown_length);
            }
            // Moving all sides out by the same amount leaves the angles as they were.
            EXPECT_NEAR(grown.acute_degrees, shape.acute_degrees, 1e-7);
            // The kerf's half taken off again leaves the true piece.
            RhombusMeasure true_piece = measure_rhombus(shrunk_rhombus(outline, sheet.kerf / 2));
            // A square of side 100 with a kerf of 0.2 is placed with side 100.2; moving each side
            // in by 0.1 scales it by 100 / 100.2, back to 100.
            EXPECT_NEAR(true_piece.sides[0], shape.side, 1e-9 * shape.side);
            for (Corner corner : outline) {
                EXPECT_GE(corner.x, sheet.gap - 1e-9);
                EXPECT_LE(corner.x, sheet.width - sheet.gap + 1e-9);
                EXPECT_GE(corner.y, sheet.gap - 1e-9);
                EXPECT_LE(corner.y, sheet.height - sheet.gap + 1e-9);
            }
            by_sheet[piece.sheet].push_back(outline);
        }
        for (std::size_t s = 0; s < by_sheet.size(); ++s) {
            EXPECT_FALSE(by_sheet[s].empty()) << "sheet " << s << " is empty";
            for (std::size_t i = 0; i < by_sheet[s].size(); ++i) {
                // Starting at i + 1 compares each pair once and no piece with itself.
                for (std::size_t j = i + 1; j < by_sheet[s].size(); ++j) {
                    double distance = outline_distance(by_sheet[s][i], by_sheet[s][j]);
                    ASSERT_GE(distance, sheet.gap - 1e-9) << "sheet " << s << " pieces " << i << ", " << j;
                    // With no gap the check above cannot fail, because overlapping outlines also
                    // have distance 0. Shrinking both by 1e-6 leaves pieces that only touch 2e-6
                    // apart, while a deeper overlap still gives 0.
                    if (sheet.gap == 0) {
                        // Touching is allowed, overlapping is not: the shrunk outlines stay apart.
                        ASSERT_GT(outline_distance(shrunk_rhombus(by_sheet[s][i], 1e-6),
                                                   shrunk_rhombus(by_sheet[s][j], 1e-6)),
                                  0);
                    }
                }
            }
        }
        // The pieces cannot need fewer sheets than their area fills. The 1e-12 keeps a rounding
        // error just above a whole number, such as 2.0000000000000004, from asking for a third
        // sheet.
        double bound = pieces_area(fixture.shapes) / (sheet.width * sheet.height);
        EXPECT_GE(static_cast<double>(packing.sheets), std::ceil(bound - 1e-12));
    }
    // Refused trials skip the geometry, so more than half of the 60 must really have been packed.
    EXPECT_GT(packed, 30);
}

// Pieces of one shape nest: each piece's nearest neighbour is exactly the gap away, along a slanted
// side in its row or a level side in the next, so the gap is all the room between them.
TEST(PiecePacking, PiecesOfOneShapeNestInRows)
{
    for (double angle : {36.0, 72.0, 45.0, 90.0}) {
        SCOPED_TRACE(angle);
        RhombusShape shape{30, angle, 200};
        SheetSpec sheet{600, 400, 2, 0.15};
        Packing packing = pack_rhombi(std::span(&shape, 1), sheet);
        ASSERT_EQ(packing.error, "");
        for (std::size_t i = 0; i < packing.pieces.size(); ++i) {
            // Stays infinite for a piece alone on its sheet, which then fails the check below.
            double nearest = INFINITY;
            for (std::size_t j = 0; j < packing.pieces.size(); ++j) {
                if (j != i && packing.pieces[j].sheet == packing.pieces[i].sheet) {
                    nearest = std::min(nearest, outline_distance(as_outline(packing.pieces[i]),
                                                                 as_outline(packing.pieces[j])));
                }
            }
            // Fails in both directions: a smaller distance breaks the gap and a larger one wastes
            // room.
            EXPECT_NEAR(nearest, 2, 1e-9) << i;
        }
    }
}

TEST(PiecePacking, APieceLargerThanTheSheetIsRefused)
{
    // Each piece fails by one limit after two gaps of 2 are taken off: 150 is more than 136, 86.6
    // is more than 84 though less than the full 88, and 100.2 is more than 100, where the square
    // without its kerf would just fit.
    const std::vector<std::pair<RhombusShape, SheetSpec>> cases = {
        {{100, 60, 1}, {140, 400, 2, 0}},   // 150 wide
        {{100, 60, 1}, {400, 88, 2, 0}},    // 86.6 high and the gaps
        {{100, 90, 1}, {104, 104, 2, 0.2}}, // 100.2 with the kerf
    };
    for (const auto &[shape, sheet] : cases) {
        Packing packing = pack_rhombi(std::span(&shape, 1), sheet);
        EXPECT_NE(packing.error, "");
        // A refusal must not hand back a partial packing.
        EXPECT_TRUE(packing.pieces.empty());
    }
    // The shape is far larger than the 10 by 10 sheet, but with a count of 0 nothing has to fit
    // and no sheet is used.
    RhombusShape none{100, 60, 0};
    EXPECT_EQ(pack_rhombi(std::span(&none, 1), {10, 10, 2, 0}).sheets, 0u);
}

} // namespace
