// Piece packing: the rhombi of a few shapes laid out on rectangular sheets for cutting, as plain
// geometry (no tiling: a piece is named by its shape and its place in that shape's list).
//
// Each shape's pieces go in rows with one pair of sides horizontal and all leaning the same way, so
// that neighbours in a row nest along their slanted sides and rows stack along the level ones: the
// pieces of one shape form a lattice, and apart from the gaps the only waste is a triangle at each
// end of a row. A row holds as many pieces as the sheet's width allows; the next shape starts on a new
// row of the same sheet, and a row that no longer fits starts the next sheet. Coordinates: x to the
// right, y downwards, (0, 0) the sheet's top left corner, in whatever unit the caller uses.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace piece_packing {

struct Point {
    double x;
    double y;
};

struct RhombusShape {
    double side;          // the piece's true side length
    double acute_degrees; // its acute angle, above 0 and at most 90
    std::size_t count;    // how many pieces of it
};

struct SheetSpec {
    double width;
    double height;
    double gap;  // at least this between two outlines and between an outline and the sheet's edge
    double kerf; // the cut's width: each outline lies kerf / 2 outside its piece
};

struct PlacedPiece {
    std::size_t shape;            // index into the shapes
    std::size_t index;            // 0 to count - 1 within its shape
    std::size_t sheet;            // from 0
    std::array<Point, 4> outline; // the cut line: the piece grown by kerf / 2, corners in order
    Point centre;
};

struct Packing {
    std::vector<PlacedPiece> pieces; // shape by shape, each in index order
    std::size_t sheets = 0;
    std::string error; // "" or why a shape does not fit on a sheet at all
};

Packing pack_rhombi(std::span<const RhombusShape> shapes, const SheetSpec &sheet);

// The side of a rhombus's outline grown by `by` on every side (its corners mitred, so it stays a
// rhombus of the same angles): side + 2 by / sin(acute).
double grown_side(double side, double acute_degrees, double by);

// The pieces' total true area: over one sheet's area, the simple bound on the sheets needed.
double pieces_area(std::span<const RhombusShape> shapes);

} // namespace piece_packing
